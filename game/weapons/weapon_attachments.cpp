/*
 * Runs the attachments of a weapon: switching renderers, swapping materials, and driving a
 * flashlight and a laser. Selected and Unselected set the simple ones directly. The two lights
 * instead record their player and use case, and their frame steps work out visibility from these,
 * the view and an on/off flag. That flag is shared state, written through ExchangeState or
 * SyncFromFirstPerson and read on the next step. ClonedStep repoints a copy's references, so that
 * it acts on its own parts.
 */
#include "game/weapons/weapon_attachments.h"

#include <optional>
#include <string>

#include "engine/core/log.h"
#include "game/players/human_player.h"
#include "game/players/qek_game_settings.h"
#include "game/players/qek_player_behaviour.h"

namespace game {

namespace {

// Whether a light of this use shows now: on the local player's own model it follows the
// view (nullopt: a dropped weapon's is left as it is); elsewhere it follows its flag.
std::optional<bool> LightShown(const engine::Ref<Qek_PlayerBehaviour>& player, AttachmentUseCase use, bool enabled) {
  const Qek_PlayerBehaviour* pb = player.get();
  if (pb != nullptr && pb->isController()) {
    const bool third = Qek_GameSettings::Get().isThirdPersonActive;
    // With the flag on and third person active, the first-person model's light gives false and the
    // third-person one true, so the two models are not lit together. With the flag off, both give
    // false.
    switch (use) {
      case AttachmentUseCase::FirstPerson: return enabled && !third;
      case AttachmentUseCase::ThirdPerson: return enabled && third;
      case AttachmentUseCase::Drop: return std::nullopt;
    }
  }
  // Reached with no player or with one that is not the controller; the view plays no part here.
  return enabled;
}

// Both ExchangeState overloads of each light come through here, so they exchange the same single
// bool and the stream layout stays equal.
void ExchangeFlag(engine::net::NetStream& stream, bool& flag) { stream.Exchange(flag); }

// Reads into a temporary, so a value that does not yield a bool leaves the flag as it was.
void StoreFlag(const engine::Value& value, bool& flag) {
  bool b = false;
  if (value.TryGet(b)) flag = b;
}

}  // namespace

// The overrides below call this first; without it a copy would keep the unmapped third-person
// link.
void Qek_AttachmentBehaviour::ClonedStep(const engine::CloneMap& map) {
  thirdPersonEquivalent = map.Map(thirdPersonEquivalent);
}

// --- Renderer switch -----------------------------------------------------------------------------

void Qek_AttachmentRenderer::SetRenderers(bool enabled) {
  for (std::size_t i = 0; i < renderersToActivate.size(); ++i) {
    engine::render::Renderer* r = renderersToActivate[i].get();
    // An empty entry is logged with its index and skipped, so the remaining renderers still
    // switch.
    if (r == nullptr) {
      engine::Log::Error(gameObject().name() + ": Renderer at " + std::to_string(i) + " is not assigned.");
      continue;
    }
    r->SetEnabled(enabled);
  }
}

void Qek_AttachmentRenderer::Selected(Qek_PlayerBehaviour*, AttachmentUseCase) { SetRenderers(true); }
void Qek_AttachmentRenderer::Unselected(Qek_PlayerBehaviour*, AttachmentUseCase) { SetRenderers(false); }

void Qek_AttachmentRenderer::ClonedStep(const engine::CloneMap& map) {
  Qek_AttachmentBehaviour::ClonedStep(map);
  for (auto& r : renderersToActivate) r = map.Map(r);
}

void Qek_AttachmentChangeMaterial::Selected(Qek_PlayerBehaviour*, AttachmentUseCase) {
  for (const MaterialChange& change : materialsToChange) {
    // Entries without a renderer are passed over silently, unlike in SetRenderers.
    if (engine::render::Renderer* r = change.rendererToApplyTo.get()) r->SetSharedMaterials(change.materialsToApply);
  }
}

void Qek_AttachmentChangeMaterial::ClonedStep(const engine::CloneMap& map) {
  Qek_AttachmentBehaviour::ClonedStep(map);
  for (MaterialChange& change : materialsToChange) change.rendererToApplyTo = map.Map(change.rendererToApplyTo);
}

// --- Flashlight ------------------------------------------------------------------------------------

void Qek_AttachmentFlashlight::Selected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) {
  myUse = use;
  // The player may be null; LightShown then goes by the flag alone.
  myPlayer = pb;
  SetEnabled(true);
}

void Qek_AttachmentFlashlight::Unselected(Qek_PlayerBehaviour*, AttachmentUseCase use) {
  myUse = use;
  SetEnabled(false);
}

void Qek_AttachmentFlashlight::SyncFromFirstPerson(const engine::Value& value) { StoreFlag(value, isFlashlightEnabled); }

void Qek_AttachmentFlashlight::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo&,
                                             Qek_PlayerBehaviour&, WeaponControllerRuntimeData&, int) {
  ExchangeFlag(stream, isFlashlightEnabled);
}

void Qek_AttachmentFlashlight::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo&,
                                             Qek_PlayerBehaviour&, WeaponControllerOthersRuntimeData&, int) {
  ExchangeFlag(stream, isFlashlightEnabled);
}

void Qek_AttachmentFlashlight::FrameStep() {
  const std::optional<bool> shown = LightShown(myPlayer, myUse, isFlashlightEnabled);
  // No value means a dropped weapon's light, whose present state must be kept.
  if (!shown) return;
  if (engine::render::Light* light = flashlight.get()) light->SetEnabled(*shown);
}

void Qek_AttachmentFlashlight::ClonedStep(const engine::CloneMap& map) {
  Qek_AttachmentBehaviour::ClonedStep(map);
  flashlight = map.Map(flashlight);
  myPlayer = map.Map(myPlayer);
}

// --- Laser ---------------------------------------------------------------------------------------

void Qek_AttachmentLaser::Selected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) {
  // Without a player the enabled state is left unchanged, whereas the flashlight enables itself
  // regardless.
  if (pb != nullptr) {
    SetEnabled(true);
    myPlayer = pb;
  } else {
    myPlayer = {};
  }
  myUse = use;
}

void Qek_AttachmentLaser::Unselected(Qek_PlayerBehaviour*, AttachmentUseCase) { SetEnabled(false); }

void Qek_AttachmentLaser::SyncFromFirstPerson(const engine::Value& value) { StoreFlag(value, isLaserEnabled); }

void Qek_AttachmentLaser::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo&,
                                        Qek_PlayerBehaviour&, WeaponControllerRuntimeData&, int) {
  ExchangeFlag(stream, isLaserEnabled);
}

void Qek_AttachmentLaser::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo&,
                                        Qek_PlayerBehaviour&, WeaponControllerOthersRuntimeData&, int) {
  ExchangeFlag(stream, isLaserEnabled);
}

void Qek_AttachmentLaser::FrameStep() { Step(); }
// The second pass picks up movement of the origin made after FrameStep.
void Qek_AttachmentLaser::LateStep() { Step(); }

void Qek_AttachmentLaser::Step() {
  engine::Transform* origin = laserGO.get();
  // Without an origin nothing is updated, visibility included.
  if (origin == nullptr) return;
  const engine::Vector3 from = origin->position();
  const engine::Vector3 forward = origin->forward();
  engine::render::LineRenderer* line = laserLine.get();
  engine::render::Light* dot = laser.get();
  // A miss keeps both points at full range. With a range of 50 and a wall hit head-on at 10, the
  // line ends at 10 and the dot sits at 9.97.
  engine::Vector3 end = from + forward * maxLaserDistance;
  engine::Vector3 dotAt = end;
  if (engine::physics::Physics::Raycast(from, forward, hit, maxLaserDistance, laserMask,
                                        engine::physics::QueryTriggerInteraction::Ignore)) {
    end = hit.point;
    // The small offset along the normal keeps the light in front of the surface instead of in it.
    dotAt = hit.point + hit.normal * 0.03f;
  }
  if (line != nullptr) {
    // Index 1 below needs two points; a line that already has more keeps its count.
    if (line->positionCount() < 2) line->SetPositionCount(2);
    line->SetPosition(0, from);
    line->SetPosition(1, end);
  }
  // Placed before the visibility check, so the dot and line follow the origin even while hidden or
  // dropped.
  if (dot != nullptr) dot->transform().SetPosition(dotAt);
  const std::optional<bool> shown = LightShown(myPlayer, myUse, isLaserEnabled);
  if (!shown) return;
  if (dot != nullptr) dot->SetEnabled(*shown);
  if (line != nullptr) line->SetEnabled(*shown);
}

void Qek_AttachmentLaser::ClonedStep(const engine::CloneMap& map) {
  Qek_AttachmentBehaviour::ClonedStep(map);
  // Left unmapped, these would make the copy's Step move the original's dot and line.
  laser = map.Map(laser);
  laserLine = map.Map(laserLine);
  laserGO = map.Map(laserGO);
  myPlayer = map.Map(myPlayer);
}

}  // namespace game

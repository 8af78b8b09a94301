/*
 * Keeps a list of players and one target, and moves the camera behind that target in LateStep.
 * EnableStep builds the list and subscribes to the death, car and leave events, which change the
 * target, its framing or the list between frames. The list may hold players who have died since it
 * was built or the local player, so each pick filters it again. When neither the list nor a fresh
 * search of the scene yields a target, LateStep asks the match controller to stop spectating.
 */
#include "game/hud/ghost_camera.h"

#include <algorithm>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/ui/event_system.h"
#include "game/foundation/event_manager.h"
#include "game/hud/hud_calls.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_net_callbacks.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_damage.h"
#include "game/players/player.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

namespace {

using engine::Mathf;
using engine::Vector3;

// Out of the match, or his copy here has already seen this life's death (the body lies
// there until the respawn replaces the object).
bool IsLiving(const Player& player) {
  // The player's own state is checked first, then the damage component of a human player. A player
  // of another kind, or a human without that component, counts as living on the first check alone.
  if (player.IsDead()) return false;
  const auto* human = dynamic_cast<const HumanPlayer*>(&player);
  if (human == nullptr) return true;
  const kz_PlayerDamage* damage = human->components.PlayerDamage.get();
  return damage == nullptr || !damage->IsDead();
}

bool IsLocalHuman(const Player& player) {
  const auto* human = dynamic_cast<const HumanPlayer*>(&player);
  return human != nullptr && human->IsLocal();
}

// The local human is left out because he is the one watching.
bool IsCandidate(const Player& player) { return IsLiving(player) && !IsLocalHuman(player); }

}  // namespace

void GhostCamera::SetTarget(Player* player) {
  target_ = player;
  // With no player the old framing stays in place; LateStep checks the target before it uses the
  // framing.
  if (player != nullptr) PlayerValues(*player);
}

void GhostCamera::PlayerValues(Player& player) {
  if (player.IsInsideVehicle()) {
    const Tyx_CameraConfig* config = player.GetComponentInParent<Tyx_CameraConfig>();
    const Tyx_CarControllerV3* car = player.GetComponentInParent<Tyx_CarControllerV3>();
    // The car's framing needs the settings, the controller and the centre of mass together. If one
    // is missing, the code warns and falls through to the on-foot values, so the camera still has
    // a point to follow.
    if (config != nullptr && car != nullptr && car->COM) {
      targetTransform = car->COM;
      distance = config->distance;
      height = config->height;
      return;
    }
    engine::Log::Warning("GhostCamera: '" + player.gameObject().name() +
                         "' drives a car without camera settings or centre of mass; framed as on foot");
  }
  targetTransform = &player.transform();
  distance = targetDistance;
  height = targetHeight;
}

void GhostCamera::SetTargetValues(engine::Transform* target, float newDistance, float newHeight) {
  targetTransform = target;
  distance = newDistance;
  height = newHeight;
}

void GhostCamera::FindPlayers() {
  players_.clear();
  for (Player* player : engine::FindAll<Player>()) {
    // This test is looser than IsCandidate: a body whose damage component reports death can enter
    // the list, and so can the local player. The searches sort them out.
    if (!player->IsDead()) players_.emplace_back(player);
  }
}

void GhostCamera::RemoveDestroyed() {
  std::erase_if(players_, [](const engine::Ref<Player>& p) { return !p; });
}

Player* GhostCamera::SearchLiving(const Player* except) {
  // Destroyed players must leave the list first, since the loop dereferences each entry without a
  // check.
  RemoveDestroyed();
  for (const engine::Ref<Player>& p : players_) {
    if (p.get() != except && IsCandidate(*p)) return p.get();
  }
  return nullptr;
}

Player* GhostCamera::FirstLiving(const Player* except) {
  if (Player* found = SearchLiving(except)) return found;
  // Players who respawned are new objects the list has never seen.
  FindPlayers();
  return SearchLiving(except);
}

void GhostCamera::StepPlayer(bool forward) {
  RemoveDestroyed();
  const int count = static_cast<int>(players_.size());
  if (count == 0) return;
  const auto at = std::find(players_.begin(), players_.end(), target_);
  // A target missing from the list gives -1, so a forward step begins at entry 0, and a backward
  // step reaches -2 and wraps to the last entry.
  int index = at == players_.end() ? -1 : static_cast<int>(at - players_.begin());
  // Dead candidates are passed over; once round the list at most, so with every other one
  // dead the step comes back to the target and keeps it.
  for (int tries = 0; tries < count; ++tries) {
    index += forward ? 1 : -1;
    // Wraps at both ends: with three entries, forward from 2 goes to 0 and backward from 0 goes to
    // 2.
    if (index >= count) index = 0;
    if (index < 0) index = count - 1;
    Player* candidate = players_[static_cast<std::size_t>(index)].get();
    if (IsCandidate(*candidate)) {
      SetTarget(candidate);
      return;
    }
  }
}

void GhostCamera::OnDrag(engine::ui::PointerEventData* data) {
  if (data == nullptr) return;
  // At the default orbitSpeed of 5, a drag of 10 pixels adds 10 * 5 * 0.02 = 1 degree. The offset
  // is not wrapped here; the angle blend in LateStep copes with full turns.
  orbitX += data->delta.x * orbitSpeed * kOrbitFactor;
}

void GhostCamera::EnableStep() {
  deathToken_ = EventManager::onRemotePlayerDeath().Subscribe(this, &GhostCamera::OnRemotePlayerDeath);
  carToken_ = EventManager::onRemotePlayerCarStatus().Subscribe(this, &GhostCamera::OnRemotePlayerCarStatus);
  leaveToken_ = EventManager::onLeavePlayer().Subscribe(this, &GhostCamera::OnLeavePlayer);
  // The hub is remembered so that DisableStep unsubscribes from this same object.
  hub_ = kz_NetCallbacks::Instance();
  // A player who joins now becomes a candidate once the list is built again.
  if (hub_) enterToken_ = hub_->OnPlayerEnter.Subscribe([](const engine::net::Player&) {});
  FindPlayers();
  // The list is fresh at this point, so a plain search is enough and no second scan is needed.
  SetTarget(SearchLiving(nullptr));
}

void GhostCamera::DisableStep() {
  EventManager::onRemotePlayerDeath().Unsubscribe(deathToken_);
  EventManager::onRemotePlayerCarStatus().Unsubscribe(carToken_);
  EventManager::onLeavePlayer().Unsubscribe(leaveToken_);
  // The hub may have been destroyed while the camera was enabled, hence the check.
  if (kz_NetCallbacks* hub = hub_.get()) hub->OnPlayerEnter.Unsubscribe(enterToken_);
  deathToken_ = carToken_ = leaveToken_ = enterToken_ = {};
  hub_ = {};
}

void GhostCamera::OnRemotePlayerDeath(Player* player) {
  if (player == nullptr || player != target_.get()) return;
  // Possibly none: the next frame then ends spectating.
  SetTarget(FirstLiving(player));
}

void GhostCamera::OnRemotePlayerCarStatus(Player* player, bool comeIn) {
  (void)comeIn;
  // Entering and leaving are handled alike, because PlayerValues reads from the player whether he
  // is in a vehicle.
  if (player != nullptr && player == target_.get()) PlayerValues(*player);
}

void GhostCamera::OnLeavePlayer(Player* player) {
  // Only the list changes; if the target's object is destroyed, LateStep notices and looks for
  // another.
  std::erase_if(players_, [player](const engine::Ref<Player>& p) { return !p || p.get() == player; });
}

void GhostCamera::LateStep() {
  Player* target = target_.get();
  if (target == nullptr) {
    SetTarget(FirstLiving(nullptr));
    // A newly found target is followed from the next frame on.
    if (target_) return;
    if (kz_GameController* controller = kz_GameController::Instance()) controller->GhostCameraStop();
    return;
  }
  // The car the target drove went away under him: his framing again.
  if (!targetTransform) PlayerValues(*target);
  const engine::Transform& followed = *targetTransform;
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  const Vector3 point = followed.position();
  engine::Transform& self = transform();

  // LerpAngle takes the short way round, so 350 to 10 degrees is a turn of 20. At speed 3 and a
  // frame of 0.02 s, 6% of it is covered, or 1.2 degrees.
  rotationAngle = Mathf::LerpAngle(rotationAngle, followed.eulerAngles().y + orbitX, rotationSpeed * dt);
  // The blend starts from the camera's present height, so height and heading lag behind the target
  // while the horizontal distance is exact.
  const float y = Mathf::Lerp(self.position().y, point.y + height, heightSpeed * dt);
  const Vector3 d = engine::Quaternion::Euler(0.0f, rotationAngle, 0.0f) * Vector3::forward;
  // Stepping back along the heading puts the camera behind the point: with heading 0 and distance
  // 4, a point at x 10, z 10 gives x 10, z 6.
  currentPosition = Vector3(point.x - d.x * distance, y, point.z - d.z * distance);
  self.SetPosition(currentPosition);
  // The aim depends on where the camera stands, so it follows SetPosition.
  self.LookAt(point + Vector3::up * kLookHeight);
}

void GhostCamera::ClonedStep(const engine::CloneMap& map) {
  targetTransform = map.Map(targetTransform);
  target_ = map.Map(target_);
  for (engine::Ref<Player>& p : players_) p = map.Map(p);
}

void GhostLayer::NextPlayer() {
  // Without a camera the button does nothing.
  if (GhostCamera* camera = Camera.get()) camera->StepPlayer(true);
}

void GhostLayer::PrevPlayer() {
  if (GhostCamera* camera = Camera.get()) camera->StepPlayer(false);
}

void GhostLayer::RegisterMethods(engine::MethodBuilder<GhostLayer>& m) {
  m.Method(hud_calls::kNextPlayer, &GhostLayer::NextPlayer);
  m.Method(hud_calls::kPrevPlayer, &GhostLayer::PrevPlayer);
}

void GhostLayer::ClonedStep(const engine::CloneMap& map) { Camera = map.Map(Camera); }

}  // namespace game

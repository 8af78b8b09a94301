/*
 * Turns look input into body yaw, camera pitch and camera position, one update at a time.
 * StartLocalPlayer must come first: it makes a fresh look record and lines the input up with the
 * body. Each CalculateLookUpdate then smooths the angles, adds recoil, moves the first/third
 * person blend, and from that blend derives the current perspective, the camera's place and the
 * crosshair ray. ExchangeState sends the final pitch, and the receiving side keeps it in a
 * separate record type.
 */
#include "game/players/basic_mouse_look.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/qek_weapon_manager.h"

namespace game {

namespace {

using Perspective = Qek_GameInformation::Perspective;

// Euler angles read back in [0, 360): above 90 counts from -360.
float Signed(float degrees) { return degrees < 90.0f ? degrees : degrees - 360.0f; }

}  // namespace

BasicMouseLookPerspective& BasicMouseLookPerspective::Get() {
  return engine::DeviceLocal<BasicMouseLookPerspective>::Current();
}

void Qek_BasicMouseLook::PerspectiveChanged(Qek_PlayerBehaviour& pb, Perspective perspective) {
  if (pb.thirdPersonPlayerModel) pb.thirdPersonPlayerModel->FirstThirdPersonChanged(pb, perspective);
  if (Qek_WeaponManagerBase* w = pb.weaponManager.get()) w->FirstThirdPersonChanged(pb, perspective);
}

void Qek_BasicMouseLook::StartLocalPlayer(Qek_PlayerBehaviour& pb) {
  pb.customMouseLookData.Reset();
  BasicMouseLookRuntimeData& d = pb.customMouseLookData.GetOrCreate<BasicMouseLookRuntimeData>();
  d.mouseX = pb.transform().localEulerAngles().y;
  // The update pulls the look toward desiredRotation, so without this the first frame would swing
  // the body to whatever angle the input still held.
  if (pb.input) pb.input->desiredRotation = {d.mouseX, d.mouseY};
  BasicMouseLookPerspective& view = BasicMouseLookPerspective::Get();
  if (view.wasPerspectiveSetInitially) {
    // The blend starts at the end that matches the kept perspective, so a new life begins without
    // a camera slide.
    d.firstPersonThirdPersonBlend = view.currentPerspective == Perspective::ThirdPerson ? 1.0f : 0.0f;
  } else {
    const auto mode = pb.PerspectiveMode();
    const bool first = mode == Qek_GameInformation::PerspectiveMode::FirstPersonOnly ||
                       (mode == Qek_GameInformation::PerspectiveMode::Both && pb.DefaultMode() == Perspective::FirstPerson);
    view.desiredPerspective = view.currentPerspective = first ? Perspective::FirstPerson : Perspective::ThirdPerson;
    d.firstPersonThirdPersonBlend = first ? 0.0f : 1.0f;
    view.wasPerspectiveSetInitially = true;
  }
  // Sent even when nothing changed, because the update only reports changes and this player's
  // model has not been told yet.
  PerspectiveChanged(pb, view.currentPerspective);
}

void Qek_BasicMouseLook::CalculateLookUpdate(Qek_PlayerBehaviour& pb) {
  BasicMouseLookRuntimeData& d = pb.customMouseLookData.GetOrCreate<BasicMouseLookRuntimeData>();
  const Qek_PlayerInput* input = pb.input.get();
  if (input == nullptr) return;
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);

  // The input comes first: the look follows it and keeps factor x dt of its lag.
  d.mouseY = engine::Mathf::Lerp(input->desiredRotation.y, d.mouseY, basicSensitivityY * dt);
  d.mouseX = engine::Mathf::Lerp(input->desiredRotation.x, d.mouseX, basicSensitivityX * dt);

  const engine::Vector3 recoil = pb.recoilApplyRotation.eulerAngles();
  // Recoil goes into the final angles only, never into mouseX or mouseY, so the view returns by
  // itself once the recoil rotation does. Recoil angles x = 5 and y = 358 give recoilMouseY 5 and
  // recoilMouseX 2.
  d.recoilMouseY = Signed(recoil.x);
  d.recoilMouseX = -Signed(recoil.y);

  // The kept pitch is limited first, then the sum with recoil. With maxY 85, a pitch of 80 and
  // recoil of 10 show 85 while mouseY stays 80.
  d.mouseY = engine::Mathf::Clamp(d.mouseY, minY, maxY);
  d.finalMouseY = engine::Mathf::Clamp(d.mouseY + d.recoilMouseY, minY, maxY);
  d.finalMouseX = d.mouseX + d.recoilMouseX;

  pb.transform().SetRotation(engine::Quaternion::Euler(0.0f, d.finalMouseX, 0.0f));
  if (pb.mouseLookObject) pb.mouseLookObject->SetLocalRotation(engine::Quaternion::Euler(-d.finalMouseY, 0.0f, 0.0f));

  BasicMouseLookPerspective& view = BasicMouseLookPerspective::Get();
  // Reacts to a change of the button, and toggles only on the press. Both edges are stored, so
  // holding the button does not flip the view every frame.
  if (pb.PerspectiveMode() == Qek_GameInformation::PerspectiveMode::Both && input->thirdPerson != d.lastThirdPersonButton) {
    d.lastThirdPersonButton = input->thirdPerson;
    if (input->thirdPerson) {
      view.desiredPerspective =
          view.desiredPerspective == Perspective::FirstPerson ? Perspective::ThirdPerson : Perspective::FirstPerson;
    }
  }

  // Aiming (over the shoulder unless the hub goes into first person) and scopes pull the view
  // into first person over the weapon's aim time.
  float& blend = d.firstPersonThirdPersonBlend;
  Qek_WeaponManagerBase* weapons = pb.weaponManager.get();
  const bool aimIntoFirst =
      weapons != nullptr &&
      ((pb.ThirdPersonAiming() == Qek_GameInformation::ThirdPersonAiming::GoIntoFirstPerson && weapons->IsAiming(pb)) ||
       weapons->ForceIntoFirstPerson(pb));
  // Aiming leaves desiredPerspective alone, so the view slides back to third person when the aim
  // ends. With an aim time of 0.2 s and dt 0.02 the blend falls by 0.1 a frame.
  if (aimIntoFirst) {
    // An aim time of 0 or less (or a frame of 0 at time scale 0 over it) lands at once.
    const float aimTime = weapons->AimInTime(pb);
    if (blend >= 0.0f) blend = aimTime > 0.0f ? blend - dt / aimTime : 0.0f;
  } else if (view.desiredPerspective == Perspective::ThirdPerson) {
    if (blend <= 1.0f) blend += dt * firstThirdPersonChangeSpeed;
  } else if (blend >= 0.0f) {
    blend -= dt * firstThirdPersonChangeSpeed;
  }
  // A step can overshoot: 0.05 less 0.08 is -0.03, which becomes 0, the value the test below looks
  // for.
  blend = engine::Mathf::Clamp01(blend);

  // Third person counts from the moment the blend leaves 0, and first person only once it is back
  // at 0. The whole slide is therefore treated as third person.
  const bool atFirst = engine::Mathf::Approximately(blend, 0.0f);
  if (atFirst && view.currentPerspective != Perspective::FirstPerson) {
    view.currentPerspective = Perspective::FirstPerson;
    PerspectiveChanged(pb, Perspective::FirstPerson);
  } else if (!atFirst && view.currentPerspective != Perspective::ThirdPerson) {
    view.currentPerspective = Perspective::ThirdPerson;
    PerspectiveChanged(pb, Perspective::ThirdPerson);
  }
  const bool thirdPerson = view.currentPerspective == Perspective::ThirdPerson;
  Qek_GameSettings::Get().isThirdPersonActive = thirdPerson;

  // The camera is placed before the ray is cast, since the ray may start at the camera.
  PlaceCamera(pb, d, thirdPerson);
  CastCrosshair(pb, d, thirdPerson);
}

void Qek_BasicMouseLook::PlaceCamera(Qek_PlayerBehaviour& pb, BasicMouseLookRuntimeData& d, bool thirdPerson) {
  if (!pb.camera) return;
  engine::Transform& camera = pb.camera->transform();
  const float b = engine::Mathf::Clamp01(d.firstPersonThirdPersonBlend);
  engine::Vector3 target = cameraThirdPersonPosition;
  // The line runs from the rig to the full third-person position, whatever the blend is. A parent
  // is required because the hit point has to be turned into the camera's local space.
  if (enableCameraClippingAvoidment && thirdPerson && pb.playerCameraTransform && camera.parent() != nullptr) {
    engine::Transform& rig = *pb.playerCameraTransform;
    // Trigger volumes (team triggers, hitboxes of the living) do not push the camera in.
    if (engine::physics::Physics::Linecast(rig.position(), rig.TransformPoint(cameraThirdPersonPosition),
                                           d.perspectiveClippingAvoidmentHit,
                                           engine::LayerMask::GetMask(clippingAvoidmentMask),
                                           engine::physics::QueryTriggerInteraction::Ignore)) {
      const engine::physics::RaycastHit& hit = d.perspectiveClippingAvoidmentHit;
      // Moves the point off the surface along its normal, so the camera does not sit exactly in
      // the wall.
      target = camera.parent()->InverseTransformPoint(hit.point + hit.normal * clippingAvoidmentCorrection);
    }
  }
  camera.SetLocalPosition(engine::Vector3::Lerp(cameraFirstPersonPosition, target, b));
}

void Qek_BasicMouseLook::CastCrosshair(Qek_PlayerBehaviour& pb, BasicMouseLookRuntimeData& d, bool thirdPerson) {
  // The HUD's crosshair follows this hit once the HUD has one; nothing is drawn here.
  if (!enableWorldPositionCrosshair || !thirdPerson || !pb.playerCameraTransform) return;
  // Starts at the camera when third-person shooting uses it and it exists, otherwise at the
  // player's camera transform.
  engine::Transform& start = pb.ThirdPersonCameraShooting() && pb.camera ? pb.camera->transform()
                                                                          : *pb.playerCameraTransform;
  if (!engine::physics::Physics::Raycast(start.position(), start.forward(), d.worldPositionCrosshair,
                                         worldPositionCrosshairMaxDistance,
                                         engine::LayerMask::GetMask(worldPositionCrosshairMask))) {
    // On a miss the old hit is cleared, and a point straight ahead stands in for it.
    d.worldPositionCrosshair = {};
    d.worldPositionCrosshair.point = start.position() + start.forward() * 100.0f;
  }
}

bool Qek_BasicMouseLook::ReachedYMax(Qek_PlayerBehaviour& pb) {
  const auto* d = pb.customMouseLookData.As<BasicMouseLookRuntimeData>();
  if (d == nullptr) return false;
  // True at either limit, lower or upper. The tested pitch includes recoil, and clamping puts it
  // on the limit itself, so the comparison can succeed.
  return engine::Mathf::Approximately(d->finalMouseY, minY) || engine::Mathf::Approximately(d->finalMouseY, maxY);
}

float Qek_BasicMouseLook::GetSpeedMultiplier(Qek_PlayerBehaviour& pb) {
  (void)pb;
  return 1.0f;
}

Perspective Qek_BasicMouseLook::GetPerspective(Qek_PlayerBehaviour& pb) {
  // Without a local look record the device's shared perspective says nothing about this player, so
  // the answer is first person.
  if (pb.customMouseLookData.As<BasicMouseLookRuntimeData>() == nullptr) return Perspective::FirstPerson;
  return BasicMouseLookPerspective::Get().currentPerspective;
}

void Qek_BasicMouseLook::ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                                       const engine::net::MessageInfo& info) {
  (void)info;
  if (stream.isWriting()) {
    const auto* d = pb.customMouseLookData.As<BasicMouseLookRuntimeData>();
    // Writes one float even without a look record, so the reader finds the same layout.
    stream.Write(d != nullptr ? d->finalMouseY : 0.0f);
    return;
  }
  auto& others = pb.customMouseLookData.GetOrCreate<BasicMouseLookOthersRuntimeData>();
  const float pitch = stream.Read<float>();
  // Tested before storing, so a bad piece leaves the last good pitch in place. The warning is
  // given once per look object.
  if (stream.Short() || !std::isfinite(pitch)) {
    if (!loggedPacket_) {
      loggedPacket_ = true;
      engine::Log::Warning("Qek_BasicMouseLook: a look piece without a finite pitch was dropped");
    }
    return;
  }
  others.mouseY = pitch;
}

}  // namespace game

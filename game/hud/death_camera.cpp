/*
 * Init puts the camera in its starting pose, switches the behaviour off and schedules Activate by
 * name; once that call arrives, LateStep eases the pose toward the target frame by frame. Init has
 * to come first, because LateStep reads the target and distance it stores. A target that no longer
 * exists leaves the camera where it stands.
 */
#include "game/hud/death_camera.h"

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "game/foundation/foundation_calls.h"
#include "game/hud/hud_calls.h"
#include "game/players/human_player.h"
#include "game/vehicles/tyx_camera.h"

namespace game {

using engine::Vector3;

void DeathCamera::Init(engine::Transform* newTarget, float newDistance, const engine::Transform& start,
                       DeathMode mode) {
  // While disabled, the behaviour gets no LateStep, which is what keeps the view still until
  // Activate.
  SetEnabled(false);
  target = newTarget;
  distance = newDistance;
  isManual = false;
  engine::Transform& self = transform();
  switch (mode) {
    // Only the rotation is taken here and in CarFP, so the camera keeps the position it already
    // has.
    case DeathMode::FP:
      self.SetRotation(start.rotation());
      break;
    case DeathMode::CarFP:
      self.SetRotation(start.rotation());
      Invoke(foundation_calls::kShow, WaitTime);
      break;
    case DeathMode::CarTP:
      self.SetPositionAndRotation(start.position(), start.rotation());
      break;
  }
  Invoke(hud_calls::kActivate, WaitTime);
}

void DeathCamera::InitFromDrivingCamera(engine::Transform* newTarget, const Tyx_Camera& rig) {
  // Every camera mode other than FPS counts as third person.
  const DeathMode mode = rig.cameraMode == Tyx_Camera::CameraMode::FPS ? DeathMode::CarFP : DeathMode::CarTP;
  Init(newTarget, rig.TPSDistance, rig.transform(), mode);
}

void DeathCamera::Activate() { SetEnabled(true); }

void DeathCamera::Show() {
  if (HumanPlayer* p = player.get()) p->Visibility(true);
}

void DeathCamera::RegisterMethods(engine::MethodBuilder<DeathCamera>& m) {
  m.Method(hud_calls::kActivate, &DeathCamera::Activate);
  m.Method(foundation_calls::kShow, &DeathCamera::Show);
}

void DeathCamera::LateStep() {
  const engine::Transform* followed = target.get();
  if (followed == nullptr) return;
  // The fraction of the remaining gap closed in this frame: at speed 0.5 and a frame of 0.02 s it
  // is 0.01.
  const float step = static_cast<float>(engine::Device::Current()->time().dt) * speed;
  engine::Transform& self = transform();
  const Vector3 point = followed->position();
  const Vector3 dir = (point - self.position()).normalized();
  // Sitting on the target gives no direction to face: the view stays as it is.
  if (dir != Vector3::zero) {
    self.SetRotation(engine::Quaternion::Slerp(self.rotation(), engine::Quaternion::LookRotation(dir), step));
  }
  // The goal lies on the line of sight, `distance` short of the body. From 10 m away with distance
  // 4 the gap is 6 m, so a step of 0.01 moves the camera 0.06 m. The clamp keeps a very long frame
  // from overshooting.
  Vector3 position = Vector3::Lerp(self.position(), point - dir * distance, engine::Mathf::Clamp01(step));
  if (position.y < MinHight) position.y = MinHight;
  self.SetPosition(position);
}

void DeathCamera::ClonedStep(const engine::CloneMap& map) {
  player = map.Map(player);
  target = map.Map(target);
}

}  // namespace game

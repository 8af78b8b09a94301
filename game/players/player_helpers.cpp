/*
 * Small per-frame and random helpers for players. One step carries the main camera's field of view
 * over to the weapon camera, another casts a timed ray ahead, and clone steps remap object
 * references through the clone map. The random functions draw from the current device's generator,
 * so they need a current device.
 */
#include "game/players/player_helpers.h"

#include "engine/core/device.h"
#include "engine/core/random.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"

namespace game {

namespace {

engine::Random& DeviceRandom() { return engine::Device::Current()->random(); }

}  // namespace

float Qek_DualCameraSyncer::WeaponFov(float fov) const {
  const engine::Vector3& r = lerpFovReference;
  const engine::Vector3& c = lerpFovCopy;
  // The two ranges meet at r.y, which gives c.y. With r = (20, 60, 90) and c = (30, 50, 70), a fov
  // of 75 is halfway up the upper range and gives 60.
  if (fov > r.y) return engine::Mathf::Lerp(c.y, c.z, engine::Mathf::InverseLerp(r.y, r.z, fov));
  return engine::Mathf::Lerp(c.x, c.y, engine::Mathf::InverseLerp(r.x, r.y, fov));
}

void Qek_DualCameraSyncer::LateStep() {
  if (!mainCamera || !weaponCamera) return;
  const float fov = mainCamera->fieldOfView();
  weaponCamera->SetFieldOfView(copyFov ? fov : WeaponFov(fov));
}

void Qek_DualCameraSyncer::ClonedStep(const engine::CloneMap& map) {
  mainCamera = map.Map(mainCamera);
  weaponCamera = map.Map(weaponCamera);
}

void Qek_CameraPlayerLookSender::FrameStep() {
  const float now = static_cast<float>(engine::Device::Current()->time().time);
  if (rayTime > 0.0f && now - lastCheck < rayTime) return;
  // Stored before the cast, so a miss also waits out rayTime; a rayTime of zero or less casts on
  // every step.
  lastCheck = now;
  if (!engine::physics::Physics::Raycast(transform().position(), transform().forward(), hit, rayLength, rayMask)) {
    return;
  }
  // A player under the ray is recognised; nothing in the game acts on it.
  if (hit.transform) (void)hit.transform->root().gameObject().GetComponent<Qek_PlayerBehaviour>();
}

void Qek_PlayerMarker::ClonedStep(const engine::CloneMap& map) {
  markerRoot = map.Map(markerRoot);
  markerText = map.Map(markerText);
  markerArrow = map.Map(markerArrow);
}

// A draw of 0 counts as negative, so the result is never 0.
float RandomExtensions::RandomPosNeg() { return DeviceRandom().Range(-5, 5) <= 0 ? -1.0f : 1.0f; }

engine::Vector2 RandomExtensions::RandomBetweenVector2(engine::Vector2 min, engine::Vector2 max) {
  engine::Random& random = DeviceRandom();
  const float x = random.Range(min.x, max.x);
  const float y = random.Range(min.y, max.y);
  return {x, y};
}

engine::Vector3 RandomExtensions::RandomBetweenVector3(engine::Vector3 min, engine::Vector3 max) {
  engine::Random& random = DeviceRandom();
  const float x = random.Range(min.x, max.x);
  const float y = random.Range(min.y, max.y);
  const float z = random.Range(min.z, max.z);
  return {x, y, z};
}

}  // namespace game

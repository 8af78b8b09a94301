/*
 * Forwards scene loads to the engine's scene manager and measures angles between directions
 * flattened onto a plane.
 */
#include "game/match/kz_utility_helper.h"

#include "engine/core/scene.h"

namespace game {

bool kz_UtilityHelper::LoadLevel(std::string_view scene) { return engine::SceneManager::LoadScene(scene); }

bool kz_UtilityHelper::LoadLevel(int buildIndex) { return engine::SceneManager::LoadScene(buildIndex); }

float kz_UtilityHelper::AngleAroundAxis(engine::Vector3 a, engine::Vector3 b, engine::Vector3 axis) {
  using engine::Vector3;
  // About the up axis, (1,5,0) and (1,0,0) give 0, since height drops out.
  return Vector3::SignedAngle(Vector3::ProjectOnPlane(a, axis), Vector3::ProjectOnPlane(b, axis), axis);
}

}  // namespace game

#pragma once
// kz_SpawnPointsSelector: a spawn picker on a map camera. It draws an icon at the screen point
// of every registered spawn point; a press on one flies the camera to the point and spawns the
// local player there. Only while no local player object exists and no spawn runs, since the
// level's automatic spawn would otherwise make a second one.

#include <memory>

#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"

namespace game {

class kz_SpawnPoint;
class SpawnManager;

class kz_SpawnPointsSelector : public engine::Behaviour {
  BC_COMPONENT(kz_SpawnPointsSelector, engine::Behaviour)

 public:
  static constexpr float kHoverScale = 1.25f;
  static constexpr float kHeightAbovePoint = 2.22f;

  bool DrawSpawns = true;
  std::shared_ptr<engine::render::Texture> SpawnPointIcon;
  float IconSize = 10.0f;
  engine::Color IconColor = engine::Color::white;
  engine::Color IconSelectColor{1.0f, 0.92f, 0.016f, 1.0f};
  float TransitionDuration = 1.5f;
  engine::Curve TransitionCurve = engine::Curve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
  engine::Ref<engine::render::Camera> m_Camera;  // the camera the points are projected through

  // The icon's rect of a point in GUI pixels (bottom at the projected point), hovered or not.
  engine::Rect IconRect(const kz_SpawnPoint& point, bool hovered) const;

  void CreationStep() override;
  void GuiStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Select(kz_SpawnPoint& point);
  engine::Routine Fly(engine::Vector3 position, engine::Quaternion rotation);
  static SpawnManager* Manager();
};

}  // namespace game

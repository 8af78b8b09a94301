#pragma once
// CameraTargetManager: the scene's on-screen marker service on an overlay canvas. It takes
// markers from the object pool, keeps the list of those shown and hands them back.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/hud/camera_target_v2.h"

namespace game {

class CameraTargetManager : public engine::Behaviour {
  BC_COMPONENT(CameraTargetManager, engine::Behaviour)

 public:
  static constexpr float SCREEN_OFFSET = 0.3f;

  // The enabled manager of this device, null while none is enabled.
  static CameraTargetManager* Instance();
  // The canvas's scale factor, 1 without a manager or canvas.
  static float CanvasScaleFactor();

  engine::TemplateRef targetTemplate;
  std::shared_ptr<engine::render::Sprite> defaultTarget;
  std::shared_ptr<engine::render::Sprite> defaultArrow;
  engine::Color defaultColor = engine::Color::white;
  engine::Ref<engine::ui::RectTransform> targetRect;
  engine::Ref<engine::ui::RectTransform> previewPosition;
  engine::Ref<engine::ui::Text> destination;
  std::vector<engine::Ref<CameraTargetV2>> activeTargets;
  engine::Ref<engine::ui::Canvas> canvas;

  static CameraTargetV2* ShowTarget(engine::Transform& target);
  // The distance flag is not applied: the marker's own DisplayDistance decides.
  static CameraTargetV2* ShowTarget(engine::Transform& target, const std::string& text, bool displayDistance,
                                    bool localized, engine::Color color, bool preview,
                                    std::shared_ptr<engine::render::Sprite> image = nullptr,
                                    std::shared_ptr<engine::render::Sprite> arrow = nullptr,
                                    bool alwaysInScreen = true);
  // The same in the manager's default colour.
  static CameraTargetV2* ShowTarget(engine::Transform& target, const std::string& text, bool displayDistance,
                                    bool localized, bool preview,
                                    std::shared_ptr<engine::render::Sprite> image = nullptr,
                                    std::shared_ptr<engine::render::Sprite> arrow = nullptr,
                                    bool alwaysInScreen = true);
  static bool HideTarget(CameraTargetV2& marker);
  static bool HideTarget(const engine::Transform& target);
  static CameraTargetV2* FindTarget(const engine::Transform& target);

  void EnableStep() override;
  void DisableStep() override;
};

}  // namespace game

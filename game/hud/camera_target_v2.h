#pragma once
// CameraTargetV2: an on-screen marker of a world target: an icon with a distance text over
// the target while it is on screen, an arrow pinned to the edge of the marker area while it is
// off screen, and an optional preview that flies the marker to the manager's preview spot,
// enlarged, for a while. Markers work in screen pixels on an overlay canvas. The class-wide
// reach distance, below which an on-screen marker fades out, is set by the local player's
// interaction scanner to its first-person radius; one value per device.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace game {

class CameraTargetV2 : public engine::Behaviour {
  BC_COMPONENT(CameraTargetV2, engine::Behaviour)

 public:
  static constexpr float kDefaultClosestDistance = 1.4f;
  static constexpr float PREVIEW_TIME = 3.0f;
  static constexpr float PREVIEW_FADE_TIME = 0.3f;
  static constexpr float FADE_SPEED = 5.0f;
  static constexpr float INVISIBLE_TARGET_DISTANCE = 1.0f;
  static constexpr float FADE_TARGET_START_DISTANCE = 3.0f;
  static constexpr float SCREEN_WIDTH_MIN = 0.0f;
  static constexpr float SCREEN_HEIGHT_MIN = 0.0f;

  static float ClosestDistance();
  static void SetClosestDistance(float distance);

  engine::Ref<engine::Transform> target;
  engine::Ref<engine::ui::RectTransform> arrow;
  float arrowAngleOffset = -90.0f;
  engine::Ref<engine::ui::Image> image;
  engine::Ref<engine::ui::Image> arrowImage;
  engine::Ref<engine::ui::Text> text;
  engine::Ref<engine::ui::Text> distance;
  engine::Color Color = engine::Color::white;
  engine::Color TextColor = engine::Color::white;
  bool alwaysInScreen = true;
  bool DisplayDistance = true;
  float previewScale = 1.2f;
  bool DisplayPreview = false;

  engine::Ref<engine::ui::RectTransform> self;
  engine::Ref<engine::ui::RectTransform> parent;
  engine::Vector3 direction;
  engine::Vector3 screenPosition;
  engine::Vector3 markerPosition;
  engine::Vector3 scale = engine::Vector3::one;
  engine::Vector3 prevewScale = engine::Vector3::one;
  float directionAngleHorizontal = 0.0f;
  engine::Vector2 size;
  engine::Ref<engine::ui::CanvasGroup> fader;
  float previewTimer = PREVIEW_TIME;
  float previewFadeTimer = PREVIEW_FADE_TIME;
  engine::Color currentColor = engine::Color::white;
  engine::Color currentTextColor = engine::Color::white;

  std::string Text() const;
  void SetText(std::string value);
  std::shared_ptr<engine::render::Sprite> Image() const;
  void SetImage(std::shared_ptr<engine::render::Sprite> sprite);
  std::shared_ptr<engine::render::Sprite> Arrow() const;
  void SetArrow(std::shared_ptr<engine::render::Sprite> sprite);
  float Distance() const { return direction.magnitude(); }
  // The manager's preview spot in screen pixels, (0, 0, 0) without a manager.
  static engine::Vector3 PreviewPosition();
  // The marker area in screen pixels: the manager's target rect, else the whole screen.
  static engine::Rect SCREEN();
  // The distance text for `metres`: whole metres up to 200, then kilometres with one decimal.
  static std::string DistanceText(float metres);

  void ShowPreview(bool skipFadeIn);
  void ResetPreviewTimers(bool skipFadeIn);
  void RefreshColor();

  void ClonedStep(const engine::CloneMap& map) override;
  void CreationStep() override;
  void LateStep() override;
};

}  // namespace game

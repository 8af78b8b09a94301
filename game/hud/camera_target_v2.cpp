/*
 * Keeps a marker over its world target, or at the edge of the area with an arrow when the target
 * is out of view. Each LateStep projects the target, refreshes colours and distance, picks the
 * on-screen, edge or parked placement, and then either applies it or lets the preview animation
 * override it. The preview flies from the marker's place to a fixed spot, holds there and flies
 * back, driven by previewFadeTimer and previewTimer together. CreationStep must run first, since
 * it records the size, scales and fader that the placement uses.
 */
#include "game/hud/camera_target_v2.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/text.h"
#include "engine/render/screen.h"
#include "game/foundation/static_camera.h"
#include "game/hud/camera_target_manager.h"

namespace game {

namespace {

using engine::Vector3;

float FrameDt() { return static_cast<float>(engine::Device::Current()->time().dt); }

}  // namespace

// These accessors tolerate an unset part: getters give an empty value and setters drop theirs.
std::string CameraTargetV2::Text() const { return text ? text->text() : std::string(); }
void CameraTargetV2::SetText(std::string value) {
  if (text) text->SetText(std::move(value));
}
std::shared_ptr<engine::render::Sprite> CameraTargetV2::Image() const { return image ? image->sprite() : nullptr; }
void CameraTargetV2::SetImage(std::shared_ptr<engine::render::Sprite> sprite) {
  if (image) image->SetSprite(std::move(sprite));
}
std::shared_ptr<engine::render::Sprite> CameraTargetV2::Arrow() const {
  return arrowImage ? arrowImage->sprite() : nullptr;
}
void CameraTargetV2::SetArrow(std::shared_ptr<engine::render::Sprite> sprite) {
  if (arrowImage) arrowImage->SetSprite(std::move(sprite));
}

Vector3 CameraTargetV2::PreviewPosition() {
  const CameraTargetManager* manager = CameraTargetManager::Instance();
  if (manager == nullptr || !manager->previewPosition) return Vector3::zero;
  return manager->previewPosition->transform().position();
}

engine::Rect CameraTargetV2::SCREEN() {
  const CameraTargetManager* manager = CameraTargetManager::Instance();
  if (manager != nullptr && manager->targetRect) {
    const auto corners = manager->targetRect->GetWorldCorners();
    // Corners 0 and 2 lie diagonally opposite, which is what the minimum and maximum of the
    // rectangle need.
    return engine::Rect::MinMaxRect(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
  }
  const engine::render::Screen& screen = engine::render::Screen::Current();
  return {0.0f, 0.0f, static_cast<float>(screen.width()), static_cast<float>(screen.height())};
}

std::string CameraTargetV2::DistanceText(float metres) {
  // Exactly 200 still reads "200m", 199.9 is cut to "199m", and 1500 becomes "1.5km".
  if (metres > 200.0f) return engine::Format("{0:0.0}km", metres / 1000.0f);
  return engine::Format("{0}m", static_cast<long long>(std::trunc(metres)));
}

void CameraTargetV2::ShowPreview(bool skipFadeIn) {
  // A call during a running preview is ignored, so it does not restart the animation.
  if (DisplayPreview) return;
  DisplayPreview = true;
  ResetPreviewTimers(skipFadeIn);
}

void CameraTargetV2::ResetPreviewTimers(bool skipFadeIn) {
  // A negative fade timer means no flight is under way, so LateStep goes straight to the hold.
  previewFadeTimer = skipFadeIn ? -1.0f : PREVIEW_FADE_TIME;
  previewTimer = PREVIEW_TIME;
}

// Runs in each LateStep that has a target and a camera, so writing Color or TextColor is enough to
// recolour the marker.
void CameraTargetV2::RefreshColor() {
  if (image) image->SetColor(Color);
  if (arrowImage) arrowImage->SetColor(Color);
  if (text) text->SetColor(TextColor);
  if (distance) distance->SetColor(TextColor);
  currentColor = Color;
  currentTextColor = TextColor;
}

void CameraTargetV2::ClonedStep(const engine::CloneMap& map) {
  arrow = map.Map(arrow);
  image = map.Map(image);
  arrowImage = map.Map(arrowImage);
  text = map.Map(text);
  distance = map.Map(distance);
  fader = map.Map(fader);
}

void CameraTargetV2::CreationStep() {
  self = gameObject().GetComponent<engine::ui::RectTransform>();
  if (self) {
    parent = self->parentRect();
    size = self->sizeDelta();
  }
  scale = transform().localScale();
  prevewScale = scale * previewScale;
  previewTimer = PREVIEW_TIME;
  previewFadeTimer = PREVIEW_FADE_TIME;
  if (image) {
    engine::GameObject& icon = image->gameObject();
    fader = icon.GetComponent<engine::ui::CanvasGroup>();
    // A group already on the icon is reused, so fader is set whenever the marker has an image.
    if (!fader) fader = icon.AddComponent<engine::ui::CanvasGroup>();
  }
}

void CameraTargetV2::LateStep() {
  engine::Transform* goal = target.get();
  engine::render::Camera* camera = StaticCamera::Camera();
  // Without a target or camera the marker stays as it was last placed.
  if (goal == nullptr || camera == nullptr) return;
  const engine::Transform& eye = camera->transform();
  const float dt = FrameDt();

  direction = goal->position() - eye.position();
  screenPosition = camera->WorldToScreenPoint(goal->position());
  markerPosition = screenPosition;
  // Limits the depth to 5 either way but keeps its sign, which the edge placement tests below.
  markerPosition.z = std::clamp(markerPosition.z, -5.0f, 5.0f);
  RefreshColor();

  const float d = Distance();
  if (distance) distance->SetText(!DisplayDistance || DisplayPreview ? std::string() : DistanceText(d));

  const engine::Rect r = SCREEN();
  // The depth test is needed because a point behind the camera can still project inside the
  // rectangle.
  const bool onScreen = screenPosition.z > 0.0f && r.Contains(engine::Vector2(screenPosition.x, screenPosition.y));
  auto setActive = [](const auto& part, bool on) {
    if (part) part->gameObject().SetActive(on);
  };
  float alpha = fader ? fader->alpha() : 1.0f;
  if (onScreen) {
    setActive(arrow, false);
    setActive(text, true);
    setActive(distance, true);
    const float goalAlpha = d <= ClosestDistance() ? 0.0f : 1.0f;
    // Alpha is read back from the fader each frame, so the fade continues from where it stood;
    // within ClosestDistance it heads for 0.
    alpha = engine::Mathf::Lerp(alpha, goalAlpha, FADE_SPEED * dt);
  } else if (alwaysInScreen) {
    setActive(arrow, !DisplayPreview);
    setActive(text, DisplayPreview);
    setActive(distance, DisplayPreview);
    directionAngleHorizontal = Vector3::SignedAngle(eye.forward(), direction, Vector3::up);
    // Clamped into the area less the marker's size; a target behind is mirrored through the
    // area's centre, so its arrow sits on the side it lies on.
    const float x = std::clamp(markerPosition.x, r.xMin() + size.x, r.xMax() - size.x);
    const float y = std::clamp(markerPosition.y, r.yMin() + size.y, r.yMax() - size.y);
    const bool behind = directionAngleHorizontal < -90.0f || directionAngleHorizontal > 90.0f;
    // With an area from 0 to 1920, a clamped x of 300 becomes 1620 for a target behind.
    markerPosition.x = behind ? r.xMin() + r.xMax() - x : x;
    markerPosition.y = behind ? r.yMin() + r.yMax() - y : y;
    // A negative depth replaces the height worked out above and puts the marker on the bottom
    // edge.
    if (markerPosition.z < 0.0f) markerPosition.y = r.yMin() + size.y;
    alpha = 1.0f;
  } else {
    const engine::render::Screen& screen = engine::render::Screen::Current();
    // Parks the marker outside the view: a 1920 by 1080 screen gives 3840, 2160.
    markerPosition.x = 2.0f * static_cast<float>(screen.width());
    markerPosition.y = 2.0f * static_cast<float>(screen.height());
    alpha = 1.0f;
  }
  if (arrow) arrow->transform().SetLocalEulerAngles(Vector3(0.0f, 0.0f, arrowAngleOffset - directionAngleHorizontal));

  engine::Transform& t = transform();
  if (!DisplayPreview) {
    t.SetPosition(markerPosition);
    t.SetLocalScale(scale);
  } else {
    alpha = 1.0f;
    const Vector3 spot = PreviewPosition();
    const float f = engine::Mathf::Clamp01(previewFadeTimer / PREVIEW_FADE_TIME);
    // Flight in: f falls from 1 to 0, taking the marker from its normal place to the spot.
    if (previewFadeTimer >= 0.0f && previewTimer > 0.0f) {
      t.SetPosition(Vector3::Lerp(spot, markerPosition, f));
      t.SetLocalScale(Vector3::Lerp(prevewScale, scale, f));
      previewFadeTimer -= dt;
    } else if (previewTimer > 0.0f && previewFadeTimer < 0.0f) {
      t.SetPosition(spot);
      t.SetLocalScale(prevewScale);
      previewTimer -= dt;
      // Arms the flight back; the next test sees it in this same frame with `back` at 1, so the
      // marker is still at the spot.
      if (previewTimer < 0.0f) previewFadeTimer = PREVIEW_FADE_TIME;
    }
    // A fly-back timer that lands on exactly 0 still ends the preview on the next frame.
    if (previewFadeTimer >= 0.0f && previewTimer < 0.0f) {
      const float back = engine::Mathf::Clamp01(previewFadeTimer / PREVIEW_FADE_TIME);
      t.SetPosition(Vector3::Lerp(markerPosition, spot, back));
      t.SetLocalScale(Vector3::Lerp(scale, prevewScale, back));
      previewFadeTimer -= dt;
    } else if (previewFadeTimer < 0.0f && previewTimer < 0.0f) {
      // Both timers are negative once the flight back is over; they are rearmed here for the next
      // preview.
      DisplayPreview = false;
      t.SetLocalScale(scale);
      ResetPreviewTimers(false);
    }
  }
  // Written last, so the full opacity forced by a preview wins over the distance fade.
  if (fader) fader->SetAlpha(alpha);
}

}  // namespace game

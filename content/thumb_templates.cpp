/*
 * Builds the touch controls, the on-screen target markers and the map dot as named templates, and
 * adds the canvas for the touch controls to a HUD. The control and target builders share a
 * pattern: a root of fixed size, its images, then a game component given pointers to those parts.
 * The canvas and the marker manager refer to other templates by name, so those names must match
 * the ones registered in AddThumbTemplates. Where a control or marker ends up is left to the code
 * that places it.
 */
#include "content/thumb_templates.h"

#include <string>

#include "content/ui_parts.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/hud/camera_target_manager.h"
#include "game/hud/interactive_canvas.h"
#include "game/hud/thumb_controls.h"

namespace content {

namespace {

using engine::GameObject;
namespace ui = engine::ui;

constexpr float kThumbSize = 120.0f;
constexpr float kCircleSize = 140.0f;
constexpr const char* kThumbSprite = "thumb_round";

// A control's root: a centred square of `size` pixels at the reference resolution.
GameObject* ControlRoot(const std::string& name, float size) {
  GameObject* go = GameObject::Create(name);
  ui::RectTransform& rect = ui::RectOf(*go);
  // With both anchors on the parent's lower left corner, the size delta is the real size, and a
  // position counts from that corner to the control's centre. A 120 px control at {200, 150} spans
  // 140 to 260 across and 90 to 210 up.
  rect.SetAnchorMin({0.0f, 0.0f});
  rect.SetAnchorMax({0.0f, 0.0f});
  rect.SetPivot({0.5f, 0.5f});
  rect.SetSizeDelta({size, size});
  return go;
}

// Leaves the image a raycast target, which lets a control's root receive pointers; Overlay
// switches that off for the images it lays on top.
ui::Image* RoundImage(GameObject& go, engine::Color color = engine::Color::white) {
  auto* image = go.AddComponent<ui::Image>();
  image->SetSprite(engine::render::Sprite::Find(kThumbSprite));
  image->SetColor(color);
  return image;
}

// A round image over the whole control that lets pointers through to the control.
ui::Image* Overlay(const std::string& name, GameObject& control, engine::Color color) {
  GameObject* go = Child(name, &control);
  Stretch(*go);
  ui::Image* image = RoundImage(*go, color);
  image->SetRaycastTarget(false);
  return image;
}

// One image is both the button's target graphic, which the button tints by state, and the image
// given to the game component, so a change made by either shows on the same picture.
GameObject* ThumbButton() {
  GameObject* go = ControlRoot("ThumbButton", kThumbSize);
  ui::Image* image = RoundImage(*go);
  go->AddComponent<ui::Button>()->SetTargetGraphic(image);
  go->AddComponent<game::InteractiveThumbButton>()->image = image;
  return go;
}

GameObject* ThumbToggle() {
  GameObject* go = ControlRoot("ThumbToggle", kThumbSize);
  ui::Image* image = RoundImage(*go);
  ui::Image* mark = Overlay("CheckMark", *go, engine::Color::yellow);
  auto* toggle = go->AddComponent<ui::Toggle>();
  toggle->SetTargetGraphic(image);
  toggle->graphic = mark;
  // The mark is linked before this call, so the off state can apply to it, and no change handler
  // runs.
  toggle->SetIsOnWithoutNotify(false);
  go->AddComponent<game::InteractiveThumbToggle>()->image = image;
  return go;
}

// Unlike the button and the toggle, this control has no stock ui widget, so its press handling
// rests with InteractiveThumbCircleButton.
GameObject* ThumbCircle() {
  GameObject* go = ControlRoot("ThumbCircle", kCircleSize);
  ui::Image* image = RoundImage(*go);
  ui::Image* fill = Overlay("Fill", *go, engine::Color::white);
  // The fill amount has an effect only on a Filled image. With Radial360, an amount of 0.25 shows
  // a quarter of the circle, and the starting 0 shows nothing.
  fill->SetType(ui::Image::Type::Filled);
  fill->SetFillMethod(ui::Image::FillMethod::Radial360);
  fill->SetFillAmount(0.0f);
  auto* circle = go->AddComponent<game::InteractiveThumbCircleButton>();
  circle->image = image;
  circle->fillImage = fill;
  return go;
}


// --- Camera target markers ---------------------------------------------------------------------

constexpr float kMarkerSize = 64.0f;

// "CameraTarget": a 64 px marker with its icon, the arrow pinned to the screen edge, and a
// label and a distance text below the icon.
GameObject* CameraTarget() {
  // Each graphic of the marker is taken out of raycasts, so a marker drifting over a touch control
  // doesn't block it.
  GameObject* go = ControlRoot("CameraTarget", kMarkerSize);
  GameObject* icon = Child("Icon", go);
  Stretch(*icon);
  auto* image = icon->AddComponent<ui::Image>();
  image->SetRaycastTarget(false);
  // The group sits on the icon alone, so fading it leaves the arrow and both texts as they are.
  icon->AddComponent<ui::CanvasGroup>();
  GameObject* arrow = Child("Arrow", go);
  Stretch(*arrow);
  auto* arrowImage = arrow->AddComponent<ui::Image>();
  arrowImage->SetRaycastTarget(false);
  GameObject* label = Child("Label", go);
  Place(*label, {0.5f, 0.0f}, {0.0f, -24.0f}, {240.0f, 28.0f});
  auto* text = label->AddComponent<ui::Text>();
  text->SetRaycastTarget(false);
  GameObject* distanceText = Child("Distance", go);
  Place(*distanceText, {0.5f, 0.0f}, {0.0f, -50.0f}, {240.0f, 28.0f});
  auto* distance = distanceText->AddComponent<ui::Text>();
  distance->SetRaycastTarget(false);
  // Added once the parts exist, because it is given pointers to them. The arrow is passed twice,
  // as a rect to move or turn and as an image to draw.
  auto* marker = go->AddComponent<game::CameraTargetV2>();
  marker->image = image;
  marker->arrow = &ui::RectOf(*arrow);
  marker->arrowImage = arrowImage;
  marker->text = text;
  marker->distance = distance;
  return go;
}

// "CameraTargetManager": an overlay canvas over the whole screen with the manager below it and
// the preview spot at the top centre.
GameObject* CameraTargetManagerTemplate() {
  GameObject* go = GameObject::Create("CameraTargetManager");
  // Called for its effect on the object, as the result is dropped: the stretched child below needs
  // a rect to fill.
  ui::RectOf(*go);
  go->AddComponent<ui::Canvas>()->SetRenderMode(ui::RenderMode::ScreenSpaceOverlay);
  GameObject* markers = Child("Markers", go);
  Stretch(*markers);
  GameObject* preview = Child("PreviewPosition", markers);
  // Anchored to the top edge, so -160 goes down from it; the spot has the same size as a marker.
  Place(*preview, {0.5f, 1.0f}, {0.0f, -160.0f}, {kMarkerSize, kMarkerSize});
  auto* manager = markers->AddComponent<game::CameraTargetManager>();
  manager->targetTemplate = engine::TemplateRef("CameraTarget");
  manager->previewPosition = &ui::RectOf(*preview);
  manager->defaultTarget = engine::render::Sprite::Find("marker_target");
  manager->defaultArrow = engine::render::Sprite::Find("marker_arrow");
  manager->defaultColor = engine::Color::white;
  return go;
}

// --- Map markers ---------------------------------------------------------------------------------

constexpr float kMapMarkerSize = 32.0f;

// "MapMarker": the maps' default marker, a 32 px white dot that the marker component tints.
GameObject* MapMarker() {
  // The root carries just the image. The marker component is not added here, so the code that
  // creates the dot has to supply it.
  GameObject* go = ControlRoot("MapMarker", kMapMarkerSize);
  auto* image = go->AddComponent<ui::Image>();
  image->SetSprite(engine::render::Sprite::Find("marker_dot"));
  image->SetRaycastTarget(false);
  return go;
}

}  // namespace

// Has to run before the canvas or the marker manager creates anything, since they look up
// "ThumbButton" and "CameraTarget" by these names.
void AddThumbTemplates(engine::AppContent& app) {
  app.AddTemplate("ThumbButton", ThumbButton);
  app.AddTemplate("ThumbToggle", ThumbToggle);
  app.AddTemplate("ThumbCircle", ThumbCircle);
  app.AddTemplate("CameraTarget", CameraTarget);
  app.AddTemplate("CameraTargetManager", CameraTargetManagerTemplate);
  app.AddTemplate("MapMarker", MapMarker);
}

// Returns the canvas object, not the container that is handed to InteractiveCanvas. Both are
// stretched, so a position counted from the container's lower left corner is also counted from the
// HUD's.
GameObject* AddInteractiveCanvas(GameObject& hud) {
  GameObject* go = Child("InteractiveCanvas", &hud);
  Stretch(*go);
  // Nested without override sorting: drawn in the HUD's order, by sibling place.
  go->AddComponent<ui::Canvas>();
  GameObject* container = Child("Container", go);
  Stretch(*container);
  auto* canvas = go->AddComponent<game::InteractiveCanvas>();
  canvas->container = &container->transform();
  canvas->defaultPrefab = engine::TemplateRef("ThumbButton");
  return go;
}

}  // namespace content

/*
 * Registers builder functions for the objects the vehicle layer instantiates by name.
 * AddVehicleTemplates is the entry point; short objects are built inside its lambdas, and the
 * camera rig and touch canvas have builders of their own. These create the object tree, then store
 * pointers to its parts in the component on the root, which is how the game code reaches them.
 * Particle templates are left with emission off, so an instance shows nothing until its user
 * switches it on.
 */
#include "content/vehicle_templates.h"

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/hud/audio_feedback.h"
#include "game/vehicles/tyx_skidmarks.h"
#include "game/vehicles/tyx_camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/vehicles/tyx_mobile_buttons.h"
#include "game/vehicles/tyx_ui_controller.h"
#include "game/vehicles/tyx_ui_drag.h"
#include "game/vehicles/tyx_ui_joystick.h"
#include "game/vehicles/tyx_ui_steering_wheel_controller.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;

// A looping emitter that starts silent; the wheel switches its emission while it skids.
GameObject* GroundParticles(const char* name, Color color, float rate, float lifetime, float size) {
  GameObject* go = GameObject::Create(name);
  auto* particles = go->AddComponent<engine::render::ParticleSystem>();
  particles->main().loop = true;
  particles->main().startLifetime = lifetime;
  particles->main().startSize = size;
  particles->main().startColor = color;
  particles->emission().enabled = false;
  // The rate is set even though emission is off, so switching the enabled flag is enough to start
  // the effect.
  particles->emission().rateOverTime = rate;
  go->AddComponent<engine::render::ParticleSystemRenderer>();
  return go;
}

// The layers the driving camera never pulls in front of or clips against.
int DrivingCameraMask() {
  // Starts from all layers and clears one bit for each name found; layer 8, for example, clears
  // 0x100. The range check skips a name with no valid layer, since shifting by a negative count or
  // by 32 and more is undefined.
  int mask = engine::physics::kAllLayers;
  for (const char* name : {"Car", "Player", "PoliceTrigger", "GangTrigger"}) {
    const int layer = engine::LayerMask::NameToLayer(name);
    if (layer >= 0 && layer < 32) mask &= ~(1 << layer);
  }
  return mask;
}

// Nests root, pivot and camera, so the rig can turn or move the pivot without touching the lens's
// own local pose. Both pivot and thisCam have to be filled here: the test track dereferences them
// on its second rig without a check.
GameObject* DrivingCamera() {
  GameObject* root = GameObject::Create(kDrivingCameraTemplate);
  GameObject* pivot = GameObject::Create(game::Tyx_Camera::kPivotName);
  pivot->transform().SetParent(&root->transform(), false);
  GameObject* lens = GameObject::Create("Camera");
  lens->transform().SetParent(&pivot->transform(), false);
  auto* camera = lens->AddComponent<engine::render::Camera>();
  auto* rig = root->AddComponent<game::Tyx_Camera>();
  rig->pivot = pivot;
  rig->thisCam = camera;
  rig->useTPSCameraMode = true;
  rig->useHoodCameraMode = true;
  rig->useWheelCameraMode = true;
  rig->useOcclusion = true;
  rig->occlusionLayerMask = DrivingCameraMask();
  // Copied from the mask just set, so the occlusion and clipping tests agree on what counts as an
  // obstacle; keep this line after the other.
  rig->clipMask = rig->occlusionLayerMask;
  // Chases the car's own heading; looking back would face world yaw 180 whatever it does.
  rig->isLookingBack = false;
  // The in-car sound event follows the rig's first-person view.
  root->AddComponent<game::AudioManager>();
  return root;
}

// --- The touch driving canvas ------------------------------------------------------------------

namespace ui = engine::ui;
using engine::Vector2;

// An object under `parent` whose rect is `size` centred at `centre`, in reference pixels from
// the canvas's bottom-left corner.
GameObject* Control(const char* name, GameObject& parent, Vector2 centre, Vector2 size) {
  // Both anchors sit at the parent's bottom-left corner and the pivot is the rect's middle, so the
  // anchored position is the centre itself. The gas button, 220 wide at (1720, 200), covers x 1610
  // to 1830 and y 90 to 310.
  GameObject* go = GameObject::Create(name);
  go->transform().SetParent(&parent.transform(), false);
  ui::RectTransform& rect = ui::RectOf(*go);
  rect.SetAnchorMin({0.0f, 0.0f});
  rect.SetAnchorMax({0.0f, 0.0f});
  rect.SetPivot({0.5f, 0.5f});
  rect.SetAnchoredPosition(centre);
  rect.SetSizeDelta(size);
  return go;
}

// A square, half-transparent button of `side` reference pixels. It returns the controller rather
// than the object because that is what the hub's button fields hold.
game::Tyx_UIController* PressButton(const char* name, GameObject& parent, Vector2 centre, float side) {
  GameObject* go = Control(name, parent, centre, {side, side});
  go->AddComponent<ui::Image>()->SetColor({1.0f, 1.0f, 1.0f, 0.5f});
  go->AddComponent<ui::Button>();
  return go->AddComponent<game::Tyx_UIController>();
}

// Builds the canvas in drawing order: a control added later lies over an earlier one where they
// overlap. A new control needs both its object here and its pointer in the hub.
GameObject* DrivingCanvas() {
  GameObject* root = GameObject::Create(kDrivingCanvasTemplate);
  ui::RectOf(*root);
  auto* canvas = root->AddComponent<ui::Canvas>();
  canvas->SetRenderMode(ui::RenderMode::ScreenSpaceOverlay);
  canvas->SetSortingOrder(kDrivingCanvasSortingOrder);
  auto* scaler = root->AddComponent<ui::CanvasScaler>();
  scaler->uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920.0f, 1080.0f};
  // A match of 0.5 weighs screen width and height equally, so the controls follow both on screens
  // that are not 16:9.
  scaler->matchWidthOrHeight = 0.5f;
  root->AddComponent<ui::GraphicRaycaster>();
  auto* hub = root->AddComponent<game::Tyx_MobileButtons>();

  // First, so every button draws over it and takes its touches.
  GameObject* drag = GameObject::Create("drag");
  drag->transform().SetParent(&root->transform(), false);
  ui::RectTransform& dragRect = ui::RectOf(*drag);
  // The area starts at 40 % of the height, 432 of 1080 reference pixels. It therefore overlaps the
  // handbrake button (y 330 to 470) and the NOSButton (y 385 to 535), which is why the order of
  // creation matters.
  dragRect.SetAnchorMin({0.0f, 0.4f});
  dragRect.SetAnchorMax({1.0f, 1.0f});
  dragRect.SetSizeDelta({0.0f, 0.0f});
  // The clear image draws nothing visible but gives the raycaster a graphic to hit; without one
  // the area would receive no drags.
  drag->AddComponent<ui::Image>()->SetColor(Color::clear);
  hub->drag = drag->AddComponent<game::Tyx_UIDrag>();

  hub->gasButton = PressButton("gasButton", *root, {1720.0f, 200.0f}, 220.0f);
  hub->brakeButton = PressButton("brakeButton", *root, {1470.0f, 170.0f}, 180.0f);
  // With sides of 200, left covers x 70 to 270 and right covers 300 to 500, a gap of 30 between
  // them.
  hub->leftButton = PressButton("leftButton", *root, {170.0f, 190.0f}, 200.0f);
  hub->rightButton = PressButton("rightButton", *root, {400.0f, 190.0f}, 200.0f);
  hub->handbrakeButton = PressButton("handbrakeButton", *root, {1470.0f, 400.0f}, 140.0f);
  hub->NOSButton = PressButton("NOSButton", *root, {1720.0f, 460.0f}, 150.0f);
  hub->NOSButtonSteeringWheel = PressButton("NOSButtonSteeringWheel", *root, {1220.0f, 200.0f}, 150.0f);

  // The wheel covers x 120 to 480 and so lies over the left and right buttons, as does the
  // joystick after it. These are alternative ways to steer in the same corner; nothing here picks
  // one, and all are left active.
  GameObject* wheel = Control("steeringWheel", *root, {300.0f, 260.0f}, {360.0f, 360.0f});
  wheel->AddComponent<ui::Image>()->SetColor({1.0f, 1.0f, 1.0f, 0.5f});
  wheel->AddComponent<ui::CanvasGroup>();
  wheel->AddComponent<ui::EventTrigger>();
  hub->steeringWheel = wheel->AddComponent<game::Tyx_UISteeringWheelController>();

  GameObject* stick = Control("joystick", *root, {300.0f, 250.0f}, {300.0f, 300.0f});
  stick->AddComponent<ui::Image>()->SetColor({1.0f, 1.0f, 1.0f, 0.3f});
  GameObject* handle = GameObject::Create("handle");
  handle->transform().SetParent(&stick->transform(), false);
  ui::RectTransform& handleRect = ui::RectOf(*handle);
  handleRect.SetSizeDelta({120.0f, 120.0f});
  auto* knob = handle->AddComponent<ui::Image>();
  knob->SetColor({1.0f, 1.0f, 1.0f, 0.6f});
  // The knob takes no pointers, so a touch on it reaches the stick's own image, on the object that
  // carries the joystick component.
  knob->SetRaycastTarget(false);
  auto* joystick = stick->AddComponent<game::Tyx_UIJoystick>();
  joystick->backgroundSprite = &ui::RectOf(*stick);
  joystick->handleSprite = &handleRect;
  hub->joystick = joystick;

  // Only a rect: with no image, button or controller it neither draws nor takes touches by itself,
  // and the hub gets the object instead of a controller.
  hub->gearButton = Control("gearButton", *root, {1220.0f, 420.0f}, {140.0f, 140.0f});
  return root;
}

}  // namespace

// The lambdas capture nothing and build a new tree at each run. The constants serve as both
// template key and object name, so lookups elsewhere must use the same ones.
void AddVehicleTemplates(engine::AppContent& app) {
  app.AddTemplate(kWheelSmokeTemplate, [] {
    // At 40 particles a second living 2 s, smoke settles at about 80 live particles; dust, at 30 a
    // second for 1.5 s, at about 45. Raising either number raises the cost of a skidding wheel.
    return GroundParticles(kWheelSmokeTemplate, Color{0.6f, 0.6f, 0.6f, 0.8f}, 40.0f, 2.0f, 1.5f);
  });
  app.AddTemplate(kWheelDustTemplate, [] {
    return GroundParticles(kWheelDustTemplate, Color{0.55f, 0.4f, 0.25f, 0.8f}, 30.0f, 1.5f, 1.2f);
  });
  // One mesh of every wheel's marks, at the origin; the material takes its alpha from the
  // vertex colours.
  app.AddTemplate(kSkidmarksTemplate, [] {
    GameObject* go = GameObject::Create(kSkidmarksTemplate);
    go->AddComponent<engine::render::MeshFilter>();
    go->AddComponent<engine::render::MeshRenderer>()->SetSharedMaterial(
        engine::render::Material::Find(kSkidmarkMaterial));
    go->AddComponent<game::Tyx_Skidmarks>();
    return go;
  });
  app.AddTemplate(kDrivingCameraTemplate, [] { return DrivingCamera(); });
  // The sprung body's joint: the body may only pitch and roll, 3 degrees either way, on a
  // stiff spring.
  app.AddTemplate(kChassisJointTemplate, [] {
    GameObject* go = GameObject::Create(kChassisJointTemplate);
    // The joint acts on the body of its own object, so the Rigidbody is added first.
    go->AddComponent<engine::physics::Rigidbody>();
    auto* joint = go->AddComponent<engine::physics::ConfigurableJoint>();
    using Motion = engine::physics::ConfigurableJointMotion;
    joint->xMotion = joint->yMotion = joint->zMotion = Motion::Locked;
    joint->angularXMotion = joint->angularZMotion = Motion::Limited;
    joint->angularYMotion = Motion::Locked;
    // Rotation about x has separate lower and upper limits, so the lower one is negative. The z
    // limit is symmetric: a single 3 allows -3 to 3 degrees.
    joint->lowAngularXLimit.limit = -3.0f;
    joint->highAngularXLimit.limit = 3.0f;
    joint->angularZLimit.limit = 3.0f;
    // The same drive goes to both slots, so pitch and roll are pulled back alike; its yaw share
    // does nothing while y rotation is locked.
    joint->angularXDrive = joint->angularYZDrive = engine::physics::JointDrive{20000.0f, 500.0f};
    return go;
  });
  // A short burst of orange sparks that plays once where a car's body hits hard.
  app.AddTemplate(kContactSparksTemplate, [] {
    GameObject* go = GameObject::Create(kContactSparksTemplate);
    auto* sparks = go->AddComponent<engine::render::ParticleSystem>();
    sparks->main().loop = false;
    sparks->main().duration = 0.1f;
    sparks->main().startLifetime = 0.4f;
    // At speed 6 for 0.4 s a spark flies about 2.4 m if nothing slows it.
    sparks->main().startSpeed = 6.0f;
    sparks->main().startSize = 0.05f;
    sparks->main().startColor = Color{1.0f, 0.55f, 0.1f, 1.0f};
    sparks->main().playOnAwake = false;
    // 300 a second over the 0.1 s duration gives the 30 sparks, so a change to the duration
    // changes the count too.
    sparks->emission().rateOverTime = 300.0f;
    // With play on awake off as well, the user has to enable emission and start the system for a
    // burst to appear.
    sparks->emission().enabled = false;
    go->AddComponent<engine::render::ParticleSystemRenderer>();
    return go;
  });
  // The touch driving canvas.
  app.AddTemplate(kDrivingCanvasTemplate, [] { return DrivingCanvas(); });
}

}  // namespace content

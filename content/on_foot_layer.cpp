// The on-foot touch layer: the stick at the lower left, the look-drag area over the right
// half behind the buttons, and the 160 px buttons at the lower right. Every button is an
// image whose event trigger presses on pointer down and releases on pointer up.

#include "content/on_foot_layer.h"

#include <string>

#include "content/ui_parts.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "game/hud/fps_canvas.h"
#include "game/hud/grenade_button.h"
#include "game/hud/gun_button.h"
#include "game/hud/hud_calls.h"
#include "game/match/kz_ui_manager.h"
#include "game/players/virtual_joistick_v2.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;
namespace calls = game::hud_calls;

constexpr float kButtonSize = 160.0f;
constexpr float kStickArea = 500.0f;
const Vector2 kLowerLeft{0.0f, 0.0f};
const Vector2 kLowerRight{1.0f, 0.0f};

// A 160 px button at the lower right, `column` and `row` cells from the corner (clear of the
// ammunition counts and upgrade icons below), with its event trigger.
ui::EventTrigger& ButtonAt(const std::string& name, GameObject& layer, int column, int row, const std::string& text) {
  GameObject* go = Child(name, &layer);
  const float cell = kButtonSize + 20.0f;
  Place(*go, kLowerRight, {-40.0f - cell * static_cast<float>(column), 280.0f + cell * static_cast<float>(row)},
        {kButtonSize, kButtonSize});
  go->AddComponent<ui::Image>()->SetColor({1.0f, 1.0f, 1.0f, 0.5f});
  Caption(*go, text);
  return *go->AddComponent<ui::EventTrigger>();
}

ui::EventTrigger::Entry& Entry(ui::EventTrigger& trigger, ui::EventTriggerType type) {
  ui::EventTrigger::Entry& entry = trigger.triggers.emplace_back();
  entry.eventID = type;
  return entry;
}

// A button with its own pair of handlers.
ui::EventTrigger& FixedButton(const std::string& name, GameObject& layer, game::FPSCanvas& canvas, int column,
                              int row, const std::string& text, const engine::CallName<>& down,
                              const engine::CallName<>& up) {
  ui::EventTrigger& trigger = ButtonAt(name, layer, column, row, text);
  Entry(trigger, ui::EventTriggerType::PointerDown).callback.AddPersistentListener(canvas, down);
  Entry(trigger, ui::EventTriggerType::PointerUp).callback.AddPersistentListener(canvas, up);
  return trigger;
}

// A button through the generic handlers with the virtual button's name.
ui::EventTrigger& NamedButton(const std::string& name, GameObject& layer, game::FPSCanvas& canvas, int column,
                              int row, const std::string& button) {
  ui::EventTrigger& trigger = ButtonAt(name, layer, column, row, button);
  Entry(trigger, ui::EventTriggerType::PointerDown).callback.AddPersistentListener(canvas, calls::kOnPointerDown, button);
  Entry(trigger, ui::EventTriggerType::PointerUp).callback.AddPersistentListener(canvas, calls::kOnPointerUp, button);
  return trigger;
}

game::GrenadeButton* GrenadeButtonOf(ui::EventTrigger& trigger) {
  GameObject& go = trigger.gameObject();
  auto* grenade = go.AddComponent<game::GrenadeButton>();
  GameObject* count = Child("Amount", &go);
  Place(*count, {1.0f, 1.0f}, {0.0f, 0.0f}, {60.0f, 40.0f});
  grenade->amountText = count->AddComponent<ui::Text>();
  grenade->amountText->SetText("0");
  grenade->amountText->SetRaycastTarget(false);
  return grenade;
}

ui::RectTransform& StickPart(const char* name, GameObject& area, float size) {
  GameObject* go = Child(name, &area);
  ui::RectTransform& rect = Place(*go, kLowerLeft, {kStickArea / 2.0f, kStickArea / 2.0f}, {size, size});
  rect.SetPivot({0.5f, 0.5f});
  go->AddComponent<ui::Image>()->SetRaycastTarget(false);
  return rect;
}

}  // namespace

game::FPSCanvas* AddOnFootLayer(GameObject& hud, game::kz_UIManager& manager) {
  GameObject* layer = Child("FPSCanvas", &hud);
  Stretch(*layer);
  auto* canvas = layer->AddComponent<game::FPSCanvas>();

  // Behind the buttons: a clear image over the right half whose drags turn the view.
  GameObject* look = Child("LookArea", layer);
  ui::RectTransform& lookRect = ui::RectOf(*look);
  lookRect.SetAnchorMin({0.5f, 0.0f});
  lookRect.SetAnchorMax({1.0f, 1.0f});
  lookRect.SetSizeDelta({0.0f, 0.0f});
  look->AddComponent<ui::Image>()->SetColor({1.0f, 1.0f, 1.0f, 0.0f});
  // Pointer data is no argument a binding can carry, so the drag goes through code.
  look->AddComponent<ui::EventTrigger>()->Add(
      ui::EventTriggerType::Drag, [target = engine::Ref<game::FPSCanvas>(canvas)](ui::PointerEventData* data) {
        if (game::FPSCanvas* c = target.get()) c->OnDrag(data);
      });

  GameObject* stickArea = Child("Joystick", layer);
  Place(*stickArea, kLowerLeft, {0.0f, 0.0f}, {kStickArea, kStickArea});
  stickArea->AddComponent<ui::Image>()->SetColor({1.0f, 1.0f, 1.0f, 0.0f});
  auto* stick = stickArea->AddComponent<game::VirtualJoistickV2>();
  stick->MovementRange = 50.0f;
  stick->JoystickBase = &StickPart("Base", *stickArea, 200.0f);
  stick->Stick = &StickPart("Knob", *stickArea, 100.0f);
  stick->onMove.AddPersistentListener(*canvas, calls::kOnMove);

  FixedButton("JumpButton", *layer, *canvas, 0, 0, "Jump", calls::kOnPointerDownJumpButton,
              calls::kOnPointerUpJumpButton);
  FixedButton("AimButton", *layer, *canvas, 1, 0, "Aim", calls::kOnPointerDownAiming, calls::kOnPointerUpAiming);
  // Slot 1 holds the chosen gun.
  FixedButton("PrimaryButton", *layer, *canvas, 2, 0, "Prim", calls::kOnPointerDownPrimary,
              calls::kOnPointerUpPrimary)
      .gameObject()
      .AddComponent<game::GunButton>();
  FixedButton("ReloadButton", *layer, *canvas, 1, 1, "Reload", calls::kOnPointerDownReload,
              calls::kOnPointerUpReload);
  FixedButton("SecondaryButton", *layer, *canvas, 2, 1, "Sec", calls::kOnPointerDownSecondary,
              calls::kOnPointerUpSecondary);
  FixedButton("ViewButton", *layer, *canvas, 0, 2, "View", calls::kOnPointerDownViewButton,
              calls::kOnPointerUpViewButton);
  NamedButton("CrouchButton", *layer, *canvas, 0, 1, "Crouch");
  NamedButton("MeleeButton", *layer, *canvas, 3, 0, "Melee");
  manager.fragGrenades = GrenadeButtonOf(NamedButton("FragButton", *layer, *canvas, 3, 1, "Frag"));
  manager.smokeGrenades = GrenadeButtonOf(NamedButton("SmokeButton", *layer, *canvas, 3, 2, "Smoke"));

  layer->SetActive(false);
  return canvas;
}

}  // namespace content

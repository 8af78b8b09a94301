/*
 * Builds the bar panel of a level's HUD and wires it up in one pass. Bar makes a dark holder with
 * a fill image stretched inside and returns the fill, so the holder is reached later as the fill's
 * parent. AddVehiclePanel places three such bars, hands the fills, colours and control objects to
 * one kz_VehicleUI, and stores that component in the manager. The panel starts in its on-foot
 * state.
 */
#include "content/vehicle_panel.h"

#include <string>

#include "content/ui_parts.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/cars/kz_vehicle_ui.h"
#include "game/hud/fps_canvas.h"
#include "game/match/kz_ui_manager.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;

// A horizontal filled bar inside its own holder (a dark backing), at `position` from the
// top-left corner.
ui::Image* Bar(const std::string& name, GameObject& parent, Vector2 position) {
  const Vector2 topLeft{0.0f, 1.0f};
  GameObject* holder = Child(name + "Holder", &parent);
  Place(*holder, topLeft, position, {320.0f, 28.0f});
  ui::Image* backing = holder->AddComponent<ui::Image>();
  backing->SetColor({0.0f, 0.0f, 0.0f, 0.5f});
  backing->SetRaycastTarget(false);
  GameObject* fill = Child(name, holder);
  Stretch(*fill);
  ui::Image* bar = fill->AddComponent<ui::Image>();
  bar->SetType(ui::Image::Type::Filled);
  bar->SetFillMethod(ui::Image::FillMethod::Horizontal);
  bar->SetFillAmount(1.0f);
  bar->SetRaycastTarget(false);
  return bar;
}

}  // namespace

game::kz_VehicleUI* AddVehiclePanel(GameObject& hud, game::kz_UIManager& manager) {
  GameObject* panel = Child("VehicleUI", &hud);
  Stretch(*panel);
  // The in-car HUD's own controls fill this panel.
  GameObject* carCanvas = Child("CarCanvas", panel);
  Stretch(*carCanvas);
  carCanvas->SetActive(false);

  // Place uses the anchor as the pivot too, so y is a bar's top edge. At 28 high, the first bar
  // ends at -148 and the next starts at -156: steps of 36 leave gaps of 8.
  ui::Image* human = Bar("HumanHealthBar", *panel, {20.0f, -120.0f});
  ui::Image* vehicle = Bar("VehicleHealthBar", *panel, {20.0f, -156.0f});
  ui::Image* gas = Bar("GasolineBar", *panel, {20.0f, -192.0f});

  auto* bars = panel->AddComponent<game::kz_VehicleUI>();
  bars->good = {0.2f, 0.8f, 0.2f, 1.0f};
  bars->medium = {1.0f, 0.75f, 0.0f, 1.0f};
  bars->bad = {0.9f, 0.1f, 0.1f, 1.0f};
  bars->HumanHealthBar = human;
  bars->VehicleHealthBar = vehicle;
  bars->GasolineBar = gas;
  bars->CarCanvas = carCanvas;
  // Without an FPSCanvas below the hud, fpsControls keeps its default, so the on-foot layer has to
  // exist before this call.
  if (game::FPSCanvas* onFoot = hud.GetComponentInChildren<game::FPSCanvas>(true)) bars->fpsControls = &onFoot->gameObject();
  for (ui::Image* bar : {human, vehicle, gas}) bars->SetHealth(bar, 1.0f);
  // The fuel and car health bars show only in a car.
  vehicle->transform().parent()->gameObject().SetActive(false);
  // The holder is switched off, not the fill, or the dark backing would stay on screen.
  gas->transform().parent()->gameObject().SetActive(false);
  manager.VehicleUI = bars;
  return bars;
}

}  // namespace content

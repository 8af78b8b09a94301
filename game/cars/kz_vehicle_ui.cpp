/*
 * Switches the HUD between its driving and its on-foot parts and fills the bars. While enabled it
 * listens to the local enter and exit events, and both handlers go through ShowCar, so the two
 * sets of parts change together. Bar values come from outside through the setters, except that
 * entering a car fills the vehicle bar at once.
 */
#include "game/cars/kz_vehicle_ui.h"

#include <algorithm>
#include <cmath>

#include "game/cars/car.h"
#include "game/cars/car_health.h"
#include "game/foundation/event_manager.h"

namespace game {

namespace {

void Show(engine::GameObject* object, bool show) {
  if (object != nullptr) object->SetActive(show);
}

// The object that holds a bar: its parent, or the bar's own object at the top.
engine::GameObject* Holder(const engine::Ref<engine::ui::Image>& bar) {
  // Switching the parent takes along whatever else is placed under it with the bar.
  engine::ui::Image* image = bar.get();
  if (image == nullptr) return nullptr;
  engine::Transform* parent = image->transform().parent();
  return parent != nullptr ? &parent->gameObject() : &image->gameObject();
}

}  // namespace

void kz_VehicleUI::ClonedStep(const engine::CloneMap& map) {
  VehicleHealthBar = map.Map(VehicleHealthBar);
  GasolineBar = map.Map(GasolineBar);
  HumanHealthBar = map.Map(HumanHealthBar);
  CarCanvas = map.Map(CarCanvas);
  fpsControls = map.Map(fpsControls);
}

void kz_VehicleUI::CreationStep() {
  Show(Holder(GasolineBar), false);
  Show(Holder(VehicleHealthBar), false);
  Show(CarCanvas.get(), false);
  // The on-foot controls start hidden too; they first appear with an exit event.
  Show(fpsControls.get(), false);
}

void kz_VehicleUI::EnableStep() {
  // The flag keeps subscribing and unsubscribing in pairs, so a repeated enable does not make the
  // handlers run twice.
  if (subscribed_) return;
  subscribed_ = true;
  EventManager::onLocalEnterCar().Subscribe(this, &kz_VehicleUI::OnLocalEnterCar);
  EventManager::onLocalExitCar().Subscribe(this, &kz_VehicleUI::OnLocalExitCar);
}

void kz_VehicleUI::DisableStep() {
  if (!subscribed_) return;
  subscribed_ = false;
  EventManager::onLocalEnterCar().Unsubscribe(this, &kz_VehicleUI::OnLocalEnterCar);
  EventManager::onLocalExitCar().Unsubscribe(this, &kz_VehicleUI::OnLocalExitCar);
}

engine::Color kz_VehicleUI::SetColor(float value) const {
  // The limits belong to the better colour: exactly 0.15 is medium and exactly 0.3 is good.
  if (value < Bad) return bad;
  if (value < Medium) return medium;
  return good;
}

void kz_VehicleUI::SetHealth(engine::ui::Image* bar, float value) {
  if (bar == nullptr) return;
  // The test for not-a-number comes first because std::clamp would hand such a value on unchanged.
  const float fill = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  bar->SetFillAmount(fill);
  bar->SetColor(SetColor(fill));
}

void kz_VehicleUI::ShowCar(bool inCar) {
  Show(Holder(GasolineBar), inCar);
  Show(Holder(VehicleHealthBar), inCar);
  Show(CarCanvas.get(), inCar);
  Show(fpsControls.get(), !inCar);
}

void kz_VehicleUI::OnLocalEnterCar(Car* car) {
  ShowCar(true);
  const CarHealth* health = car != nullptr ? car->carHealth.get() : nullptr;
  // A car without health leaves the bar at its former fill until someone sets it.
  if (health != nullptr) SetHealth(health->HealthPart());
}

void kz_VehicleUI::OnLocalExitCar(engine::Transform* player) {
  (void)player;
  ShowCar(false);
}

}  // namespace game

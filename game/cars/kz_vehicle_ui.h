#pragma once
// kz_VehicleUI: the match HUD's vehicle panel. In a car it shows the car's health and fuel
// bars and the in-car HUD in place of the on-foot controls; on foot it reverses that. The
// player's own health bar is filled by his damage. A bar's fill is its value clamped to 0..1,
// its colour bad below 0.15, medium below 0.3, else good.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace game {

struct Car;

class kz_VehicleUI : public engine::Behaviour {
  BC_COMPONENT(kz_VehicleUI, engine::Behaviour)

 public:
  static constexpr float Bad = 0.15f;
  static constexpr float Medium = 0.3f;

  engine::Ref<engine::ui::Image> VehicleHealthBar;
  engine::Ref<engine::ui::Image> GasolineBar;
  engine::Ref<engine::ui::Image> HumanHealthBar;
  engine::Ref<engine::GameObject> CarCanvas;    // the in-car HUD
  engine::Ref<engine::GameObject> fpsControls;  // the on-foot controls
  engine::Color good{0.2f, 0.8f, 0.2f, 1.0f};
  engine::Color medium{1.0f, 0.75f, 0.0f, 1.0f};
  engine::Color bad{0.9f, 0.1f, 0.1f, 1.0f};

  // The vehicle bar, the player's bar and the fuel bar.
  void SetHealth(float part) { SetHealth(VehicleHealthBar.get(), part); }
  void SetHumanHealth(float part) { SetHealth(HumanHealthBar.get(), part); }
  void SetGas(float part) { SetHealth(GasolineBar.get(), part); }
  // Fills `bar` with `value` and colours it; nothing without a bar.
  void SetHealth(engine::ui::Image* bar, float value);
  engine::Color SetColor(float value) const;

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnLocalEnterCar(Car* car);
  void OnLocalExitCar(engine::Transform* player);
  // The bar holders and the in-car HUD shown (in a car) or hidden, the on-foot controls the
  // other way round.
  void ShowCar(bool inCar);

  bool subscribed_ = false;
};

}  // namespace game

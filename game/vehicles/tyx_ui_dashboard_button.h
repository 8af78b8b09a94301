#pragma once
// Tyx_UIDashboardButton: a small dashboard button acting on the scene's player vehicle
// (engine, driving aids, lights, indicators, gears, quality, slow motion, record and replay),
// or, as a gear selector, the scroll bar among its children (first gear, neutral, reverse).
// Without a player vehicle it does nothing.

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class Tyx_UIDashboardButton : public engine::Behaviour {
  BC_COMPONENT(Tyx_UIDashboardButton, engine::Behaviour)

 public:
  enum class ButtonType : int {
    Start = 0, ABS = 1, ESP = 2, TCS = 3, Headlights = 4, LeftIndicator = 5, RightIndicator = 6, Gear = 7,
    Low = 8, Med = 9, High = 10, SH = 11, GearUp = 12, GearDown = 13, HazardLights = 14, SlowMo = 15,
    Record = 16, Replay = 17, Neutral = 18,
  };

  ButtonType _buttonType = ButtonType::Start;
  engine::Ref<engine::ui::Scrollbar> gearSlider;
  int gearDirection = 0;

  void OnClicked();
  // Colours the button's image by the state it switches: white on, grey at 0.25 off.
  void Check();
  // Reads the gear selector.
  void ChangeGear();

  void StartStep() override;
  void DestroyStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::EventToken gearToken_;
};

}  // namespace game

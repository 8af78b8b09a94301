/*
 * Maps a dashboard widget to one action, chosen by its type, on the scene's player vehicle, which
 * is looked up afresh on each call and so may change between clicks. OnClicked switches the state
 * and Check paints the button from that same state, so a repaint has to follow a change. The gear
 * selector takes another path: StartStep subscribes to a scroll bar, whose changes reach
 * ChangeGear, and DestroyStep gives the subscription back.
 */
#include "game/vehicles/tyx_ui_dashboard_button.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/render/settings.h"
#include "engine/ui/graphic.h"
#include "game/foundation/event_manager.h"
#include "game/vehicles/tyx.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_scene_manager.h"

namespace game {

namespace {

using Indicators = Tyx_CarControllerV3::IndicatorsOn;

constexpr double kSlowMotion = 0.2;

// Null while the scene has no player vehicle, so callers test it before use.
Tyx_CarControllerV3* PlayerCar() { return Tyx_SceneManager::Instance()->activePlayerVehicle.get(); }

// The level is set before the event is raised, so listeners that read the current settings find
// the new one.
void SetQuality(int level) {
  engine::render::QualitySettings::Current().SetQualityLevel(level);
  EventManager::OnQualityLevelChanged(level);
}

// The indicators hold a single state, so choosing another replaces the first: Left, then Right
// gives Right, and Right again gives Off.
void Toggle(Indicators& indicators, Indicators value) {
  indicators = indicators == value ? Indicators::Off : value;
}

}  // namespace

void Tyx_UIDashboardButton::StartStep() {
  if (_buttonType != ButtonType::Gear) return;
  if (!gearSlider) gearSlider = gameObject().GetComponentInChildren<engine::ui::Scrollbar>();
  if (engine::ui::Scrollbar* bar = gearSlider.get()) {
    // The listener lives in the scroll bar, which may outlast this button, so it holds a reference
    // that can turn null. The token is kept for DestroyStep.
    gearToken_ = bar->onValueChanged.AddListener([self = engine::Ref<Tyx_UIDashboardButton>(this)](float value) {
      (void)value;
      if (Tyx_UIDashboardButton* button = self.get()) button->ChangeGear();
    });
  }
}

void Tyx_UIDashboardButton::DestroyStep() {
  // An empty token means that this button never subscribed, as with types other than Gear.
  if (engine::ui::Scrollbar* bar = gearSlider.get(); bar != nullptr && !gearToken_.empty()) {
    bar->onValueChanged.RemoveListener(gearToken_);
  }
}

void Tyx_UIDashboardButton::ClonedStep(const engine::CloneMap& map) {
  gearSlider = map.Map(gearSlider);
  // The copied token stands for the original's subscription; cleared, it cannot make the copy
  // remove a listener it did not add.
  gearToken_ = {};
}

void Tyx_UIDashboardButton::OnClicked() {
  Tyx_CarControllerV3* car = PlayerCar();
  if (car == nullptr) return;
  switch (_buttonType) {
    case ButtonType::Start: car->KillOrStartEngine(); break;
    case ButtonType::ABS: car->ABS = !car->ABS; break;
    case ButtonType::ESP: car->ESP = !car->ESP; break;
    case ButtonType::TCS: car->TCS = !car->TCS; break;
    case ButtonType::SH: car->steeringHelper = !car->steeringHelper; break;
    case ButtonType::Headlights:
      // Successive clicks cycle through off, low beam, both beams and off again. High beam never
      // comes on here without low beam.
      if (!car->lowBeamHeadLightsOn && !car->highBeamHeadLightsOn) {
        car->lowBeamHeadLightsOn = true;
      } else if (!car->highBeamHeadLightsOn) {
        car->lowBeamHeadLightsOn = true;
        car->highBeamHeadLightsOn = true;
      } else {
        car->lowBeamHeadLightsOn = false;
        car->highBeamHeadLightsOn = false;
      }
      break;
    case ButtonType::LeftIndicator: Toggle(car->indicatorsOn, Indicators::Left); break;
    case ButtonType::RightIndicator: Toggle(car->indicatorsOn, Indicators::Right); break;
    case ButtonType::HazardLights: Toggle(car->indicatorsOn, Indicators::All); break;
    case ButtonType::Low: SetQuality(1); break;
    case ButtonType::Med: SetQuality(3); break;
    case ButtonType::High: SetQuality(5); break;
    case ButtonType::GearUp: car->GearShiftUp(); break;
    case ButtonType::GearDown: car->GearShiftDown(); break;
    case ButtonType::SlowMo: {
      engine::Time& time = engine::Device::Current()->time();
      // Any scale other than the slow one, not just 1, goes to slow motion first; the next click
      // returns to 1.
      time.SetTimeScale(time.timeScale == kSlowMotion ? 1.0 : kSlowMotion);
      break;
    }
    case ButtonType::Record: Tyx::StartStopRecord(); break;
    case ButtonType::Replay: Tyx::StartStopReplay(); break;
    case ButtonType::Neutral: Tyx::StopRecordReplay(); break;
    case ButtonType::Gear: break;  // the scroll bar acts
  }
}

void Tyx_UIDashboardButton::Check() {
  Tyx_CarControllerV3* car = PlayerCar();
  if (car == nullptr) return;
  bool on = false;
  switch (_buttonType) {
    case ButtonType::ABS: on = car->ABS; break;
    case ButtonType::ESP: on = car->ESP; break;
    case ButtonType::TCS: on = car->TCS; break;
    case ButtonType::SH: on = car->steeringHelper; break;
    case ButtonType::Headlights: on = car->lowBeamHeadLightsOn || car->highBeamHeadLightsOn; break;
    // Types without an on and off state leave the image's colour untouched.
    default: return;
  }
  if (engine::ui::Image* image = gameObject().GetComponent<engine::ui::Image>()) {
    image->SetColor(on ? engine::Color::white : engine::Color{0.25f, 0.25f, 0.25f, 1.0f});
  }
}

void Tyx_UIDashboardButton::ChangeGear() {
  Tyx_CarControllerV3* car = PlayerCar();
  engine::ui::Scrollbar* bar = gearSlider.get();
  if (car == nullptr || bar == nullptr) return;
  // The bar's value runs 0 .. 1; its stops (first, neutral, reverse) are read as the step
  // reached, rounded up, so that each stop is a gear of its own.
  const int stops = bar->numberOfSteps() > 1 ? bar->numberOfSteps() - 1 : 1;
  // With three steps there are two intervals, so 0, 0.5 and 1 give 0, 1 and 2, and 0.3 rounds up
  // to 1. The small subtraction absorbs float error: 0.50001 doubled would otherwise round up to
  // 2.
  const int gear = static_cast<int>(std::ceil(bar->value() * static_cast<float>(stops) - 1.0e-4f));
  // A dragged bar reports many values within one stop, and without this test each would ask for
  // the gear change again. As gearDirection starts at 0, first gear is requested only after the
  // bar has been at another stop.
  if (gear == gearDirection) return;
  gearDirection = gear;
  // Stays set afterwards: no stop of the selector clears it.
  car->semiAutomaticGear = true;
  switch (gear) {
    case 0:
      car->StartChangeGear(0);
      car->NGear = false;
      break;
    case 1: car->NGear = true; break;
    case 2:
      // Out of neutral as well: the gear change would otherwise leave the car in neutral.
      car->StartChangeGear(-1);
      car->NGear = false;
      break;
    default: break;
  }
}

}  // namespace game

/*
 * Lets several objects act as one tuning target: a value given to the first link travels on until
 * a link overrides the setter or no next link is set. The setters share one helper, Pass, which
 * holds the forwarding and the end-of-chain check. An override that should still reach later links
 * has to call the base setter itself.
 */
#pragma once
// TuningBehaviour: one link of a car's tuning chain. Every setter passes its value unchanged
// to the same setter of the next link (PassBehaviour) and does nothing else; the garage's
// screen links to the car's TuningController, the chain's end, which overrides what it shows.

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class TuningBehaviour : public engine::Behaviour {
  BC_COMPONENT(TuningBehaviour, engine::Behaviour)

 public:
  TuningBehaviour* PassBehaviour() const { return pass_.get(); }
  // Null ends the chain here. Links must not form a ring, since the base setters would then call
  // one another without end.
  void SetPassBehaviour(TuningBehaviour* next) { pass_ = next; }

  // The pointer names the base method, but a call through it is still virtual, so an override in
  // the next link is the one that runs. This holds for the setters below as well.
  virtual void SetChasisMaterial(int index) { Pass(&TuningBehaviour::SetChasisMaterial, index); }
  virtual void SetChasisColor(engine::Color color) { Pass(&TuningBehaviour::SetChasisColor, color); }
  virtual void SetWheel(int index) { Pass(&TuningBehaviour::SetWheel, index); }
  virtual void SetWheelColor(engine::Color color) { Pass(&TuningBehaviour::SetWheelColor, color); }
  virtual void SetGlassColor(engine::Color color) { Pass(&TuningBehaviour::SetGlassColor, color); }
  virtual void SetFrontClirrens(float value) { Pass(&TuningBehaviour::SetFrontClirrens, value); }
  virtual void SetRearClirrens(float value) { Pass(&TuningBehaviour::SetRearClirrens, value); }
  virtual void SetFrontCamber(float value) { Pass(&TuningBehaviour::SetFrontCamber, value); }
  virtual void SetRearCamber(float value) { Pass(&TuningBehaviour::SetRearCamber, value); }
  // The text is taken by value and moved from link to link, so a long chain does not copy it at
  // each step.
  virtual void SetCarNumber(std::string number) { Pass(&TuningBehaviour::SetCarNumber, std::move(number)); }
  virtual void SetDoors(int index) { Pass(&TuningBehaviour::SetDoors, index); }
  virtual void SetPistonsTear(int tier) { Pass(&TuningBehaviour::SetPistonsTear, tier); }
  virtual void SetCylindersTear(int tier) { Pass(&TuningBehaviour::SetCylindersTear, tier); }
  virtual void SetClutchTear(int tier) { Pass(&TuningBehaviour::SetClutchTear, tier); }
  virtual void SetGearBoxTear(int tier) { Pass(&TuningBehaviour::SetGearBoxTear, tier); }
  virtual void SetExhaustTear(int tier) { Pass(&TuningBehaviour::SetExhaustTear, tier); }
  virtual void SetFuelSystemTear(int tier) { Pass(&TuningBehaviour::SetFuelSystemTear, tier); }
  virtual void SetAirSystemTear(int tier) { Pass(&TuningBehaviour::SetAirSystemTear, tier); }
  virtual void SetTurboTear(int tier) { Pass(&TuningBehaviour::SetTurboTear, tier); }
  virtual void SetBrakesTear(int tier) { Pass(&TuningBehaviour::SetBrakesTear, tier); }
  virtual void SetWeightReduction(int tier) { Pass(&TuningBehaviour::SetWeightReduction, tier); }
  virtual void SetImprovements(int index) { Pass(&TuningBehaviour::SetImprovements, index); }

  void ClonedStep(const engine::CloneMap& map) override {
    engine::Behaviour::ClonedStep(map);
    // Without this a cloned link would go on passing its values to the original's next link
    // instead of the copy's.
    pass_ = map.Map(pass_);
  }

 private:
  // The setter's type and the value's type are deduced separately, so one helper serves the int,
  // float, colour and text setters.
  template <class M, class T>
  void Pass(M setter, T value) {
    // With no next link, or one that is gone, the value is dropped silently.
    if (TuningBehaviour* next = pass_.get()) (next->*setter)(std::move(value));
  }

  engine::Ref<TuningBehaviour> pass_;
};

}  // namespace game

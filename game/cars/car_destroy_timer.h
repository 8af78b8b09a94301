#pragma once
// CarDestroyTimer: the abandoned-car timer. A car left empty after the player it was made for
// died or left smokes 25 s after it was left, burns 10 s later and explodes 5 s after that.
// Every copy runs the timer from the sender's network time, so all of them smoke, burn and
// explode at the same moment; entering the car before it burns puts the smoke out. Only the
// device that runs the car's view starts, stops and reports the timer.

#include <array>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace game {

class VehicleManager;

class CarDestroyTimer : public engine::Behaviour {
  BC_COMPONENT(CarDestroyTimer, engine::Behaviour)

 public:
  static constexpr double SmokeTime = 25.0;
  static constexpr double FireTime = 10.0;
  static constexpr double ExplosionTime = 5.0;

  engine::Ref<engine::GameObject> smokeParticles;  // off until the car smokes
  engine::Ref<engine::GameObject> fireParticles;   // off until it burns
  engine::Ref<VehicleManager> manager;

  double destroyableTime = 0.0;  // network time from which the car counts as destroyable
  double startTime = 0.0;        // network time of the last start or stop
  bool isActive = false;
  bool isFire = false;  // never reset
  // The player the car was made for died or left.
  bool CanBeDestroyed = false;

  // The three waits of a burn that began `lag` seconds ago: smoke, fire, explosion.
  static std::array<double, 3> BurnWaits(double lag);

  // Starts or stops the timer on every copy (only where the car's view is run).
  void SetTime(bool start);
  // Sends the timer's state to a late joiner.
  void SyncState(int actor);
  // The timer runs and its smoke time has passed.
  bool IsDestroy() const;

  // Receivers of "SetTimeRemote".
  void SetTimeRemote(bool start, double time);
  void SetTimeRemoteSync(bool start, double time, bool canBeDestroyed);

  static void RegisterMethods(engine::MethodBuilder<CarDestroyTimer>& m);
  void CreationStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool Accept(const char* call, double time) const;
  void Apply(bool start, double time);
  void StopBurn();
  engine::Routine Burn(double lag);

  engine::RoutineHandle burn_;
};

}  // namespace game

/*
 * Counts an abandoned car down through smoke, fire and explosion, then hands it to CarHealth to be
 * destroyed. SetTime and SyncState send from the device that controls the view; the receivers
 * check sender and time in Accept and pass on to Apply, which starts or stops the Burn routine.
 * Network time travels with each call, so a copy that hears of it late shortens its waits by the
 * lag. The handle burn_ ties Apply, StopBurn and Burn together and must be empty when no burn
 * runs.
 */
#include "game/cars/car_destroy_timer.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/cars/car_health.h"
#include "game/cars/cars_calls.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/event_manager.h"

namespace game {

namespace {

using engine::net::CallOptions;
using engine::net::Client;
using engine::net::NetView;
using engine::net::Target;

void Show(const engine::Ref<engine::GameObject>& object, bool show) {
  if (engine::GameObject* o = object.get()) o->SetActive(show);
}

}  // namespace

// With lag 30 the smoke wait is 0 and 5 s are left over, so fire waits 5 and the explosion its
// full 5. The waits must be computed in this order, because each call lowers the shared lag.
std::array<double, 3> CarDestroyTimer::BurnWaits(double lag) {
  // Each wait takes what it can of the lag; what is left passes to the next.
  auto wait = [&lag](double t) {
    // Also covers a negative lag, when the sender's time is ahead of ours: the full waits apply.
    if (lag <= 0.0) return t;
    const double w = lag < t ? t - lag : 0.0;
    lag -= t;
    return w;
  };
  const double smoke = wait(SmokeTime);
  const double fire = wait(FireTime);
  const double explosion = wait(ExplosionTime);
  return {smoke, fire, explosion};
}

void CarDestroyTimer::RegisterMethods(engine::MethodBuilder<CarDestroyTimer>& m) {
  m.Method(cars_calls::kSetTimeRemote, &CarDestroyTimer::SetTimeRemote);
  m.Method(cars_calls::kSetTimeRemoteSync, &CarDestroyTimer::SetTimeRemoteSync);
}

void CarDestroyTimer::CreationStep() {
  if (!manager) manager = GetComponent<VehicleManager>();
}

void CarDestroyTimer::ClonedStep(const engine::CloneMap& map) {
  smokeParticles = map.Map(smokeParticles);
  fireParticles = map.Map(fireParticles);
  manager = map.Map(manager);
}

void CarDestroyTimer::DisableStep() {
  // Routines stop only when the object goes inactive; a disabled timer burns no further.
  StopBurn();
}

// Only ends the routine; isActive and the particles stay as they are.
void CarDestroyTimer::StopBurn() {
  if (burn_) StopRoutine(burn_);
  burn_ = {};
}

// destroyableTime keeps its old value after a stop, so isActive has to be tested too.
bool CarDestroyTimer::IsDestroy() const { return isActive && Client::Current().Time() > destroyableTime; }

void CarDestroyTimer::SetTime(bool start) {
  NetView* view = GetComponent<NetView>();
  // Elsewhere the send would be refused while this copy went its own way.
  if (view != nullptr && !view->IsControlledHere()) return;
  // Only a start needs CanBeDestroyed; a stop goes through regardless.
  if (start && !CanBeDestroyed) return;
  startTime = Client::Current().Time();
  if (view == nullptr) {
    Apply(start, startTime);
    return;
  }
  view->Call(cars_calls::kSetTimeRemote, CallOptions(Target::All), start, startTime);
}

void CarDestroyTimer::SyncState(int actor) {
  NetView* view = GetComponent<NetView>();
  if (view == nullptr || !view->IsControlledHere()) return;
  // Sends the original start time, not the present one: a player joining 18 s into the countdown
  // gets waits of 7, 10 and 5 s.
  view->Call(cars_calls::kSetTimeRemoteSync, CallOptions::To(actor), isActive, startTime, CanBeDestroyed);
}

bool CarDestroyTimer::Accept(const char* call, double time) const {
  const int sender = CallSenderActor();
  const NetView* view = GetComponent<NetView>();
  const char* why = nullptr;
  if (view != nullptr && !SenderControlsView(*view, sender)) {
    why = "the sender does not run the car";
  } else if (!std::isfinite(time)) {
    // A NaN lag would fail both comparisons in BurnWaits, giving three zero waits and an immediate
    // explosion.
    why = "the time is not a number";
  }
  if (why == nullptr) return true;
  engine::Log::Warning("CarDestroyTimer '" + gameObject().name() + "': \"" + call + "\" from actor " +
                       std::to_string(sender) + " refused: " + why);
  return false;
}

void CarDestroyTimer::SetTimeRemote(bool start, double time) {
  if (Accept("SetTimeRemote", time)) Apply(start, time);
}

void CarDestroyTimer::SetTimeRemoteSync(bool start, double time, bool canBeDestroyed) {
  if (!Accept("SetTimeRemote", time)) return;
  CanBeDestroyed = canBeDestroyed;
  Apply(start, time);
}

// A repeated start matches neither branch, so a running countdown keeps its first time.
void CarDestroyTimer::Apply(bool start, double time) {
  if (start && !isActive) {
    destroyableTime = time + SmokeTime;
    if (gameObject().activeInHierarchy()) {
      StopBurn();
      burn_ = StartRoutine(Burn(Client::Current().Time() - time));
    }
  } else if (!start && !isFire) {
    // A burning car cannot be saved: entering it changes nothing.
    Show(smokeParticles, false);
    Show(fireParticles, false);
    StopBurn();
  }
  // Set last, since the branches above compare the request with the previous state.
  isActive = start;
}

engine::Routine CarDestroyTimer::Burn(double lag) {
  const std::array<double, 3> waits = BurnWaits(lag);
  co_await engine::WaitSeconds(waits[0]);
  Show(smokeParticles, true);
  co_await engine::WaitSeconds(waits[1]);
  Show(fireParticles, true);
  // From here on a stop in Apply leaves the flames and the routine alone.
  isFire = true;
  co_await engine::WaitSeconds(waits[2]);
  // Cleared before the damage: without a view, Damage runs through to CarHealth::Destroyed within
  // this call and switches the object off, and StopBurn must not then stop the routine it is
  // called from.
  burn_ = {};
  // The owner alone raises the death by fire and deals the last damage; elsewhere every copy
  // would send it again.
  const NetView* view = GetComponent<NetView>();
  if (view != nullptr && !view->IsControlledHere()) co_return;
  // Asked before the damage below, while the driver is still in the car.
  if (manager && manager->IsHumanPlayerInside()) EventManager::OnDieByFireCar();
  CarHealth* health = manager ? manager->Car.carHealth.get() : GetComponent<CarHealth>();
  if (health != nullptr) health->Damage(CarHealth::MassiveDamage);
}

}  // namespace game

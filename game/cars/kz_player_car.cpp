/*
 * Moves a player between walking and sitting in a car, on his own device and on the others. The
 * local copy goes through OnEnterLocal and OnExitLocal; the other copies follow NetworkCarEvent,
 * which checks the sender before it changes anything. Both paths switch the same on-foot parts and
 * keep IsInVehicle and Vehicle in step. OnEnterLocal records the weapon renderers it turns off and
 * OnExitLocal works from that record, so an exit relies on the entry before it.
 */
#include "game/cars/kz_player_car.h"

#include <string>

#include "engine/core/log.h"
#include "engine/net/client.h"
#include "game/cars/cars_calls.h"
#include "game/cars/vehicle_manager.h"
#include "game/players/damage_trigger.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_damage.h"
#include "game/players/qek_game_settings.h"
#include "game/players/qek_player_behaviour.h"

namespace game {

namespace {

constexpr const char* kVehicleParameter = "Vehicle";
constexpr int kOnFoot = 0;
constexpr int kDriving = 2;

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

void kz_PlayerCar::RegisterMethods(engine::MethodBuilder<kz_PlayerCar>& m) {
  m.Method(cars_calls::kNetworkCarEvent, &kz_PlayerCar::NetworkCarEvent);
}

void kz_PlayerCar::ClonedStep(const engine::CloneMap& map) {
  PlayerSeatState::ClonedStep(map);
  LocalObjects = map.Map(LocalObjects);
  LocalWeaponObjects = map.Map(LocalWeaponObjects);
  RemoteObjects = map.Map(RemoteObjects);
  for (auto& script : PlayerScripts) script = map.Map(script);
  Player = map.Map(Player);
  Vehicle = map.Map(Vehicle);
}

void kz_PlayerCar::CreationStep() {
  PlayerSeatState::CreationStep();
  if (const HumanPlayer* p = Player.get()) {
    characterController_ = p->components.CharacterController;
    netView_ = p->components.NetView;
  }
  // Fallback for a missing Player or one whose component list names no view. It has to come before
  // IsLocalCopy(), which takes a missing view for a local body.
  if (!netView_) netView_ = engine::net::NetView::Of(gameObject());
  // A snapshot from creation time; NetworkCarEvent asks IsLocalCopy() again, so a later change of
  // owner or room counts there.
  isLocal = IsLocalCopy();
}

bool kz_PlayerCar::IsLocalCopy() const {
  const engine::net::NetView* view = netView_.get();
  if (view == nullptr) return true;
  const engine::net::Client& client = engine::net::Client::Current();
  // Outside a room no other device can own the body, so it is local whatever the view's owner
  // says.
  return !client.IsInRoom() || view->ownerActor() == client.localActor();
}

void kz_PlayerCar::SetVehicleParameter(int value) {
  const HumanPlayer* p = Player.get();
  const kz_PlayerAnimator* animator = p != nullptr ? p->components.Animator.get() : nullptr;
  // The player, his animator component and its model animator may each be missing; the parameter
  // is then left alone.
  if (engine::anim::Animator* body = animator != nullptr ? animator->ModelAnimator() : nullptr) {
    body->SetInteger(kVehicleParameter, value);
  }
}

// The capsule, the run-over sensor and the on-foot hub.
void kz_PlayerCar::SetOnFootParts(bool on) {
  HumanPlayer* p = Player.get();
  if (p == nullptr) return;
  if (Qek_PlayerBehaviour* hub = p->components.behaviour.get()) hub->SetIsActive(on);
  if (characterController_) characterController_->SetEnabled(on);
  if (DamageTrigger* sensor = p->components.DamageTrigger.get()) sensor->gameObject().SetActive(on);
}

void kz_PlayerCar::OnEnterLocal(VehicleManager* vehicle) {
  for (const auto& script : PlayerScripts) {
    if (script) script->SetEnabled(false);
  }
  // OnExitLocal takes this back only when its `visible` is true, so its caller has to pass the
  // same answer the car gave here.
  if (vehicle != nullptr && vehicle->PlayerVisibleInside) {
    SetActive(RemoteObjects, true);
    SetVehicleParameter(kDriving);
  }
  SetActive(LocalObjects, false);
  // Collected once, at the first entry with a weapon object; renderers added below it later are
  // not picked up.
  if (!renderersFound_ && LocalWeaponObjects) {
    renderersFound_ = true;
    for (auto* r : LocalWeaponObjects->GetComponentsInChildren<engine::render::Renderer>(true)) {
      weaponRenderers_.emplace_back(r);
    }
  }
  for (const auto& r : weaponRenderers_) {
    // Only renderers that are on get recorded. With three weapons of which one is shown, the exit
    // turns that one back on and leaves the other two off.
    if (r && r->enabled()) {
      r->SetEnabled(false);
      activeRenderers_.push_back(r);
    }
  }
  SetOnFootParts(false);
  if (HumanPlayer* p = Player.get(); p != nullptr && p->TPSTriggerObject) p->TPSTriggerObject->SetActive(false);
  Vehicle = vehicle;
  IsInVehicle = true;
}

void kz_PlayerCar::OnExitLocal(bool visible, bool byDeath) {
  // A death skips this whole restore: scripts, on-foot parts and weapons stay off. The seat state
  // below is reset either way.
  if (!byDeath) {
    for (const auto& script : PlayerScripts) {
      if (script) script->SetEnabled(true);
    }
    SetOnFootParts(true);
    if (HumanPlayer* p = Player.get(); p != nullptr && p->TPSTriggerObject) p->TPSTriggerObject->SetActive(true);
    SetActive(LocalObjects, true);
    if (!Qek_GameSettings::Get().isThirdPersonActive) {
      for (const auto& r : activeRenderers_) {
        if (r) r->SetEnabled(true);
      }
    }
    // Emptied in third person as well, where the renderers stay off; otherwise a later exit could
    // switch on a weapon recorded on an earlier ride.
    activeRenderers_.clear();
  }
  if (visible) {
    SetVehicleParameter(kOnFoot);
    // After a death the body is left shown, though its parameter is already back to on foot.
    if (!byDeath) SetActive(RemoteObjects, false);
  }
  Vehicle = {};
  IsInVehicle = false;
}

void kz_PlayerCar::ExitVehicle() {
  // Hands the exit to the car and leaves the seat state alone here.
  if (IsInVehicle && Vehicle) Vehicle->OnExit(false);
}

void kz_PlayerCar::NetworkCarEvent(bool enter, std::int32_t vehicleViewId, bool visible) {
  const int sender = CallSenderActor();
  const engine::net::NetView* own = netView_.get();
  // Only the player's owner may report his seat. The local copy refuses the call too, since its
  // seat changes through OnEnterLocal and OnExitLocal.
  if (own == nullptr || sender != own->ownerActor() || IsLocalCopy()) {
    engine::Log::Warning("kz_PlayerCar '" + gameObject().name() + "': \"NetworkCarEvent\" from actor " +
                         std::to_string(sender) + " refused: not the player's owner");
    return;
  }
  engine::net::NetView* carView = engine::net::NetView::Find(vehicleViewId);
  // An unknown view id and a view on something other than a car both end as null and are ignored
  // below.
  VehicleManager* car = carView != nullptr ? carView->gameObject().GetComponent<VehicleManager>() : nullptr;
  if (car == nullptr) {
    engine::Log::Info("kz_PlayerCar '" + gameObject().name() + "': \"NetworkCarEvent\" for view " +
                      std::to_string(vehicleViewId) + ", which holds no car here; ignored");
    return;
  }
  HumanPlayer* p = Player.get();
  if (enter) {
    // Asked on entry only: an exit is accepted even from a sender who no longer runs the car.
    if (!SenderControlsView(*carView, sender)) {
      engine::Log::Warning("kz_PlayerCar '" + gameObject().name() + "': \"NetworkCarEvent\" from actor " +
                           std::to_string(sender) + " refused: the sender does not run the car");
      return;
    }
    if (p != nullptr) {
      if (Qek_PlayerBehaviour* hub = p->components.behaviour.get()) hub->SetIsActive(false);
      if (DamageTrigger* sensor = p->components.DamageTrigger.get()) sensor->gameObject().SetActive(false);
    }
    SetActive(RemoteObjects, visible);
    if (characterController_) characterController_->SetEnabled(false);
    IsInVehicle = true;
    Vehicle = car;
    car->SetPlayer(p);
    if (p != nullptr) p->GetInRemote(true, car->PlayerHolder.get(), car->DriverPosition, car->DriverRotation);
    SetVehicleParameter(kDriving);
    return;
  }
  // A car without an exit point puts the player at its own position.
  const engine::Vector3 exit = car->ExitPoint ? car->ExitPoint->position() : car->transform().position();
  if (p != nullptr) p->GetInRemote(false, nullptr, exit, engine::Vector3::zero);
  IsInVehicle = false;
  // Somebody else may hold the seat by now: if B's entry arrived before A's exit, player() is B
  // and must stay.
  if (car->player() == p) car->SetPlayer(nullptr);
  Vehicle = {};
  SetVehicleParameter(kOnFoot);
  const kz_PlayerDamage* damage = p != nullptr ? p->components.PlayerDamage.get() : nullptr;
  // As with a local death, the body stays shown and the on-foot parts stay off, while the seat
  // state above is already cleared.
  if (damage != nullptr && damage->IsDead()) return;
  SetActive(RemoteObjects, false);
  SetOnFootParts(true);
}

}  // namespace game

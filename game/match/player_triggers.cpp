/*
 * Turns contacts between police and gang triggers into calls on the level's pursuit controller.
 * The police side holds one target: on foot the pursuit begins in the enter step, while between
 * two cars that step only records the target's car stream and the frame step begins or stops the
 * pursuit by speed. The gang side keeps a list of the policemen near and reports when the first
 * comes and the last goes. Contacts count only where IsLocal is set, so MyPlayer has to be known
 * before that flag is worked out. Remote death and car events end what no exit contact would.
 */
#include "game/match/player_triggers.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/cars/tyx_network_sync.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/team.h"
#include "game/match/kz_game_controller.h"
#include "game/match/pursuit_controller.h"
#include "game/players/human_player.h"
#include "game/players/player.h"

namespace game {

namespace {

// Tags of the collider's object: a police trigger looks for the gang tag and a gang trigger for
// the police tag.
constexpr const char* kGangTag = "Gang";
constexpr const char* kPoliceTag = "Police";

float Now() { return static_cast<float>(engine::Device::Current()->time().time); }

// This device's own human player: its view's owner is the client's local actor.
bool IsLocalHuman(const Player* player) {
  // The cast gives null for a missing player and for one that is not human, so neither ever counts
  // as local.
  const auto* human = dynamic_cast<const HumanPlayer*>(player);
  if (human == nullptr) return false;
  const engine::net::NetView* view = human->NetView();
  return view != nullptr && view->ownerActor() == engine::net::Client::Current().localActor();
}

// The player of the team trigger of kind T on the collider's object, or null.
template <class T>
Player* TriggerPlayerOn(const engine::Ref<engine::physics::Collider>& other) {
  // Null can mean a destroyed collider, an object without this kind of trigger, or a trigger whose
  // player is unset or gone.
  const engine::physics::Collider* collider = other.get();
  if (collider == nullptr) return nullptr;
  const T* trigger = collider->gameObject().GetComponent<T>();
  return trigger == nullptr ? nullptr : trigger->MyPlayer.get();
}

}  // namespace

// --- PlayerTrigger ------------------------------------------------------------------------------

game::PursuitController* PlayerTrigger::PursuitController() {
  // The lookup repeats on each call until a controller is found, then the reference is kept. The
  // class name is written with its namespace because this method's name hides it inside the class.
  if (!pursuitController) {
    if (kz_GameController* controller = kz_GameController::Instance()) pursuitController = controller->pursuit;
  }
  return pursuitController.get();
}

// Copies of other devices' players fail here first, which is what makes their enter steps do
// nothing.
bool PlayerTrigger::InteractionCondition(const engine::GameObject& other, const char* tag) const {
  return IsLocal && other.CompareTag(tag);
}

void PlayerTrigger::CreationStep() {
  if (!MyPlayer) MyPlayer = GetComponentInParent<Player>(true);
  // Has to follow the parent lookup: with MyPlayer still empty the trigger would be marked as not
  // local.
  IsLocal = IsLocalHuman(MyPlayer.get());
}

void PlayerTrigger::ClonedStep(const engine::CloneMap& map) {
  MyPlayer = map.Map(MyPlayer);
  pursuitController = map.Map(pursuitController);
}

// --- PoliceTrigger ------------------------------------------------------------------------------

void PoliceTrigger::EnableStep() {
  carStatus_ = EventManager::onRemotePlayerCarStatus().Subscribe(this, &PoliceTrigger::OnRemotePlayerCarStatus);
  death_ = EventManager::onRemotePlayerDeath().Subscribe(this, &PoliceTrigger::OnRemotePlayerDeath);
  prevTime = 0.0f;
  beginPursuit = true;
}

void PoliceTrigger::DisableStep() {
  EventManager::onRemotePlayerCarStatus().Unsubscribe(carStatus_);
  EventManager::onRemotePlayerDeath().Unsubscribe(death_);
  carStatus_ = {};
  death_ = {};
  Stop();
}

// Clearing the car fields also idles the frame step. prevTarget and prevTime are kept, since a
// gangster who has just left his car must still be recognised when he comes back into reach.
void PoliceTrigger::Stop() {
  target = {};
  network = {};
  targetCollider_ = {};
  carPursuit = false;
  carPursuitActive = false;
  if (game::PursuitController* controller = PursuitController()) controller->StopPursuit();
}

void PoliceTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  // One target at a time: while one is held, other gangsters coming within reach are ignored.
  if (target || !other || !InteractionCondition(other->gameObject(), kGangTag)) return;
  Player* gangster = TriggerPlayerOn<GangTrigger>(other);
  if (gangster == nullptr) return;
  target = gangster;
  targetCollider_ = other;
  // The same gangster back within the window right after a car change goes on with his timer.
  const bool begin = Now() > prevTime + (PursuitController() ? PursuitController()->TimeOffset() : 0.0f) ||
                     gangster != prevTarget.get();
  // The remembered car change serves one contact only. With an offset of 5 and a change at 100,
  // the same gangster at 103 gives begin false, and at 106 gives true.
  prevTarget = {};
  prevTime = 0.0f;
  Player* own = MyPlayer.get();
  // With only one of the two in a car, or neither, the pursuit begins below at once and speed
  // plays no part.
  if (own != nullptr && own->IsInsideVehicle() && gangster->IsInsideVehicle()) {
    // Between cars the pursuit waits for the gangster's car to be slow (the frame step).
    network = other->gameObject().GetComponentInParent<Tyx_NetworkSync>();
    if (network) {
      carPursuit = true;
    } else {
      // Without a stream there is no speed to judge by, so the target is let go; keeping it would
      // block every later contact at the top of this step.
      target = {};
    }
    return;
  }
  if (game::PursuitController* controller = PursuitController()) controller->BeginPursuit(own, gangster, begin);
  carPursuit = false;
}

void PoliceTrigger::FrameStep() {
  const Tyx_NetworkSync* sync = network.get();
  if (!carPursuit || sync == nullptr) return;
  game::PursuitController* controller = PursuitController();
  const float minSpeed = controller != nullptr ? controller->MinSpeed : 5.0f;
  // Squares are compared to avoid a root: with MinSpeed 5 the limit is 25, so a squared speed of
  // 36 stops the pursuit and exactly 25 still counts as slow.
  if (sync->SqrSpeed() > minSpeed * minSpeed) {
    // Clearing the flag lets the pursuit begin again once the car is slow.
    carPursuitActive = false;
    if (controller != nullptr) controller->StopPursuit();
    return;
  }
  // Begins once per slow spell, not on every slow frame.
  if (carPursuitActive) return;
  carPursuitActive = true;
  if (controller != nullptr) controller->BeginPursuit(MyPlayer.get(), target.get(), beginPursuit);
  beginPursuit = true;
}

void PoliceTrigger::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  // A gangster whose object went (he left the room) leaves with a collider that reads null.
  if (!other && other == targetCollider_ && IsLocal) {
    Stop();
    return;
  }
  if (!target || !other || !InteractionCondition(other->gameObject(), kGangTag)) return;
  // Another gangster leaving must not end the pursuit of the target.
  if (TriggerPlayerOn<GangTrigger>(other) != target.get()) return;
  Stop();
}

void PoliceTrigger::OnRemotePlayerCarStatus(Player* player, bool comeIn) {
  if (player == nullptr || player->team != Team::Gang || player != target.get()) return;
  prevTime = Now();
  // Must come before Stop, which empties target. Getting into a car is recorded too, but the
  // target is then kept.
  prevTarget = target;
  if (!comeIn) Stop();
}

void PoliceTrigger::OnRemotePlayerDeath(Player* player) {
  // The death of a target inside a vehicle is not handled here; his getting out or leaving the
  // trigger ends the pursuit.
  if (player == nullptr || player != target.get() || player->IsInsideVehicle()) return;
  Stop();
}

void PoliceTrigger::ClonedStep(const engine::CloneMap& map) {
  PlayerTrigger::ClonedStep(map);
  target = map.Map(target);
  prevTarget = map.Map(prevTarget);
  network = map.Map(network);
}

// --- GangTrigger --------------------------------------------------------------------------------

void GangTrigger::CreationStep() {
  PlayerTrigger::CreationStep();
  targets.clear();
}

void GangTrigger::EnableStep() {
  death_ = EventManager::onRemotePlayerDeath().Subscribe(this, &GangTrigger::OnRemotePlayerDeath);
}

void GangTrigger::DisableStep() {
  EventManager::onRemotePlayerDeath().Unsubscribe(death_);
  death_ = {};
  targets.clear();
  if (game::PursuitController* controller = PursuitController()) controller->UnderPursute(false);
}

Player* GangTrigger::PolicemanOn(const engine::Ref<engine::physics::Collider>& other) const {
  if (!other || !InteractionCondition(other->gameObject(), kPoliceTag)) return nullptr;
  return TriggerPlayerOn<PoliceTrigger>(other);
}

void GangTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  Player* policeman = PolicemanOn(other);
  if (policeman == nullptr) return;
  // A policeman already listed is not added twice, so the list is empty exactly when the last one
  // has been dropped.
  if (std::find(targets.begin(), targets.end(), engine::Ref<Player>(policeman)) == targets.end()) {
    targets.emplace_back(policeman);
  }
  if (game::PursuitController* controller = PursuitController()) controller->UnderPursute(true, MyPlayer.get());
}

void GangTrigger::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  if (!other && IsLocal) {
    // A policeman whose object went leaves with a collider that reads null.
    Remove(nullptr);
    return;
  }
  Player* policeman = PolicemanOn(other);
  if (policeman != nullptr) Remove(policeman);
}

void GangTrigger::Remove(const Player* player) {
  const std::size_t before = targets.size();
  // A policeman gone from the scene no longer counts either.
  std::erase_if(targets, [player](const engine::Ref<Player>& p) { return !p || p.get() == player; });
  // With two policemen near, the first to go leaves one and the label stays; the second empties
  // the list and hides it. If nothing was dropped, no call is made.
  if (targets.size() == before || !targets.empty()) return;
  if (game::PursuitController* controller = PursuitController()) controller->UnderPursute(false);
}

void GangTrigger::OnRemotePlayerDeath(Player* player) {
  // A null player is turned away because Remove takes null to mean a sweep of the destroyed ones
  // only.
  if (player != nullptr) Remove(player);
}

void GangTrigger::ClonedStep(const engine::CloneMap& map) {
  PlayerTrigger::ClonedStep(map);
  for (auto& t : targets) t = map.Map(t);
}

}  // namespace game

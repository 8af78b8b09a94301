/*
 * Joins the parts of an on-foot player: it takes the body model, drives the movement, look, input
 * and weapon objects, streams their state and receives the player's remote calls. Those objects
 * are handed this hub on each call and work on it. The owner's copy reads input and then runs
 * movement, look and weapons, while other copies run only the weapon manager's remote update and
 * the footsteps. Remote damage, movement effects and weapon calls are checked against their sender
 * before they act, and accepted damage ends in the player's damage component.
 */
#include "game/players/qek_player_behaviour.h"

#include <cmath>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/client.h"
#include "game/match/kz_game_controller.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_damage.h"
#include "game/players/players_calls.h"
#include "game/weapons/impacts.h"
#include "game/weapons/qek_weapon_manager.h"
#include "game/weapons/weapons_calls.h"
#include "game/weapons/weapons.h"

namespace game {

namespace {

// The most damage one hit may carry: a kill from full health.
constexpr float kMaxNetworkDamage = 32000.0f;

bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

Qek_GameSettings& Qek_GameSettings::Get() { return engine::DeviceLocal<Qek_GameSettings>::Current(); }

// Redirects the body's references to the objects of its own copy; a reference field added to the
// class needs a line here too.
void Qek_ThirdPersonPlayerModel::ClonedStep(const engine::CloneMap& map) {
  anim = map.Map(anim);
  weaponsInHandsGo = map.Map(weaponsInHandsGo);
  soundFire = map.Map(soundFire);
  soundReload = map.Map(soundReload);
  soundOther = map.Map(soundOther);
  soundVoice = map.Map(soundVoice);
  enemyNameAboveHeadTrigger = map.Map(enemyNameAboveHeadTrigger);
  enemyNameAboveHeadPos = map.Map(enemyNameAboveHeadPos);
}

// --- Properties -----------------------------------------------------------------------------

int Qek_PlayerBehaviour::id() const { return networkView ? networkView->ownerActor() : 0; }

bool Qek_PlayerBehaviour::isController() const { return player && player->IsLocal(); }

// Ownership by actor number, taken from the view. isController asks the player object instead, and
// FrameStep wants both before it moves the player.
bool Qek_PlayerBehaviour::IsMine() const {
  return networkView && networkView->ownerActor() == engine::net::Client::Current().localActor();
}

// An inactive hub skips its frame and late updates as well as hiding the body. State streaming and
// remote calls do not look at this flag and go on.
void Qek_PlayerBehaviour::SetIsActive(bool active) {
  isActive = active;
  if (thirdPersonPlayerModel) thirdPersonPlayerModel->gameObject().SetActive(active);
}

// Callers must accept null. The flag limits the error to one line per hub, since this is asked for
// several times a frame; entries 0, 1 and 2 of loggedMissing_ belong to movement, look and input.
Qek_MovementBase* Qek_PlayerBehaviour::Movement() {
  Qek_MovementBase* m = movement.get();
  if (m == nullptr && !loggedMissing_[0]) {
    loggedMissing_[0] = true;
    engine::Log::Error("Qek_PlayerBehaviour '" + gameObject().name() + "': no movement settings object \"" +
                       movement.refName() + "\"");
  }
  return m;
}

Qek_MouseLookBase* Qek_PlayerBehaviour::Looking() {
  Qek_MouseLookBase* l = looking.get();
  if (l == nullptr && !loggedMissing_[1]) {
    loggedMissing_[1] = true;
    engine::Log::Error("Qek_PlayerBehaviour '" + gameObject().name() + "': no look settings object \"" +
                       looking.refName() + "\"");
  }
  return l;
}

Qek_InputManagerBase* Qek_PlayerBehaviour::InputManager() {
  Qek_InputManagerBase* i = inputManager.get();
  if (i == nullptr && !loggedMissing_[2]) {
    loggedMissing_[2] = true;
    engine::Log::Error("Qek_PlayerBehaviour '" + gameObject().name() + "': no input settings object \"" +
                       inputManager.refName() + "\"");
  }
  return i;
}

// --- Taking control --------------------------------------------------------------------------

void Qek_PlayerBehaviour::CreationStep() {
  // The view comes from the player object, so without a player the hub has no view and FrameStep
  // does nothing.
  networkView = player ? player->NetView() : nullptr;
}

// The animator says which model is in use and the ragdoll controller holds the object; without
// either there is no model and the result is null.
engine::GameObject* Qek_PlayerBehaviour::ModelObject() const {
  if (!player) return nullptr;
  RagdollController* ragdolls = player->components.RagdollController.get();
  kz_PlayerAnimator* animator = player->components.Animator.get();
  if (ragdolls == nullptr || animator == nullptr) return nullptr;
  return ragdolls->GetModel(animator->ModelId());
}

// The object is switched on before SetupModel runs. Without a model object the earlier
// thirdPersonPlayerModel stays as it was; an object lacking the component sets it to null.
Qek_ThirdPersonPlayerModel* Qek_PlayerBehaviour::TakeModel() {
  engine::GameObject* object = ModelObject();
  if (object == nullptr) return nullptr;
  thirdPersonPlayerModel = object->GetComponent<Qek_ThirdPersonPlayerModel>();
  object->SetActive(true);
  if (thirdPersonPlayerModel) thirdPersonPlayerModel->SetupModel(*this);
  return thirdPersonPlayerModel.get();
}

// The input record is made before the input manager initialises it. The owner's copy leaves the
// body to StartStep, other copies take it here, and movement is initialised on both.
void Qek_PlayerBehaviour::TakeControl() {
  if (IsMine()) {
    input.Make();
    if (Qek_InputManagerBase* i = InputManager()) i->InitializeControls(*this);
  } else {
    TakeModel();
  }
  if (Qek_MovementBase* m = Movement()) m->Init(*this);
}

// The owner's copy takes its body now and finishes in a routine. A remote copy only switches the
// model object on, because its body is taken in TakeControl; if that has not happened yet,
// ThirdPerson is skipped.
void Qek_PlayerBehaviour::StartStep() {
  if (IsMine()) {
    TakeModel();
    StartRoutine(TakeControlWait());
  } else {
    // Every copy starts on foot until the player has a car seat state.
    if (engine::GameObject* object = ModelObject()) object->SetActive(true);
    if (thirdPersonPlayerModel) thirdPersonPlayerModel->ThirdPerson();
    if (Qek_WeaponManagerBase* w = weaponManager.get(); w != nullptr && networkView) {
      w->SetupManagerOthers(*this, networkView->creationData());
    }
  }
}

// Waits frame by frame until a body is set, then shows it in third person, sets up the weapons and
// starts the look, in that order. The loop only watches the field and does not call TakeModel
// again, so without a body it waits until the routine is stopped.
engine::Routine Qek_PlayerBehaviour::TakeControlWait() {
  if (!IsMine()) co_return;
  while (!thirdPersonPlayerModel) co_await engine::NextFrame{};
  thirdPersonPlayerModel->ThirdPerson();
  if (Qek_WeaponManagerBase* w = weaponManager.get(); w != nullptr && networkView) {
    w->SetupManager(*this, networkView->creationData());
  }
  if (Qek_MouseLookBase* l = Looking()) l->StartLocalPlayer(*this);
}

void Qek_PlayerBehaviour::DisableStep() {
  // Ends a TakeControlWait that is still waiting for its body.
  StopAllRoutines();
  NetComponent::DisableStep();
}

// --- Frames ----------------------------------------------------------------------------------

void Qek_PlayerBehaviour::FrameStep() {
  if (!networkView || !isActive) return;
  Qek_MovementBase* m = Movement();
  if (IsMine()) {
    // Input is written first so that movement, look and weapons work from this frame's values.
    if (Qek_InputManagerBase* i = InputManager()) i->WriteToPlayerInput(*this);
    if (isController()) {
      if (m != nullptr) m->CalculateMovementUpdate(*this);
      if (Qek_MouseLookBase* l = Looking()) l->CalculateLookUpdate(*this);
      if (Qek_WeaponManagerBase* w = weaponManager.get()) w->CustomUpdate(*this);
    }
  } else if (Qek_WeaponManagerBase* w = weaponManager.get()) {
    w->CustomUpdateOthers(*this);
  }
  // Footsteps are computed on every active copy, so remote players are heard as well.
  if (m != nullptr) m->CalculateFootstepsUpdate(*this);
}

// Only the controlling copy has late work, and movement finishes before the look, so the look can
// use this frame's final position.
void Qek_PlayerBehaviour::LateStep() {
  if (!isController() || !isActive) return;
  if (Qek_MovementBase* m = Movement()) m->CalculateMovementLateUpdate(*this);
  if (Qek_MouseLookBase* l = Looking()) l->CalculateLookLateUpdate(*this);
}

// All three share one stream, so this order is part of the wire format: writer and reader must
// both have the same parts in the same order, or the later ones read the wrong values.
void Qek_PlayerBehaviour::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) {
  if (Qek_MovementBase* m = Movement()) m->ExchangeState(*this, stream, info);
  if (Qek_MouseLookBase* l = Looking()) l->ExchangeState(*this, stream, info);
  if (Qek_WeaponManagerBase* w = weaponManager.get()) w->ExchangeState(*this, stream, info);
}

// --- Damage ----------------------------------------------------------------------------------

void Qek_PlayerBehaviour::OnAmmoPickUp(int amount) {
  // Only a Qek_ModernWeaponManager takes ammunition; with another manager, or none, the amount is
  // ignored.
  if (auto* w = dynamic_cast<Qek_ModernWeaponManager*>(weaponManager.get())) w->OnAmmoPickup(*this, amount);
}

// A hub without a player is nobody's enemy, so an incomplete object gives false.
bool Qek_PlayerBehaviour::AreEnemy(const Qek_PlayerBehaviour& other) const {
  return player && other.player && player->team != other.player->team;
}

// Runs on the shooter's device, on its copy of the victim. The push values are stored here so that
// this copy's ragdoll can use them, and the call goes to the victim's owner alone, who decides the
// damage. Nothing here lowers health.
void Qek_PlayerBehaviour::LocalDamage(float dmg, int gunID, engine::Vector3 shotPos, engine::Vector3 forward,
                                      float force, engine::Vector3 hitPos, int id, int idWhoShot) {
  ragdollForward = forward;
  ragdollForce = force;
  ragdollPoint = hitPos;
  ragdollId = id;
  if (!networkView) return;
  networkView->Call(players_calls::kApplyDamageNetwork, engine::net::CallOptions::To(networkView->ownerActor()), dmg,
                    static_cast<std::int32_t>(idWhoShot), static_cast<std::int32_t>(gunID), shotPos, forward, force,
                    hitPos, static_cast<std::int32_t>(id));
}

void Qek_PlayerBehaviour::LocalBlind(float time, int gunID, engine::Vector3 shotPos, int idWhoShot) {
  if (!networkView) return;
  networkView->Call(players_calls::kApplyBlindNetwork, engine::net::CallOptions::To(networkView->ownerActor()), time,
                    static_cast<std::int32_t>(gunID), shotPos, static_cast<std::int32_t>(idWhoShot));
}

// Fractions are dropped, so 12.9 counts as 12 and 0.9 as 0. The value must be finite and fit an
// int, because the conversion is undefined otherwise; ApplyDamageNetwork ensures this before it
// calls.
void Qek_PlayerBehaviour::GetDamage(float dmg, int damager, DamageType type) {
  kz_PlayerDamage* damage = player ? player->components.PlayerDamage.get() : nullptr;
  if (damage == nullptr) {
    engine::Log::Warning("Qek_PlayerBehaviour.GetDamage(): the player has no damage component; the hit is lost");
    return;
  }
  damage->DoDamage(static_cast<int>(std::floor(dmg)), damager, type);
}

// While a remote call is being handled this is the actor who sent it. Outside one, the method was
// called directly and the local actor counts as the sender.
int Qek_PlayerBehaviour::CallSender() {
  const engine::net::Client& client = engine::net::Client::Current();
  const engine::net::MessageInfo* call = client.currentCall();
  return call != nullptr ? call->senderActor : client.localActor();
}

void Qek_PlayerBehaviour::ApplyDamageNetwork(float dmg, std::int32_t idWhoShot, std::int32_t gunID,
                                             engine::Vector3 shotPos, engine::Vector3 forward, float force,
                                             engine::Vector3 hitPos, std::int32_t id) {
  // Health is decided on the controlling copy alone; a call that arrives at another copy is
  // ignored without a message.
  if (!isController()) return;
  const engine::net::Client& client = engine::net::Client::Current();
  const int sender = CallSender();
  const engine::net::Player* senderPlayer = client.GetPlayer(sender);
  const bool fromMaster = senderPlayer != nullptr && senderPlayer->isMaster;
  std::string refusal;
  // A member may report only his own hits, while the master may report them for others: actor 3
  // naming shooter 5 is refused unless actor 3 is the master.
  if (sender != idWhoShot && !fromMaster) {
    refusal = "the sender is not the shooter " + std::to_string(idWhoShot);
  } else if (!std::isfinite(dmg) || dmg < 0.0f) {
    refusal = "damage " + std::to_string(dmg);
  } else if (!Finite(shotPos) || !Finite(forward) || !Finite(hitPos) || !std::isfinite(force)) {
    refusal = "a value that is not finite";
  }
  // All checks end before the first field is written, so a refused hit leaves the ragdoll values
  // of the last accepted one in place.
  if (!refusal.empty()) {
    engine::Log::Warning("Qek_PlayerBehaviour.ApplyDamageNetwork from actor " + std::to_string(sender) +
                         " refused: " + refusal);
    return;
  }
  ragdollForward = forward;
  ragdollForce = force;
  ragdollPoint = hitPos;
  ragdollId = id;
  // The cap comes before the rounding: 45000 becomes 32000 and 37.8 becomes 37. It also keeps the
  // value within the int that GetDamage converts to. The damage type is derived from the gun id,
  // not sent.
  GetDamage(std::floor(std::min(dmg, kMaxNetworkDamage)), idWhoShot, Weapons::GetType(gunID));
}

void Qek_PlayerBehaviour::ApplyBlindNetwork(float time, std::int32_t gunID, engine::Vector3 shotPos,
                                            std::int32_t idWhoShot) {
  (void)time;
  (void)gunID;
  (void)shotPos;
  (void)idWhoShot;
}

// Only the owner's device may trigger movement sounds on the copies. Unlike the weapon calls, each
// refusal here is logged.
void Qek_PlayerBehaviour::MovementPlaySound(std::int32_t id, std::int32_t id2, std::int32_t arrayID) {
  if (!networkView || CallSender() != networkView->ownerActor()) {
    engine::Log::Warning("Qek_PlayerBehaviour.MovementPlaySound from actor " + std::to_string(CallSender()) +
                         " refused: not the player's owner");
    return;
  }
  if (Qek_MovementBase* m = Movement()) m->PlaySound(*this, id, id2, arrayID);
}

void Qek_PlayerBehaviour::MovementPlayAnimation(std::int32_t id, std::int32_t id2) {
  if (!networkView || CallSender() != networkView->ownerActor()) {
    engine::Log::Warning("Qek_PlayerBehaviour.MovementPlayAnimation from actor " + std::to_string(CallSender()) +
                         " refused: not the player's owner");
    return;
  }
  if (Qek_MovementBase* m = Movement()) m->PlayAnimation(*this, id, id2);
}

// Returns the manager to pass the call to, or null when the sender is refused or no manager is
// set, so callers need one test. The bit marks this call's refusal as logged: it must differ
// between calls and stay below 32.
Qek_WeaponManagerBase* Qek_PlayerBehaviour::WeaponRelay(const char* name, int bit) {
  return FromViewRunner(name, bit) ? weaponManager.get() : nullptr;
}

// The runner is the owning actor, or the current master for a view the room owns. With master 2, a
// room-owned player accepts calls from actor 2 and refuses those from actor 5. If there is no view
// or no master, the runner is -1.
bool Qek_PlayerBehaviour::FromViewRunner(const char* name, int bit) {
  int runner = networkView ? networkView->ownerActor() : -1;
  if (networkView && networkView->IsRoomOwned()) {
    const engine::net::Player* master = engine::net::Client::Current().MasterClient();
    runner = master != nullptr ? master->actor : -1;
  }
  const int sender = CallSender();
  if (sender != runner) {
    // Weapon calls can arrive many times a second, so each kind logs its first refusal only. Bit 4
    // gives mask 16; once that is set, later refusals of the same call are silent.
    const std::uint32_t mask = 1u << bit;
    if ((refusedWeaponCalls_ & mask) == 0) {
      refusedWeaponCalls_ |= mask;
      engine::Log::Warning(std::string("Qek_PlayerBehaviour.") + name + " from actor " + std::to_string(sender) +
                           " refused: not the actor who runs the player");
    }
    return false;
  }
  return true;
}

// This and the weapon calls below share one path: WeaponRelay checks the sender, then the manager
// replays the action on this copy.
void Qek_PlayerBehaviour::WeaponSemiFireNetwork() {
  if (auto* w = WeaponRelay("WeaponSemiFireNetwork", 0)) w->NetworkSemiRPCReceived(*this);
}
void Qek_PlayerBehaviour::WeaponBoltActionFireNetwork(std::int32_t state) {
  if (auto* w = WeaponRelay("WeaponBoltActionFireNetwork", 1)) w->NetworkBoltActionRPCReceived(*this, state);
}
void Qek_PlayerBehaviour::WeaponBurstFireNetwork(std::int32_t burstLength) {
  if (auto* w = WeaponRelay("WeaponBurstFireNetwork", 2)) w->NetworkBurstRPCReceived(*this, burstLength);
}
void Qek_PlayerBehaviour::WeaponFirePhysicalBulletOthers(engine::Vector3 pos, engine::Vector3 dir) {
  auto* w = WeaponRelay("WeaponFirePhysicalBulletOthers", 3);
  if (w == nullptr) return;
  // A NaN or infinite value would carry into everything computed from the bullet's position, so
  // the shot is dropped here.
  if (!Finite(pos) || !Finite(dir)) {
    engine::Log::Warning("Qek_PlayerBehaviour.WeaponFirePhysicalBulletOthers refused: a value that is not finite");
    return;
  }
  w->NetworkPhysicalBulletFired(*this, pos, dir);
}
void Qek_PlayerBehaviour::WeaponReloadNetwork(bool empty) {
  if (auto* w = WeaponRelay("WeaponReloadNetwork", 4)) w->NetworkReloadRPCReceived(*this, empty);
}
void Qek_PlayerBehaviour::WeaponProceduralReloadNetwork(std::int32_t stage) {
  if (auto* w = WeaponRelay("WeaponProceduralReloadNetwork", 5)) w->NetworkProceduralReloadRPCReceived(*this, stage);
}
void Qek_PlayerBehaviour::MeleeStabNetwork(std::int32_t state, std::int32_t slot) {
  auto* w = WeaponRelay("MeleeStabNetwork", 6);
  if (w == nullptr) return;
  // The first argument selects the kind of melee animation: 0 for a stab, 1 for a charge. The body
  // is animated here, apart from what the manager does with the slot.
  if (thirdPersonPlayerModel) thirdPersonPlayerModel->PlayMeleeAnimation(0, state);
  w->NetworkMeleeStabRPCReceived(*this, state, slot);
}
void Qek_PlayerBehaviour::MeleeChargeNetwork(std::int32_t id, std::int32_t slot) {
  auto* w = WeaponRelay("MeleeChargeNetwork", 7);
  if (w == nullptr) return;
  if (thirdPersonPlayerModel) thirdPersonPlayerModel->PlayMeleeAnimation(1, id);
  w->NetworkMeleeChargeRPCReceived(*this, id, slot);
}
void Qek_PlayerBehaviour::GrenadePullPinNetwork() {
  if (auto* w = WeaponRelay("GrenadePullPinNetwork", 8)) w->NetworkGrenadePullPinRPCReceived(*this);
}
void Qek_PlayerBehaviour::GrenadeThrowNetwork() {
  if (auto* w = WeaponRelay("GrenadeThrowNetwork", 9)) w->NetworkGrenadeThrowRPCReceived(*this);
}

// Changes the weapon at one position of the loadout, given as a pair of slot and index. The master
// may send it for any player and others only for a player they run. Everything is checked before
// the manager is called, so a refused call changes nothing.
void Qek_PlayerBehaviour::ReplaceWeapon(const engine::ValueArray& slot, std::int32_t weapon, std::int32_t bulletsLeft,
                                        std::int32_t bulletsLeftToReload, const engine::ValueArray& attachments) {
  const int sender = CallSender();
  const engine::net::Player* senderPlayer = engine::net::Client::Current().GetPlayer(sender);
  const bool fromMaster = senderPlayer != nullptr && senderPlayer->isMaster;
  // The master skips the relay; for anyone else WeaponRelay applies the runner check and its
  // single log line.
  Qek_WeaponManagerBase* manager = fromMaster ? weaponManager.get() : WeaponRelay("ReplaceWeapon", 10);
  if (manager == nullptr) return;
  std::int32_t at[2] = {-1, -1};
  // The size is tested first, so the elements are read only when both exist; a value that is not
  // an integer also fails the pair.
  const bool pair = slot.size() == 2 && slot[0].TryGet(at[0]) && slot[1].TryGet(at[1]);
  kz_GameController* controller = kz_GameController::Instance();
  const Weapons* catalogue = controller != nullptr ? controller->weapons.get() : nullptr;
  std::string refusal;
  // The order matters: the slot and the lower bound of the index are settled before the runtime
  // data is asked for that position. The upper bound of the index is not known here, so it is At
  // returning null that reveals a position without a weapon.
  if (!pair || at[0] < 0 || at[0] >= Qek_ModernWeaponManager::SlotsAmount || at[1] < 0) {
    refusal = "a slot that is not [0..4, index]";
  } else if (catalogue == nullptr || catalogue->GetById(weapon) == nullptr) {
    refusal = "weapon " + std::to_string(weapon) + " is not in the catalogue";
  } else if (auto* d = dynamic_cast<WeaponManagerControllerBaseRuntimeData*>(customWeaponManagerData.get());
             d != nullptr && d->At({at[0], at[1]}) == nullptr) {
    refusal = "no weapon at [" + std::to_string(at[0]) + ", " + std::to_string(at[1]) + "]";
  }
  if (!refusal.empty()) {
    engine::Log::Warning("Qek_PlayerBehaviour.ReplaceWeapon from actor " + std::to_string(sender) + " ignored: " + refusal);
    return;
  }
  std::vector<int> bundle;
  // Entries that are not integers are left out and the later ones move up, so 3, a text and 7
  // arrive at the manager as 3 and 7.
  for (const engine::Value& v : attachments) {
    std::int32_t a = 0;
    if (v.TryGet(a)) bundle.push_back(a);
  }
  manager->NetworkReplaceWeapon(*this, {at[0], at[1]}, weapon, bulletsLeft, bulletsLeftToReload, bundle);
}

// Shows the impact of a shot that the player's runner has already traced. Bit 11 limits the log
// for a wrong sender and bit 12 the one for values that are not finite, so neither hides the
// other.
void Qek_PlayerBehaviour::WeaponRaycastHit(engine::Vector3 pos, engine::Vector3 normal, std::int32_t material) {
  if (!FromViewRunner("WeaponRaycastHit", 11)) return;
  if (!Finite(pos) || !Finite(normal)) {
    if ((refusedWeaponCalls_ & (1u << 12)) == 0) {
      refusedWeaponCalls_ |= 1u << 12;
      engine::Log::Warning("Qek_PlayerBehaviour.WeaponRaycastHit refused: a value that is not finite");
    }
    return;
  }
  kz_GameController* controller = kz_GameController::Instance();
  Qek_ImpactParticleProcessor* processor = controller != nullptr ? controller->impactProcessor.get() : nullptr;
  if (processor == nullptr) return;
  // The sign carries the kind of target: a negative material means an enemy was hit, while 0 and
  // above is passed on as the surface's material number.
  if (material < 0) {
    processor->ProcessEnemyImpact(pos, normal);
  } else {
    processor->ProcessImpact(pos, normal, material, nullptr);
  }
}

// Ties each call name to its handler. A new remote call needs its line here besides its name
// constant, or it will not reach the hub.
void Qek_PlayerBehaviour::RegisterMethods(engine::MethodBuilder<Qek_PlayerBehaviour>& m) {
  m.Method(players_calls::kApplyDamageNetwork, &Qek_PlayerBehaviour::ApplyDamageNetwork);
  m.Method(players_calls::kApplyBlindNetwork, &Qek_PlayerBehaviour::ApplyBlindNetwork);
  m.Method(players_calls::kMovementPlaySound, &Qek_PlayerBehaviour::MovementPlaySound);
  m.Method(players_calls::kMovementPlayAnimation, &Qek_PlayerBehaviour::MovementPlayAnimation);
  m.Method(weapons_calls::kWeaponSemiFireNetwork, &Qek_PlayerBehaviour::WeaponSemiFireNetwork);
  m.Method(weapons_calls::kWeaponBoltActionFireNetwork, &Qek_PlayerBehaviour::WeaponBoltActionFireNetwork);
  m.Method(weapons_calls::kWeaponBurstFireNetwork, &Qek_PlayerBehaviour::WeaponBurstFireNetwork);
  m.Method(weapons_calls::kWeaponFirePhysicalBulletOthers, &Qek_PlayerBehaviour::WeaponFirePhysicalBulletOthers);
  m.Method(weapons_calls::kWeaponReloadNetwork, &Qek_PlayerBehaviour::WeaponReloadNetwork);
  m.Method(weapons_calls::kWeaponProceduralReloadNetwork, &Qek_PlayerBehaviour::WeaponProceduralReloadNetwork);
  m.Method(weapons_calls::kMeleeStabNetwork, &Qek_PlayerBehaviour::MeleeStabNetwork);
  m.Method(weapons_calls::kMeleeChargeNetwork, &Qek_PlayerBehaviour::MeleeChargeNetwork);
  m.Method(weapons_calls::kGrenadePullPinNetwork, &Qek_PlayerBehaviour::GrenadePullPinNetwork);
  m.Method(weapons_calls::kGrenadeThrowNetwork, &Qek_PlayerBehaviour::GrenadeThrowNetwork);
  m.Method(weapons_calls::kReplaceWeapon, &Qek_PlayerBehaviour::ReplaceWeapon);
  m.Method(weapons_calls::kWeaponRaycastHit, &Qek_PlayerBehaviour::WeaponRaycastHit);
}

// After the base class, every reference into the copied hierarchy is redirected to the copy's own
// object. A field left out would keep pointing at the source player, so the copy would move or
// animate someone else's parts.
void Qek_PlayerBehaviour::ClonedStep(const engine::CloneMap& map) {
  NetComponent::ClonedStep(map);
  player = map.Map(player);
  playerCameraTransform = map.Map(playerCameraTransform);
  playerCameraAnimationTransform = map.Map(playerCameraAnimationTransform);
  playerCameraFallDownTransform = map.Map(playerCameraFallDownTransform);
  playerCameraHitReactionsTransform = map.Map(playerCameraHitReactionsTransform);
  camera = map.Map(camera);
  cc = map.Map(cc);
  footstepSource = map.Map(footstepSource);
  movementSoundSource = map.Map(movementSoundSource);
  mouseLookObject = map.Map(mouseLookObject);
  weaponsGo = map.Map(weaponsGo);
  weaponsHitReactions = map.Map(weaponsHitReactions);
  thirdPersonPlayerModel = map.Map(thirdPersonPlayerModel);
  networkView = map.Map(networkView);
}

}  // namespace game

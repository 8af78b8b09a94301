/*
 * Applies damage to a player's health on each device that receives the call, and runs the death
 * that follows. DoDamage sends the hit through the network view, or applies it directly without
 * one; RpcDoDamage checks the sender, lowers health and enters OnDeath at zero. There the path
 * splits: a remote copy plays the death and is done, while the owner's copy also reports the
 * death, spends a life, scores for the other team and starts Respawn, which hands over to the
 * match controller after a countdown. isDeath gates it all, so a death runs once and later damage
 * is ignored.
 */
#include "game/players/kz_player_damage.h"

#include <algorithm>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/client.h"
#include "engine/physics/physics.h"
#include "game/cars/kz_player_car.h"
#include "game/cars/kz_vehicle_ui.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/global_audio_system.h"
#include "game/foundation/team.h"
#include "game/hud/death_camera.h"
#include "game/hud/fps_canvas.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_log_info.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_ui_manager.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_net.h"
#include "game/players/kz_player_ui.h"
#include "game/players/player_seat_state.h"
#include "game/players/players_calls.h"
#include "game/players/qek_player_behaviour.h"
#include "game/vehicles/tyx_camera.h"

namespace game {

namespace {

using engine::net::Client;

// Refusal rejects any type above this value, so a damage type added after Bat needs this constant
// raised and a case in CauseName.
constexpr int kLastDamageType = static_cast<int>(DamageType::Bat);

// The stamped sender of the call being delivered; this device's actor for a direct call.
int CallSender() {
  // There is no current call when DoDamage runs the handler directly for want of a view. Refusal
  // then takes the local actor as the owner as well, so the hit passes as the owner's own.
  const Client& client = Client::Current();
  const engine::net::MessageInfo* call = client.currentCall();
  return call != nullptr ? call->senderActor : client.localActor();
}

}  // namespace

void kz_PlayerDamage::RegisterMethods(engine::MethodBuilder<kz_PlayerDamage>& m) {
  m.Method(players_calls::kRpcDoDamage, &kz_PlayerDamage::RpcDoDamage);
}

void kz_PlayerDamage::CreationStep() {
  if (HumanPlayer* p = player.get()) {
    playerAnim = p->components.Animator;
    playerNet = p->components.PlayerNet;
    view = p->components.NetView;
    playerCar = p->GetComponent<PlayerSeatState>();
  }
  // Full health is whatever health holds at creation; later changes to health do not move it. It
  // is the divisor for the HUD's health bar.
  maxHealth_ = health;
}

void kz_PlayerDamage::StartStep() {
  if (kz_UIManager* hud = kz_UIManager::Instance()) playerUI = hud->PlayerUI;
  gameController = kz_GameController::Instance();
  if (kz_UIManager* hud = kz_UIManager::Instance()) vehicleUI = hud->VehicleUI;
  // The HUD belongs to the device, not to this player. Without the owner test, another player's
  // copy starting here would reset the local player's death screen and health bar.
  if (IsOwnersCopy() && playerUI) playerUI->ShowDeathUI(false);
  if (IsOwnersCopy() && vehicleUI) vehicleUI->SetHumanHealth(1.0f);
}

// Without a HumanPlayer the view's owner decides, and an object without a view counts as the local
// device's own.
bool kz_PlayerDamage::IsOwnersCopy() const {
  if (const HumanPlayer* p = player.get()) return p->IsLocal();
  return view == nullptr || view->ownerActor() == Client::Current().localActor();
}

// The result is a forecast from this device's health, made before the call is applied; RpcDoDamage
// decides the actual death. With health 30, damage 30 returns true and damage 29 returns false,
// since 1 is left. A player already dead returns true and sends nothing.
bool kz_PlayerDamage::DoDamage(int damage, int damager, DamageType damageType) {
  if (isDeath) return true;
  const bool lethal = static_cast<long long>(health) - damage < 1;
  if (view) {
    // The argument order and the casts must match the parameters of RpcDoDamage: damage, type,
    // damager.
    view->Call(players_calls::kRpcDoDamage, engine::net::CallOptions(engine::net::Target::AllInServiceOrder, 0, true),
               static_cast<std::int32_t>(damage), static_cast<std::uint8_t>(damageType),
               static_cast<std::int32_t>(damager));
  } else {
    RpcDoDamage(damage, static_cast<std::uint8_t>(damageType), damager);
  }
  return lethal;
}

// Deals the whole remaining health as damage, with -1 for no killer. It goes straight to DoDamage,
// so unlike Damage it also kills a driver.
void kz_PlayerDamage::Kill() { DoDamage(health, -1, DamageType::NoType); }
void kz_PlayerDamage::Kill(int damager, DamageType damageType) { DoDamage(health, damager, damageType); }

void kz_PlayerDamage::Damage(int damage) { Damage(damage, -1, DamageType::NoType); }
void kz_PlayerDamage::Damage(int damage, int damagerID) { Damage(damage, damagerID, DamageType::NoType); }

void kz_PlayerDamage::Damage(int damage, int damagerID, DamageType type) {
  // A driver takes no damage by this path; someone seated without driving still does.
  if (playerCar && playerCar->IsDriving()) return;
  DoDamage(damage, damagerID, type);
}

// Returns the reason for refusing a hit, or an empty string to accept it. The order of the tests
// matters: the type is checked for everyone, then the owner may send any amount, even a negative
// one that heals. The master is bound by the negative test but may name any damager; others may
// name only themselves or -1. For a player owned by actor 2, a hit from actor 3 naming damager 5
// is refused unless actor 3 is the master.
std::string kz_PlayerDamage::Refusal(int sender, std::int32_t damage, std::uint8_t damageType,
                                     std::int32_t damagerID) const {
  if (damageType > kLastDamageType) return "damage type " + std::to_string(damageType);
  const int owner = view ? view->ownerActor() : Client::Current().localActor();
  if (sender == owner) return {};
  if (damage < 0) return "a negative damage " + std::to_string(damage) + " from another than the owner";
  const engine::net::Player* from = Client::Current().GetPlayer(sender);
  if (from != nullptr && from->isMaster) return {};
  if (damagerID != -1 && damagerID != sender) return "it names the damager " + std::to_string(damagerID);
  return {};
}

void kz_PlayerDamage::RpcDoDamage(std::int32_t damage, std::uint8_t damageType, std::int32_t damagerID) {
  const int sender = CallSender();
  const std::string refusal = Refusal(sender, damage, damageType, damagerID);
  if (!refusal.empty()) {
    engine::Log::Warning("kz_PlayerDamage '" + gameObject().name() + "': \"RpcDoDamage\" from actor " +
                         std::to_string(sender) + " refused: " + refusal);
    return;
  }
  // Calls already on their way when the player died end here.
  if (isDeath) return;
  // In 64 bits: a peer's damage near the int limits must not wrap around.
  const long long left = static_cast<long long>(health) - static_cast<long long>(damage);
  // Health 100 with damage 130 gives -30, which is stored as 0 and leads to the death below;
  // damage -20 raises it to 120, or to kHealthCap if that is lower.
  health = static_cast<int>(std::clamp<long long>(left, 0, kHealthCap));
  const auto type = static_cast<DamageType>(damageType);
  if (health >= 1) {
    // The other copies only keep the number; the pain sound and HUD feedback are for the hurt
    // player's own device.
    if (!IsOwnersCopy()) return;
    if (playerUI) playerUI->OnDamage();
    if (vehicleUI && maxHealth_ > 0) vehicleUI->SetHumanHealth(static_cast<float>(health) / static_cast<float>(maxHealth_));
    GlobalAudioSystem::PlayClipAtPoint(painClip.get(), transform().position(), 1.0f);
    return;
  }
  OnDeath(damagerID, type);
  // Runs on the killer's device, whichever copy of the victim this is; -1, meaning no killer, is
  // ruled out first. The car event carries the victim's team, not the killer's.
  if (damagerID >= 0 && damagerID == Client::Current().localActor()) {
    EventManager::OnKillRemote();
    if (type == DamageType::Car) EventManager::OnKillEnemyByCar(player ? player->team : Team::Default);
  }
}

const char* kz_PlayerDamage::CauseName(DamageType type) {
  switch (type) {
    case DamageType::NoType: return "NoType";
    case DamageType::CarCollision: return "CarCollision";
    case DamageType::Car: return "Car";
    case DamageType::Bomb: return "Bomb";
    case DamageType::Pistol: return "Pistol";
    case DamageType::Rifle: return "Rifle";
    case DamageType::Grenade: return "Grenade";
    case DamageType::Bat: return "Bat";
  }
  // Reached only by a value that matches none of the enumerators.
  return "NoType";
}

// A null killer selects the Busted wording, with the victim alone. The cause is appended only when
// there is one: killer A, victim B and Pistol give A, KillStr, B, By, "Pistol".
std::string kz_PlayerDamage::DeathLine(const std::string& victim, const std::string* killer, DamageType cause) {
  std::string line = killer != nullptr ? *killer + KillStr + victim : victim + Busted;
  if (cause != DamageType::NoType) line += std::string(By) + CauseName(cause);
  return line;
}

void kz_PlayerDamage::DisableController() {
  if (player && player->components.CharacterController) player->components.CharacterController->SetEnabled(false);
}

// Unparents the body, keeping its place in the world, so that it outlasts the player object. From
// then on the caller has to destroy it, as both callers do with a delay.
engine::GameObject* kz_PlayerDamage::DetachRemoteBody() {
  engine::GameObject* body = playerNet ? playerNet->RemoteObject.get() : nullptr;
  if (body != nullptr) body->transform().SetParent(nullptr, true);
  return body;
}

void kz_PlayerDamage::OnDeath(int killerID, DamageType deathCause) {
  if (isDeath) return;
  // Set before any event or call below, so that damage raised by one of them cannot start a second
  // death.
  isDeath = true;
  DisableController();
  HumanPlayer* p = player.get();

  if (!IsOwnersCopy()) {
    // The car body outlives the player object; it goes once the owner's respawn is surely done.
    if (engine::GameObject* body = DetachRemoteBody()) engine::Destroy(body, respawnTime + kBodyLinger);
    // A dead player is no pursuit target.
    if (p != nullptr && p->TPSTriggerObject) p->TPSTriggerObject->SetActive(false);
    EventManager::RemotePlayerDeath(p);
    if (p != nullptr) p->OnDeath();
    DeathAnim(true);
    return;
  }

  EventManager::OnLocalPlayerDeath(deathCause == DamageType::Car);
  if (kz_PlayerCar* seat = p != nullptr ? p->components.PlayerCar.get() : nullptr; seat != nullptr && seat->IsInVehicle) {
    // The driver leaves his car dead; the body seen in it falls beside the seat.
    VehicleManager* car = seat->Vehicle.get();
    // Serves as an offset: the body is shifted by twice this vector below, so 0.4 on one axis
    // moves it by 0.8. Without a car the zero vector leaves it in place.
    const engine::Vector3 driver = car != nullptr ? car->DriverPosition : engine::Vector3::zero;
    if (car != nullptr) car->OnExit(true);
    const kz_GameController* gc = gameController.get();
    if (const Tyx_Camera* rig = gc != nullptr ? gc->CarCamera.get() : nullptr; rig != nullptr && deathCamera) {
      deathCamera->InitFromDrivingCamera(&p->transform(), *rig);
    }
    if (engine::GameObject* body = playerNet ? playerNet->RemoteObject.get() : nullptr) {
      body->transform().SetPosition(body->transform().position() + driver * 2.0f);
    }
  } else if (p != nullptr && deathCamera) {
    const RagdollController* ragdoll = p->components.RagdollController.get();
    engine::Transform* body = ragdoll != nullptr ? ragdoll->CurrentTransform() : nullptr;
    // Init takes the first-person object as an argument, which is why that object is switched off
    // only further down, once the death camera is set up and active.
    if (p->FPSObject) deathCamera->Init(body, 2.0f, *p->FPSObject, DeathCamera::DeathMode::FP);
  }
  if (deathCamera) deathCamera->gameObject().SetActive(true);
  if (p != nullptr && p->FPSObject) p->FPSObject->gameObject().SetActive(false);

  Client& client = Client::Current();
  const engine::net::Player* owner = view ? client.GetPlayer(view->ownerActor()) : nullptr;
  const std::string victim = owner != nullptr ? owner->nickname : client.nickname();
  // Stays null for -1 and for an id that finds no player, and the log line then names only the
  // victim.
  const engine::net::Player* killer = killerID >= 0 ? client.GetPlayer(killerID) : nullptr;
  EventManager::OnLogMessage(
      kz_LogInfo(DeathLine(victim, killer != nullptr ? &killer->nickname : nullptr, deathCause), engine::Color::yellow,
                 false));

  // The count is read once, before this death is deducted, and Respawn is decided by that same
  // value. With 1 life left, 0 is sent and the player still respawns; with 0 nothing is sent and
  // he is marked dead.
  const int lives = kz_NetExtensions::GetLives(client.LocalPlayer());
  if (playerUI) playerUI->SetLivesText(lives);
  if (lives >= 1) kz_NetExtensions::SendLives(client.LocalPlayer(), lives - 1);
  // The point goes to the team opposing the victim whoever caused the death, so a death without a
  // killer scores too.
  kz_NetExtensions::AddScore(client.room(), TeamExtensions::OtherTeam(p != nullptr ? p->team : Team::Default));
  if (view) view->Call(players_calls::kCreateObject, engine::net::CallOptions(engine::net::Target::Master));
  StartRoutine(Respawn(lives > 0));
}

// An active body plays the death through its animator; otherwise the on-foot player turns into a
// ragdoll. The return after the first case keeps the two from running together, even when there is
// no animator component to play it.
void kz_PlayerDamage::DeathAnim(bool remote) {
  engine::GameObject* body = playerNet ? playerNet->RemoteObject.get() : nullptr;
  if (body != nullptr && body->activeInHierarchy()) {
    if (playerAnim) {
      if (remote) {
        playerAnim->OnRemoteDeath(respawnTime);
      } else {
        playerAnim->OnLocalDeath();
      }
    }
    return;
  }
  Qek_PlayerBehaviour* hub = player ? player->components.behaviour.get() : nullptr;
  if (hub == nullptr) return;
  hub->SetIsActive(false);
  hub->ActivateRagdoll(true, true);
}

engine::Routine kz_PlayerDamage::Respawn(bool respawn) {
  Client& client = Client::Current();
  // Sent before the countdown, so the player is marked dead during the wait and not only after it.
  if (!respawn) kz_NetExtensions::SendDead(client.LocalPlayer(), true);
  engine::GameObject* body = DetachRemoteBody();
  // The countdown spans many frames and the body may be destroyed meanwhile; the Ref is tested
  // again before the delayed destroy, which a raw pointer would not allow.
  engine::Ref<engine::GameObject> bodyRef(body);
  DeathAnim(false);
  if (playerUI) playerUI->ShowDeathUI(true);
  if (kz_GameController* gc = gameController.get(); gc != nullptr && gc->FPSCanvas) {
    gc->FPSCanvas->gameObject().SetActive(false);
  }

  float t = static_cast<float>(respawnTime);
  // Time is taken off before the text is updated, so the last value shown can be zero or just
  // below: 0.01 left and a 0.02 s frame give -0.01. Waiting for the end of each frame is what lets
  // the game run on between steps.
  while (t > 0.0f) {
    t -= static_cast<float>(engine::Device::Current()->time().dt);
    if (playerUI) playerUI->UpdateRespawnText(t);
    co_await engine::EndOfFrame{};
  }

  if (playerUI) playerUI->ShowDeathUI(false);
  if (bodyRef) engine::Destroy(bodyRef.get(), kBodyLinger);
  if (kz_GameController* gc = gameController.get()) {
    // Both flags are set before SpawnPlayer so that they are in place when it runs. It is called
    // in either case, also for a player with no lives left.
    gc->IsDead = !respawn;
    gc->IsRespawn = respawn;
    gc->SpawnPlayer();
  } else {
    engine::Log::Warning("kz_PlayerDamage: no match controller to respawn the player with");
  }
}

// Replaces each object reference with what the clone map gives for it; plain values such as health
// need no mapping.
void kz_PlayerDamage::ClonedStep(const engine::CloneMap& map) {
  player = map.Map(player);
  playerUI = map.Map(playerUI);
  vehicleUI = map.Map(vehicleUI);
  playerAnim = map.Map(playerAnim);
  gameController = map.Map(gameController);
  playerNet = map.Map(playerNet);
  playerCar = map.Map(playerCar);
  view = map.Map(view);
  deathCamera = map.Map(deathCamera);
}

}  // namespace game

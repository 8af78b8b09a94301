#pragma once
// kz_PlayerDamage: a player's health, damage, death and respawn, on every copy of the player
// object. Every hit becomes one "RpcDoDamage" that the service relays to every copy in one
// order (kept for late joiners), so all devices agree on the health and on who killed him. The
// owner's copy shows the hurt, writes the kill-feed line, spends a life, gives the other team a
// point, asks the master for an ammunition drop and runs the respawn countdown; the other copies
// show the fall.

#include <cstdint>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/net/view.h"
#include "game/players/damage_type.h"
#include "game/players/i_damageable.h"

namespace game {

class DeathCamera;
class HumanPlayer;
class kz_GameController;
class kz_PlayerAnimator;
class kz_PlayerNet;
class kz_PlayerUI;
class kz_VehicleUI;
class PlayerSeatState;

class kz_PlayerDamage : public engine::Behaviour, public IDamageable {
  BC_COMPONENT(kz_PlayerDamage, engine::Behaviour)

 public:
  // The parts of the kill-feed line.
  static constexpr const char* KillStr = " Kill ";
  static constexpr const char* Busted = " Busted";
  static constexpr const char* By = " by ";
  // Health never goes above this, whatever MaxHealth says.
  static constexpr int kHealthCap = 100;
  // After the countdown the owner's old car body goes this much later.
  static constexpr double kBodyLinger = 6.0;

  int health = 100;
  // Seconds of the respawn countdown; a remote copy's death body goes this plus kBodyLinger
  // seconds after the death.
  int respawnTime = 7;
  engine::AssetRef<engine::audio::AudioClip> painClip;
  engine::Ref<HumanPlayer> player;
  bool isDeath = false;
  engine::Ref<kz_PlayerUI> playerUI;
  // The HUD's vehicle panel, whose player bar shows this player's health on his own device.
  engine::Ref<kz_VehicleUI> vehicleUI;
  engine::Ref<kz_PlayerAnimator> playerAnim;
  engine::Ref<kz_GameController> gameController;
  engine::Ref<kz_PlayerNet> playerNet;
  engine::Ref<PlayerSeatState> playerCar;
  engine::Ref<engine::net::NetView> view;
  // The owner's view at the death: started here, its object shown in place of the
  // first-person rig.
  engine::Ref<DeathCamera> deathCamera;

  int MaxHealth() const { return maxHealth_; }
  void SetMaxHealth(int value) { maxHealth_ = value; }
  bool IsDead() const { return isDeath; }

  // Sends the damage to every copy; nothing once this copy saw the death. True when the
  // damage is lethal by the health before it.
  bool DoDamage(int damage, int damager, DamageType damageType);
  // The rest of the health: no damager, or the one named.
  void Kill();
  void Kill(int damager, DamageType damageType);

  void Damage(int damage) override;
  void Damage(int damage, int damagerID) override;
  // Dropped while the player drives a car.
  void Damage(int damage, int damagerID, DamageType type) override;

  // Remote call, every copy.
  void RpcDoDamage(std::int32_t damage, std::uint8_t damageType, std::int32_t damagerID);

  // The death on this copy, once.
  void OnDeath(int killerID, DamageType deathCause);
  // The fall: the car body's death animation when it is shown, else the ragdoll.
  void DeathAnim(bool remote);
  // The owner's countdown, then the respawn or the spectator.
  engine::Routine Respawn(bool respawn);

  // The kill-feed line of a death.
  static std::string DeathLine(const std::string& victim, const std::string* killer, DamageType cause);
  static const char* CauseName(DamageType type);

  static void RegisterMethods(engine::MethodBuilder<kz_PlayerDamage>& m);
  void CreationStep() override;
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool IsOwnersCopy() const;
  // Why a received damage may not be applied, empty when it may.
  std::string Refusal(int sender, std::int32_t damage, std::uint8_t damageType, std::int32_t damagerID) const;
  void DisableController();
  // The body shown in a car, un-parented so it outlives the player object.
  engine::GameObject* DetachRemoteBody();

  int maxHealth_ = 100;
};

}  // namespace game

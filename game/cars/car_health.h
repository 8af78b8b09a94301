#pragma once
// CarHealth: a match car's hit points. Every hit goes to the device that runs the car's view,
// which applies the armour factor and tells every copy the change in the service's order, so
// all copies count the same health. At zero the car explodes, its driver is caught (credited
// to the damager), the wreck goes inactive and leaves the room 4 s later. A destroyed car
// stays destroyed: later changes are ignored.

#include <cstdint>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "game/players/damage_type.h"
#include "game/players/i_damageable.h"

namespace game {

class kz_VehicleCollision;
class kz_VehicleUI;
class VehicleManager;

class CarHealth : public engine::Behaviour, public IDamageable {
  BC_COMPONENT(CarHealth, engine::Behaviour)

 public:
  static constexpr float DestroyDelay = 4.0f;  // s until the wreck leaves the room
  static constexpr int MassiveDamage = 32000;  // always destroys
  static constexpr float DeactivateDelay = 2.0f;
  static constexpr float ExplosionLifetime = 7.0f;

  int maxHealth = 200;
  float damageMultiplier = 0.45f;         // armour factor of ordinary drivers
  float specialDamageMultiplier = 0.7f;   // armour factor of Gang drivers
  engine::TemplateRef ExplosionParticles; // pooled explosion effect
  engine::Ref<VehicleManager> manager;

  int Health = 200;
  float currentDamageMultiplier = 0.45f;

  int MaxHealth() const { return maxHealth; }
  float HealthPart() const { return maxHealth > 0 ? static_cast<float>(Health) / static_cast<float>(maxHealth) : 0.0f; }

  // Sends the raw damage to every copy; the car's runner turns it into a change.
  void Damage(int damage) override { Damage(damage, -1, DamageType::NoType); }
  void Damage(int damage, int damagerID) override { Damage(damage, damagerID, DamageType::NoType); }
  void Damage(int damage, int damagerID, DamageType type) override;
  // A repair: the runner's change of +amount on every copy.
  void OnHealthUp(int amount);
  void SetArmor(bool special) { currentDamageMultiplier = special ? specialDamageMultiplier : damageMultiplier; }
  void ArmorUpgrade(bool upgrade, float value) { currentDamageMultiplier = upgrade ? value : specialDamageMultiplier; }
  // The change the runner sends for `damage` raw points: minus floor(factor x damage).
  int ChangeFor(int damage) const;

  // Receivers.
  void OnCarDamage(std::int32_t damage, std::int32_t damager, std::uint8_t type);
  void SetVehicleHealth(std::int32_t change, std::int32_t damager, std::uint8_t type);
  void SyncHealth(std::int32_t health);
  // Delayed calls after the destruction.
  void Deactivate();
  void NetDestroy();

  static void RegisterMethods(engine::MethodBuilder<CarHealth>& m);
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Destroyed(int damager, DamageType type);
  // Velocity and spin zero, the body asleep.
  void StopBody();
  kz_VehicleCollision* Collision() const;
};

// The kind byte of a received damage type, or false when it names none.
bool ReadDamageType(std::uint8_t value, DamageType& type);

}  // namespace game

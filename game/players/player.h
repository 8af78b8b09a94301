#pragma once
// Player: a member of a team as the match's rules see him. He can be out of the match, can
// drive a car and can be caught (busted). The human player object and the bot derive from it.

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/foundation/team.h"
#include "game/players/damage_type.h"

namespace game {

class Player : public engine::Behaviour {
  BC_COMPONENT(Player, engine::Behaviour)

 public:
  Team team = Team::Default;

  // Out of the match (no life left).
  virtual bool IsDead() const = 0;
  // Drives a car (a passenger does not count).
  virtual bool IsInsideVehicle() const = 0;
  // Caught or killed outright; the second form names who caused it (actor number) and how.
  virtual void Busted() = 0;
  virtual void Busted(int damager, DamageType damageType) = 0;
  // Shows the player's death on this device.
  virtual void OnDeath() = 0;

  // "Police", "Gang", else "Untagged".
  std::string PlayerTag() const;
  // The layer "PoliceTrigger" or "GangTrigger" of the team, else "Default".
  int PlayerLayer() const;

  // Each form re-parents under `holder` (none un-parents) keeping the local scale, then sets
  // the local position; then the local Euler angles, nothing, or the world rotation.
  void SetPosition(engine::Transform* holder, engine::Vector3 position, engine::Vector3 rotation);
  void SetPosition(engine::Transform* holder, engine::Vector3 position);
  void SetPosition(engine::Transform* holder, engine::Vector3 position, engine::Quaternion rotation);
};

}  // namespace game

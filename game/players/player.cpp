/*
 * Turns a player's team into its tag and layer, and places the player under a holder. Both forms
 * that take a rotation run the position-only form first, so the rotation is applied under the new
 * parent.
 */
#include "game/players/player.h"

#include "game/foundation/transform_extensions.h"

namespace game {

std::string Player::PlayerTag() const { return TeamExtensions::Tag(team); }

int Player::PlayerLayer() const {
  switch (team) {
    case Team::Police: return engine::LayerMask::NameToLayer("PoliceTrigger");
    case Team::Gang: return engine::LayerMask::NameToLayer("GangTrigger");
    default: return engine::LayerMask::NameToLayer("Default");
  }
}

void Player::SetPosition(engine::Transform* holder, engine::Vector3 position, engine::Vector3 rotation) {
  SetPosition(holder, position);
  transform().SetLocalEulerAngles(rotation);
}

void Player::SetPosition(engine::Transform* holder, engine::Vector3 position) {
  // The parent changes first because a local position is measured from whichever parent is set.
  TransformExtension::SetParentScaled(transform(), holder);
  transform().SetLocalPosition(position);
}

void Player::SetPosition(engine::Transform* holder, engine::Vector3 position, engine::Quaternion rotation) {
  SetPosition(holder, position);
  transform().SetRotation(rotation);
}

}  // namespace game

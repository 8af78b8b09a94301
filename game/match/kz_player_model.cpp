/*
 * Works out a model's team by comparing its object's tag with the Police and Gang tags.
 */
#include "game/match/kz_player_model.h"

namespace game {

game::Team kz_PlayerModel::Team() const {
  const std::string& tag = gameObject().tag();
  if (tag == TeamExtensions::Tag(game::Team::Police)) return game::Team::Police;
  if (tag == TeamExtensions::Tag(game::Team::Gang)) return game::Team::Gang;
  return game::Team::Default;
}

}  // namespace game

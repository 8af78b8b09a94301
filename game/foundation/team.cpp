/*
 * Maps a team to its opponent and to its object tag, with a defined result even for numbers
 * outside the enum.
 */
#include "game/foundation/team.h"

namespace game {

Team TeamExtensions::OtherTeam(Team team) { return team == Team::Police ? Team::Gang : Team::Police; }

std::string TeamExtensions::Tag(Team team) {
  switch (team) {
    case Team::Police: return "Police";
    case Team::Gang: return "Gang";
    default: return "Untagged";
  }
}

}  // namespace game

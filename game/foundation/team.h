#pragma once
// The two sides of a match. The numbers are those of the networking service's team value and
// of the saved team ("PlayerTeam") and the player property "team".

#include <cstdint>
#include <string>

namespace game {

enum class Team : std::uint8_t { Default = 0, Police = 1, Gang = 2 };

struct TeamExtensions {
  // Gang for Police; Police for anything else (Default included).
  static Team OtherTeam(Team team);
  // The object tag: "Police", "Gang", else "Untagged".
  static std::string Tag(Team team);
  // The networking service's team value has the same number.
  static std::uint8_t CastToPunTeam(Team team) { return static_cast<std::uint8_t>(team); }
  static Team CastToTeam(std::uint8_t team) { return static_cast<Team>(team); }
};

}  // namespace game

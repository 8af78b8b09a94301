// The round clock's texts: the remaining time and the result line.

#include <gtest/gtest.h>

#include <string>

#include "game/match/kz_round_time.h"

namespace match_test {
namespace {

using game::kz_RoundTime;
using game::Team;
using Style = kz_RoundTime::RoundStyle;

// Fractions round up before the split into minutes and seconds: 61.2 becomes 62, shown as 01:02.
// Minutes wrap at 60, so 3600.5 becomes 3601 s and shows 00:01.
TEST(RoundClockText, RemainingTimeRoundsUpAndWrapsTheMinutes) {
  const struct {
    float remaining;
    const char* shown;
  } cases[] = {
      {61.2f, "01:02"}, {0.4f, "00:01"}, {59.0f, "00:59"}, {60.0f, "01:00"}, {3600.5f, "00:01"}, {0.0f, "00:00"},
  };
  for (const auto& c : cases) {
    // The std::string is needed because two character pointers cannot be joined with +.
    EXPECT_EQ(kz_RoundTime::TimeText(c.remaining), std::string("<size=9>Remaining</size> \n") + c.shown)
        << c.remaining;
  }
}

TEST(RoundClockText, ResultNamesTheWinnerAndWhatComesNext) {
  const struct {
    Style style;
    Team winner;
    // Rounds 0 and 1 lead to a restart, round 2 to the lobby.
    int round;
    // Stands alone after the last newline, where the round scenario parses it; OneMacht omits it.
    int countdown;
    const char* shown;
  } cases[] = {
      {Style::Rounds, Team::Gang, 1, 10, "Team Gang wins \nRestart \n10"},
      {Style::Rounds, Team::Police, 0, 3, "Team Police wins \nRestart \n3"},
      {Style::Rounds, Team::Gang, 2, 7, "Team Gang wins \nReturn to lobby \n7"},
      {Style::OneMacht, Team::Police, 1, 10, "Team Police wins "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kz_RoundTime::ResultText(c.style, c.winner, c.round, c.countdown), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace match_test

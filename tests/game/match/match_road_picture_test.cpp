// The file name of a round-end picture: a room's name is chosen by whoever made the room, so
// it never reaches the file system as it stands.

#include <gtest/gtest.h>

#include <string>

#include "apps/bustcity-sim/match_road.h"

namespace match_test {
namespace {

TEST(MatchRoadPicture, NamesStayPlainFilesInTheRunsFolder) {
  struct Case {
    const char* room;
    const char* level;
    int round;
    const char* file;
  };
  for (const Case& c : {Case{"Room 405", "City1", 1, "Room_405-City1-round1.png"},
                        Case{"../../etc/passwd", "City2", 2, "______etc_passwd-City2-round2.png"},
                        Case{".hidden", "City1", 1, "_hidden-City1-round1.png"},
                        Case{"a/b\\c:d", "City1", 1, "a_b_c_d-City1-round1.png"}}) {
    EXPECT_EQ(simulator::RoundPictureName(c.room, c.level, c.round), c.file) << c.room;
  }
}

}  // namespace
}  // namespace match_test

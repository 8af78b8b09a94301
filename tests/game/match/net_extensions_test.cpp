// Room and player properties of the team match on one device's offline room.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/match/kz_net_extensions.h"
#include "game/match/propierties_keys.h"
#include "match_fixture.h"

namespace match_test {
namespace {

using engine::Value;
using engine::ValueTextTable;
using game::kz_NetExtensions;
using game::PropiertiesKeys;
using game::Team;

// Drives the match's property readers and writers on one device, then the player-list and listing
// lookups on hand-built objects. The device tests open an offline room, write through the
// extensions or straight through the client, and run frames before they check. They compare the
// typed getters with the raw property tables, so the stored key and encoding are pinned as well as
// the value. The last test needs no device, because its lookups work on a plain list of player
// pointers.
TEST_F(OneDeviceTest, DefaultsOfAFreshRoomAndPlayer) {
  OfflineRoom();
  EXPECT_FALSE(kz_NetExtensions::IsMasterSpawned(room()));
  EXPECT_EQ(kz_NetExtensions::GetRound(room()), 0);
  EXPECT_EQ(kz_NetExtensions::GetScores(room()), std::make_pair(0, 0));
  EXPECT_EQ(kz_NetExtensions::RoomScene(room()), std::nullopt);
  EXPECT_FALSE(kz_NetExtensions::GetReady(local()));
  EXPECT_EQ(kz_NetExtensions::GetLives(local()), 0);
  EXPECT_FALSE(kz_NetExtensions::GetDead(local()));
  EXPECT_FALSE(kz_NetExtensions::IsSpawned(local()));
  EXPECT_FALSE(kz_NetExtensions::IsStartMatch(local()));

  // Missing players and rooms read the defaults and take no writes.
  const engine::net::Player* none = nullptr;
  // The typed null pointers tell a call whether a player or a room is missing, which a bare
  // nullptr would not.
  const engine::net::Room* noRoom = nullptr;
  EXPECT_EQ(kz_NetExtensions::Get(none, "Lives", 7), 7);
  // The type is spelled out because a string literal would otherwise be taken as a character
  // pointer, not as a std::string.
  EXPECT_EQ(kz_NetExtensions::Get<std::string>(noRoom, "LevelName", "x"), "x");
  // Nothing is asserted on these three writes: getting past them without touching the null pointer
  // is the check.
  kz_NetExtensions::SendLives(none, 3);
  kz_NetExtensions::AddScore(noRoom, Team::Police);
  kz_NetExtensions::SendPlayerStartSettings(none, false, true);
  EXPECT_EQ(kz_NetExtensions::RoomScene(noRoom), std::nullopt);
}

TEST_F(OneDeviceTest, TypedWritesReadBackUnderTheirKeysAndEncodings) {
  OfflineRoom();
  kz_NetExtensions::SetMasterSpawned(room(), true);
  kz_NetExtensions::SendReady(local(), true);
  kz_NetExtensions::SendLives(local(), 3);
  kz_NetExtensions::SendDead(local(), true);
  kz_NetExtensions::SendSpawned(local(), true);
  kz_NetExtensions::SendModelNumber(local(), 4);
  kz_NetExtensions::SetSealed(room(), 1);
  kz_NetExtensions::SendRoomScene(room(), "City2");
  // Both calls go out before a frame runs, and the round must still end at 2 (0, then 1, then 2).
  // If the second call also counted from 0, the room would stay at 1.
  kz_NetExtensions::SendNextRound(room());
  kz_NetExtensions::SendNextRound(room());
  Frames(1);

  // Encodings differ by key: the spawn and ready flags are stored as the text "True", while the
  // model number and C1 are integers. A writer that switched to a real bool would break the reader
  // of MasterHasSpawned, which treats a bool as absent.
  EXPECT_EQ(room()->properties.at("MasterHasSpawned"), Value("True"));
  EXPECT_EQ(local()->properties.at("Ready"), Value("True"));
  EXPECT_EQ(local()->properties.at("ModelNumber"), Value(4));
  EXPECT_EQ(room()->properties.at("C1"), Value(1));
  EXPECT_TRUE(kz_NetExtensions::IsMasterSpawned(room()));
  EXPECT_TRUE(kz_NetExtensions::GetReady(local()));
  EXPECT_EQ(kz_NetExtensions::GetLives(local()), 3);
  EXPECT_TRUE(kz_NetExtensions::GetDead(local()));
  EXPECT_TRUE(kz_NetExtensions::IsSpawned(local()));
  EXPECT_EQ(kz_NetExtensions::RoomScene(room()), "City2");
  EXPECT_EQ(kz_NetExtensions::GetRound(room()), 2);

  // Writing false leaves the key in place with the text "False", so a reader has to compare the
  // text and not just look for the key.
  kz_NetExtensions::SetMasterSpawned(room(), false);
  kz_NetExtensions::SendReady(local(), false);
  Frames(1);
  EXPECT_EQ(room()->properties.at("MasterHasSpawned"), Value("False"));
  EXPECT_FALSE(kz_NetExtensions::IsMasterSpawned(room()));
  EXPECT_FALSE(kz_NetExtensions::GetReady(local()));
}

TEST_F(OneDeviceTest, ScoresRiseByTeamAndClearTogether) {
  OfflineRoom();
  // The default team has no score of its own, so neither key may appear, not even with a zero.
  kz_NetExtensions::AddScore(room(), Team::Default);
  Frames(1);
  EXPECT_EQ(room()->properties.count("PoliceScores") + room()->properties.count("GangScores"), 0u);

  // Two Police points leave before a frame runs, so the second must build on the first (0, 1, 2)
  // and not write 1 again. Gang counts under its own key, and the pair lists Police first.
  kz_NetExtensions::AddScore(room(), Team::Police);
  kz_NetExtensions::AddScore(room(), Team::Police);
  kz_NetExtensions::AddScore(room(), Team::Gang);
  Frames(2);
  EXPECT_EQ(kz_NetExtensions::GetScores(room()), std::make_pair(2, 1));

  // Clearing writes a zero under both keys and does not remove them; at() below would throw on a
  // missing key.
  kz_NetExtensions::ClearScore(room());
  Frames(1);
  EXPECT_EQ(room()->properties.at("PoliceScores"), Value(0));
  EXPECT_EQ(room()->properties.at("GangScores"), Value(0));
}

// Values a peer may have written under the match's keys, of kinds the readers do not expect.
TEST_F(OneDeviceTest, ValuesOfAnotherKindReadAsAbsent) {
  OfflineRoom();
  // These are near misses: the text "3" is not parsed into round 3, a real bool does not pass for
  // the text "True", and NaN and infinity are refused although they are floats.
  ASSERT_TRUE(client().SetRoomProperties(ValueTextTable{{"C0", Value("3")},
                                                        {"PoliceScores", Value(std::string("lots"))},
                                                        {"MasterHasSpawned", Value(true)},
                                                        {"LevelName", Value(2)},
                                                        {"CurrentTimeRoom", Value(std::numeric_limits<float>::quiet_NaN())},
                                                        {"Start", Value(std::numeric_limits<float>::infinity())}}));
  ASSERT_TRUE(client().SetLocalPlayerProperties(ValueTextTable{{"team", Value(std::uint8_t{2})},
                                                               {"Lives", Value(2.0f)},
                                                               {"Dead", Value(1)}}));
  Frames(1);
  EXPECT_EQ(kz_NetExtensions::GetRound(room()), 0);
  EXPECT_FALSE(kz_NetExtensions::IsMasterSpawned(room()));
  EXPECT_EQ(kz_NetExtensions::RoomScene(room()), std::nullopt);
  // The fallback of -1 differs from both stored values, so getting it back shows that the
  // non-finite float was dropped.
  EXPECT_EQ(kz_NetExtensions::Get(room(), "CurrentTimeRoom", -1.0f), -1.0f);
  EXPECT_EQ(kz_NetExtensions::Get(room(), "Start", -1.0f), -1.0f);
  // The one entry here that converts: a byte of 2 reads as the integer 2. The float 2.0 under
  // Lives and the integer 1 under Dead do not convert, so those readers give their defaults.
  EXPECT_EQ(kz_NetExtensions::Get(local(), "team", 0), 2);
  EXPECT_EQ(kz_NetExtensions::GetLives(local()), 0);
  EXPECT_FALSE(kz_NetExtensions::GetDead(local()));

  // A score that holds text starts again from one rather than being stuck.
  kz_NetExtensions::AddScore(room(), Team::Police);
  Frames(2);
  EXPECT_EQ(kz_NetExtensions::GetScores(room()).first, 1);
}

TEST_F(OneDeviceTest, StartSettingsResendThePlayersTableWithTheThreeKeys) {
  OfflineRoom();
  kz_NetExtensions::SendLives(local(), 3);
  kz_NetExtensions::SendModelNumber(local(), 2);
  kz_NetExtensions::SendDead(local(), true);
  Frames(1);
  // An offline room hands back each write as it was sent.
  PlayerWatch* watch = GameObject::Create("Watch")->AddComponent<PlayerWatch>();
  watch->withLocal = true;
  kz_NetExtensions::SendPlayerStartSettings(local(), false, true);
  Frames(1);
  // Lives and ModelNumber come from the earlier writes, and Dead turns from true to false. Ready
  // is text while MatchStart is a real bool, so the two cannot be compared with the same value.
  const ValueTextTable all{{"Lives", Value(3)},
                           {"ModelNumber", Value(2)},
                           {"Dead", Value(false)},
                           {"Ready", Value("True")},
                           {"MatchStart", Value(true)}};
  // A single change means a listener cannot see Dead already reset while MatchStart is still to
  // come.
  ASSERT_EQ(watch->changes.size(), 1u);
  EXPECT_EQ(watch->changes[0], all);
  EXPECT_EQ(local()->properties, all);
}

TEST(PlayerLists, ReadyMasterAndUserIdLookups) {
  engine::net::Player master = MakePlayer(1, "m", "u1", true);
  engine::net::Player ready = MakePlayer(2, "r", "u2");
  engine::net::Player unset = MakePlayer(3, "n", "u3");
  master.properties["Ready"] = Value("False");
  ready.properties["Ready"] = Value("True");
  // The list holds pointers, so the later edit of unset's properties shows through it without
  // rebuilding the list.
  std::vector<const engine::net::Player*> players{&master, &ready, &unset};
  // The master's own "False" and a missing key do not hold the others back.
  EXPECT_TRUE(kz_NetExtensions::AllPlayersReady(players));
  // An explicit "False" from a player who is not the master does block the start, unlike the
  // missing key just before.
  unset.properties["Ready"] = Value("False");
  EXPECT_FALSE(kz_NetExtensions::AllPlayersReady(players));

  EXPECT_EQ(kz_NetExtensions::GetMasterClient(players), &master);
  // With no master in the list the answer is null, as it is for an unknown user id, so callers
  // must check before using it.
  EXPECT_EQ(kz_NetExtensions::GetMasterClient({&ready, &unset}), nullptr);
  EXPECT_EQ(kz_NetExtensions::GetById(players, "u3"), &unset);
  EXPECT_EQ(kz_NetExtensions::GetById(players, "u9"), nullptr);

  // A listing is what is known of a room without being in it; with no level written it gives
  // nullopt, not an empty name.
  engine::net::RoomListing listing;
  EXPECT_EQ(kz_NetExtensions::RoomScene(listing), std::nullopt);
  listing.properties["LevelName"] = Value("City1");
  EXPECT_EQ(kz_NetExtensions::RoomScene(listing), "City1");
}

}  // namespace
}  // namespace match_test

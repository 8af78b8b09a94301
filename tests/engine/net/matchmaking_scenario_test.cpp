// Matchmaking through the client: filters in a typed lobby, serial joins, names and
// passwords.

#include "harness_fixture.h"

namespace net_test {
namespace {

// These tests run matchmaking with several devices, each with its own client, against rooms that
// other devices hold open. Requests only start the work: the call returns true, and Until then
// runs the harness until the client's state or its journal shows the outcome. Creators stay in
// their rooms while later devices search, join by name or read the lobby list. The same typed
// lobby is passed to creation and to the random search, so both look at one set of rooms.
const LobbyRef kTeamLobby{"Lobby_team", true};

RoomOptions Listed(int round, int sealed, std::uint8_t maxPlayers = 8) {
  RoomOptions o;
  o.maxPlayers = maxPlayers;
  // The search filter compares these two values, and they are also named as lobby properties
  // below.
  o.customProperties = {{"C0", Value(round)}, {"C1", Value(sealed)}};
  o.lobbyProperties = {"C0", "C1"};
  return o;
}

TEST_F(HarnessTest, FilteredRandomJoinFindsOnlyTheMatchingRoom) {
  Start(8);
  struct Room {
    const char* name;
    RoomOptions options;
  };
  // Both rooms satisfy the filter and the player limit, so only the flag changed here can keep the
  // searcher out.
  RoomOptions closed = Listed(0, 0);
  closed.isOpen = false;
  RoomOptions invisible = Listed(0, 0);
  invisible.isVisible = false;
  // The filter asks for C0 below 2, C1 equal to 0 and a limit of 8. Round 2 fails the first,
  // sealed the second and other-max the limit with 4. The creator of full takes its only seat.
  // Just fresh passes, with 1, 0 and 8.
  const std::vector<Room> rooms = {{"round-2", Listed(2, 0)}, {"sealed", Listed(0, 1)},  {"closed", closed},
                                   {"invisible", invisible},   {"full", Listed(0, 0, 1)}, {"other-max", Listed(0, 0, 4)},
                                   {"fresh", Listed(1, 0)}};
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    const int d = static_cast<int>(i);
    Connect(d);
    ASSERT_TRUE(C(d).CreateRoom(rooms[i].name, rooms[i].options, kTeamLobby));
    Until([&] { return C(d).IsInRoom(); });
  }
  Connect(7);
  RandomJoinOptions search;
  search.filter = "C0 < 2 AND C1 = 0";
  search.expectedMaxPlayers = 8;
  ASSERT_TRUE(C(7).JoinRandomRoom(search, kTeamLobby));
  Until([&] { return C(7).IsInRoom(); });
  EXPECT_EQ(C(7).room()->name, "fresh");

  C(7).LeaveRoom();
  // The next search starts from the online state, so the leave has to finish first.
  Until([&] { return C(7).state() == ClientState::Online; });
  J(7).Take();
  const std::string nested = "((((( C0 = 1 )))))";
  // Two of these are a plain comparison on C0 spoiled by form alone: one is padded with spaces to
  // 300 characters, the other is wrapped in five pairs of brackets.
  for (const std::string& filter :
       {std::string("C0 = 0; DROP TABLE x"), std::string("C10 = 1"), std::string("name = 'x'"),
        "C0 = 1" + std::string(294, ' '), nested}) {
    search.filter = filter;
    // The client accepts the request in each case, and the refusal arrives later as a callback.
    ASSERT_TRUE(C(7).JoinRandomRoom(search, kTeamLobby)) << filter;
    Until([&] { return !J(7).lines.empty(); });
    EXPECT_EQ(J(7).Take(), std::vector<std::string>{"join-random failed 36"}) << filter;  // invalid filter
    EXPECT_FALSE(C(7).IsInRoom());
  }
}

TEST_F(HarnessTest, SerialSearchersAlternateAndNamesAndPasswordsHold) {
  Start(9);
  for (int d : {0, 1}) {
    Connect(d);
    ASSERT_TRUE(C(d).CreateRoom(d == 0 ? "A" : "B", Listed(0, 0), kTeamLobby));
    Until([&] { return C(d).IsInRoom(); });
  }
  std::vector<std::string> joined;
  RandomJoinOptions serial;
  serial.serial = true;
  // Each searcher stays where it lands. Both rooms have 8 seats and end with three players, so a
  // full room never causes the alternation.
  for (int d = 2; d < 6; ++d) {
    Connect(d);
    ASSERT_TRUE(C(d).JoinRandomRoom(serial, kTeamLobby));
    Until([&] { return C(d).IsInRoom(); });
    joined.push_back(C(d).room()->name);
  }
  EXPECT_EQ(joined, (std::vector<std::string>{"A", "B", "A", "B"}));

  RoomOptions hidden;
  hidden.isVisible = false;
  Connect(6);
  ASSERT_TRUE(C(6).CreateRoom("hidden", hidden));
  Until([&] { return C(6).IsInRoom(); });
  Connect(7);
  J(7).Take();
  // The name is taken even though the room is invisible, so the creation must fail and not lead
  // into the existing room.
  ASSERT_TRUE(C(7).CreateRoom("hidden"));
  Until([&] { return J(7).HasPrefix("create failed"); });
  EXPECT_FALSE(C(7).IsInRoom());

  RoomOptions locked;
  locked.password = "pw";
  // A failed creation leaves the client usable: the same device creates another room without
  // connecting again.
  ASSERT_TRUE(C(7).CreateRoom("locked", locked));
  Until([&] { return C(7).IsInRoom(); });
  Connect(8);
  ASSERT_TRUE(C(8).JoinLobby());
  Until([&] { return !C(8).roomList().empty(); });
  bool listed = false;
  // The list must leave out the invisible room but show the locked one, with its password flag.
  // That room set no lobby properties, so its entry carries none.
  for (const RoomListing& r : C(8).roomList()) {
    EXPECT_NE(r.name, "hidden");
    if (r.name == "locked") {
      listed = true;
      EXPECT_TRUE(r.hasPassword);
      EXPECT_TRUE(r.properties.empty());
    }
  }
  EXPECT_TRUE(listed);
  J(8).Take();
  // A missing password is refused just like a wrong one.
  for (const char* wrong : {"", "nope"}) {
    ASSERT_TRUE(C(8).JoinRoom("locked", wrong));
    Until([&] { return J(8).HasPrefix("join failed"); });
    // Emptying the journal keeps the old failure line from ending the next round's wait too early.
    J(8).Take();
    EXPECT_FALSE(C(8).IsInRoom()) << wrong;
  }
  // The refused attempts do not stop a later join with the right password.
  ASSERT_TRUE(C(8).JoinRoom("locked", "pw"));
  Until([&] { return C(8).IsInRoom(); });
}

}  // namespace
}  // namespace net_test

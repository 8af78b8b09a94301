/*
 * Fills a service with rooms and checks which of them a client can create or enter, and with which
 * error it is turned away. One helper makes rooms in a shared SQL lobby, the other signs in a
 * searcher and reduces the answer to a room name or a failure text. Creators and successful
 * searchers stay seated, so each call changes the state the next one meets. The order in which
 * rooms are created matters too, because a search without turns takes the earliest room that fits.
 */
#include "service_fixture.h"

namespace netservice::testing {
namespace {

using engine::Value;

// Rooms and searchers must name the same lobby to meet, so both helpers use this one.
const Lobby kTeamLobby{"Lobby_team", LobbyType::Sql};

class Matchmaking : public ServiceTest {
 protected:
  // The creator stays in the room and takes a seat: with maxPlayers 1 the room is full as soon as
  // it exists.
  PeerId Room(const std::string& name, std::int32_t c0, std::int32_t c1, std::uint8_t maxPlayers = 8,
              bool open = true, bool visible = true, bool listed = true) {
    const PeerId peer = Client(name);
    RoomOptions options;
    options.maxPlayers = maxPlayers;
    options.open = open;
    options.visible = visible;
    options.properties = {{"C0", Value(c0)}, {"C1", Value(c1)}};
    // A filter sees listed keys alone. Without this line the room still holds C0 and C1, but a
    // test on them can't match it.
    if (listed) options.lobbyKeys = {"C0", "C1"};
    Send(peer, CreateRoom{1, name, options, kTeamLobby, {}});
    return peer;
  }
  // The room a random join got, or the failure text.
  std::string Random(const std::string& filter, MatchmakingMode mode = MatchmakingMode::Fill,
                     std::uint8_t expectedMax = 8) {
    // A new client per search, left in the room it got, so a successful call uses up one seat.
    const PeerId peer = Client("searcher");
    Send(peer, JoinRandomRoom{5, kTeamLobby, {}, expectedMax, mode, filter, {}});
    // Sign-in answers may come first and are skipped; the first join or failure decides.
    for (const auto& m : Take(peer)) {
      if (auto* j = std::get_if<RoomJoined>(&m)) return j->name;
      if (auto* f = std::get_if<JoinFailed>(&m)) {
        EXPECT_EQ(f->operation, JoinOperation::JoinRandom);
        EXPECT_EQ(f->request, 5u);
        return f->text;
      }
    }
    return "no answer";
  }
};

TEST_F(Matchmaking, FilterPicksOnlyOpenVisibleRoomsWithRoomAndTheRightSize) {
  Room("sealed", 2, 0);
  Room("closed", 0, 0, 8, false);
  Room("invisible", 0, 0, 8, true, false);
  Room("full", 0, 0, 1);
  Room("other-max", 0, 0, 10);
  Room("unlisted", 0, 0, 8, true, true, false);
  Room("round-1", 1, 1);
  Room("fresh", 0, 0);
  Room("round-2", 1, 0);
  EXPECT_EQ(Random("C0 < 2 AND C1 = 0"), "fresh");  // "unlisted" comes first, but lists nothing
  // C0 > 0 drops "fresh" (0, 0), which leaves "round-2" (1, 0); "round-1" falls out on C1.
  EXPECT_EQ(Random("C0 < 2 AND C1 = 0 AND C0 > 0"), "round-2");
  EXPECT_EQ(Random("C0 = 5"), "no match found");
  EXPECT_EQ(Random("", MatchmakingMode::Fill, 10), "other-max");
  EXPECT_EQ(Random(""), "sealed");  // no filter: the first open room of the size
  // A bad filter is refused as a whole, even when it starts with a valid comparison as the first
  // one does.
  for (const char* bad : {"C0 = 0; DROP TABLE x", "C10 = 1", "name = 'x'", "(((((C0 = 0)))))"}) {
    EXPECT_EQ(Random(bad), "invalid filter") << bad;
  }
  // 7 + 294 = 301 characters. Apart from the padding this is a plain comparison, so it is the
  // length that gets it refused.
  EXPECT_EQ(Random("C0 = 0 " + std::string(294, ' ')), "invalid filter");
}

TEST_F(Matchmaking, SerialSearchersAlternateOverTheMatchingRooms) {
  Room("a", 0, 0, 0);
  Room("b", 0, 0, 0);
  std::vector<std::string> got;
  // Each search comes from a new client, so the turn has to be remembered by the service and not
  // by the searcher.
  for (int i = 0; i < 4; ++i) got.push_back(Random("C1 = 0", MatchmakingMode::Serial, 0));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "a", "b"}));
  EXPECT_EQ(Random("C1 = 0", MatchmakingMode::Fill, 0), "a");
}

TEST_F(Matchmaking, NamesAreUniqueAndJoinByNameChecksPasswordOpenAndSpace) {
  Room("hidden", 0, 0, 8, true, false);
  const PeerId taker = Client();
  // The name clashes although "hidden" is invisible and sits in a different lobby.
  Send(taker, CreateRoom{4, "hidden", {}, {}, {}});
  JoinFailed failed = Last<JoinFailed>(taker);
  EXPECT_EQ(failed.code, ErrorCode::NameTaken);
  EXPECT_EQ(failed.operation, JoinOperation::Create);
  Send(taker, CreateRoom{5, "", {}, {}, {}});  // a generated name
  EXPECT_FALSE(Last<RoomCreated>(taker).name.empty());

  RoomOptions locked;
  locked.password = "secret";
  // The owner fills one seat, which leaves exactly one for the cases below.
  locked.maxPlayers = 2;
  const PeerId owner = Client();
  const Lobby ownLobby{"own", LobbyType::Default};
  Send(owner, CreateRoom{1, "locked", locked, ownLobby, {}});
  struct Case {
    std::string room;
    std::string password;
    ErrorCode code;
  };
  // The order counts: the first correct password takes the last seat, so the same request fails
  // with RoomFull right after.
  const std::vector<Case> cases = {
      {"nowhere", "", ErrorCode::RoomNotFound},
      {"locked", "", ErrorCode::WrongPassword},
      {"locked", "guess", ErrorCode::WrongPassword},
      {"locked", "secret", ErrorCode::Ok},
      {"locked", "secret", ErrorCode::RoomFull},
  };
  for (const Case& c : cases) {
    const PeerId p = Client();
    Send(p, JoinRoom{6, c.room, c.password, {}});
    const auto fails = TakeAll<JoinFailed>(p);
    // Success is read from the absence of JoinFailed.
    if (c.code == ErrorCode::Ok) {
      EXPECT_TRUE(fails.empty()) << c.room << "/" << c.password;
    } else {
      ASSERT_EQ(fails.size(), 1u) << c.room << "/" << c.password;
      EXPECT_EQ(fails[0].code, c.code);
    }
  }
  Send(owner, SetRoomFlags{true, false, false, true});
  Send(owner, SetProperties{0, 0, {}, false, {}});
  const PeerId late = Client();
  Send(late, JoinRoom{7, "hidden", "", {}});
  EXPECT_TRUE(TakeAll<JoinFailed>(late).empty());  // invisible rooms can be joined by name
  RoomOptions shut;
  shut.open = false;
  Send(Client(), CreateRoom{1, "shut", shut, {}, {}});
  const PeerId knocker = Client();
  Send(knocker, JoinRoom{8, "shut", "", {}});
  EXPECT_EQ(Last<JoinFailed>(knocker).code, ErrorCode::RoomClosed);
  // Random joins never land in a password room.
  const PeerId searcher = Client();
  Send(searcher, JoinRandomRoom{9, ownLobby, {}, 0, MatchmakingMode::Fill, "", {}});
  EXPECT_EQ(Last<JoinFailed>(searcher).code, ErrorCode::NoMatchFound);
}

}  // namespace
}  // namespace netservice::testing

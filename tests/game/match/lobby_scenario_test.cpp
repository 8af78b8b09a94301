// The menu lobby on devices joined through the in-process service: naming, connecting, quick
// play into a running room or a new one, the level check, stale keys, and the way back from
// a match.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_lobby.h"
#include "game/match/lobby_settings.h"
#include "netservice/protocol/messages.h"
#include "sim/harness.h"

namespace match_test {
namespace {

using engine::GameObject;
using engine::SceneManager;
using engine::Value;
using engine::net::Client;

// Counts the matchmaking answers a device receives; kept across scene loads.
class MatchmakingProbe : public engine::net::NetCallbacks {
  BC_COMPONENT(MatchmakingProbe, engine::net::NetCallbacks)

 public:
  std::vector<double> randomFailures;  // game time of each failed random join
  std::vector<int> failureCodes;
  std::optional<double> createdAt;
  // The time is that of the device which got the answer, so it can be compared with a press time
  // read on the same device.
  void OnJoinRandomFailed(int code, const std::string&) override {
    randomFailures.push_back(engine::Device::Current()->time().time);
    failureCodes.push_back(code);
  }
  // Every answer said "no match", none "too many requests".
  bool OnlyNoMatch() const {
    // True for an empty list too, so it says something only in a test where a search has failed at
    // least once.
    for (int code : failureCodes) {
      if (code != static_cast<int>(netservice::ErrorCode::NoMatchFound)) return false;
    }
    return true;
  }
  void OnCreatedRoom() override { createdAt = engine::Device::Current()->time().time; }
};

struct MenuSetup {
  // Left empty, the menu has no name to use and opens the name window. With a name it goes on to
  // connect by itself.
  std::optional<std::string> savedName;
  // In seconds: how long quick play keeps looking for a room before it makes its own.
  float waitTime = 5.0f;
};

// The devices share one in-process service and advance together through the harness. A test acts
// on one of them inside On, lets time pass outside it and then looks again.
class LobbyScenario : public ::testing::Test {
 protected:
  LobbyScenario() : harness_(content::MakeAppContent()) {}

  // Makes the given device the current one while f runs. Client::Current, GameObject::Find and the
  // like work on the current device, so code that uses them belongs inside such a call.
  template <class F>
  auto On(int device, F&& f) {
    engine::Device::Scope scope(*harness_.device(device));
    return f();
  }

  // A device that opens the menu straight away, as after start-up.
  int MenuDevice(const MenuSetup& setup) {
    const int d = harness_.AddDevice();
    // The menu builds its game version from this: "1.2.3" becomes "4_1.2".
    harness_.device(d)->app().version = "1.2.3";
    On(d, [&] {
      // The saved name and the waiting time are put in place before the menu scene loads, so the
      // lobby starts with them.
      game::GameData::Init();
      if (setup.savedName) game::GameData::SetPlayerName(*setup.savedName);
      engine::Resources::Load<game::LobbySettings>("LobbySettings")->AutoMatchmakingMaxWaitTime = setup.waitTime;
      SceneManager::LoadScene("MainMenu");
    });
    return d;
  }

  // The room a host opens in the lobby.
  struct HostRoom {
    // The defaults describe a room that quick play accepts, so a test changes just the field it is
    // about.
    std::string name = "Host room";
    int round = 0;
    int sealed = 0;
    int maxPlayers = 8;
    bool open = true;
    bool visible = true;
    std::string level = "City1";
  };
  // A device that plays the host through its client alone, with the menu's game version,
  // and waits in its room.
  int HostDevice(const HostRoom& spec) {
    const int d = harness_.AddDevice();
    On(d, [&] {
      Client& client = Client::Current();
      client.SetNickname("Host");
      client.Connect();
      client.SetGameVersion("4_1.2");  // the menu devices run app version 1.2.3
    });
    // The condition enters the device's scope each time it is asked. A scope held around RunUntil
    // would keep one device current while the harness runs the others.
    EXPECT_TRUE(harness_.RunUntil([&] { return On(d, [] { return Client::Current().IsConnected(); }); }, 10.0));
    On(d, [&] {
      engine::net::RoomOptions options;
      options.maxPlayers = static_cast<std::uint8_t>(spec.maxPlayers);
      options.isOpen = spec.open;
      options.isVisible = spec.visible;
      // C0 carries the round and C1 the seal, the two values that quick play filters by.
      options.customProperties = {{"C0", Value(spec.round)}, {"C1", Value(spec.sealed)}, {"LevelName", Value(spec.level)}};
      options.lobbyProperties = {"C1", "C0"};
      // The same lobby name and SQL kind as the menu's client uses, so that its search can find
      // this room.
      Client::Current().CreateRoom(spec.name, options, {"Lobby_team", true});
    });
    EXPECT_TRUE(harness_.RunUntil([&] { return On(d, [] { return Client::Current().IsInRoom(); }); }, 10.0));
    return d;
  }

  // Takes a path below "MenuCanvas/Lobby" and works on the current device. Gives null when the
  // canvas or the widget does not exist, as in a level scene.
  static GameObject* Widget(const std::string& path) {
    GameObject* canvas = GameObject::Find("MenuCanvas");
    engine::Transform* t = canvas != nullptr ? canvas->transform().Find("Lobby/" + path) : nullptr;
    return t != nullptr ? &t->gameObject() : nullptr;
  }
  bool Shown(int d, const std::string& path) {
    // A missing widget counts as not shown, so a misspelt path would make a check for false pass.
    return On(d, [&] {
      GameObject* go = Widget(path);
      return go != nullptr && go->activeInHierarchy();
    });
  }
  bool WaitShown(int d, const std::string& path, double seconds = 10.0) {
    return bool(harness_.RunUntil([&] { return Shown(d, path); }, seconds));
  }
  // Taps the middle of a button as a finger would.
  void Tap(int d, const std::string& path) {
    On(d, [&] {
      GameObject* go = Widget(path);
      // A failed assertion leaves the lambda and not Tap, so the 0.1 s below still run and the
      // test goes on with the failure recorded.
      ASSERT_NE(go, nullptr) << path;
      ASSERT_TRUE(go->activeInHierarchy()) << path;
      // Corners 0 and 2 lie diagonally opposite, so their mean is the centre of the button.
      const auto corners = engine::ui::RectOf(*go).GetWorldCorners();
      const engine::Vector2 middle{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
      auto& input = engine::input::DeviceInput::Of(*engine::Device::Current());
      input.InjectTouchBegin(0, middle);
      input.InjectTouchEnd(0, middle);
    });
    // Gives the tap time to be handled. Tests that compute times have to count this 0.1 s for each
    // tap.
    harness_.RunFor(0.1);
  }
  std::string Active(int d) {
    return On(d, [] { return SceneManager::ActiveScene().name(); });
  }
  bool InLevel(int d) {
    const std::string scene = Active(d);
    return scene == "City1" || scene == "City2";
  }
  MatchmakingProbe* Probe(int d) {
    return On(d, [] {
      GameObject* go = GameObject::Create("Probe");
      // Quick play ends in a level scene, and the probe is read there, so it has to survive the
      // load.
      engine::KeepAcrossLoads(*go);
      return go->AddComponent<MatchmakingProbe>();
    });
  }
  bool Logged(int d, std::string_view text) { return harness_.device(d)->log().Contains(text); }

  sim::Harness harness_;
};

TEST_F(LobbyScenario, AFreshDeviceNamesItselfConnectsAndShowsTheLobbyStatistics) {
  const int d = MenuDevice({});
  ASSERT_TRUE(WaitShown(d, "PlayerNameWindow"));
  const std::string proposal = On(d, [] { return Widget("PlayerNameWindow/NameInput")->GetComponent<engine::ui::InputField>()->text(); });
  // The number is random, so only the form is checked, for example "Guest(123)". The text is kept
  // to compare it with the name used after connecting.
  EXPECT_TRUE(std::regex_match(proposal, std::regex(R"(Guest\(\d+\))"))) << proposal;
  // Connecting waits until the name is confirmed.
  EXPECT_FALSE(Shown(d, "ConnectingWindow"));

  Tap(d, "PlayerNameWindow/NameOk");
  EXPECT_TRUE(Shown(d, "ConnectingWindow"));
  ASSERT_TRUE(WaitShown(d, "Main"));
  On(d, [&] {
    Client& client = Client::Current();
    EXPECT_EQ(client.nickname(), proposal);
    // One name serves as nickname, user id and saved player name.
    EXPECT_EQ(client.userId(), proposal);
    EXPECT_EQ(game::GameData::PlayerName(), proposal);
    EXPECT_EQ(client.gameVersion(), "4_1.2");
    EXPECT_EQ(client.settings().logLevel, "info");
    EXPECT_TRUE(client.IsInLobby());
    EXPECT_EQ(client.currentLobby().name, "Lobby_team");
    EXPECT_TRUE(client.currentLobby().sql);
  });
  EXPECT_FALSE(Shown(d, "PlayerNameWindow"));
  EXPECT_FALSE(Shown(d, "ConnectingWindow"));
  EXPECT_TRUE(Shown(d, "MarketButton"));
  EXPECT_FALSE(Shown(d, "CloseButton"));

  // Past the rolling numbers of the first refresh and of the one a second later.
  harness_.RunFor(3.5);
  On(d, [] {
    // The expected texts are built from the client's own counts at this moment, so the test does
    // not depend on fixed numbers. The one lower bound is this device itself, which is online.
    const engine::net::Statistics& counts = Client::Current().statistics();
    EXPECT_GE(counts.playersOnline, 1);
    auto text = [](const std::string& name) {
      return Widget("Main/NetStatic/" + name)->GetComponent<engine::ui::Text>()->text();
    };
    EXPECT_EQ(text("Rooms"), "ROOMS\n<size=28><b>" + std::to_string(counts.rooms) + "</b></size>");
    EXPECT_EQ(text("Players"), "PLAYERS\n<size=28><b>" + std::to_string(counts.playersOnline) + "</b></size>");
    EXPECT_EQ(text("PlayersInRooms"),
              "PLAYERS IN ROOMS\n<size=28><b>" + std::to_string(counts.playersInRooms) + "</b></size>");
    // The lobby figure comes from playersOnMaster, the players connected but not in a room.
    EXPECT_EQ(text("PlayersInLobby"),
              "PLAYERS IN LOBBY\n<size=28><b>" + std::to_string(counts.playersOnMaster) + "</b></size>");
  });
}

TEST_F(LobbyScenario, AnEmptyNameOrAMissingAppIdGoesNoFurther) {
  const int d = MenuDevice({});
  ASSERT_TRUE(WaitShown(d, "PlayerNameWindow"));
  auto setName = [&](const std::string& name) {
    On(d, [&] { Widget("PlayerNameWindow/NameInput")->GetComponent<engine::ui::InputField>()->SetText(name); });
  };
  setName("");
  Tap(d, "PlayerNameWindow/NameOk");
  EXPECT_TRUE(Logged(d, "Player Name can not be empty!"));
  EXPECT_TRUE(Shown(d, "PlayerNameWindow"));
  // The refused empty name must not be saved either, or the next start would skip the name window.
  EXPECT_FALSE(On(d, [] { return game::GameData::PlayerName().has_value(); }));

  // Cleared while the name window is still open, so the connection attempt that the tap starts
  // finds no id.
  On(d, [] { Client::Current().settings().appId.clear(); });
  setName("Bob");
  Tap(d, "PlayerNameWindow/NameOk");
  EXPECT_TRUE(Logged(d, "You need your appID. kz_Lobby.Connect()"));
  // Leaves time for a connection to start if one had been asked for. The client is still not
  // connected after it.
  harness_.RunFor(2.0);
  EXPECT_TRUE(Shown(d, "ConnectingWindow"));
  EXPECT_EQ(On(d, [] { return Client::Current().state(); }), engine::net::ClientState::NotConnected);
}

TEST_F(LobbyScenario, QuickPlayAloneRetriesUntilTheDeadlineThenCreatesAHiddenRoomAndLoadsItsLevel) {
  const int d = MenuDevice({.savedName = "Alice", .waitTime = 2.0f});
  ASSERT_TRUE(WaitShown(d, "Main"));
  MatchmakingProbe* probe = Probe(d);
  // Read before the tap, so the real start of the search lies at or slightly after it. The bounds
  // below leave room for that.
  const double pressed = On(d, [] { return engine::Device::Current()->time().time; });
  Tap(d, "Main/QuickPlay");
  EXPECT_TRUE(Shown(d, "QuickPlayUI"));
  ASSERT_TRUE(harness_.RunUntil([&] { return InLevel(d); }, 10.0));

  // Worked example: pressed at 10.0 the deadline is 12.0. Failures before it lead to another try,
  // the first one after it, say at 12.1, ends the search, and the room is created between 13.1 and
  // 13.6.
  const double deadline = pressed + 2.0;
  // Several failures are needed to show that the search repeats and does not wait out the time
  // after one try.
  ASSERT_GE(probe->randomFailures.size(), 3u);
  EXPECT_LE(probe->randomFailures.back(), deadline + 0.5);
  EXPECT_GT(probe->randomFailures.back(), deadline);  // the answer that found the time over
  ASSERT_TRUE(probe->createdAt.has_value());
  EXPECT_GE(*probe->createdAt, probe->randomFailures.back() + 1.0);
  EXPECT_LT(*probe->createdAt, probe->randomFailures.back() + 1.5);
  // Retrying too fast would bring other error codes from the service, so this also checks the
  // pause between requests.
  EXPECT_TRUE(probe->OnlyNoMatch());

  On(d, [&] {
    Client& client = Client::Current();
    const engine::net::Room* room = client.room();
    ASSERT_NE(room, nullptr);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(room->name, m, std::regex(R"(Room (\d+))"))) << room->name;
    // The room's number is random, and 9998 is the highest it may be.
    EXPECT_LE(std::stoi(m[1].str()), 9998);
    EXPECT_FALSE(room->isVisible);
    EXPECT_FALSE(room->isOpen);
    EXPECT_EQ(room->maxPlayers, 8);
    EXPECT_EQ(room->lobbyProperties, (std::vector<std::string>{"C1", "C0", "LevelName"}));
    // The level is chosen by the menu, so the test reads it from the room and checks that the same
    // scene was loaded.
    const std::string level = room->Get<std::string>("LevelName").value_or("");
    EXPECT_EQ(SceneManager::ActiveScene().name(), level);
    // The types count as well as the values: GamePerRounds is a text while the other numbers are
    // integers.
    const engine::ValueTextTable expected{
        {"TimeRoom", Value(300)}, {"GamePerRounds", Value(std::string("1"))}, {"LevelName", Value(level)},
        {"MaxLives", Value(3)},   {"C0", Value(0)},                          {"C1", Value(0)},
    };
    engine::ValueTextTable made = room->properties;
    made.erase("CurrentTimeRoom");  // the level's round clock has started
    EXPECT_EQ(made, expected);
    const engine::net::Player* me = client.LocalPlayer();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->Get<bool>("Dead"), false);
    // Ready is the text "True", while Dead and MatchStart are real booleans.
    EXPECT_EQ(me->Get<std::string>("Ready"), "True");
    EXPECT_EQ(me->Get<bool>("MatchStart"), true);
    EXPECT_FALSE(client.queuePaused());  // the level's match controller resumed it
    EXPECT_TRUE(game::kz_Lobby::FromGame());
    EXPECT_TRUE(game::GameData::QuickPlay());
  });
}

// The host's room, open and visible unless a row says otherwise; the searcher joins it only
// when it is below its second round, unsealed and of the menu's maximum players.
TEST_F(LobbyScenario, QuickPlayJoinsOnlyARoomThatPassesTheFilter) {
  struct Row {
    const char* what;
    HostRoom room;
    bool joins;
  };
  // Each row after the first changes one field of an acceptable room, so a refusal can be put down
  // to that field alone.
  const Row rows[] = {
      {"open room", {}, true},
      {"second round", {.round = 2}, false},
      {"sealed", {.sealed = 1}, false},
      {"six players", {.maxPlayers = 6}, false},
      {"closed", {.open = false}, false},
      {"invisible", {.visible = false}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh service has no rooms left over from the row before, which the searcher could
    // otherwise join.
    harness_.RestartService();
    harness_.RunFor(0.5);
    const int host = HostDevice(row.room);

    // When the host's room is refused, the search ends after 1 s with a room of the searcher's
    // own. A level is therefore reached in both outcomes.
    const int searcher = MenuDevice({.savedName = "Seeker", .waitTime = 1.0f});
    ASSERT_TRUE(WaitShown(searcher, "Main"));
    Tap(searcher, "Main/QuickPlay");
    ASSERT_TRUE(harness_.RunUntil([&] { return InLevel(searcher); }, 10.0));
    const std::string joined = On(searcher, [] { return Client::Current().room()->name; });
    // The name tells the outcomes apart: "Host room" when it joined, "Room" and a number when it
    // made its own.
    EXPECT_EQ(joined == "Host room", row.joins) << joined;
    harness_.Remove(searcher);
    harness_.Remove(host);
  }
}

TEST_F(LobbyScenario, PressesDuringOneSearchKeepOneRequestAndMakeOneRoom) {
  const int d = MenuDevice({.savedName = "Alice", .waitTime = 1.5f});
  ASSERT_TRUE(WaitShown(d, "Main"));
  MatchmakingProbe* probe = Probe(d);
  const double first = On(d, [] { return engine::Device::Current()->time().time; });
  Tap(d, "Main/QuickPlay");
  harness_.RunFor(0.2);
  Tap(d, "Main/QuickPlay");
  harness_.RunFor(0.2);
  Tap(d, "Main/QuickPlay");  // the waiting time now ends 1.5 s after this press
  ASSERT_TRUE(harness_.RunUntil([&] { return InLevel(d); }, 10.0));
  // The time of the third press: two taps of 0.1 s and two waits of 0.2 s after the first.
  const double last = first + 0.6;
  // Counted from the first press the search would end at about first + 1.5 s. The last failure
  // comes after first + 2.1 s, so a new press starts the waiting time again.
  EXPECT_GT(probe->randomFailures.back(), last + 1.5);
  // One request at a time, each at least 0.1 s after the one before: so are their answers.
  for (std::size_t i = 1; i < probe->randomFailures.size(); ++i) {
    // Slightly below 0.1 s, to leave a margin for when the answers arrive.
    EXPECT_GE(probe->randomFailures[i] - probe->randomFailures[i - 1], 0.09) << "answer " << i;
  }
  // The presses share one search, so one room is made at its end and not three.
  EXPECT_EQ(harness_.service().roomCount(), 1u);
  EXPECT_TRUE(probe->OnlyNoMatch());
}

TEST_F(LobbyScenario, ARoomWhoseLevelIsNotAMenuLevelIsLeftUnloaded) {
  // "MainMenu" is a real scene in the build list and could be loaded, so the refusal must come
  // from the menu's own list of levels.
  const int host = HostDevice({.name = "Trap", .level = "MainMenu"});
  const int d = MenuDevice({.savedName = "Alice", .waitTime = 5.0f});
  ASSERT_TRUE(WaitShown(d, "Main"));
  Tap(d, "Main/QuickPlay");
  ASSERT_TRUE(harness_.RunUntil([&] { return Logged(d, "kz_Lobby: the room's level 'MainMenu' is not a known level"); },
                                10.0));
  // Time in which a load or a second join would show before the checks below.
  harness_.RunFor(1.0);
  EXPECT_EQ(Active(d), "MainMenu");
  EXPECT_FALSE(Shown(d, "QuickPlayUI"));
  On(d, [] {
    EXPECT_FALSE(Client::Current().IsInRoom());
    EXPECT_FALSE(Client::Current().queuePaused());
    EXPECT_FALSE(game::kz_Lobby::FromGame());
  });
  // Seen from the host, the visitor is gone again, so the room was really left and not just
  // forgotten on the other device.
  EXPECT_EQ(On(host, [] { return Client::Current().room()->playerCount(); }), 1);
}

TEST_F(LobbyScenario, KeysOfAnEarlierRoomDoNotTravelIntoTheNext) {
  // Set up by hand and not with MenuDevice, because this device has to visit a room before it
  // opens the menu.
  const int d = harness_.AddDevice();
  harness_.device(d)->app().version = "1.2.3";
  On(d, [] {
    Client& client = Client::Current();
    client.SetNickname("Alice");
    client.Connect();
  });
  ASSERT_TRUE(harness_.RunUntil([&] { return On(d, [] { return Client::Current().IsConnected(); }); }, 10.0));
  On(d, [] { Client::Current().CreateRoom("Old"); });
  ASSERT_TRUE(harness_.RunUntil([&] { return On(d, [] { return Client::Current().IsInRoom(); }); }, 10.0));
  On(d, [] {
    // The values differ from what a new match gives: Lives is 2 here against 3 later, and
    // IsSpawned is true against false.
    Client::Current().SetLocalPlayerProperties(
        {{"IsSpawned", Value(true)}, {"team", Value(std::uint8_t{1})}, {"Lives", Value(2)}});
    Client::Current().LeaveRoom();
  });
  ASSERT_TRUE(harness_.RunUntil([&] { return On(d, [] { return !Client::Current().IsInRoom(); }); }, 10.0));
  On(d, [] {
    game::GameData::Init();
    game::GameData::SetPlayerName("Alice");
    engine::Resources::Load<game::LobbySettings>("LobbySettings")->AutoMatchmakingMaxWaitTime = 0.5f;
    // The menu opens with a client that has already been in a room, so the old properties are
    // still on the local player unless the lobby clears them.
    SceneManager::LoadScene("MainMenu");
  });
  ASSERT_TRUE(WaitShown(d, "Main"));
  Tap(d, "Main/QuickPlay");
  ASSERT_TRUE(harness_.RunUntil([&] { return InLevel(d); }, 10.0));
  On(d, [] {
    const engine::net::Player* me = Client::Current().LocalPlayer();
    ASSERT_NE(me, nullptr);
    // The two keys end differently: IsSpawned is there again with false, while team has to be gone
    // altogether.
    EXPECT_EQ(me->Get<bool>("IsSpawned"), false);
    EXPECT_EQ(me->properties.count("team"), 0u);
    EXPECT_EQ(me->Get<int>("Lives"), 3);  // the level's start gives the room's lives
    EXPECT_EQ(me->Get<bool>("Dead"), false);
  });
}

TEST_F(LobbyScenario, BackFromAMatchTheMenuReconnectsQuietlyAndOnlyARealLossShowsTheFailure) {
  const int d = MenuDevice({.savedName = "Alice", .waitTime = 0.5f});
  ASSERT_TRUE(WaitShown(d, "Main"));
  Tap(d, "Main/QuickPlay");
  ASSERT_TRUE(harness_.RunUntil([&] { return InLevel(d); }, 10.0));
  // The mark that the menu reads on the way back. Without it the first half of this test would be
  // an ordinary start.
  ASSERT_TRUE(On(d, [] { return game::kz_Lobby::FromGame(); }));

  // The level's end loads the menu with the room still joined and the queue paused.
  On(d, [] {
    Client::Current().PauseQueue(true);
    SceneManager::LoadScene("MainMenu");
  });
  ASSERT_TRUE(WaitShown(d, "Main"));
  // The menu drops the old room and connects again. That disconnect is expected, so it brings up
  // neither the failure window nor the log line checked below.
  EXPECT_FALSE(Shown(d, "FailToConnect"));
  On(d, [] {
    EXPECT_TRUE(Client::Current().IsInLobby());
    EXPECT_FALSE(Client::Current().queuePaused());
    EXPECT_FALSE(game::kz_Lobby::FromGame());
  });
  EXPECT_FALSE(Logged(d, "Disconnected:"));

  // Now the connection is lost without the menu having asked for it, so the failure window has to
  // appear.
  harness_.RestartService();
  ASSERT_TRUE(WaitShown(d, "FailToConnect"));
  Tap(d, "FailToConnect/Restart");
  ASSERT_TRUE(WaitShown(d, "Main"));
  EXPECT_FALSE(Shown(d, "FailToConnect"));

  // Changing the name ends the connection on purpose and also leads to the failure window. Its
  // restart then asks for a name and does not connect, unlike the restart after a loss above.
  Tap(d, "Main/ChangeName");
  ASSERT_TRUE(WaitShown(d, "FailToConnect"));
  Tap(d, "FailToConnect/Restart");
  ASSERT_TRUE(WaitShown(d, "PlayerNameWindow"));
  // Index 1 is the main menu, so the restart came back to the menu and not to the scene before it.
  EXPECT_EQ(On(d, [] { return SceneManager::ActiveScene().buildIndex(); }), 1);
  EXPECT_EQ(On(d, [] { return Client::Current().state(); }), engine::net::ClientState::NotConnected);
}

}  // namespace
}  // namespace match_test

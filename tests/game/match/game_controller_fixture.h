#pragma once
// Devices of one room playing the game's own city levels through the in-process service:
// the room is made as the lobby makes it (match properties, "C1" and "C0" listed), every
// device joins, sets its start properties, pauses its queue and loads the level by itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_log_info.h"
#include "game/match/kz_round_time.h"
#include "game/match/kz_ui_manager.h"
#include "sim/harness.h"

namespace match_test {

struct RoomSetup {
  int timeRoom = 20;
  int round = 0;  // "C0"
  int maxLives = 3;
  netservice::LinkConditions link{0.1, 0.03, 0.0};  // delay, jitter, loss
  double disconnectTimeout = 3.0;
  float closeTime = 0.0f;  // above 0: every clock's closing time, set before its first count
  // The network's seed and, other than 1, the devices' too (1 keeps the harness's own seeds).
  std::uint64_t seed = 1;
};

class MatchRoom {
 public:
  explicit MatchRoom(RoomSetup setup = {}) : setup_(setup), harness_(Content(), Options(setup)) {}

  sim::Harness& harness() { return harness_; }
  engine::Device& device(int i) { return *harness_.device(i); }
  engine::net::Client& client(int i) { return engine::net::Client::Of(device(i)); }
  int count() const { return harness_.deviceCount(); }

  template <class F>
  auto On(int i, F&& action) {
    engine::Device::Scope scope(device(i));
    return action();
  }
  void RunUntil(const char* what, const std::function<bool()>& done, double limit = 15.0) {
    const auto r = harness_.RunUntil(
        [&] {
          Tend();
          return done();
        },
        limit);
    ASSERT_TRUE(r) << what << ": " << r.message;
  }
  void Run(double seconds) {
    harness_.RunUntil(
        [&] {
          Tend();
          return false;
        },
        seconds);
  }
  double now() const { return harness_.now(); }
  // A networked crate made by device i in its open level.
  engine::Ref<engine::GameObject> MakeCrate(int i) {
    return On(i, [&] { return engine::Ref<engine::GameObject>(client(i).Create("Crate", {}, {})); });
  }
  // Live crates on device i.
  int Crates(int i) {
    return On(i, [] { return static_cast<int>(engine::GameObject::FindGameObjectsWithTag("Crate").size()); });
  }

  // A connected device named "P<i>", its kill-feed lines recorded.
  int AddPlayer() {
    const int i = harness_.AddDevice();
    lines_.emplace_back();
    On(i, [&] {
      game::EventManager::onLogMessage().Subscribe([this, i](const game::kz_LogInfo& line) { lines_[i].push_back(line); });
      // A saved name, so that the menu's lobby connects by itself when the match is over.
      game::GameData::Init();
      std::string name = "P";
      name += std::to_string(i);
      game::GameData::SetPlayerName(name);
      client(i).SetNickname(name);
      client(i).Connect("eu");
    });
    RunUntil("connected", [&] { return client(i).IsReady() && client(i).state() == engine::net::ClientState::Online; });
    return i;
  }

  // Device 0 makes the room; the others join it by name.
  void MakeRoom() {
    engine::net::RoomOptions options;
    options.maxPlayers = 8;
    options.customProperties = {{"TimeRoom", engine::Value(setup_.timeRoom)},
                                {"GamePerRounds", engine::Value(std::string("1"))},
                                {"LevelName", engine::Value(std::string("City1"))},
                                {"MaxLives", engine::Value(setup_.maxLives)},
                                {"C0", engine::Value(setup_.round)},
                                {"C1", engine::Value(0)}};
    options.lobbyProperties = {"C1", "C0"};
    ASSERT_TRUE(On(0, [&] { return client(0).CreateRoom("Room 1", options); }));
    RunUntil("room made", [&] { return client(0).IsInRoom(); });
  }
  void Join(int i) {
    ASSERT_TRUE(On(i, [&] { return client(i).JoinRoom("Room 1"); }));
    RunUntil("joined", [&] { return client(i).IsInRoom(); });
  }

  // As the lobby does on joining: start properties, queue paused, the level loaded.
  void EnterLevel(int i, const std::string& level = "City1") {
    On(i, [&] {
      client(i).SetLocalPlayerProperties({{"Dead", engine::Value(false)}, {"Ready", engine::Value(std::string("True"))}});
      client(i).PauseQueue(true);
      engine::SceneManager::LoadScene(level);
    });
  }
  void SetTeam(int i, game::Team team) {
    On(i, [&] { client(i).SetLocalPlayerProperties({{"team", engine::Value(static_cast<std::uint8_t>(team))}}); });
  }

  // Everything a test usually wants: `n` players in the room, all in "City1" with their clock
  // running.
  void StartMatch(int n) {
    for (int i = 0; i < n; ++i) AddPlayer();
    MakeRoom();
    for (int i = 1; i < n; ++i) Join(i);
    for (int i = 0; i < n; ++i) EnterLevel(i);
    RunUntil("clocks running", [&] {
      for (int i = 0; i < n; ++i) {
        if (Clock(i) == nullptr || Clock(i)->CurrentTime <= 0.0f) return false;
      }
      return true;
    });
  }

  std::string Scene(int i) {
    return On(i, [] { return engine::SceneManager::ActiveScene().name(); });
  }
  game::kz_GameController* Controller(int i) {
    return On(i, [] { return engine::FindFirst<game::kz_GameController>(); });
  }
  game::kz_RoundTime* Clock(int i) {
    return On(i, [] { return engine::FindFirst<game::kz_RoundTime>(); });
  }
  game::kz_UIManager* Hud(int i) {
    return On(i, [] { return engine::FindFirst<game::kz_UIManager>(); });
  }
  bool Finished(int i) {
    return On(i, [] { return game::kz_RoundTime::isFinish(); });
  }
  const engine::net::Room* Room(int i) { return client(i).room(); }
  const std::vector<game::kz_LogInfo>& Lines(int i) { return lines_[i]; }
  // The recorded line with this text, or null.
  const game::kz_LogInfo* Line(int i, const std::string& text) {
    for (const auto& line : lines_[i]) {
      if (line.m_Message == text) return &line;
    }
    return nullptr;
  }

 private:
  // Between the steps of the devices: a level that has just opened has not counted yet.
  void Tend() {
    if (setup_.closeTime <= 0.0f) return;
    for (int i = 0; i < count(); ++i) {
      if (game::kz_RoundTime* clock = Clock(i)) clock->closeTime = setup_.closeTime;
    }
  }
  // The game's content and a networked crate.
  static std::shared_ptr<const engine::AppContent> Content() {
    auto app = std::make_shared<engine::AppContent>(*content::MakeAppContent());
    app->AddTemplate("Crate", [] {
      engine::GameObject* crate = engine::GameObject::Create("Crate");
      crate->SetTag("Crate");
      crate->AddComponent<engine::net::NetView>();
      return crate;
    });
    return app;
  }
  static sim::HarnessOptions Options(const RoomSetup& setup) {
    sim::HarnessOptions o;
    o.up = o.down = setup.link;
    o.disconnectTimeout = setup.disconnectTimeout;
    o.networkSeed = setup.seed;
    if (setup.seed != 1) o.simulation.seed = setup.seed;
    return o;
  }

  RoomSetup setup_;
  sim::Harness harness_;
  std::vector<std::vector<game::kz_LogInfo>> lines_;
};

}  // namespace match_test

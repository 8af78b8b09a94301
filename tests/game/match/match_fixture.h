#pragma once
// Content and fixtures of the team match's network tests: two scenes that each hold a callback
// hub, a player car and a room car template with a networked helper, a recorder of the hub's
// events, and fixtures for one device (offline room) and several devices on the harness.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"
#include "engine/net/view.h"
#include "game/match/kz_net_callbacks.h"
#include "game/match/kz_net_helper.h"
#include "sim/harness.h"
#include "tests/engine/net/harness_fixture.h"
#include "tests/support/device_fixture.h"
#include "tests/support/offline_room.h"

namespace match_test {

using engine::Device;
using engine::GameObject;
using engine::SceneManager;
using engine::net::Client;
using engine::net::ClientState;
using engine::net::NetView;
using engine::net::Player;

// A plain networked component of the match.
class CarPart : public game::kz_NetHelper {
  BC_COMPONENT(CarPart, game::kz_NetHelper)
};

// The hub's events as lines, in the order they were raised.
struct HubLog {
  std::vector<std::string> lines;
  void Listen(game::kz_NetCallbacks& hub) {
    hub.OnPlayerEnter.Subscribe([this](const Player& p) { lines.push_back("enter " + p.nickname); });
    hub.OnMasterClientSwitchedEvent.Subscribe([this](const Player& p) { lines.push_back("master " + p.nickname); });
    hub.OnPlayerLeft.Subscribe([this](const Player& p) { lines.push_back("left " + p.nickname); });
    hub.RoomPropertiesUpdate.Subscribe([this](const engine::ValueTextTable& t) {
      std::string line = "properties";
      for (const auto& [k, v] : t) line += " " + k + "=" + v.ToString();
      lines.push_back(line);
    });
    hub.OnLeft.Subscribe([this] { lines.push_back("left room"); });
    hub.OnJoined.Subscribe([this] { lines.push_back("joined room"); });
    hub.OnJoinLobby.Subscribe([this] { lines.push_back("joined lobby"); });
    hub.onFailJoinRoom.Subscribe(
        [this](int code, const std::string& text) { lines.push_back("join failed " + std::to_string(code) + " " + text); });
    hub.OnDisconnect.Subscribe([this](engine::net::DisconnectCause cause) {
      lines.push_back(std::string("disconnected ") + engine::net::DisconnectCauseText(cause));
    });
  }
  bool Has(const std::string& line) const {
    for (const auto& l : lines) {
      if (l == line) return true;
    }
    return false;
  }
};

// The player property changes a device hears (its own player's too when `withLocal`).
class PlayerWatch : public engine::net::NetCallbacks {
  BC_COMPONENT(PlayerWatch, engine::net::NetCallbacks)

 public:
  bool withLocal = false;
  std::vector<engine::ValueTextTable> changes;
  void OnPlayerPropertiesChanged(const Player& player, const engine::ValueTextTable& changed) override {
    if (withLocal || !player.isLocal) changes.push_back(changed);
  }
};

inline Player MakePlayer(int actor, std::string nickname, std::string userId = {}, bool master = false) {
  Player p;
  p.actor = actor;
  p.nickname = std::move(nickname);
  p.userId = std::move(userId);
  p.isMaster = master;
  return p;
}

inline std::shared_ptr<engine::AppContent> MatchNetContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::net::RegisterNetContent(*content);
  for (const char* scene : {"Menu", "Level"}) {
    content->AddScene(scene, [scene] {
      GameObject* hub = GameObject::Create(std::string(scene) + "Hub");
      hub->AddComponent<game::kz_NetCallbacks>();
    });
  }
  content->AddTemplate("Car", [] {
    GameObject* car = GameObject::Create("Car");
    car->AddComponent<NetView>();
    car->AddComponent<CarPart>();
    return car;
  });
  return content;
}

// One device with the "Level" scene and, on request, an offline room.
class OneDeviceTest : public test_support::DeviceFixture {
 protected:
  OneDeviceTest() {
    Start({}, MatchNetContent());
    SceneManager::LoadScene("Level");
    Frames(1);
  }
  Client& client() { return Client::Current(); }
  void OfflineRoom() { ASSERT_TRUE(test_support::JoinOfflineRoom(device())); }
  const engine::net::Room* room() { return client().room(); }
  const Player* local() { return client().LocalPlayer(); }
};

// Devices on the harness with the match's "Level" scene loaded; links 100 ms ± 30 ms each way.
class HarnessTest : public net_test::HarnessTest {
 protected:
  void Start(int devices) {
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.1, 0.03, 0.0};
    net_test::HarnessTest::Start(devices, options, MatchNetContent());
  }
  game::kz_NetCallbacks& Hub(int i) {
    return *On(i, [] { return game::kz_NetCallbacks::Instance(); });
  }
};

}  // namespace match_test

#pragma once
// The player object's test content and fixtures: the test yard (a floor with a ramp, a step, a
// ledge, a low ceiling and a wall), the game's content with the yard as its "Level" scene and a
// marker script in the template's remote-only list, and helpers that create "MPlayer3" on a
// device, find its copies and read what a copy shows.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/propierties_keys.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_net.h"
#include "sim/harness.h"
#include "tests/engine/net/harness_fixture.h"
#include "tests/game/players/yard.h"
#include "tests/support/device_fixture.h"
#include "tests/support/offline_room.h"

namespace players_test {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using engine::net::Client;
using engine::net::NetView;

// A script that only the owner's copy needs: listed in the template's Remote_DisabledScripts.
class OwnerOnlyScript : public engine::Behaviour {
  BC_COMPONENT(OwnerOnlyScript, engine::Behaviour)
};

inline std::shared_ptr<engine::AppContent> YardContent() {
  auto app = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  app->AddScene("Level", BuildYard);
  engine::TemplateBuilder player = app->templates.at("MPlayer3");
  app->AddTemplate("MPlayer3", [player] {
    GameObject* root = player();
    auto* script = root->AddComponent<OwnerOnlyScript>();
    root->GetComponent<game::kz_PlayerNet>()->Remote_DisabledScripts.emplace_back(script);
    return root;
  });
  return app;
}

// Writes the owner's "ModelNumber" (none: removed) and "team" on this device's player.
inline void WriteChoice(std::optional<int> model, game::Team team) {
  engine::ValueTextTable changes;
  changes[game::PropiertiesKeys::ModelNumber] = model ? engine::Value(*model) : engine::Value();
  changes["team"] = engine::Value(static_cast<std::uint8_t>(team));
  Client::Current().SetLocalPlayerProperties(changes);
}

// Creates the local player 2 m above `point` with the chosen gun, as the spawn does.
inline game::HumanPlayer* CreatePlayer(Vector3 point, int gun) {
  GameObject* go = Client::Current().Create("MPlayer3", point + Vector3{0, 2, 0}, Quaternion::identity, 0,
                                            engine::ValueArray{engine::Value(gun)});
  return go == nullptr ? nullptr : go->GetComponent<game::HumanPlayer>();
}

// The copy of `actor`'s player object on the current device, or null.
inline game::HumanPlayer* CopyOf(int actor) {
  for (game::HumanPlayer* p : engine::FindAll<game::HumanPlayer>()) {
    if (p->NetView() != nullptr && p->NetView()->ownerActor() == actor) return p;
  }
  return nullptr;
}

inline bool ActiveSelf(const game::HumanPlayer& p, const char* path) {
  engine::Transform* t = p.transform().Find(path);
  return t != nullptr && t->gameObject().activeSelf();
}

// One device with the yard, in an offline room.
class OfflineYardTest : public test_support::DeviceFixture {
 protected:
  OfflineYardTest() {
    Start({}, YardContent());
    game::GameData::Init();
    engine::SceneManager::LoadScene("Level");
    Frames(1);
    Client& client = Client::Current();
    client.SetNickname("solo");
    EXPECT_TRUE(test_support::JoinOfflineRoom(device()));
  }
};

// Devices on the harness with the yard loaded; links 100 ms +- 30 ms each way.
class YardHarnessTest : public net_test::HarnessTest {
 protected:
  void Start(int devices) {
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.1, 0.03, 0.0};
    net_test::HarnessTest::Start(devices, options, YardContent());
  }
};

}  // namespace players_test

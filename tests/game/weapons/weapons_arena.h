#pragma once
// The weapons' test content: the game's content plus the scene "WeaponsArena" (a flat
// 100 x 100 m floor, the match controller with the level catalogue and a routine host) and an
// empty scene "Bare", and a one-device fixture in an offline room.

#include <gtest/gtest.h>

#include <memory>

#include "content/app_content.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_game_controller.h"
#include "game/weapons/qek_asset_coroutine_helper.h"
#include "game/weapons/weapons.h"
#include "tests/support/device_fixture.h"
#include "tests/support/offline_room.h"

namespace weapons_test {

using engine::GameObject;

// Builds the arena in the current scene.
inline void BuildArena() {
  GameObject* floor = GameObject::Create("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::physics::BoxCollider>()->SetSize({100, 1, 100});
  GameObject* controllerObject = GameObject::Create("GameController");
  controllerObject->AddComponent<engine::net::NetView>();
  auto* controller = controllerObject->AddComponent<game::kz_GameController>();
  controller->weapons = engine::AssetRef<game::Weapons>("Weapons/LevelWeapons");
  GameObject::Create("WeaponRoutines")->AddComponent<game::Qek_AssetCoroutineHelper>();
}

inline std::shared_ptr<engine::AppContent> ArenaContent() {
  auto app = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  app->AddScene("WeaponsArena", BuildArena);
  app->AddScene("Bare", [] { GameObject::Create("Nothing"); });
  return app;
}

// One device in an offline room with the arena loaded.
class ArenaTest : public test_support::DeviceFixture {
 protected:
  virtual std::shared_ptr<engine::AppContent> Content() { return ArenaContent(); }
  void SetUp() override {
    Start({}, Content());
    game::GameData::Init();
    engine::net::Client::Current().SetNickname("solo");
    ASSERT_TRUE(test_support::JoinOfflineRoom(device()));
    engine::SceneManager::LoadScene("WeaponsArena");
    Frames(1);
  }
};

}  // namespace weapons_test

#pragma once
// The weapons' test content: the game's content plus the scene "WeaponsArena" (a flat
// 100 x 100 m floor, the match controller with the level catalogue and impact processor, a
// routine host, two walls shots pass through, a box on the cars' layer, tagged surfaces (a
// metal wall, a box that shows as a body, a wooden plank) and the HUD manager) and an
// empty scene "Bare", and a one-device fixture in an offline room.

#include <gtest/gtest.h>

#include <memory>

#include "content/app_content.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_ui_manager.h"
#include "game/weapons/impacts.h"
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
  // Two thin walls across the -x axis, 10 m and 12 m out, and a box on the cars' layer.
  const auto box = [](const char* name, engine::Vector3 at, engine::Vector3 size) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(at);
    go->AddComponent<engine::physics::BoxCollider>()->SetSize(size);
    return go;
  };
  GameObject* nearWall = box("NearWall", {-10.0f, 1.5f, 0}, {0.2f, 3, 10});
  GameObject* farWall = box("FarWall", {-12.0f, 1.5f, 0}, {0.2f, 3, 10});
  box("Car", {6, 0.75f, 0}, {2, 1.5f, 4})->SetLayer(engine::LayerMask::NameToLayer("Car"));
  // Surfaces: shots pass through the two walls at cost 2; a metal wall 10 m out along -z, a box
  // that shows as a body and a movable wooden plank.
  for (GameObject* wall : {nearWall, farWall}) wall->AddComponent<game::Qek_PenetrateableObject>()->cost = 2;
  controller->impactProcessor = engine::AssetRef<game::Qek_ImpactParticleProcessor>("Weapons/ImpactProcessor");
  const auto tagged = [&](const char* name, engine::Vector3 at, engine::Vector3 size, game::ImpactType type) {
    box(name, at, size)->AddComponent<game::ImpactTag>()->type = type;
  };
  tagged("MetalWall", {0, 1.5f, -10.0f}, {10, 3, 0.2f}, game::ImpactType::Metal);
  tagged("BloodBox", {-5.0f, 0.5f, -5.0f}, {1, 1, 1}, game::ImpactType::Blood);
  tagged("Plank", {5.0f, 0.5f, -5.0f}, {1, 0.05f, 0.3f}, game::ImpactType::Wood);
  // The HUD manager with its screen canvas; tests that need the crosshair add it.
  GameObject* hud = GameObject::Create("HUD");
  engine::ui::RectOf(*hud).SetSizeDelta({1920, 1080});
  hud->AddComponent<game::kz_UIManager>()->MainCanvas = hud->AddComponent<engine::ui::Canvas>();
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

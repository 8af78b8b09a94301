// The city level scenes: their place in the build list and what the builder puts under them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/app_content.h"
#include "content/match_scenes.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "tests/support/device_fixture.h"
#include "tests/support/offline_room.h"

namespace match_test {
namespace {

using engine::GameObject;
using engine::SceneManager;
using engine::Vector3;

// Runs on the program's own content and not on a small test scene, so the build list and the level
// layouts are the real ones.
class LevelScenesTest : public test_support::DeviceFixture {
 protected:
  LevelScenesTest() { Start({}, content::MakeAppContent()); }
};

TEST_F(LevelScenesTest, CitiesFollowTheMenuAndThePreloaderStaysLast) {
  EXPECT_EQ(SceneManager::BuildIndexOf("MainMenu"), 1);
  EXPECT_EQ(SceneManager::BuildIndexOf("City1"), 2);
  EXPECT_EQ(SceneManager::BuildIndexOf("City2"), 3);
  // Written relative to the scene count, so a new scene has to go in before the preloader, while
  // the menu and the cities keep their fixed places.
  EXPECT_EQ(SceneManager::BuildIndexOf("Preloader"), SceneManager::SceneCount() - 1);
}

// Each city stands on one static grey box whose top is y = 0 over the whole 400 x 400 m map.
TEST_F(LevelScenesTest, EachCityStandsOnAGroundBoxWithItsTopAtZero) {
  // A level opened outside a room goes back to the start; an offline room keeps it open.
  engine::net::Client& client = engine::net::Client::Current();
  ASSERT_TRUE(test_support::JoinOfflineRoom(device(), "Offline"));
  Frames(1);
  ASSERT_TRUE(client.IsInRoom());
  // The loop variable is a std::string so that it can be joined to "Levels/" below.
  for (const std::string city : {"City1", "City2"}) {
    const auto* layout = engine::Resources::Load<content::LevelLayout>("Levels/" + city);
    ASSERT_NE(layout, nullptr) << city;
    EXPECT_EQ(layout->size, (engine::Vector2{400, 400})) << city;
    EXPECT_EQ(layout->roomCamera.position, (Vector3{0, 80, 0})) << city;
    EXPECT_EQ(layout->roomCamera.rotation, (Vector3{60, 0, 0})) << city;

    ASSERT_TRUE(SceneManager::LoadScene(city));
    Frames(2);
    // Catches a level that sent the device back to the start, in which case the checks below would
    // look at the wrong scene.
    ASSERT_EQ(SceneManager::ActiveScene().name(), city);
    GameObject* ground = GameObject::Find("Ground");
    ASSERT_NE(ground, nullptr) << city;
    EXPECT_EQ(ground->layer(), 0);
    // A collider without a rigidbody does not move, so the ground cannot fall or be pushed.
    EXPECT_EQ(ground->GetComponent<engine::physics::Rigidbody>(), nullptr) << "static";
    // The map reaches 200 m from the centre on each side, so 199 tests a spot 1 m inside a corner.
    // The rays start 5 m up and are 10 m long, enough to pass y = 0 by 5 m.
    for (const Vector3 origin : {Vector3{0, 5, 0}, Vector3{199, 5, -199}, Vector3{-150, 5, 150}}) {
      engine::physics::RaycastHit hit;
      ASSERT_TRUE(engine::physics::Physics::Raycast(origin, {0, -1, 0}, hit, 10.0f)) << city;
      EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f) << city;
    }
    // 1 m past the edge the same ray must hit nothing, which bounds the collider from outside.
    EXPECT_FALSE(engine::physics::Physics::Raycast({201, 5, 0}, {0, -1, 0}, 10.0f)) << "off the map";
    // The search includes children, so the mesh may sit on the ground object or below it.
    auto* renderer = ground->GetComponentInChildren<engine::render::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    // The rays tested the collider. The bounds test that the visible box has the same top and
    // extent.
    const engine::Bounds bounds = renderer->bounds();
    EXPECT_NEAR(bounds.max().y, 0.0f, 1e-4f);
    EXPECT_NEAR(bounds.size().x, 400.0f, 1e-3f);
    EXPECT_NEAR(bounds.size().z, 400.0f, 1e-3f);
    ASSERT_NE(renderer->sharedMaterial(), nullptr);
    EXPECT_EQ(renderer->sharedMaterial()->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1.0f}));
  }
}

}  // namespace
}  // namespace match_test

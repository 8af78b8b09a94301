/*
 * Checks the per-scene vehicle registry: how it comes into being, how it is replaced when scenes
 * load, and what it does with the time scale and the current camera. The fixture adds one scene
 * without a registry to the content, so a test picks its starting state by loading Bare or a city.
 * The scene has to be loaded before Instance() is called, because that call makes a registry when
 * the open scene has none.
 */
#include <gtest/gtest.h>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/net/client.h"
#include "engine/render/camera.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_settings.h"
#include "tests/support/offline_room.h"
#include "vehicles_fixture.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using game::Tyx_SceneManager;

// The game's content with a bare scene that places no registry.
std::shared_ptr<engine::AppContent> ContentWithBareScene() {
  auto content = GameContent();
  content->AddScene("Bare", [] { GameObject::Create("Ground"); });
  return content;
}

class SceneManagerTest : public VehiclesTest {
 protected:
  SceneManagerTest() {
    // The content is swapped before the restart, so that Bare is among the scenes LoadScene can
    // find afterwards.
    content_ = ContentWithBareScene();
    Restart();
  }
  static std::size_t Registries() { return engine::FindAll<Tyx_SceneManager>().size(); }
};

TEST_F(SceneManagerTest, ASceneWithoutOneGetsASingleRegistryOnFirstUse) {
  ASSERT_TRUE(engine::SceneManager::LoadScene("Bare"));
  // Counted before Instance() is called, since that call would itself create the registry and hide
  // whether loading had done so.
  EXPECT_EQ(Registries(), 0u);
  Tyx_SceneManager* first = Tyx_SceneManager::Instance();
  Tyx_SceneManager* second = Tyx_SceneManager::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Registries(), 1u);
  EXPECT_EQ(first->gameObject().name(), "_TyxSceneManager");
  // One made on first use has the new-component defaults.
  EXPECT_TRUE(first->registerFirstVehicleAsPlayer);
  EXPECT_FALSE(first->disableUIWhenNoPlayerVehicle);
  EXPECT_EQ(first->recordMode, Tyx_SceneManager::RecordMode::Neutral);
  EXPECT_TRUE(first->allVehicles.empty());
}

TEST_F(SceneManagerTest, TheCityLevelsPlaceTheirRegistryAndALoadedSceneGetsItsOwn) {
  // A city opened outside a room goes back to the start; an offline room keeps it open.
  engine::net::Client& client = engine::net::Client::Current();
  ASSERT_TRUE(test_support::JoinOfflineRoom(device(), "Offline"));
  Frames(1);
  ASSERT_TRUE(client.IsInRoom());
  ASSERT_TRUE(engine::SceneManager::LoadScene("City1"));
  Tyx_SceneManager* placed = Tyx_SceneManager::Instance();
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(Registries(), 1u);
  EXPECT_EQ(&placed->gameObject(), GameObject::Find("_TyxSceneManager"));
  // The level's own keeps cars from taking over the camera by announcing themselves.
  EXPECT_FALSE(placed->registerFirstVehicleAsPlayer);
  EXPECT_FALSE(placed->disableUIWhenNoPlayerVehicle);

  // The Ref is kept across the load because it reads null once its object is gone, whereas the raw
  // pointer would dangle.
  const engine::Ref<Tyx_SceneManager> old = placed;
  ASSERT_TRUE(engine::SceneManager::LoadScene("Bare"));
  Frames(1);
  EXPECT_EQ(old.get(), nullptr);
  Tyx_SceneManager* next = Tyx_SceneManager::Instance();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Registries(), 1u);
  EXPECT_TRUE(next->registerFirstVehicleAsPlayer);  // made, not carried over

  // This time a made registry has to give way to a placed one; the false flag below tells the
  // city's own from the made one, where it is true.
  ASSERT_TRUE(engine::SceneManager::LoadScene("City2"));
  Frames(1);
  EXPECT_EQ(&Tyx_SceneManager::Instance()->gameObject(), GameObject::Find("_TyxSceneManager"));
  EXPECT_FALSE(Tyx_SceneManager::Instance()->registerFirstVehicleAsPlayer);
  EXPECT_EQ(Registries(), 1u);
}

TEST_F(SceneManagerTest, SlowMotionWhileTheKeyIsHeldGivesBackTheScaleItFound) {
  ASSERT_TRUE(engine::SceneManager::LoadScene("Bare"));
  // Set before the registry exists, because orgTimeScale is taken when it is made. 0.5 differs
  // from both 1 and the slow 0.2, so the last check can tell a restored scale from a reset one.
  device().time().SetTimeScale(0.5);
  Tyx_SceneManager* manager = Tyx_SceneManager::Instance();
  EXPECT_FLOAT_EQ(manager->orgTimeScale, 0.5f);
  const auto key = game::Tyx_Settings::Instance()->slowMotionKB;
  engine::input::InputState& input = engine::input::DeviceInput::Of(device());

  input.InjectKeyDown(key);
  Frames(1);
  EXPECT_DOUBLE_EQ(device().time().timeScale, 0.2);
  // More frames show that the scale is set and not multiplied again: repeated scaling would drift
  // below 0.2.
  Frames(5);  // held
  EXPECT_DOUBLE_EQ(device().time().timeScale, 0.2);
  input.InjectKeyUp(key);
  Frames(1);
  EXPECT_DOUBLE_EQ(device().time().timeScale, 0.5);
}

TEST_F(SceneManagerTest, TheRegistryFollowsTheCurrentCamera) {
  ASSERT_TRUE(engine::SceneManager::LoadScene("Bare"));
  Tyx_SceneManager* manager = Tyx_SceneManager::Instance();
  Frames(1);
  EXPECT_EQ(manager->activeMainCamera.get(), nullptr);
  auto* camera = GameObject::Create("Camera")->AddComponent<engine::render::Camera>();
  // Two frames leave room for the camera to become current and for the registry to read it,
  // whichever comes first within a frame.
  Frames(2);
  ASSERT_EQ(engine::render::Camera::current(), camera);
  EXPECT_EQ(manager->activeMainCamera.get(), camera);
  engine::Destroy(camera->gameObject());
  Frames(2);
  EXPECT_EQ(manager->activeMainCamera.get(), nullptr);
}

}  // namespace
}  // namespace vehicles_test

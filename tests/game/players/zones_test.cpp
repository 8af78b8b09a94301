// The on-foot framework's zones on one device in an offline room: the out-of-map countdown per
// player, the water's buoyancy for rigid bodies only, and the camera trigger's relays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "game/players/qek_trigger_zones.h"
#include "tests/game/players/hub_fixture.h"
#include "tests/game/players/zone_yard.h"

namespace players_test {
namespace {

// Records the camera relays besides what the recording movement records.
class CameraRelayMovement : public RecordingMovement {
 public:
  std::vector<std::string> camera;
  void OnCameraTriggerEnterRelay(game::Qek_PlayerBehaviour&, engine::physics::Collider& other) override {
    camera.push_back("enter " + other.gameObject().name());
  }
  void OnCameraTriggerExitRelay(game::Qek_PlayerBehaviour&, engine::physics::Collider& other) override {
    camera.push_back("exit " + other.gameObject().name());
  }
};

// Fixture for the zone tests: one device, one offline room and one player standing at the origin.
// The tests then move objects into and out of the scene's zones with MoveTo and read the state of
// the zone or of the moved object.
class ZonesTest : public test_support::DeviceFixture {
 protected:
  ZonesTest() {
    Start({}, ZoneContent());
    game::GameData::Init();
    // The scene is loaded and given a frame before the room is joined and the player made, so the
    // zones already stand when the player appears.
    engine::SceneManager::LoadScene("ZoneYard");
    Frames(1);
    Client::Current().SetNickname("solo");
    EXPECT_TRUE(test_support::JoinOfflineRoom(device()));
    WriteChoice(0, game::Team::Police);
    player = CreatePlayer({0, 0, 0}, 3);
    Frames(5);
  }
  // Teleports the object, then runs three frames so that the change of overlap has reached the
  // zone before the caller checks it.
  void MoveTo(GameObject& go, Vector3 at) {
    go.transform().SetPosition(at);
    Frames(3);
  }
  // Neither lookup is checked, so the name must belong to an object of the loaded scene that
  // carries a T.
  template <class T>
  T& Zone(const char* name) {
    return *GameObject::Find(name)->GetComponent<T>();
  }

  game::HumanPlayer* player = nullptr;
};

TEST_F(ZonesTest, AnOutOfMapEntryCountsDownAndStartsAfreshOnReentry) {
  auto& zone = Zone<game::Qek_OutOfMapTrigger>("OutOfMap");
  // The zone must notice the player even while the character controller is off.
  player->components.CharacterController->SetEnabled(false);
  MoveTo(player->gameObject(), {0, 0.5f, -10});
  ASSERT_EQ(zone.playersOutOfMap.size(), 1u);
  // A fresh entry starts at 10 s. Fifty frames of 0.02 s take one second off, which leaves about
  // 9.
  Frames(50);
  EXPECT_NEAR(zone.playersOutOfMap[0].timeLeft, 9.0f, 0.1f);
  // 600 frames are 12 s, more than the 9 left. The time stops at exactly 0 instead of going
  // negative, and the entry stays in the list while the player is outside.
  Frames(600);
  EXPECT_EQ(zone.playersOutOfMap[0].timeLeft, 0.0f);

  MoveTo(player->gameObject(), {0, 0.5f, 0});
  EXPECT_TRUE(zone.playersOutOfMap.empty());
  MoveTo(player->gameObject(), {0, 0.5f, -10});
  ASSERT_EQ(zone.playersOutOfMap.size(), 1u);
  EXPECT_NEAR(zone.playersOutOfMap[0].timeLeft, 10.0f, 0.1f);

  // The player is destroyed while still counted as outside, so the entry has to go without the
  // player moving back.
  engine::Destroy(player->gameObject());
  Frames(2);
  EXPECT_TRUE(zone.playersOutOfMap.empty());
}

TEST_F(ZonesTest, WaterFloatsRigidBodiesAtItsTopAndLetsThemGo) {
  GameObject* crate = Box("Crate", {20, 5, 20}, {0.5f, 0.5f, 0.5f});
  // Kinematic, so the crate stays where MoveTo puts it instead of falling or floating away.
  crate->AddComponent<engine::physics::Rigidbody>()->SetIsKinematic(true);
  Frames(2);
  MoveTo(*crate, {10, 1, -10});
  auto* buoyancy = crate->GetComponent<engine::physics::Buoyancy>();
  ASSERT_NE(buoyancy, nullptr);
  EXPECT_FLOAT_EQ(buoyancy->waterHeight, 2.0f);
  MoveTo(*crate, {20, 5, 20});
  EXPECT_EQ(crate->GetComponent<engine::physics::Buoyancy>(), nullptr);

  // A capsule walker has no rigid body.
  GameObject* walker = GameObject::Create("Walker");
  walker->transform().SetPosition({20, 1, 0});
  walker->AddComponent<engine::physics::CharacterController>();
  Frames(2);
  MoveTo(*walker, {10, 1, -10});
  EXPECT_EQ(walker->GetComponent<engine::physics::Buoyancy>(), nullptr);
}

TEST_F(ZonesTest, TheCameraTriggerRelaysEachContactOnce) {
  // Outlives the device, whose hub may still reach it at teardown.
  static CameraRelayMovement movement;
  // Static as well, because the movement keeps its address.
  static CallLog log;
  movement.log = &log;
  // Resolves this one name to the recorder above and any other name to null, so the reference
  // given to the hub below leads to the test's object.
  engine::Resources::SetResolver<game::Qek_MovementBase>(
      device(), [](const std::string& name) -> game::Qek_MovementBase* { return name == "Test/Movement" ? &movement : nullptr; });
  game::Qek_PlayerBehaviour* hub = player->components.behaviour.get();
  hub->movement = engine::AssetRef<game::Qek_MovementBase>("Test/Movement");
  auto& probe = Zone<game::Qek_CameraTrigger>("CameraProbe");
  probe.pb = hub;

  MoveTo(probe.gameObject(), {-10, 1, -14.0f});
  Frames(10);
  MoveTo(probe.gameObject(), {-10, 1, -10});
  Frames(30);
  // The probe stays at both places for many frames. The exact list fails if a lasting overlap is
  // relayed again, or if the exit comes without its enter.
  EXPECT_EQ(movement.camera, (std::vector<std::string>{"enter CameraWall", "exit CameraWall"}));
}

}  // namespace
}  // namespace players_test

// The spectator camera over a few stand-in players in an empty scene: stepping through the
// candidates, the framing on foot and in a car, the orbit, and the death, car and departure
// events.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/render_content.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_system.h"
#include "game/foundation/event_manager.h"
#include "game/hud/ghost_camera.h"
#include "game/players/player.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "tests/game/foundation/foundation_fixture.h"

namespace hud_spectator_camera_test {

// A team member whose state the test sets.
class StandIn : public game::Player {
  BC_COMPONENT(StandIn, game::Player)

 public:
  bool dead = false;
  bool driving = false;
  bool IsDead() const override { return dead; }
  bool IsInsideVehicle() const override { return driving; }
  void Busted() override {}
  void Busted(int, game::DamageType) override {}
  void OnDeath() override {}
};

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::GhostCamera;

std::shared_ptr<engine::AppContent> Content() {
  auto content = std::make_shared<engine::AppContent>();
  engine::render::RegisterRenderContent(*content);
  engine::ui::RegisterUiContent(*content);
  content->AddScene("Level", [] {});
  return content;
}

class SpectatorTest : public foundation_test::DeviceTest {
 protected:
  SpectatorTest() : DeviceTest(Content()) {
    EXPECT_TRUE(engine::SceneManager::LoadScene("Level"));
    Frames(1);
  }

  StandIn* Add(const std::string& name, Vector3 position = Vector3::zero, float yaw = 0.0f,
               GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (parent != nullptr) go->transform().SetParent(&parent->transform(), false);
    go->transform().SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
    return go->AddComponent<StandIn>();
  }
  // The camera object switched on: it builds its candidates and takes the first living one.
  GhostCamera* Camera() {
    GameObject* go = GameObject::Create("GhostCamera");
    return go->AddComponent<GhostCamera>();
  }
  // A car body with its camera settings (distance 7, height 2.5) and a controller whose
  // centre of mass is half a metre up.
  GameObject* Car(bool withSettings) {
    GameObject* body = GameObject::Create("Car");
    body->transform().SetPosition({20, 0, 0});
    if (withSettings) {
      auto* config = body->AddComponent<game::Tyx_CameraConfig>();
      config->automatic = false;
      config->distance = 7.0f;
      config->height = 2.5f;
    }
    GameObject* com = GameObject::Create("COM");
    com->transform().SetParent(&body->transform(), false);
    com->transform().SetLocalPosition({0, 0.5f, 0});
    // A bare controller switches itself off; it still names the centre of mass.
    body->AddComponent<game::Tyx_CarControllerV3>()->COM = &com->transform();
    return body;
  }
};

TEST_F(SpectatorTest, StepsThroughTheLivingCandidatesAndWraps) {
  enum Target { kA, kB, kC, kOutside, kNone };
  struct Row {
    const char* what;
    Target start;
    bool forward;
    std::vector<int> dead;  // indices of A, B, C
    Target expected;
  };
  const std::vector<Row> rows = {
      {"next on the last wraps to the first", kC, true, {}, kA},
      {"previous on the first wraps to the last", kA, false, {}, kC},
      {"next with the target outside the list", kOutside, true, {}, kA},
      {"next passes over the dead", kA, true, {0, 1}, kC},
      {"next with every other one dead keeps the target", kA, true, {1, 2}, kA},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StandIn* players[] = {Add("A"), Add("B"), Add("C")};
    GhostCamera* camera = Camera();
    ASSERT_EQ(camera->PlayersInScene().size(), 3u);
    EXPECT_EQ(camera->Target(), players[0]);
    StandIn* outside = Add("Outside");
    camera->SetTarget(row.start == kOutside ? outside : players[row.start]);
    for (int i : row.dead) players[i]->dead = true;
    camera->StepPlayer(row.forward);
    EXPECT_EQ(camera->Target(), players[row.expected]);
    engine::Destroy(&camera->gameObject());
    for (StandIn* p : players) engine::Destroy(&p->gameObject());
    engine::Destroy(&outside->gameObject());
    Frames(1);
  }

  // No candidates at all: stepping changes nothing.
  GhostCamera* camera = Camera();
  ASSERT_TRUE(camera->PlayersInScene().empty());
  camera->StepPlayer(true);
  EXPECT_EQ(camera->Target(), nullptr);
}

TEST_F(SpectatorTest, FollowsFromBehindAndOrbitsByDrag) {
  StandIn* a = Add("A", {10, 0, 5}, 30.0f);
  StandIn* b = Add("B", {-10, 3, 0}, -90.0f);
  GhostCamera* camera = Camera();
  ASSERT_EQ(camera->Target(), a);

  // The camera sits `distance` behind along the heading plus the orbit, `height` above,
  // looking at the target raised by 1 m.
  const auto expectFramed = [&](StandIn& target, float heading) {
    const Vector3 point = target.transform().position();
    const Vector3 d = Quaternion::Euler(0, heading, 0) * Vector3::forward;
    const Vector3 expected{point.x - d.x * 4.0f, point.y + 2.0f, point.z - d.z * 4.0f};
    const Vector3 at = camera->transform().position();
    EXPECT_NEAR(Vector3::Distance(at, expected), 0.0f, 0.01f) << at.x << " " << at.y << " " << at.z;
    const Vector3 look = (point + Vector3::up - at).normalized();
    EXPECT_NEAR(Vector3::Dot(camera->transform().forward(), look), 1.0f, 1e-4f);
  };
  Frames(300);
  expectFramed(*a, 30.0f);

  // 100 px to the right at orbitSpeed 5: 10 degrees round the target.
  engine::ui::PointerEventData drag;
  drag.delta = {100.0f, 0.0f};
  camera->OnDrag(&drag);
  EXPECT_FLOAT_EQ(camera->orbitX, 10.0f);
  camera->OnDrag(nullptr);
  Frames(300);
  expectFramed(*a, 40.0f);

  // The offset stays with the next target.
  camera->StepPlayer(true);
  ASSERT_EQ(camera->Target(), b);
  Frames(300);
  expectFramed(*b, -80.0f);
}

TEST_F(SpectatorTest, FramesADriverByHisCar) {
  GameObject* car = Car(true);
  StandIn* driver = Add("Driver", {20, 1, 0}, 0.0f, car);
  driver->driving = true;
  GhostCamera* camera = Camera();
  ASSERT_EQ(camera->Target(), driver);
  engine::Transform* com = car->transform().Find("COM");
  EXPECT_EQ(camera->targetTransform.get(), com);
  EXPECT_FLOAT_EQ(camera->distance, 7.0f);
  EXPECT_FLOAT_EQ(camera->height, 2.5f);
  Frames(300);
  EXPECT_NEAR(Vector3::Distance(camera->transform().position(), com->position() + Vector3{0, 2.5f, -7.0f}), 0.0f,
              0.01f);

  // A car without camera settings: framed as on foot, with one warning.
  GameObject* bare = Car(false);
  StandIn* other = Add("Other", {20, 1, 0}, 0.0f, bare);
  other->driving = true;
  const std::size_t warnings = log().Count(engine::LogLevel::Warning);
  camera->SetTarget(other);
  EXPECT_EQ(log().Count(engine::LogLevel::Warning), warnings + 1);
  EXPECT_EQ(camera->targetTransform.get(), &other->transform());
  EXPECT_FLOAT_EQ(camera->distance, 4.0f);
  EXPECT_FLOAT_EQ(camera->height, 2.0f);
}

TEST_F(SpectatorTest, AnswersDeathsCarChangesAndDepartures) {
  StandIn* a = Add("A");
  StandIn* b = Add("B");
  StandIn* c = Add("C");
  GhostCamera* camera = Camera();
  camera->SetTarget(b);

  // Another player's death changes nothing; the target's moves to the first living one.
  a->dead = true;
  game::EventManager::RemotePlayerDeath(a);
  EXPECT_EQ(camera->Target(), b);
  b->dead = true;
  game::EventManager::RemotePlayerDeath(b);
  EXPECT_EQ(camera->Target(), c);

  // The target gets into a car: his framing is taken again.
  GameObject* car = Car(true);
  c->transform().SetParent(&car->transform(), true);
  c->driving = true;
  game::EventManager::RemotePlayerCarStatus(c, true);
  EXPECT_FLOAT_EQ(camera->distance, 7.0f);
  EXPECT_EQ(camera->targetTransform.get(), car->transform().Find("COM"));

  // A departure takes the player out of the list.
  game::EventManager::OnLeavePlayer(a);
  ASSERT_EQ(camera->PlayersInScene().size(), 2u);
  EXPECT_EQ(camera->PlayersInScene()[0].get(), b);

  // Switched off, the camera hears nothing.
  camera->gameObject().SetActive(false);
  c->dead = true;
  game::EventManager::RemotePlayerDeath(c);
  EXPECT_EQ(camera->Target(), c);
}

TEST_F(SpectatorTest, LooksForPlayersWhoCameAfterItWhenNoneOfItsOwnLives) {
  StandIn* a = Add("A");
  StandIn* dying = Add("Dying");
  GhostCamera* camera = Camera();
  camera->SetTarget(dying);
  // A respawned player is a new object the list has never seen.
  StandIn* respawned = Add("Respawned");
  a->dead = true;
  // The death event may come before his copy reads as dead: he is not taken again.
  game::EventManager::RemotePlayerDeath(dying);
  EXPECT_EQ(camera->Target(), respawned);

  // The followed object goes and nobody else lives: a destroyed target counts as none.
  dying->dead = true;
  engine::Destroy(&respawned->gameObject());
  Frames(2);
  EXPECT_EQ(camera->Target(), nullptr);
}

}  // namespace
}  // namespace hud_spectator_camera_test

// The input managers on a hand-made shooter: a camera 1.6 m up looking along +z, a police
// player and targets placed in front of it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/resources.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/players/input_managers.h"
#include "tests/game/players/hub_fixture.h"

namespace players_test {
namespace {

using engine::physics::BoxCollider;
using engine::physics::Collider;
using game::Qek_PlayerBehaviour;
using game::Team;
using game::ZelInputManager;

class InputManagerTest : public test_support::DeviceFixture {
 public:
  // Fatal assertions can't be used in a constructor, so each test checks the loaded manager for
  // null before using it.
  InputManagerTest() {
    Start({}, YardContent());
    game::GameData::Init();
    engine::SceneManager::LoadScene("Level");
    Frames(1);
    // The shooter is put together by hand, not from the player template: it gets just a team, a
    // camera with its transform, and an input record.
    GameObject* shooter = GameObject::Create("Shooter");
    auto* human = shooter->AddComponent<game::HumanPlayer>();
    human->team = Team::Police;
    GameObject* cam = GameObject::Create("Cam");
    cam->transform().SetParent(&shooter->transform(), false);
    cam->transform().SetLocalPosition({0, 1.6f, 0});
    hub = shooter->AddComponent<Qek_PlayerBehaviour>();
    hub->player = human;
    hub->camera = cam->AddComponent<engine::render::Camera>();
    hub->playerCameraTransform = &cam->transform();
    // Creates the record the managers write into; the tests read their results from it.
    hub->input.Make();
    zel = engine::Resources::Load<ZelInputManager>("Players/ZelInputManager");
  }

  // A player of `team` at distance z whose body part (layer "Hitbox", tag "NonDamage") is on
  // the camera's line.
  GameObject* Body(Team team, float z) {
    // The team is stored on the root while the collider sits on a child, so a scan that hits the
    // part has to find the player above it.
    GameObject* root = GameObject::Create("Target");
    root->AddComponent<game::HumanPlayer>()->team = team;
    GameObject* part = Box("Spine", {0, 1.6f, z}, {0.4f, 0.4f, 0.4f});
    part->transform().SetParent(&root->transform(), true);
    // The part is a trigger, so a scan that skipped triggers would miss every body.
    part->GetComponent<BoxCollider>()->SetIsTrigger(true);
    part->SetLayer(engine::LayerMask::NameToLayer("Hitbox"));
    part->SetTag("NonDamage");
    return root;
  }
  GameObject* Car(const char* tag, float z) {
    GameObject* car = Box("Car", {0, 1.6f, z}, {2, 1, 4});
    car->SetLayer(engine::LayerMask::NameToLayer("Car"));
    car->SetTag(tag);
    return car;
  }
  // A player with the outer capsule but no body part. Centred at 0.8 with height 1.8 it reaches up
  // to 0.8 + 0.9 = 1.7, so the camera's line at 1.6 does cross it.
  GameObject* Capsule(Team team, float z) {
    GameObject* root = GameObject::Create("Capsule");
    root->AddComponent<game::HumanPlayer>()->team = team;
    root->SetLayer(engine::LayerMask::NameToLayer("Player"));
    root->transform().SetPosition({0, 0.8f, z});
    auto* c = root->AddComponent<engine::physics::CapsuleCollider>();
    c->SetHeight(1.8f);
    c->SetRadius(0.4f);
    return root;
  }
  // Callers run a frame afterwards, before they rely on the objects being gone.
  static void Clear(std::vector<GameObject*>& objects) {
    for (GameObject* o : objects) engine::Destroy(o);
    objects.clear();
  }

  Qek_PlayerBehaviour* hub = nullptr;
  ZelInputManager* zel = nullptr;
};

TEST_F(InputManagerTest, TheFireScanFindsEnemyBodiesAndCarsAndNothingBehindAWall) {
  ASSERT_NE(zel, nullptr);
  zel->InitializeControls(*hub);
  struct Case {
    const char* name;
    // A function and not a ready list, so that each case's objects exist only during its own round
    // and can't block or trigger another.
    std::function<std::vector<GameObject*>(InputManagerTest&)> place;
    bool fires;
  };
  // The shooter is police, so gang bodies and cars count as enemies and police ones don't. The far
  // body at 65 lies just past the 60 m limit, and the others stand well within it.
  const std::vector<Case> cases = {
      {"wall before an enemy", [](InputManagerTest& t) {
         return std::vector<GameObject*>{Box("Wall", {0, 1.6f, 4}, {2, 2, 0.2f}), t.Body(Team::Gang, 6)};
       }, false},
      {"enemy body", [](InputManagerTest& t) { return std::vector<GameObject*>{t.Body(Team::Gang, 6)}; }, true},
      {"team mate's body", [](InputManagerTest& t) { return std::vector<GameObject*>{t.Body(Team::Police, 6)}; }, false},
      {"enemy car", [](InputManagerTest& t) { return std::vector<GameObject*>{t.Car("Gang", 8)}; }, true},
      {"own team's car", [](InputManagerTest& t) { return std::vector<GameObject*>{t.Car("Police", 8)}; }, false},
      {"enemy beyond 60 m", [](InputManagerTest& t) { return std::vector<GameObject*>{t.Body(Team::Gang, 65)}; }, false},
      {"enemy capsule without its body", [](InputManagerTest& t) {
         // The capsule is in the line of sight and on the other team, yet must not count: only the
         // body part does.
         return std::vector<GameObject*>{t.Capsule(Team::Gang, 6)};
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GameObject*> placed = c.place(*this);
    Frames(1);
    // Asks the scan directly, because WriteToPlayerInput may repeat an earlier result until its
    // period is over.
    EXPECT_EQ(zel->ScanEnemy(*hub), c.fires);
    Clear(placed);
    Frames(1);
  }
}

TEST_F(InputManagerTest, FireHoldsItsResultForOnePeriod) {
  ASSERT_NE(zel, nullptr);
  zel->InitializeControls(*hub);
  std::vector<GameObject*> enemy{Body(Team::Gang, 6)};
  Frames(1);
  // Reads the device's own clock, which the test moves on with Frames, so the timing doesn't
  // depend on how fast the test runs.
  auto now = [&] { return device().time().time; };
  zel->WriteToPlayerInput(*hub);
  ASSERT_TRUE(hub->input->lmb);
  // The period counts from the write that found the enemy, so its time is kept before the enemy is
  // removed.
  const double seen = now();
  Clear(enemy);
  Frames(1);
  // Fire has to stay on for the rest of the period although nothing is left to hit.
  while (now() < seen + zel->period) {
    zel->WriteToPlayerInput(*hub);
    EXPECT_TRUE(hub->input->lmb) << "at " << now() - seen;
    Frames(1);
  }
  // Goes one frame past the end, so the check doesn't hang on whether a time equal to the limit
  // already counts as over.
  Frames(1);
  zel->WriteToPlayerInput(*hub);
  EXPECT_FALSE(hub->input->lmb);
  // The scan that found nothing starts a period of its own: an enemy who comes back right away is
  // not fired at until it has run out. Misses are held just like hits.
  const double missed = now();
  enemy.push_back(Body(Team::Gang, 6));
  Frames(1);
  while (now() < missed + zel->period) {
    zel->WriteToPlayerInput(*hub);
    EXPECT_FALSE(hub->input->lmb) << "at " << now() - missed;
    Frames(1);
  }
  Frames(1);
  zel->WriteToPlayerInput(*hub);
  EXPECT_TRUE(hub->input->lmb);
}

TEST_F(InputManagerTest, CheckCarNeedsTheCarLayerAndTheOtherTeamsTag) {
  struct Case {
    Team team;
    const char* tag;
    const char* layer;
    bool enemy;
  };
  // The fifth row shows that a player on the default team sees a police car as an enemy; the last
  // shows that the other team's tag isn't enough without the car layer.
  const Case cases[] = {
      {Team::Police, "Gang", "Car", true},     {Team::Police, "Police", "Car", false},
      {Team::Gang, "Police", "Car", true},     {Team::Gang, "Gang", "Car", false},
      {Team::Default, "Police", "Car", true},  {Team::Police, "Gang", "Default", false},
  };
  GameObject* car = Box("Car", {0, 1, 8}, {2, 1, 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " on " + c.layer);
    // The same player and car serve all rows, so team, tag and layer are each set again every
    // round.
    hub->player->team = c.team;
    car->SetTag(c.tag);
    car->SetLayer(engine::LayerMask::NameToLayer(c.layer));
    EXPECT_EQ(ZelInputManager::CheckCar(*car->GetComponent<Collider>(), *hub), c.enemy);
  }
}

TEST_F(InputManagerTest, ButtonsSlotsScreenCentreAndLookDeltas) {
  ASSERT_NE(zel, nullptr);
  zel->InitializeControls(*hub);
  // Refers to the hub's own record, so the checks below see each write without fetching it again.
  game::Qek_PlayerInput& in = *hub->input.get();
  struct Case {
    const char* button;
    std::function<bool(const game::Qek_PlayerInput&)> field;
  };
  // The slots follow the order of weaponSlotUses, where "Sec" is 0 and "Prim" is 1.
  const std::vector<Case> cases = {
      {"Jump", [](const auto& i) { return i.jump; }},
      {"Crouch", [](const auto& i) { return i.crouch; }},
      {"Change Perspective", [](const auto& i) { return i.thirdPerson; }},
      {"Reload", [](const auto& i) { return i.reload; }},
      {"Aim", [](const auto& i) { return i.rmb; }},
      {"Sec", [](const auto& i) { return i.weaponSlotUses.at(0); }},
      {"Prim", [](const auto& i) { return i.weaponSlotUses.at(1); }},
      {"Melee", [](const auto& i) { return i.weaponSlotUses.at(2); }},
      {"Frag", [](const auto& i) { return i.weaponSlotUses.at(3); }},
      {"Smoke", [](const auto& i) { return i.weaponSlotUses.at(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Each field has to follow its button both ways: true in the write after the press, false in
    // the one after the release.
    engine::input::VirtualInput::Press(c.button);
    Frames(1);
    zel->WriteToPlayerInput(*hub);
    EXPECT_TRUE(c.field(in));
    engine::input::VirtualInput::Release(c.button);
    Frames(1);
    zel->WriteToPlayerInput(*hub);
    EXPECT_FALSE(c.field(in));
  }

  // Starts from a list of the wrong length with both entries set. The write must bring it back to
  // five slots, all false since no button is down.
  in.weaponSlotUses.assign(2, true);
  zel->WriteToPlayerInput(*hub);
  EXPECT_EQ(in.weaponSlotUses, std::vector<bool>(5, false));

  const float x = zel->posX;
  const float y = zel->posY;
  EXPECT_EQ(x, static_cast<float>(hub->camera->pixelWidth() / 2));
  // The centre is worked out in InitializeControls and then kept, so a new resolution without
  // another call to it leaves posX and posY as they were.
  engine::render::Screen::Current().SetResolution(801, 601, true);
  Frames(1);
  zel->WriteToPlayerInput(*hub);
  EXPECT_EQ(zel->posX, x);
  EXPECT_EQ(zel->posY, y);

  // SetRotation adds to what is there: 1 + 2 + 2 = 5 and 1 - 1 - 1 = -1.
  in.desiredRotation = {1, 1};
  zel->SetRotation(*hub, 2, -1);
  zel->SetRotation(*hub, 2, -1);
  EXPECT_EQ(in.desiredRotation, engine::Vector2(5, -1));
}

TEST_F(InputManagerTest, TheMobileManagerTracksScreenHalvesEasesTheStickAndCyclesSlots) {
  auto* mobile = engine::Resources::Load<game::Qek_MobileInputManager>("Players/MobileInputManager");
  ASSERT_NE(mobile, nullptr);
  mobile->InitializeControls(*hub);
  // The touch and scan state belongs to the hub, not to the manager, and exists once
  // InitializeControls has run.
  auto* data = hub->inputManagerData.As<game::MobileInputData>();
  ASSERT_NE(data, nullptr);
  game::Qek_PlayerInput& in = *hub->input.get();
  EXPECT_EQ(in.weaponSlotUses, mobile->weaponSelectStates[0].boolsToSet);
  engine::input::InputState& touches = engine::input::DeviceInput::Of(device());
  const float w = static_cast<float>(engine::render::Screen::Current().width());

  // A touch that begins in the left half becomes the move touch. The ids injected here are 1 and
  // 2, but the data reports 0 and 1, so the two numberings must not be mixed.
  touches.InjectTouchBegin(1, {100, 100});
  Frames(1);
  mobile->WriteToPlayerInput(*hub);
  EXPECT_EQ(data->moveTouch, 0);
  // Moving the first touch up by 50 pushes the stick forward, while the second, near the right
  // edge, becomes the look touch and must not take over the move touch.
  touches.InjectTouchMove(1, {150, 150});
  touches.InjectTouchBegin(2, {w - 100, 100});
  Frames(1);
  mobile->WriteToPlayerInput(*hub);
  EXPECT_EQ(data->lookTouch, 1);
  EXPECT_EQ(data->moveTouch, 0);
  EXPECT_GT(in.ver, 0.0f);

  // Puts the stick at a known value, so there is something to ease back once the finger is lifted.
  in.hor = in.ver = 1.0f;
  touches.InjectTouchEnd(1, {150, 150});
  Frames(1);
  mobile->WriteToPlayerInput(*hub);
  EXPECT_EQ(data->moveTouch, -1);
  Frames(1);
  // Taken after the release was handled, so the check covers exactly one easing step. Each step
  // removes the share dt * 7: with a dt of 0.02, a value of 1 would drop by 0.14 to 0.86.
  const float before = in.ver;
  mobile->WriteToPlayerInput(*hub);
  const float dt = static_cast<float>(device().time().dt);
  EXPECT_NEAR(in.ver, before - before * dt * 7.0f, 1e-5f);
  EXPECT_NEAR(in.hor, in.ver, 1e-5f);

  const std::size_t states = mobile->weaponSelectStates.size();
  // Counts from 1 because entry 0 is already chosen at the start. With three entries the presses
  // would give 1, 2 and then 0, so the last one proves the wrap.
  for (std::size_t press = 1; press <= states; ++press) {
    engine::input::VirtualInput::Press("Switch");
    Frames(1);
    mobile->WriteToPlayerInput(*hub);
    // Let go for a frame, so that the next round is a new press and not the old one still held.
    engine::input::VirtualInput::Release("Switch");
    Frames(1);
    EXPECT_EQ(in.weaponSlotUses, mobile->weaponSelectStates[press % states].boolsToSet) << press;
  }

  // The spotting scan shows nothing of what it sees.
  std::vector<GameObject*> enemy{Body(Team::Gang, 6)};
  // A copy, not a reference, so it keeps the values from before the scan.
  const game::Qek_PlayerInput kept = in;
  // Sets the last scan back to time 0, so that the next write is due to scan with the enemy in
  // view. The same body makes the other manager fire; here lmb must stay as it was.
  data->lastScan = 0;
  Frames(1);
  mobile->WriteToPlayerInput(*hub);
  EXPECT_TRUE(data->enemyPlayersAwareOff.empty());
  EXPECT_EQ(in.lmb, kept.lmb);
}

}  // namespace
}  // namespace players_test

// The spawn manager on one device: team choice and spawn order over player lists, and the
// choice of a spawn point in an offline room with colliders on the "Player" layer.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/physics/physics.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_spawn_point.h"
#include "game/match/spawn_manager.h"
#include "game/match/spawn_trigger.h"
#include "tests/support/device_fixture.h"
#include "tests/support/offline_room.h"

namespace match_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Value;
using engine::Vector3;
using engine::net::Client;
using engine::net::Player;
using game::kz_SpawnPoint;
using game::SpawnManager;
using game::Team;

// A room player with the networking team value and "IsSpawned".
Player MakePlayer(int actor, std::string name, Team team, bool spawned) {
  Player p;
  p.actor = actor;
  p.nickname = std::move(name);
  // Stored as a std::uint8_t, the same form OfflineRoom publishes for the local player, so a
  // reader of "team" meets one value type in both kinds of test.
  p.properties["team"] = Value(static_cast<std::uint8_t>(team));
  p.properties["IsSpawned"] = Value(spawned);
  return p;
}

// The result points into the elements of `players`, so that vector must outlive it and must not
// grow meanwhile. The tests pass named vectors or a Case's own room for this reason.
std::vector<const Player*> Pointers(const std::vector<Player>& players) {
  std::vector<const Player*> out;
  for (const Player& p : players) out.push_back(&p);
  return out;
}

// Shared set-up for the spawn tests: the constructor starts the device, and the helpers build a
// scene piece by piece. The order matters: Manager first, then Point, then a frame, because points
// register with a manager that already exists and the manager sorts them when it starts.
class SpawnTest : public test_support::DeviceFixture {
 protected:
  SpawnTest() {
    engine::DeviceSettings settings;
    // A fixed seed makes the device's random repeat from run to run, so the tests that sample it
    // (50 team choices, 40 spawn positions) give the same result each time.
    settings.seed = 7;
    // Silences the console only. The tests still find messages through log().
    settings.consoleLogLevel = engine::LogLevel::Off;
    Start(settings, content::MakeAppContent());
    game::GameData::Init();
  }

  // An offline room whose level is the active scene; the local player plays `team`.
  void OfflineRoom(Team team) {
    // The team ends up in two places: the player's room property, which others in a room can read,
    // and GameData, which holds the saved choice. Both are set so that selection sees one
    // consistent team.
    Client& client = Client::Current();
    ASSERT_TRUE(test_support::JoinOfflineRoom(device()));
    client.SetRoomProperties({{"LevelName", Value(engine::SceneManager::ActiveScene().name())}});
    client.SetLocalPlayerProperties({{"team", Value(static_cast<std::uint8_t>(team))}});
    game::GameData::SetTeam(team);
  }

  SpawnManager* Manager(SpawnManager::SpawnType type) {
    GameObject* go = GameObject::Create("SpawnManager");
    go->AddComponent<engine::net::NetView>();
    auto* manager = go->AddComponent<SpawnManager>();
    manager->Type = type;
    manager->PlayerPrefab = engine::Templates::Get("MPlayer3");
    // The layers whose colliders make a point count as taken. Blocker puts its box on "Player" to
    // fall inside this mask.
    manager->checkLayers = engine::LayerMask::GetMask({"Player", "Car"});
    return manager;
  }

  // A point with its car place 6 m to its right, created after the manager so it registers.
  kz_SpawnPoint* Point(std::string name, Team team, Vector3 at, float yaw = 0.0f) {
    GameObject* go = GameObject::Create(std::move(name));
    // Kept inactive while it is put together, so that the component wakes at SetActive(true) with
    // its pose, team and car place already set.
    go->SetActive(false);
    go->transform().SetPositionAndRotation(at, Quaternion::Euler(0.0f, yaw, 0.0f));
    GameObject* car = GameObject::Create("CarSpawnPosition");
    // With false the child keeps its local pose instead of its world pose, so the offset below
    // turns with the point. A point at (-150, 0, 20) with yaw 90 faces +x, its right is -z, and
    // its car place lands at (-150, 0, 14).
    car->transform().SetParent(&go->transform(), false);
    car->transform().SetLocalPosition(Vector3(6.0f, 0.0f, 0.0f));
    auto* point = go->AddComponent<kz_SpawnPoint>();
    point->team = team;
    go->SetActive(true);
    return point;
  }

  // A box on the "Player" layer standing at `at`.
  GameObject* Blocker(Vector3 at) {
    GameObject* go = GameObject::Create("Blocker");
    go->SetLayer(engine::LayerMask::NameToLayer("Player"));
    go->transform().SetPosition(at);
    go->AddComponent<engine::physics::BoxCollider>();
    return go;
  }

  // Gives -1 for a null or unlisted point. No case expects -1, so such a result shows up as a
  // failure instead of passing for a real index.
  int IndexOf(const std::vector<engine::Ref<kz_SpawnPoint>>& points, const kz_SpawnPoint* point) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (points[i].get() == point) return static_cast<int>(i);
    }
    return -1;
  }
};

// Quick play gives the opposite of the saved team to the master and to anyone arriving while fewer
// than half have spawned. Later arrivals, and players without a saved team, go to the smaller
// side. Outside quick play a saved team is kept.
TEST_F(SpawnTest, QuickPlaySwapsTheFirstHalfAndBalancesTheRest) {
  struct Case {
    const char* what;
    bool quickPlay;
    Team saved;
    bool master;
    std::vector<Player> room;
    Team expected;
  };
  // In the first case the room has one player, and 0 spawned is not below 1 / 2 = 0, so the swap
  // comes from the master flag alone. With 1 of 4 spawned, 1 < 2 swaps Gang to Police. With 2 of
  // 4, 2 < 2 fails and the sides are compared: one police player against two gang players gives
  // Police.
  const std::vector<Case> cases = {
      {"master swaps", true, Team::Police, true, {MakePlayer(1, "a", Team::Police, false)}, Team::Gang},
      {"1 of 4 spawned swaps", true, Team::Gang, false,
       {MakePlayer(1, "a", Team::Gang, true), MakePlayer(2, "b", Team::Default, false),
        MakePlayer(3, "c", Team::Default, false), MakePlayer(4, "d", Team::Default, false)},
       Team::Police},
      {"2 of 4 spawned balances", true, Team::Gang, false,
       {MakePlayer(1, "a", Team::Police, true), MakePlayer(2, "b", Team::Gang, true),
        MakePlayer(3, "c", Team::Gang, false), MakePlayer(4, "d", Team::Default, false)},
       Team::Police},
      {"no saved team balances, even as master", false, Team::Default, true,
       {MakePlayer(1, "a", Team::Gang, true), MakePlayer(2, "b", Team::Default, false)}, Team::Police},
      {"a respawn keeps the team", false, Team::Police, true, {MakePlayer(1, "a", Team::Police, true)},
       Team::Police},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpawnManager::ChooseTeam(c.quickPlay, c.saved, c.master, Pointers(c.room)), c.expected) << c.what;
  }
  // Equal counts: either side, both reached with the device's random.
  const std::vector<Player> even = {MakePlayer(1, "a", Team::Police, true), MakePlayer(2, "b", Team::Gang, true),
                                    MakePlayer(3, "c", Team::Default, false), MakePlayer(4, "d", Team::Default, false)};
  // Collecting results in a set proves that both sides are reachable without fixing their order.
  // If each side came up half the time, 50 draws would miss one with a chance of about 1 in 2^49.
  std::set<Team> seen;
  for (int i = 0; i < 50; ++i) seen.insert(SpawnManager::ChooseTeam(true, Team::Default, false, Pointers(even)));
  EXPECT_EQ(seen, (std::set<Team>{Team::Police, Team::Gang}));
}

// The test is spawned < size / 2 in whole numbers. One player gives 0 < 0, false; two give 0 < 1,
// true; four with two spawned give 2 < 2, false. With a real-valued half the lone player would
// count as below it.
TEST_F(SpawnTest, LessThanHalfSpawnedCountsWithIntegerHalves) {
  const std::vector<Player> one = {MakePlayer(1, "a", Team::Police, false)};
  const std::vector<Player> two = {MakePlayer(1, "a", Team::Police, false), MakePlayer(2, "b", Team::Gang, false)};
  const std::vector<Player> four = {MakePlayer(1, "a", Team::Police, true), MakePlayer(2, "b", Team::Gang, true),
                                    MakePlayer(3, "c", Team::Gang, false), MakePlayer(4, "d", Team::Gang, false)};
  EXPECT_FALSE(SpawnManager::SpawnLessHalf(Pointers(one)));
  EXPECT_TRUE(SpawnManager::SpawnLessHalf(Pointers(two)));
  EXPECT_FALSE(SpawnManager::SpawnLessHalf(Pointers(four)));
}

TEST_F(SpawnTest, EarlierPlayersGoByNameThenActor) {
  // Actor 3 "Bob" comes before actor 5 "Bob"; "Ann" before both.
  const std::vector<Player> room = {MakePlayer(5, "Bob", Team::Gang, false), MakePlayer(3, "Bob", Team::Gang, false),
                                    MakePlayer(1, "Cid", Team::Police, false), MakePlayer(2, "Ann", Team::Police, true)};
  // The order worked out from the names is actor 2, 3, 5, 1, which differs from the list order, so
  // the position in the list cannot produce these answers.
  EXPECT_TRUE(SpawnManager::AllPreviosPlayersSpawned(Pointers(room), 2));   // Ann is first
  // Actor 3 has not spawned itself. Its own flag does not count, only those of the players before
  // it.
  EXPECT_TRUE(SpawnManager::AllPreviosPlayersSpawned(Pointers(room), 3));   // only Ann before
  EXPECT_FALSE(SpawnManager::AllPreviosPlayersSpawned(Pointers(room), 5));  // waits for the other Bob
  // Cid is last by name although he has the lowest actor number, so he waits for both Bobs.
  EXPECT_FALSE(SpawnManager::AllPreviosPlayersSpawned(Pointers(room), 1));
  EXPECT_TRUE(SpawnManager::AllPreviosPlayersSpawned(Pointers(room), 9));   // not in the room
}

// The points are created out of name order and with the teams mixed, so the sorted lists below
// cannot be a by-product of the order of creation.
TEST_F(SpawnTest, PointsRegisterSortedByNameAndLeaveWhenDestroyed) {
  SpawnManager* manager = Manager(SpawnManager::SpawnType::RoundRobin);
  kz_SpawnPoint* gang2 = Point("Gang 2", Team::Gang, Vector3(150, 0, 0));
  Point("Police 2", Team::Police, Vector3(-150, 0, 20));
  Point("Gang 1", Team::Gang, Vector3(150, 0, -40));
  Point("Police 1", Team::Police, Vector3(-150, 0, -20));
  Frames(1);  // the manager's start sorts the teams
  // The sizes are asserted, not just expected, because indexing a list that is too short would be
  // undefined behaviour.
  ASSERT_EQ(manager->SpawnPoint.size(), 4u);
  ASSERT_EQ(manager->policeSpawnPoints.size(), 2u);
  EXPECT_EQ(manager->policeSpawnPoints[0]->name(), "Police 1");
  EXPECT_EQ(manager->policeSpawnPoints[1]->name(), "Police 2");
  EXPECT_EQ(manager->gangsSpawnPoints[0]->name(), "Gang 1");
  EXPECT_EQ(gang2->CarSpawnPosition->name(), "CarSpawnPosition");

  // The frame after this call lets the destruction take effect before the lists are read again.
  // The point must leave both the common list and its team's list.
  engine::Destroy(gang2->gameObject());
  Frames(1);
  EXPECT_EQ(manager->SpawnPoint.size(), 3u);
  ASSERT_EQ(manager->gangsSpawnPoints.size(), 1u);
  EXPECT_EQ(manager->gangsSpawnPoints[0]->name(), "Gang 1");
}

// The ring starts from the number of players in the team, so that players arriving one after
// another begin at different points, and then moves on past points that are occupied.
TEST_F(SpawnTest, RingStartsAtTheTeamCountAndSkipsTakenPoints) {
  SpawnManager* manager = Manager(SpawnManager::SpawnType::RoundRobin);
  std::vector<Vector3> at;
  for (int i = 0; i < 4; ++i) {
    // The z values are -60, -20, 20 and 60. At 40 m apart, a box beside one point cannot make its
    // neighbour count as taken.
    at.emplace_back(-150.0f, 0.0f, -60.0f + 40.0f * static_cast<float>(i));
    Point("Police " + std::to_string(i + 1), Team::Police, at.back(), 90.0f);
  }
  Point("Gang 1", Team::Gang, Vector3(150, 0, 0));
  Frames(1);
  const auto& police = manager->policeSpawnPoints;
  struct Case {
    const char* what;
    std::vector<int> blocked;
    int teamPlayers;
    int expected;
  };
  // The expected indices fit a start at teamPlayers - 1 held within 0 to 3: 2 gives 1, 0 gives 0
  // and 9 gives 3. With 4 players the start is 3; that point is blocked, so the search wraps to 0.
  // With every point blocked and a start of 1, the order is 1, 2, 3, 0, and the last one is
  // returned anyway.
  const std::vector<Case> cases = {
      {"two police players start at 1", {}, 2, 1},
      {"nobody yet starts at 0", {}, 0, 0},
      {"more players than points start at the last", {}, 9, 3},
      {"a taken point is skipped", {1}, 2, 2},
      {"the ring wraps", {3}, 4, 0},
      {"all taken: the last tried, untested", {0, 1, 2, 3}, 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<GameObject*> boxes;
    // The box stands 1 m up and 3 m along z from the point, not on it, so the case also shows that
    // the check covers some room around a point. The car place lies on the other side.
    for (int b : c.blocked) boxes.push_back(Blocker(at[static_cast<std::size_t>(b)] + Vector3(0, 1, 3)));
    // Gives the new boxes a frame to enter the physics scene before RingPoint looks for them. The
    // frame after the Destroy calls does the reverse, so that no box leaks into the next case.
    Frames(1);
    EXPECT_EQ(IndexOf(police, manager->RingPoint(police, c.teamPlayers)), c.expected) << c.what;
    for (GameObject* go : boxes) engine::Destroy(*go);
    Frames(1);
  }
}

TEST_F(SpawnTest, SelectionFallsBackWhenPointsAreMissing) {
  OfflineRoom(Team::Police);
  SpawnManager* manager = Manager(SpawnManager::SpawnType::RoundRobin);
  // Non-zero start values prove that GetSpawnPoint writes its outputs even when it finds nothing.
  // Left at zero, they would pass without being touched.
  Vector3 position(1, 1, 1), car(1, 1, 1);
  Quaternion rotation = Quaternion::Euler(0, 45, 0);
  manager->GetSpawnPoint(position, rotation, car);
  EXPECT_TRUE(log().Contains("Doesn't have spawn point in scene"));
  EXPECT_EQ(position, Vector3::zero);
  EXPECT_EQ(car, Vector3::zero);
  EXPECT_EQ(rotation, Quaternion::identity);

  // A single point of the team is used without a test, even when taken; its car place too.
  kz_SpawnPoint* only = Point("Police 1", Team::Police, Vector3(-150, 0, 20), 90.0f);
  Blocker(Vector3(-150, 0, 20));
  Frames(1);
  manager->GetSpawnPoint(position, rotation, car);
  EXPECT_EQ(position, Vector3(-150, 0, 20));
  // Compared with a tolerance because the car place goes through the point's rotation, whereas the
  // position itself is taken over exactly.
  EXPECT_LT(Vector3::Distance(car, only->CarSpawnPosition->position()), 1e-4f);

  // No point of the saved team: any point, scattered.
  game::GameData::SetTeam(Team::Gang);
  manager->GetSpawnPoint(position, rotation, car);
  EXPECT_TRUE(log().Contains("No spawn point for team Gang, using any point"));
  EXPECT_LE(Vector3::Distance(position, Vector3(-150, 0, 20)), only->SpawnSpace + 1e-4f);
  // The previous call left a real car place in `car`, so zero here shows that it was reset. Only a
  // point used as it stands supplies a car place.
  EXPECT_EQ(car, Vector3::zero);
}

// The local player is police, yet both sides must turn up: the Random type does not look at the
// team.
TEST_F(SpawnTest, RandomSelectionScattersOverEitherTeamAtTheirHeight) {
  OfflineRoom(Team::Police);
  SpawnManager* manager = Manager(SpawnManager::SpawnType::Random);
  Point("Police 1", Team::Police, Vector3(-150, 0, 0));
  // The heights differ, 0 and 5, so a position scattered around one point but given the other's
  // height would be noticed.
  Point("Gang 1", Team::Gang, Vector3(150, 5, 0));
  Frames(1);
  std::set<bool> sides;
  for (int i = 0; i < 40; ++i) {
    Vector3 position, car(1, 1, 1);
    Quaternion rotation;
    manager->GetSpawnPoint(position, rotation, car);
    // The points are 300 m apart and the scatter is at most 3 m, so the sign of x tells which
    // point was used.
    const Vector3 centre = position.x < 0 ? Vector3(-150, 0, 0) : Vector3(150, 5, 0);
    sides.insert(position.x < 0);
    // An exact comparison: the scatter moves a position sideways and leaves its height alone.
    EXPECT_EQ(position.y, centre.y);
    EXPECT_LE(Vector3::Distance(position, centre), 3.0f + 1e-4f);
    EXPECT_EQ(car, Vector3::zero);
  }
  EXPECT_EQ(sides.size(), 2u);
}

TEST_F(SpawnTest, SavedChoicesOfTheTeamAreTaken) {
  SpawnManager* manager = Manager(SpawnManager::SpawnType::RoundRobin);
  using game::GameData;
  GameData::SetPoliceCar("cruiser");
  GameData::SetPoliceGun(4);
  GameData::SetPoliceModel(2);
  // A negative gun stands for no saved choice, and SetModels must turn it into gun 0.
  GameData::SetGangGun(-1);
  GameData::SetLocalPlayerModel(5);
  struct Case {
    Team team;
    std::string car;
    int gun;
    int model;
  };
  // Gang has nothing saved: the catalogue's default car, gun 0, one of the gang's two models (2 or 3).
  for (const Case& c : {Case{Team::Police, "cruiser", 4, 2}, Case{Team::Gang, "starter", 0, -1}}) {
    // Model 5 is expected for neither team, so a SetModels that wrote nothing would leave it
    // behind and fail the check. Setting it again for each case keeps the police result out of the
    // gang case.
    GameData::SetLocalPlayerModel(5);
    GameData::SetTeam(c.team);
    manager->SetModels();
    EXPECT_EQ(GameData::ChosenCar().value_or(""), c.car) << static_cast<int>(c.team);
    EXPECT_EQ(GameData::ChosenGun(), c.gun);
    // A negative model in the table means that the result is drawn at random, so either of the two
    // gang models is accepted.
    if (c.model >= 0) {
      EXPECT_EQ(GameData::LocalPlayerModel(), c.model);
    } else {
      EXPECT_TRUE(GameData::LocalPlayerModel() == 2 || GameData::LocalPlayerModel() == 3) << GameData::LocalPlayerModel();
    }
  }
}

// "Last" follows the sorted names, so Police 2 is chosen over Police 1. Their car places are at z
// 14 and -26, far enough apart to tell which one was used.
TEST_F(SpawnTest, TheBotStartsAtTheLastCarPlaceOfItsTeam) {
  SpawnManager* manager = Manager(SpawnManager::SpawnType::RoundRobin);
  Point("Police 1", Team::Police, Vector3(-150, 0, -20), 90.0f);
  kz_SpawnPoint* police = Point("Police 2", Team::Police, Vector3(-150, 0, 20), 90.0f);
  Frames(1);
  Vector3 position;
  Quaternion rotation;
  ASSERT_TRUE(manager->BotPlace(Team::Police, position, rotation));
  EXPECT_LT(Vector3::Distance(position, police->CarSpawnPosition->position()), 1e-4f);
  EXPECT_LT(Vector3::Distance(rotation * Vector3::forward, Vector3::right), 1e-4f);  // as the point faces
  // No gang point: no bot, a warning.
  EXPECT_FALSE(manager->BotPlace(Team::Gang, position, rotation));
  EXPECT_TRUE(log().Contains("No spawn point for the bot of team Gang"));
  // Yaw 270 faces -x. The bot of this side is turned by 180 degrees and looks along +x, whereas
  // the police bot keeps its point's direction. This point also arrives after the manager's start,
  // so late registration has to work too.
  kz_SpawnPoint* gang = Point("Gang 1", Team::Gang, Vector3(150, 0, 20), 270.0f);
  Frames(1);
  ASSERT_TRUE(manager->BotPlace(Team::Gang, position, rotation));
  EXPECT_LT(Vector3::Distance(position, gang->CarSpawnPosition->position()), 1e-4f);
  EXPECT_LT(Vector3::Distance(rotation * Vector3::forward, Vector3::right), 1e-4f);  // turned around
}

TEST_F(SpawnTest, ASpawnTriggerMarksItsPoint) {
  // There is no manager in this scene, so the point and its trigger must work without one.
  kz_SpawnPoint* point = Point("Police 1", Team::Police, Vector3(0, 0, 0));
  point->gameObject().AddComponent<game::SpawnTrigger>();
  point->gameObject().AddComponent<engine::physics::BoxCollider>()->SetIsTrigger(true);
  Frames(2);
  EXPECT_TRUE(point->IsEmpty);
  // Created at the origin, inside the point's trigger, so the next frames report an entry without
  // any movement.
  GameObject* body = GameObject::Create("Walker");
  body->AddComponent<engine::physics::BoxCollider>();
  // The body makes the pair eligible for trigger events, and being kinematic it is not pulled out
  // of the trigger by gravity during the frames that follow.
  body->AddComponent<engine::physics::Rigidbody>()->SetIsKinematic(true);
  Frames(3);
  EXPECT_FALSE(point->IsEmpty);
  // Moving 50 m away ends the overlap. The flag must come back on leaving, not only be cleared on
  // entering.
  body->transform().SetPosition(Vector3(50, 0, 0));
  Frames(3);
  EXPECT_TRUE(point->IsEmpty);
}

}  // namespace
}  // namespace match_test

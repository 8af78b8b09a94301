// Spawning on devices of one room in the game's own city level: the order of the first
// spawns, the new master's restart, quick play alone, respawns, the refusals, and the checks
// of the car requests.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/foundation/game_data.h"
#include "game/foundation/team.h"
#include "game/match/kz_spawn_point.h"
#include "game/match/match_calls.h"
#include "game/match/spawn_manager.h"
#include "game_controller_fixture.h"

namespace match_test {
namespace {

using engine::Quaternion;
using engine::Value;
using engine::Vector2;
using engine::Vector3;
using engine::net::NetView;
using game::SpawnManager;
using game::Team;

class SpawnScenario : public ::testing::Test {
 protected:
  explicit SpawnScenario(RoomSetup setup = {}) : room_(setup) {}

  // A connected device with this nickname.
  int AddNamed(const std::string& name) {
    const int i = room_.harness().AddDevice();
    room_.On(i, [&] {
      room_.client(i).SetNickname(name);
      room_.client(i).Connect("eu");
    });
    room_.RunUntil("connected", [&] {
      return room_.client(i).IsReady() && room_.client(i).state() == engine::net::ClientState::Online;
    });
    return i;
  }

  // Device 0 makes the room, the others join; the room is hidden and closed, as a new room
  // of quick play is, and all enter the level.
  void Play(const std::vector<std::string>& names) {
    for (const std::string& name : names) AddNamed(name);
    room_.MakeRoom();
    for (int i = 1; i < room_.count(); ++i) room_.Join(i);
    room_.On(0, [&] {
      room_.client(0).SetRoomOpen(false);
      room_.client(0).SetRoomVisible(false);
    });
    for (int i = 0; i < room_.count(); ++i) room_.EnterLevel(i);
    levelStart_ = room_.harness().now();
  }

  // The copies of player objects on device `d`, by owner actor.
  std::map<int, NetView*> PlayersOn(int d) {
    return room_.On(d, [] {
      std::map<int, NetView*> out;
      for (NetView* v : engine::FindAll<NetView>()) {
        if (v->templateName() == "MPlayer3") out[v->ownerActor()] = v;
      }
      return out;
    });
  }
  // The copies of match cars on device `d` ([byte team, int skin, int owner]), by owner actor.
  std::map<int, NetView*> CarsOn(int d) {
    return room_.On(d, [] {
      std::map<int, NetView*> out;
      for (NetView* v : engine::FindAll<NetView>()) {
        const engine::ValueArray& data = v->creationData();
        if (data.size() == 3 && data[0].Is<std::uint8_t>() && data[1].Is<std::int32_t>() &&
            data[2].Is<std::int32_t>()) {
          out[data[2].Get<std::int32_t>()] = v;
        }
      }
      return out;
    });
  }
  int Actor(int d) { return room_.client(d).localActor(); }
  bool HasOwnPlayer(int d) { return PlayersOn(d).contains(Actor(d)); }
  SpawnManager* Manager(int d) {
    return room_.On(d, [] { return engine::FindFirst<SpawnManager>(); });
  }
  // Runs until each listed device has its own player object, noting when each got it.
  std::map<int, double> SpawnTimes(const std::vector<int>& devices, double limit = 20.0) {
    std::map<int, double> times;
    room_.RunUntil("spawned", [&] {
      for (int d : devices) {
        if (!times.contains(d) && HasOwnPlayer(d)) times[d] = room_.harness().now() - levelStart_;
      }
      return times.size() == devices.size();
    }, limit);
    return times;
  }
  Team TeamOf(int d, int actor) {
    const engine::net::Player* p = room_.client(d).GetPlayer(actor);
    const auto team = p == nullptr ? std::nullopt : p->Get<int>("team");
    return team ? static_cast<Team>(*team) : Team::Default;
  }
  // Whether the object was made 2 m above a spawn point of `team` on device d: straight above
  // it, at most 2 m up (the owner's copy falls onto the ground below).
  bool AbovePointOf(int d, const NetView& player, Team team) {
    return room_.On(d, [&] {
      const SpawnManager* manager = engine::FindFirst<SpawnManager>();
      const auto& points = team == Team::Police ? manager->policeSpawnPoints : manager->gangsSpawnPoints;
      for (const auto& p : points) {
        const Vector3 at = player.transform().position();
        const Vector3 point = p->transform().position();
        const float height = at.y - point.y;
        if (Vector2::Distance({at.x, at.z}, {point.x, point.z}) < 1e-3f && height > -0.05f && height < 2.0f + 1e-3f) {
          return true;
        }
      }
      return false;
    });
  }

  MatchRoom room_;
  double levelStart_ = 0.0;
};

TEST_F(SpawnScenario, TheMasterSpawnsFirstAndTheOthersFollowInNameOrder) {
  Play({"Bob", "Ann", "Cid"});  // Bob makes the room: he is the master
  const int bob = 0, ann = 1, cid = 2;
  room_.RunUntil("master spawned", [&] { return HasOwnPlayer(bob); });
  const double bobAt = room_.harness().now() - levelStart_;
  EXPECT_GE(bobAt, 4.0);
  EXPECT_LT(bobAt, 4.5);
  EXPECT_FALSE(HasOwnPlayer(ann));  // nobody before "MasterHasSpawned"
  EXPECT_FALSE(HasOwnPlayer(cid));

  const std::map<int, double> at = SpawnTimes({ann, cid});
  EXPECT_LT(bobAt, at.at(ann));
  EXPECT_LT(at.at(ann), at.at(cid));
  room_.Run(1.0);  // the last creation and properties reach everyone

  for (int d : {bob, ann, cid}) {
    const std::map<int, NetView*> players = PlayersOn(d);
    ASSERT_EQ(players.size(), 3u) << d;
    for (const auto& [actor, view] : players) {
      const Team team = TeamOf(d, actor);
      EXPECT_TRUE(team == Team::Police || team == Team::Gang) << actor;
      EXPECT_TRUE(AbovePointOf(d, *view, team)) << "device " << d << ", actor " << actor;
      ASSERT_EQ(view->creationData().size(), 1u);
      int gun = -1;
      EXPECT_TRUE(view->creationData()[0].TryGet(gun));
      EXPECT_EQ(gun, 0);  // nothing saved for the team: the first gun
      const engine::net::Player* owner = room_.client(d).GetPlayer(actor);
      EXPECT_EQ(owner->Get<bool>("IsSpawned"), true);
      EXPECT_TRUE(owner->Get<int>("ModelNumber").has_value());
    }
  }
  const engine::net::Room* r = room_.Room(ann);
  EXPECT_TRUE(r->isOpen);
  EXPECT_TRUE(r->isVisible);
  EXPECT_EQ(r->Get<int>("PoliceScores"), 0);
  EXPECT_EQ(r->Get<int>("GangScores"), 0);
  EXPECT_EQ(r->Get<std::string>("MasterHasSpawned"), "True");
  // The teams are balanced: the master took a side, the later ones the other counts.
  int police = 0;
  for (int d : {bob, ann, cid}) police += TeamOf(ann, Actor(d)) == Team::Police ? 1 : 0;
  EXPECT_TRUE(police == 1 || police == 2);
  // The master made its own car and let every honest request through: each player's car (the
  // catalogue's default, nothing being saved) is a room object on every device, carrying his
  // team, his team's livery as skin (Police 1, Gang 2 in the car's first look) and him as its
  // owner.
  for (int d : {bob, ann, cid}) {
    const std::map<int, NetView*> cars = CarsOn(d);
    ASSERT_EQ(cars.size(), 3u) << "device " << d;
    for (const auto& [owner, view] : cars) {
      // A room object, which the master takes over once the car has started.
      EXPECT_TRUE(view->IsRoomObject());
      EXPECT_EQ(view->templateName(), "Car_Starter");
      EXPECT_EQ(view->creationData()[0].Get<std::uint8_t>(), static_cast<std::uint8_t>(TeamOf(d, owner)));
      EXPECT_EQ(view->creationData()[1].Get<std::int32_t>(), TeamOf(d, owner) == Team::Police ? 1 : 2);
    }
  }
}

TEST_F(SpawnScenario, ANewMasterSpawnsAtOnceWhenTheOldOneLeftUnspawned) {
  Play({"Bob", "Ann", "Cid"});
  room_.Run(1.0);
  room_.On(0, [&] { room_.client(0).LeaveRoom(); });
  room_.RunUntil("new master", [&] { return room_.client(1).IsMasterClient() || room_.client(2).IsMasterClient(); });
  const int master = room_.client(1).IsMasterClient() ? 1 : 2;
  const int other = 3 - master;
  const std::map<int, double> at = SpawnTimes({master, other});
  EXPECT_LT(at.at(master), at.at(other));
  EXPECT_LT(at.at(master), 7.0);  // his restarted routine waited only its own 2 s + 2 s
  EXPECT_EQ(room_.Room(other)->Get<std::string>("MasterHasSpawned"), "True");
}

TEST_F(SpawnScenario, ALevelLeftDuringTheWaitsGetsNoPlayer) {
  Play({"Bob", "Ann"});
  room_.Run(3.0);  // Ann waits for the master
  room_.On(1, [&] { room_.client(1).LeaveRoom(); });
  room_.Run(8.0);
  EXPECT_TRUE(HasOwnPlayer(0));
  EXPECT_EQ(PlayersOn(0).size(), 1u);
}

TEST_F(SpawnScenario, AMasterAloneInQuickPlaySwapsSidesAndOpensTheRoom) {
  AddNamed("Bob");
  room_.MakeRoom();
  room_.On(0, [&] {
    room_.client(0).SetRoomOpen(false);
    game::GameData::Init();
    game::GameData::SetTeam(Team::Police);
    game::GameData::SetQuickPlay(true);
  });
  room_.EnterLevel(0);
  levelStart_ = room_.harness().now();
  const double at = SpawnTimes({0}).at(0);
  EXPECT_GE(at, 4.0);
  EXPECT_LT(at, 4.5);
  room_.Run(0.5);
  EXPECT_EQ(TeamOf(0, Actor(0)), Team::Gang);
  EXPECT_EQ(room_.On(0, [] { return game::GameData::Team(); }), Team::Gang);
  // The start message shown is the gang's: every line but the police one.
  room_.On(0, [&] {
    const engine::Transform& message = room_.Hud(0)->StartMessage->transform();
    ASSERT_GT(message.childCount(), 0);
    for (int i = 0; i < message.childCount(); ++i) {
      const engine::GameObject& line = message.GetChild(i)->gameObject();
      EXPECT_EQ(line.activeSelf(), !line.CompareTag("Police")) << line.name();
    }
  });
  EXPECT_TRUE(room_.Room(0)->isOpen);
  EXPECT_EQ(room_.Room(0)->Get<int>("PoliceScores"), 0);
  EXPECT_EQ(room_.Room(0)->Get<int>("GangScores"), 0);
  // Alone, the master gets a bot car of the other side at the police's last car place.
  const std::map<int, NetView*> cars = CarsOn(0);
  ASSERT_TRUE(cars.contains(-1));
  const NetView* bot = cars.at(-1);
  EXPECT_EQ(bot->creationData()[0].Get<std::uint8_t>(), static_cast<std::uint8_t>(Team::Police));
  EXPECT_EQ(bot->creationData()[1].Get<std::int32_t>(), 1);  // its car's Police livery
  const std::string name = bot->templateName();
  EXPECT_TRUE(name.starts_with("Car_Police") && name.ends_with("_Bot")) << name;
  room_.On(0, [&] {
    engine::Vector3 place;
    engine::Quaternion facing;
    ASSERT_TRUE(Manager(0)->BotPlace(Team::Police, place, facing));
    EXPECT_LT(engine::Vector3::Distance(bot->transform().position(), place), 1.0f);
  });
}

TEST_F(SpawnScenario, ARespawnReplacesTheObjectEverywhereAndKeepsTheTeam) {
  Play({"Bob", "Ann"});
  SpawnTimes({0, 1});
  room_.Run(1.0);
  const int firstId = PlayersOn(0).at(Actor(1))->id();
  const Team team = TeamOf(0, Actor(1));
  room_.On(0, [&] { room_.client(0).SetRoomProperties({{"PoliceScores", Value(3)}}); });
  room_.On(1, [&] {
    game::kz_GameController* controller = game::kz_GameController::Instance();
    controller->IsRespawn = true;
    controller->SpawnPlayer();
    EXPECT_TRUE(Manager(1)->IsSpawning());
    // The pause menu's respawn does nothing while the spawn runs.
    EXPECT_FALSE(controller->MayRespawnFromMenu());
    game::kz_UIManager::Instance()->Respawn();
  });
  room_.RunUntil("respawned", [&] {
    const auto players = PlayersOn(0);
    return players.contains(Actor(1)) && players.at(Actor(1))->id() != firstId;
  });
  room_.Run(1.0);
  for (int d : {0, 1}) {
    const auto players = PlayersOn(d);
    EXPECT_EQ(players.size(), 2u) << d;
    EXPECT_NE(players.at(Actor(1))->id(), firstId) << d;
  }
  EXPECT_EQ(TeamOf(0, Actor(1)), team);
  EXPECT_EQ(room_.Room(1)->Get<int>("PoliceScores"), 3);
  EXPECT_FALSE(room_.On(1, [&] { return Manager(1)->IsSpawning(); }));
  // The new object had a car of its own.
  EXPECT_FALSE(room_.device(0).log().Contains("refused"));
}

TEST_F(SpawnScenario, ASpawnAfterTheRoundEndMakesASpectator) {
  Play({"Bob"});
  room_.Run(1.0);
  room_.On(0, [&] { room_.Clock(0)->RoundEnd(); });
  room_.Run(5.0);
  EXPECT_FALSE(HasOwnPlayer(0));
  // Alone in the room, the spectator has nobody to watch: the room camera and the player list.
  EXPECT_FALSE(room_.Controller(0)->GhostCamera->activeSelf());
  EXPECT_TRUE(room_.Controller(0)->RoomCamera->activeSelf());
  EXPECT_TRUE(room_.On(0, [&] { return room_.Hud(0)->PlayerList->activeSelf(); }));
}

TEST_F(SpawnScenario, ARoomOfAnotherLevelIsLeftWithoutAPlayer) {
  AddNamed("Bob");
  room_.MakeRoom();
  room_.On(0, [&] { room_.client(0).SetRoomProperties({{"LevelName", Value(std::string("City2"))}}); });
  room_.Run(0.5);
  room_.EnterLevel(0);
  room_.RunUntil("disconnected", [&] { return !room_.client(0).IsConnected(); }, 10.0);
  EXPECT_TRUE(room_.device(0).log().Contains("SpawnManager.SpawnPlayer(). Try to spawn in wrong scene."));
  EXPECT_FALSE(HasOwnPlayer(0));
}

TEST_F(SpawnScenario, CarRequestsAreCheckedByTheMaster) {
  Play({"Bob", "Ann"});
  SpawnTimes({0, 1});
  room_.Run(1.0);
  const int ann = Actor(1);
  const Team annTeam = TeamOf(0, ann);
  const Team other = game::TeamExtensions::OtherTeam(annTeam);
  // Her honest request went with her spawn; every further one is refused.
  const Vector3 place = room_.On(0, [&] {
    const SpawnManager* m = Manager(0);
    const auto& points = annTeam == Team::Police ? m->policeSpawnPoints : m->gangsSpawnPoints;
    return points[0]->CarSpawnPosition->position();
  });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* reason;
    Vector3 position;
    Quaternion rotation;
    Team team;
    int owner;
  };
  const std::vector<Case> cases = {
      {"his player object has had its car", place, Quaternion::identity, annTeam, ann},
      {"the owner 1 is not the sender", place, Quaternion::identity, annTeam, Actor(0)},
      {"is not his", place, Quaternion::identity, other, ann},
      {"is no side", place, Quaternion::identity, Team::Default, ann},
      {"the position is no car place of his team", place + Vector3(30, 0, 0), Quaternion::identity, annTeam, ann},
      {"the rotation is not a rotation", place, Quaternion{nan, 0, 0, 1}, annTeam, ann},
  };
  for (const Case& c : cases) {
    room_.On(1, [&] {
      Manager(1)->view->Call(game::match_calls::kInstantiateCar, engine::net::Target::Master, std::string(),
                             c.position, c.rotation, game::TeamExtensions::CastToPunTeam(c.team), std::int32_t{-1},
                             static_cast<std::int32_t>(c.owner));
    });
    room_.RunUntil(c.reason, [&] { return room_.device(0).log().Contains(c.reason); }, 3.0);
  }
  // A request that reaches a device which is not the master is ignored there.
  room_.On(0, [&] {
    Manager(0)->view->Call(game::match_calls::kInstantiateCar, engine::net::CallOptions::To(ann), std::string(),
                           Vector3::zero, Quaternion::identity, game::TeamExtensions::CastToPunTeam(annTeam),
                           std::int32_t{-1}, static_cast<std::int32_t>(Actor(0)));
  });
  room_.RunUntil("not the master", [&] { return room_.device(1).log().Contains("this device is not the master"); },
                 3.0);
}

}  // namespace
}  // namespace match_test

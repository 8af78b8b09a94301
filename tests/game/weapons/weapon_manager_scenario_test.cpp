// The weapon manager across three devices with recording weapons: A's switch reaches the other
// copies of A through the stream, and weapon messages from anyone but A reach no weapon.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/qek_weapon_manager.h"
#include "game/weapons/weapons_calls.h"
#include "tests/game/players/player_fixture.h"
#include "tests/game/weapons/recording_weapons.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {
namespace {

using players_test::CopyOf;
using players_test::CreatePlayer;

constexpr int kA = 0, kB = 1, kC = 2;

class ManagerScenario : public net_test::HarnessTest {
 protected:
  void SetUp() override {
    auto app = ArenaContent();
    app->AddScene("Level", [] { GameObject::Create("Waiting"); });
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.05, 0.01, 0.0};
    net_test::HarnessTest::Start(3, options, app);
    JoinAll(3);
    for (int i = 0; i < 3; ++i) {
      On(i, [&] {
        game::GameData::Init();
        players_test::WriteChoice(0, game::Team::Police);
        engine::SceneManager::LoadScene("WeaponsArena");
      });
    }
    RunFor(0.3);
    for (int i = 0; i < 3; ++i) On(i, [&] { loadouts[i].Serve(D(i)); });
    On(kA, [&] { ASSERT_NE(CreatePlayer({0, 0, 0}, 7), nullptr); });
    Until([&] {
      for (int d = 0; d < 3; ++d) {
        if (!On(d, [&] { return CopyOf(C(kA).localActor()) != nullptr; })) return false;
      }
      return true;
    });
    RunFor(1.0);
  }
  game::Qek_PlayerBehaviour* HubOfA(int d) {
    return On(d, [&] { return CopyOf(C(kA).localActor())->GetComponent<game::Qek_PlayerBehaviour>(); });
  }
  RecordingLoadout loadouts[3];
};

TEST_F(ManagerScenario, AsSwitchRunsOnTheOtherCopiesThroughTheStream) {
  for (int d : {kB, kC}) {
    EXPECT_EQ(loadouts[d].Of("DrawWeaponOthers"), (std::vector<std::string>{"Chosen"})) << d;
  }
  On(kA, [] { engine::input::VirtualInput::Press("Sec"); });
  RunFor(0.2);
  On(kA, [] { engine::input::VirtualInput::Release("Sec"); });
  RunFor(1.5);
  EXPECT_EQ(loadouts[kA].Of("PutawayWeapon"), (std::vector<std::string>{"Chosen"}));
  for (int d : {kB, kC}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(loadouts[d].Of("PutawayWeaponOthers"), (std::vector<std::string>{"Chosen"}));
    EXPECT_EQ(loadouts[d].Of("PutawayWeaponHideOthers"), (std::vector<std::string>{"Chosen"}));
    EXPECT_EQ(loadouts[d].Of("DrawWeaponOthers"), (std::vector<std::string>{"Chosen", "Default"}));
    const double put = loadouts[d].At("Chosen", "PutawayWeaponOthers");
    EXPECT_NEAR(loadouts[d].At("Default", "DrawWeaponOthers") - put, 0.3, 0.05);
  }
}

TEST_F(ManagerScenario, WeaponMessagesFromAnotherMemberReachNoWeapon) {
  const auto send = [&](int from) {
    On(from, [&] {
      engine::net::NetView* view = HubOfA(from)->NetworkView();
      const auto others = engine::net::CallOptions(engine::net::Target::Others);
      namespace calls = game::weapons_calls;
      view->Call(calls::kWeaponSemiFireNetwork, others);
      view->Call(calls::kWeaponBoltActionFireNetwork, others, std::int32_t{1});
      view->Call(calls::kWeaponBurstFireNetwork, others, std::int32_t{3});
      view->Call(calls::kWeaponFirePhysicalBulletOthers, others, engine::Vector3{0, 1, 0}, engine::Vector3{0, 0, 1});
      view->Call(calls::kWeaponReloadNetwork, others, true);
      view->Call(calls::kWeaponProceduralReloadNetwork, others, std::int32_t{1});
      view->Call(calls::kMeleeStabNetwork, others, std::int32_t{0}, std::int32_t{0});
      view->Call(calls::kMeleeChargeNetwork, others, std::int32_t{1}, std::int32_t{0});
      view->Call(calls::kGrenadePullPinNetwork, others);
      view->Call(calls::kGrenadeThrowNetwork, others);
    });
  };
  const int refusedBefore = static_cast<int>(On(kB, [&] { return D(kB).log().Count(engine::LogLevel::Warning); }));
  send(kC);
  RunFor(0.5);
  const int refused = static_cast<int>(On(kB, [&] { return D(kB).log().Count(engine::LogLevel::Warning); })) - refusedBefore;
  EXPECT_EQ(refused, 10);  // one line per message name
  send(kC);
  RunFor(0.5);
  EXPECT_EQ(static_cast<int>(On(kB, [&] { return D(kB).log().Count(engine::LogLevel::Warning); })) - refusedBefore, 10);
  for (const char* name : {"WeaponSemiFireNetwork", "MeleeChargeNetwork", "GrenadeThrowNetwork"}) {
    EXPECT_TRUE(D(kB).log().Contains(engine::LogLevel::Warning, std::string("Qek_PlayerBehaviour.") + name + " from actor " +
                                                                    std::to_string(C(kC).localActor()) + " refused"));
  }
}

TEST_F(ManagerScenario, ReplaceWeaponSwapsOnEveryCopyAndIgnoresWhatItCannotUse) {
  const auto replace = [&](int from, engine::ValueArray slot, int weapon) {
    On(from, [&] {
      HubOfA(from)->NetworkView()->Call(game::weapons_calls::kReplaceWeapon,
                                        engine::net::CallOptions::Kept(engine::net::Target::All), slot,
                                        static_cast<std::int32_t>(weapon), std::int32_t{5}, std::int32_t{20},
                                        engine::ValueArray{});
    });
  };
  const auto nameAt = [&](int d, int s) {
    return On(d, [&] {
      auto* rd = HubOfA(d)->customWeaponManagerData.get();
      auto* m = dynamic_cast<game::WeaponManagerControllerBaseRuntimeData*>(rd);
      game::Qek_WeaponBase* w = m != nullptr ? m->weaponsInUse[static_cast<std::size_t>(s)].weaponsInSlot[0].behaviour : nullptr;
      return w != nullptr ? w->weaponName : std::string("none");
    });
  };
  using engine::Value;
  // Sent by C on A's view: nothing changes anywhere.
  replace(kC, {Value(0), Value(0)}, 200);
  RunFor(0.5);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(nameAt(d, 0), "Default") << d;
  // Arguments it cannot use are ignored with a line.
  const engine::ValueArray bad[] = {{Value(7), Value(0)}, {Value(0), Value(5)}, {Value(0)}, {Value(std::string("x")), Value(0)}};
  for (const auto& slot : bad) replace(kA, slot, 200);
  replace(kA, {Value(0), Value(0)}, 999);
  RunFor(0.5);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(nameAt(d, 0), "Default") << d;
    EXPECT_TRUE(D(d).log().Contains(engine::LogLevel::Warning, "weapon 999 is not in the catalogue")) << d;
  }
  // The current weapon replaced by A: drawn on every copy.
  replace(kA, {Value(1), Value(0)}, 300);
  RunFor(0.5);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(nameAt(d, 1), "FragGrenade") << d;
  EXPECT_EQ(loadouts[kA].Of("DrawWeapon").back(), "FragGrenade");
  for (int d : {kB, kC}) EXPECT_EQ(loadouts[d].Of("DrawWeaponOthers").back(), "FragGrenade") << d;
}

}  // namespace
}  // namespace weapons_test

// The weapon manager across three devices with recording weapons: A's switch reaches the other
// copies of A through the stream, and weapon messages from anyone but A reach no weapon.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "game/players/kz_player_sync.h"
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

// Three devices share a room, each with its own arena and recording loadout. A creates one player
// with gun 7, and set-up ends when every device has its copy and the first draw has had time to
// finish.
class ManagerScenario : public net_test::HarnessTest {
 protected:
  void SetUp() override {
    auto app = ArenaContent();
    app->AddScene("Level", [] { GameObject::Create("Waiting"); });
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{latency, 0.01, 0.0};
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
    // Serving comes after the arena has loaded, so that its controller can be pointed at the
    // loadout, and before the player is created, so that its slots are filled with recording
    // weapons.
    for (int i = 0; i < 3; ++i) On(i, [&] { loadouts[i].Serve(D(i)); });
    // Only A creates the player; the copies on B and C arrive over the network. Gun 7 is "Chosen",
    // which sits in slot 1 and is drawn first.
    On(kA, [&] { ASSERT_NE(CreatePlayer({0, 0, 0}, 7), nullptr); });
    Until([&] {
      for (int d = 0; d < 3; ++d) {
        if (!On(d, [&] { return CopyOf(C(kA).localActor()) != nullptr; })) return false;
      }
      return true;
    });
    RunFor(1.0);
  }
  // Looks the player up by A's actor number on device d, so each device yields its own copy. The
  // copy must already exist, as the lookup is dereferenced.
  game::Qek_PlayerBehaviour* HubOfA(int d) {
    return On(d, [&] { return CopyOf(C(kA).localActor())->GetComponent<game::Qek_PlayerBehaviour>(); });
  }
  // One for each of the three devices and one for the device that joins late.
  RecordingLoadout loadouts[4];
  double latency = 0.05;  // each way of each link
};

// A slow link keeps the other copies a whole switch behind the owner.
class SlowLinkScenario : public ManagerScenario {
 protected:
  // Set in the constructor because SetUp reads it when it builds the links. A's stream crosses two
  // links, 0.25 s up and 0.25 s down, so B follows about 0.5 s late, longer than the 0.3 s
  // put-away.
  SlowLinkScenario() { latency = 0.25; }
};

TEST_F(ManagerScenario, AsSwitchRunsOnTheOtherCopiesThroughTheStream) {
  // The draw during set-up is the only one so far, so the lists checked after the switch start
  // with "Chosen".
  for (int d : {kB, kC}) {
    EXPECT_EQ(loadouts[d].Of("DrawWeaponOthers"), (std::vector<std::string>{"Chosen"})) << d;
  }
  On(kA, [] { engine::input::VirtualInput::Press("Sec"); });
  RunFor(0.2);
  On(kA, [] { engine::input::VirtualInput::Release("Sec"); });
  // Leaves room for the 0.3 s put-away, the 0.5 s draw and the link delay.
  RunFor(1.5);
  EXPECT_EQ(loadouts[kA].Of("PutawayWeapon"), (std::vector<std::string>{"Chosen"}));
  for (int d : {kB, kC}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(loadouts[d].Of("PutawayWeaponOthers"), (std::vector<std::string>{"Chosen"}));
    EXPECT_EQ(loadouts[d].Of("PutawayWeaponHideOthers"), (std::vector<std::string>{"Chosen"}));
    EXPECT_EQ(loadouts[d].Of("DrawWeaponOthers"), (std::vector<std::string>{"Chosen", "Default"}));
    // Both times come from the copy's own clock, so the link delay drops out of the difference and
    // the 0.3 s put-away remains.
    const double put = loadouts[d].At("Chosen", "PutawayWeaponOthers");
    EXPECT_NEAR(loadouts[d].At("Default", "DrawWeaponOthers") - put, 0.3, 0.05);
  }
}

TEST_F(ManagerScenario, WeaponMessagesFromAnotherMemberReachNoWeapon) {
  // Sends ten different weapon messages through the sender's own copy of A's view, so they concern
  // A's player but come from an actor who does not own it.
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
  // Set-up may have logged warnings of its own, so only the growth of the count is compared.
  const int refusedBefore = static_cast<int>(On(kB, [&] { return D(kB).log().Count(engine::LogLevel::Warning); }));
  send(kC);
  RunFor(0.5);
  const int refused = static_cast<int>(On(kB, [&] { return D(kB).log().Count(engine::LogLevel::Warning); })) - refusedBefore;
  EXPECT_EQ(refused, 10);  // one line per message name
  // A repeat of the same ten messages must add no line: the growth stays 10, not 20.
  send(kC);
  RunFor(0.5);
  EXPECT_EQ(static_cast<int>(On(kB, [&] { return D(kB).log().Count(engine::LogLevel::Warning); })) - refusedBefore, 10);
  for (const char* name : {"WeaponSemiFireNetwork", "MeleeChargeNetwork", "GrenadeThrowNetwork"}) {
    EXPECT_TRUE(D(kB).log().Contains(engine::LogLevel::Warning, std::string("Qek_PlayerBehaviour.") + name + " from actor " +
                                                                    std::to_string(C(kC).localActor()) + " refused"));
  }
}

TEST_F(ManagerScenario, ReplaceWeaponSwapsOnEveryCopyAndIgnoresWhatItCannotUse) {
  // The slot argument is a pair, the slot and the place within it. The call is kept and goes to
  // all, so the sender's own copy handles it too.
  const auto replace = [&](int from, engine::ValueArray slot, int weapon) {
    On(from, [&] {
      HubOfA(from)->NetworkView()->Call(game::weapons_calls::kReplaceWeapon,
                                        engine::net::CallOptions::Kept(engine::net::Target::All), slot,
                                        static_cast<std::int32_t>(weapon), std::int32_t{5}, std::int32_t{20},
                                        engine::ValueArray{});
    });
  };
  // The cast is to the base record because the owner's copy and the other copies hold different
  // record types. A copy without such a record and an empty slot both read as "none".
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
  // The reverse case: the slot is valid and only the weapon id is unknown.
  replace(kA, {Value(0), Value(0)}, 999);
  RunFor(0.5);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(nameAt(d, 0), "Default") << d;
    EXPECT_TRUE(D(d).log().Contains(engine::LogLevel::Warning, "weapon 999 is not in the catalogue")) << d;
  }
  // The current weapon replaced by A: drawn on every copy.
  replace(kA, {Value(1), Value(0)}, 300);
  RunFor(0.5);
  // Id 300 is "FragGrenade". Slot 1 held "Chosen", the weapon in hand since set-up, which is why
  // the replacement is drawn as well as stored.
  for (int d = 0; d < 3; ++d) EXPECT_EQ(nameAt(d, 1), "FragGrenade") << d;
  EXPECT_EQ(loadouts[kA].Of("DrawWeapon").back(), "FragGrenade");
  for (int d : {kB, kC}) EXPECT_EQ(loadouts[d].Of("DrawWeaponOthers").back(), "FragGrenade") << d;
}

TEST_F(ManagerScenario, AKeptReplaceReachesALateJoinerOnceItsCopyIsSetUp) {
  // The call is made and kept before the late device exists, so that device can get it only from
  // what the room stored.
  On(kA, [&] {
    HubOfA(kA)->NetworkView()->Call(game::weapons_calls::kReplaceWeapon,
                                    engine::net::CallOptions::Kept(engine::net::Target::All),
                                    engine::ValueArray{engine::Value(1), engine::Value(0)}, std::int32_t{300},
                                    std::int32_t{1}, std::int32_t{0}, engine::ValueArray{});
  });
  RunFor(0.5);
  // The late device joins as a level does: the queue waits while the arena loads.
  const int late = AddDevice();
  Connect(late);
  ASSERT_TRUE(On(late, [&] {
    // The queue is paused before joining, so that neither A's player nor the kept call is handled
    // before this device has an arena.
    C(late).PauseQueue(true);
    return C(late).JoinRoom("room");
  }));
  Until([&] { return On(late, [&] { return C(late).IsInRoom(); }); });
  // The arena's controller names the shipped catalogue: every catalogue this device loads is
  // the recording one.
  On(late, [&] {
    loadouts[late].Serve(D(late));
    game::Weapons* catalogue = &loadouts[late].catalogue;
    // Must follow Serve, since it takes the place of the catalogue resolver installed there. No
    // arena is loaded yet, so Serve had no controller to redirect, and here any catalogue name
    // yields the recording one.
    engine::Resources::SetResolver<game::Weapons>(D(late), [catalogue](const std::string&) { return catalogue; });
    game::GameData::Init();
    engine::SceneManager::LoadScene("WeaponsArena");
  });
  RunFor(0.1);
  On(late, [&] {
    // The controller supplies the catalogue for the copy's slots, so it must exist before the
    // queue is released.
    ASSERT_NE(game::kz_GameController::Instance(), nullptr);
    C(late).PauseQueue(false);
  });
  Until([&] { return On(late, [&] { return CopyOf(C(kA).localActor()) != nullptr; }); });
  RunFor(1.0);
  // The copy's own five slots first, then the replace, once.
  EXPECT_EQ(loadouts[late].Of("SetupThirdPersonOthers"),
            (std::vector<std::string>{"Default", "Chosen", "Bat", "FragGrenade", "SmokeGrenade", "FragGrenade"}));
  EXPECT_EQ(loadouts[late].Of("DrawWeaponOthers").back(), "FragGrenade");
}

TEST_F(ManagerScenario, AsQuickThrowHoldsOnTheOtherCopiesUntilTheStreamedRelease) {
  // Each device runs its own weapon objects, so the flags must agree on all of them; setting A's
  // alone would leave B's copy with other answers.
  for (auto& l : loadouts) {
    l["FragGrenade"].quickUse = true;
    l["FragGrenade"].skipsPutaway = true;
  }
  // Gives -1 when the copy has no record of the kind used for other players' copies, so a missing
  // record cannot pass for a state.
  const auto stateOnB = [&] {
    return On(kB, [&] {
      auto* d = HubOfA(kB)->customWeaponManagerData.As<game::WeaponManagerControllerOthersRuntimeData>();
      return d != nullptr ? d->quickUseState : -1;
    });
  };
  On(kA, [] { engine::input::VirtualInput::Press("Frag"); });
  // Three times the 0.5 s that the begin hook returns, so only the held button can still keep B in
  // state 2.
  RunFor(1.5);
  EXPECT_EQ(loadouts[kB].Of("BeginQuickUseOthers"), (std::vector<std::string>{"FragGrenade"}));
  EXPECT_EQ(stateOnB(), 2) << "A still holds the button";
  EXPECT_TRUE(loadouts[kB].Of("EndQuickUseOthers").empty());
  // Taken from B's clock, because it is compared with times in B's log.
  const double release = On(kB, [&] { return D(kB).time().time; });
  On(kA, [] { engine::input::VirtualInput::Release("Frag"); });
  RunFor(2.0);
  EXPECT_EQ(loadouts[kB].Of("EndQuickUseOthers"), (std::vector<std::string>{"FragGrenade"}));
  EXPECT_EQ(loadouts[kB].Of("EndQuickUseAfterOthers"), (std::vector<std::string>{"FragGrenade"}));
  EXPECT_GT(loadouts[kB].At("FragGrenade", "EndQuickUseOthers"), release) << "the release came through the stream";
  EXPECT_TRUE(loadouts[kB].Of("PutawayWeaponOthers").empty());
}

}  // namespace
}  // namespace weapons_test

namespace weapons_test {
namespace {

TEST_F(SlowLinkScenario, AWeaponPieceOfAnotherLengthLeavesThePositionSyncExact) {
  // "Chosen" streams one bool, "Default" nothing: while B's copy still holds the other weapon
  // it reads one value more, or one less, than A wrote.
  for (int d = 0; d < 3; ++d) loadouts[d]["Chosen"].streamedBools = 1;
  // The pair of -1 stands for a copy without a record; no real slot has it.
  const auto current = [&](int d) {
    return On(d, [&] {
      auto* record = dynamic_cast<game::WeaponManagerControllerBaseRuntimeData*>(HubOfA(d)->customWeaponManagerData.get());
      return record != nullptr ? record->currentWeapon : game::WeaponPair{-1, -1};
    });
  };
  const std::size_t warnings = On(kB, [&] { return D(kB).log().Count(engine::LogLevel::Warning); });
  const engine::Vector3 at = On(kA, [&] { return HubOfA(kA)->transform().position(); });
  int behind = 0, frames = 0;
  // The two keys cover both mismatches. After "Sec" A holds "Default" and writes no bool while B,
  // still on "Chosen", reads one; after "Prim" A writes one that B does not read.
  for (const char* key : {"Sec", "Prim"}) {
    On(kA, [&] { engine::input::VirtualInput::Press(key); });
    // 100 steps of 0.02 s give 2 s per key, enough for the 0.8 s switch and the 0.5 s the stream
    // needs to reach B.
    for (int i = 0; i < 100; ++i) {
      RunFor(0.02);
      if (i == 5) On(kA, [&] { engine::input::VirtualInput::Release(key); });
      if (current(kA) != current(kB)) ++behind;
      ++frames;
      const auto* sync = On(kB, [&] { return CopyOf(C(kA).localActor())->GetComponent<game::kz_PlayerSync>(); });
      // A does not move, so a value read from the wrong place in the stream would show up here as
      // a jump, in the very frame it happens.
      ASSERT_LT(engine::Vector3::Distance(sync->m_NetworkPosition, at), 1e-4f) << key << " frame " << i;
      EXPECT_EQ(static_cast<int>(sync->m_state), static_cast<int>(game::PlayerState::Stand)) << key << " frame " << i;
    }
  }
  // Without this the test could pass with no mismatch at all. At about 0.5 s behind per switch,
  // some 25 samples for each key are expected, well above the 10 asked for.
  EXPECT_GT(behind, 10) << "B's copy was never a switch behind in " << frames << " frames";
  EXPECT_EQ(On(kA, [&] { return HubOfA(kA)->transform().position(); }), at) << "A stood still";
  // Pieces of differing length must also pass without a warning on B.
  EXPECT_EQ(On(kB, [&] { return D(kB).log().Count(engine::LogLevel::Warning); }), warnings);
}

}  // namespace
}  // namespace weapons_test

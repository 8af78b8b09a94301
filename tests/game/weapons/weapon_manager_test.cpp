// The weapon manager on the owner's copy, driven frame by frame with recording weapons (draw
// 0.5 s, put-away 0.3 s): the loadout from the creation data, switches, held and refused keys,
// the quick use, the forced change, the left hand and the stream piece.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/device.h"
#include "engine/core/resources.h"
#include "engine/net/stream.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/qek_weapon_manager.h"
#include "tests/game/weapons/recording_weapons.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {
namespace {

using game::WeaponManagerControllerRuntimeData;
using game::WeaponPair;

// Each key has the index of its slot: "Default", "Chosen", "Bat" and "FragGrenade" in the usual
// loadout.
constexpr int kSec = 0, kPrim = 1, kMelee = 2, kFrag = 3;
// Must equal the step Frames takes by default, since RunFor turns seconds into frames with it:
// 0.48 s becomes 24 frames.
constexpr double kFrame = 0.02;

// Drives the manager by hand on a bare hub with no network view, so a test decides exactly how
// many steps run between two checks.
class ManagerTest : public ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    // Needs the arena's controller, so it follows the base set-up.
    loadout.Serve(device());
    hub = GameObject::Create("Player")->AddComponent<game::Qek_PlayerBehaviour>();
    // The hub gets its input by hand, with one key for each of the five slots; the manager and Key
    // index into this list.
    hub->input.Make().weaponSlotUses.assign(5, false);
    manager = engine::Resources::Load<game::Qek_ModernWeaponManager>("Weapons/WeaponManager");
    ASSERT_NE(manager, nullptr);
  }
  // Kept apart from SetUp so that a test can first change the loadout and choose the creation
  // data. D may be used only after it, as it dereferences the record made here.
  void SetUpWith(engine::ValueArray data) { manager->SetupManager(*hub, data); }
  WeaponManagerControllerRuntimeData& D() { return *hub->customWeaponManagerData.As<WeaponManagerControllerRuntimeData>(); }
  double Now() { return device().time().time; }
  // One frame, then the manager's step.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // Time moves on first, so the manager's step sees the new time.
      Frames(1);
      manager->CustomUpdate(*hub);
    }
  }
  // Frames until `t` seconds have passed.
  void RunFor(double t) { Step(static_cast<int>(t / kFrame + 0.5)); }
  void Key(int key, bool held) { hub->input->weaponSlotUses[static_cast<std::size_t>(key)] = held; }
  // The manager sees the release only at its next step, so pressing the same key twice needs a
  // step in between.
  void Press(int key) {
    Key(key, true);
    Step();
    Key(key, false);
  }

  RecordingLoadout loadout;
  game::Qek_PlayerBehaviour* hub = nullptr;
  game::Qek_ModernWeaponManager* manager = nullptr;
};

TEST_F(ManagerTest, TheChosenGunDecidesTheFirstDrawAndABadOneCountsAsGunZero) {
  struct Row {
    const char* name;
    engine::ValueArray data;
    WeaponPair first;
    const char* secondSlot;
    bool error;
  };
  // Slot 1 holds the chosen gun and slot 0 "Default". Gun 0 therefore puts "Default" in both and
  // starts in slot 0, while gun 7 starts in slot 1. An unknown id or a text falls back to gun 0
  // with one error, missing data without any.
  const Row rows[] = {{"gun 0", {engine::Value(0)}, {0, 0}, "Default", false},
                      {"gun 7", {engine::Value(7)}, {1, 0}, "Chosen", false},
                      {"gun 999", {engine::Value(999)}, {0, 0}, "Default", true},
                      {"a text", {engine::Value(std::string("x"))}, {0, 0}, "Default", true},
                      {"no data", {}, {0, 0}, "Default", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share one hub and one log, so calls are cleared and errors counted from here.
    loadout.calls.clear();
    const std::size_t errors = log().Count(engine::LogLevel::Error);
    SetUpWith(row.data);
    EXPECT_EQ(log().Count(engine::LogLevel::Error) - errors, row.error ? 1u : 0u);
    EXPECT_EQ(D().currentWeapon, row.first);
    EXPECT_EQ(D().desiredWeapon, row.first);
    EXPECT_EQ(D().weaponsInUse[1].weaponsInSlot[0].behaviour->weaponName, row.secondSlot);
    for (int s = 0; s < 5; ++s) EXPECT_NE(D().weaponsInUse[s].weaponsInSlot[0].runtimeData, nullptr) << s;
    EXPECT_EQ(loadout.Of("DrawWeapon").size(), 1u);
    // The draw phase ends after the weapon's draw time.
    RunFor(0.48);
    // 24 frames make 0.48 s, just short of the 0.5 s draw; two more make 0.52 s and end it.
    EXPECT_TRUE(D().switchInProgress);
    RunFor(0.04);
    EXPECT_FALSE(D().switchInProgress);
  }
}

TEST_F(ManagerTest, ASwitchPutsAwayThenDrawsAndTakesTheLastWishOfThePutaway) {
  SetUpWith({engine::Value(7)});
  // Lets the 0.5 s first draw finish, so that the press starts the put-away in its own step.
  RunFor(0.6);
  Press(kSec);
  const double t = Now();
  EXPECT_NEAR(loadout.At("Chosen", "PutawayWeapon"), t, 1e-9);
  // Changed three times during the put-away (a frame apart, so every release is seen).
  for (int key : {kMelee, kSec, kMelee}) {
    // Each round takes two frames, so the three take 0.12 s and stay inside the 0.3 s put-away.
    // "Default" is wished for along the way but must never be drawn.
    Step();
    Press(key);
  }
  RunFor(0.2);
  // The manager acts at its first step at or after the deadline, so it may be up to one frame
  // late.
  EXPECT_NEAR(loadout.At("Chosen", "PutawayWeaponHide"), t + 0.3, kFrame + 1e-6);
  EXPECT_EQ(loadout.Of("DrawWeapon"), (std::vector<std::string>{"Chosen", "Bat"}));
  EXPECT_NEAR(loadout.At("Bat", "DrawWeapon"), t + 0.3, kFrame + 1e-6);
  EXPECT_EQ(D().currentWeapon, (WeaponPair{2, 0}));
  RunFor(0.5);
  EXPECT_FALSE(D().switchInProgress);
  EXPECT_EQ(loadout.Of("DrawWeapon").size(), 2u);
}

TEST_F(ManagerTest, KeysSelectOnTheirPressOnlyAndSkipAWeaponThatCannotBeDrawn) {
  SetUpWith({engine::Value(7)});
  RunFor(0.6);
  // A held key selects once.
  Key(kSec, true);
  // 40 frames are 0.8 s, the whole put-away and draw, with the key down throughout.
  Step(40);
  Key(kSec, false);
  EXPECT_EQ(loadout.Of("PutawayWeapon"), (std::vector<std::string>{"Chosen"}));
  EXPECT_EQ(D().currentWeapon, (WeaponPair{0, 0}));
  RunFor(0.2);
  // The desired slot's key with one weapon in the slot starts no switch.
  Press(kSec);
  Step(20);
  EXPECT_EQ(loadout.Of("PutawayWeapon").size(), 1u);
  // A slot whose weapon cannot be drawn ignores its key; a later slot's press is taken.
  loadout["Chosen"].selectable = false;
  // Both keys go down in the same step, so the refused slot 1 must not use up the step before slot
  // 2 is looked at.
  Key(kPrim, true);
  Key(kMelee, true);
  Step();
  Key(kPrim, false);
  Key(kMelee, false);
  EXPECT_EQ(D().desiredWeapon, (WeaponPair{2, 0}));
}

TEST_F(ManagerTest, AQuickUseThatSkipsThePutawayHoldsUntilItsKeyIsReleased) {
  SetUpWith({engine::Value(0)});
  RunFor(0.6);
  loadout["FragGrenade"].quickUse = true;
  loadout["FragGrenade"].skipsPutaway = true;
  Key(kFrag, true);
  Step();
  EXPECT_TRUE(D().quickUseInProgress);
  EXPECT_EQ(D().quickUseState, 1);  // state 0 ran, without the put-away
  EXPECT_TRUE(loadout.Of("PutawayWeapon").empty());
  Step();
  EXPECT_EQ(D().quickUseState, 2);
  EXPECT_EQ(loadout.Of("BeginQuickUse"), (std::vector<std::string>{"FragGrenade"}));
  // Twice the 0.5 s the begin hook returned, so time alone does not end this state.
  RunFor(1.0);
  EXPECT_EQ(D().quickUseState, 2);  // the key is still held
  EXPECT_TRUE(loadout.Of("EndQuickUse").empty());
  Key(kFrag, false);
  Step();
  EXPECT_EQ(D().quickUseState, 3);
  EXPECT_TRUE(D().quickUseSyncButtonWaitOver);
  // Covers the 0.5 s returned by the end hook and the 0.5 s draw that follows.
  RunFor(1.2);
  EXPECT_FALSE(D().quickUseInProgress);
  EXPECT_EQ(D().desiredQuickUse, (WeaponPair{-1, -1}));
  // "Default" is drawn at set-up and again after the throw, although it was never put away.
  EXPECT_EQ(loadout.Of("DrawWeapon"), (std::vector<std::string>{"Default", "Default"}));
}

TEST_F(ManagerTest, TheForcedChangeTakesTheHighestSelectableSlot) {
  SetUpWith({engine::Value(7)});
  RunFor(0.6);
  // The refusals add up: each row makes one more weapon unselectable, so the expected slot falls
  // from 4 to 0. The first row refuses none.
  const std::pair<const char*, int> order[] = {
      {"", 4}, {"SmokeGrenade", 3}, {"FragGrenade", 2}, {"Bat", 1}, {"Chosen", 0}};
  for (const auto& [unselectable, slot] : order) {
    if (*unselectable != '\0') loadout[unselectable].selectable = false;
    manager->ForceUnselectCurrentWeapon(*hub);
    // Checked with no frame in between: the forced change takes effect inside the call and does
    // not wait for a put-away.
    EXPECT_EQ(D().currentWeapon, (WeaponPair{slot, 0})) << unselectable;
    EXPECT_TRUE(D().switchInProgress);
    RunFor(0.6);
  }
  loadout["Default"].selectable = false;
  const std::size_t errors = log().Count(engine::LogLevel::Error);
  manager->ForceUnselectCurrentWeapon(*hub);
  EXPECT_EQ(log().Count(engine::LogLevel::Error), errors + 1);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Could not find next weapon! This is not allowed!"));
  // With nothing left to select, the weapon in hand stays and the failure is only logged.
  EXPECT_EQ(D().currentWeapon, (WeaponPair{0, 0}));
}

TEST_F(ManagerTest, AMissingLoadoutWeaponLeavesAnEmptySlotThatNoKeyReaches) {
  // Must come before SetUpWith, which fills the slots from the catalogue.
  loadout.Drop("Bat");
  const std::size_t errors = log().Count(engine::LogLevel::Error);
  SetUpWith({engine::Value(0)});
  EXPECT_EQ(log().Count(engine::LogLevel::Error), errors + 1);
  // The slot is kept, only without a weapon, so the slots after it keep their numbers and keys.
  EXPECT_EQ(D().weaponsInUse[2].weaponsInSlot[0].behaviour, nullptr);
  RunFor(0.6);
  Press(kMelee);
  Step(30);
  EXPECT_EQ(D().desiredWeapon, (WeaponPair{0, 0}));
  EXPECT_TRUE(loadout.Of("PutawayWeapon").empty());
}

TEST_F(ManagerTest, TheLeftHandRisesSlowlyAndFallsFastAndTheHolderFollowsTheLook) {
  SetUpWith({engine::Value(0)});
  auto* animator = GameObject::Create("Body")->AddComponent<engine::anim::Animator>();
  loadout["Default"].ik = {&GameObject::Create("Grip")->transform(), true};
  manager->OnAnimatorIKCallback(*hub, animator);  // during the first draw: falls (from 0)
  EXPECT_FLOAT_EQ(D().leftHandIKWeight, 0.0f);
  RunFor(0.6);
  manager->OnAnimatorIKCallback(*hub, animator);
  // The weight moves only in the callback, by one frame's worth each time: 3 per second times 0.02
  // s is 0.06, however many frames passed before.
  EXPECT_NEAR(D().leftHandIKWeight, 3.0f * static_cast<float>(kFrame), 1e-5f);
  EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(engine::anim::AvatarIKGoal::LeftHand), D().leftHandIKWeight);
  // Set by hand to give the weight room to fall; the switch flag below then makes the callback
  // lower it by 20 * 0.02 = 0.4, to 0.6.
  D().leftHandIKWeight = 1.0f;
  D().switchInProgress = true;
  manager->OnAnimatorIKCallback(*hub, animator);
  EXPECT_NEAR(D().leftHandIKWeight, 1.0f - 20.0f * static_cast<float>(kFrame), 1e-5f);
  // A long frame lands the holder on the look's offset (none: zero and identity).
  hub->weaponsGo = &GameObject::Create("Holder")->transform();
  // Starts the holder well away from its goal, so that standing still cannot pass.
  hub->weaponsGo->SetLocalPosition({1, 2, 3});
  hub->weaponsGo->SetLocalRotation(engine::Quaternion::Euler({0, 40, 0}));
  Frames(1, 0.5);
  manager->CustomUpdate(*hub);
  EXPECT_EQ(hub->weaponsGo->localPosition(), engine::Vector3::zero);
  EXPECT_NEAR(engine::Quaternion::Angle(hub->weaponsGo->localRotation(), engine::Quaternion::identity), 0.0f, 1e-3f);
}

TEST_F(ManagerTest, TheStreamPieceIsSixValuesAndACopyWithoutARecordReadsThemAll) {
  SetUpWith({engine::Value(7)});
  engine::net::NetStream out;
  out.BeginPart(0);
  manager->ExchangeState(*hub, out, {});
  engine::ValueList part = out.parts()[0];
  ASSERT_EQ(part.size(), 6u);  // recording weapons add no piece
  // Stands for whatever follows the manager's piece in the stream.
  part.push_back(engine::Value(42));
  // This hub is never set up, so it has no record to read the values into.
  auto* copy = GameObject::Create("Copy")->AddComponent<game::Qek_PlayerBehaviour>();
  engine::net::NetStream in({part});
  in.BeginPart(0);
  manager->ExchangeState(*copy, in, {});
  // Seven values less the six of the piece leave the extra one unread: the reader took neither too
  // many nor too few.
  EXPECT_EQ(in.remaining(), 1u);
  EXPECT_FALSE(in.Short());
}

}  // namespace
}  // namespace weapons_test

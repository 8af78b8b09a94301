// The doors on one device in an offline room (the master): the animated door's scrubbed clip
// while opening and closing, and a received progress that is not a finite number.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/net/stream.h"
#include "game/players/qek_door.h"
#include "tests/game/players/zone_yard.h"

namespace players_test {
namespace {

class DoorTest : public test_support::DeviceFixture {
 protected:
  // The room is joined last, once the scene's doors exist. The join is checked with EXPECT because
  // a fatal ASSERT cannot be used in a constructor.
  DoorTest() {
    Start({}, ZoneContent());
    game::GameData::Init();
    engine::SceneManager::LoadScene("DoorYard");
    Frames(1);
    EXPECT_TRUE(test_support::JoinOfflineRoom(device()));
  }
  static game::Qek_Door& Door(const char* name) { return *GameObject::Find(name)->GetComponent<game::Qek_Door>(); }
};

TEST_F(DoorTest, TheAnimatedDoorScrubsTheFirstHalfOpeningAndTheSecondClosing) {
  game::Qek_Door& door = Door("AnimatedDoor");
  auto clipTime = [&] { return door.anim->GetCurrentAnimatorStateInfo(0).normalizedTime; };
  door.Interact(nullptr);
  Frames(1);
  ASSERT_TRUE(door.isOpen);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    // Opening plays the clip from 0 to 0.5, so a progress of 0.5 sits at 0.25.
    EXPECT_NEAR(clipTime(), 0.5f * door.progress, 1e-3f) << "opening, frame " << i;
  }
  Frames(60);
  EXPECT_FLOAT_EQ(door.progress, 1.0f);
  EXPECT_TRUE(door.animationIsOverSplitTime);
  door.Interact(nullptr);
  Frames(1);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    // Closing plays on from 0.5 to 1 while progress falls from 1 to 0: a progress of 0.5 gives
    // 0.75. Both formulas give 0.5 for a fully open door, so the clip does not jump when the
    // direction changes.
    EXPECT_NEAR(clipTime(), 1.0f - 0.5f * door.progress, 1e-3f) << "closing, frame " << i;
  }
  Frames(60);
  EXPECT_FLOAT_EQ(door.progress, 0.0f);
  EXPECT_FALSE(door.animationIsOverSplitTime);
}

TEST_F(DoorTest, AReceivedProgressThatIsNoFiniteNumberIsIgnored) {
  game::Qek_Door& door = Door("RotatingDoor");
  door.syncProgress = 0.4f;
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (float progress : bad) {
    // The values are in the order the door reads them, with the open flag before the progress, and
    // BeginPart must select the part before the exchange.
    engine::net::NetStream stream(
        {engine::ValueList{engine::Value(true), engine::Value(progress), engine::Value(false)}});
    stream.BeginPart(0);
    door.ExchangeState(stream, {});
    EXPECT_FLOAT_EQ(door.syncProgress, 0.4f) << progress;
    // Only the bad number is dropped; the open flag from the same message is still applied.
    EXPECT_TRUE(door.isOpen);
  }
  // A finite progress must still get through after the rejected ones.
  engine::net::NetStream good({engine::ValueList{engine::Value(true), engine::Value(0.7f), engine::Value(false)}});
  good.BeginPart(0);
  door.ExchangeState(good, {});
  EXPECT_FLOAT_EQ(door.syncProgress, 0.7f);
}

}  // namespace
}  // namespace players_test

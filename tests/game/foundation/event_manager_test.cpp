/*
 * Tests two static front ends whose state belongs to the current device: game events, and a social
 * service that never reports a result. The event tests subscribe, raise and compare what was
 * heard, covering changes to the listener list during a raise and two devices side by side. The
 * social tests load two scenes that each bring an instance, then call the service and check that
 * no callback arrives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "foundation_fixture.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/social_instance.h"

namespace foundation_test {
namespace {

using game::EventManager;
using game::Team;

using EventManagerTest = DeviceTest;

TEST_F(EventManagerTest, RaisesReachTheListenersAsTheListStoodAtTheRaise) {
  // Without listeners a raise does nothing.
  EventManager::OnKillRemote();
  // The null argument is accepted here, where no listener is there to use it.
  EventManager::OnLocalExitCar(nullptr);

  std::vector<std::string> heard;
  // Declared before the subscription because the listener captures it by reference. It is filled
  // in when Subscribe returns, well before the first raise.
  engine::EventToken self;
  self = EventManager::onKillOtherByCar().Subscribe([&](Team team) {
    heard.push_back("once " + std::to_string(static_cast<int>(team)));
    // The listener removes itself while it runs and still uses its captures afterwards, so the
    // raise must keep it alive until it returns.
    EventManager::onKillOtherByCar().Unsubscribe(self);
    // Added during the raise: heard from the next raise on.
    EventManager::onKillOtherByCar().Subscribe([&](Team) { heard.push_back("late"); });
  });
  auto twice = [&](Team) { heard.push_back("twice"); };
  // The same callable is added twice and kept twice, so one raise calls it twice.
  EventManager::onKillOtherByCar().Subscribe(twice);
  EventManager::onKillOtherByCar().Subscribe(twice);

  EventManager::OnKillEnemyByCar(Team::Gang);
  // Team::Gang is 2, hence "once 2". The listener after the removed one is not skipped, and "late"
  // is missing because it joined too late.
  EXPECT_EQ(heard, (std::vector<std::string>{"once 2", "twice", "twice"}));
  heard.clear();
  EventManager::OnKillEnemyByCar(Team::Police);
  EXPECT_EQ(heard, (std::vector<std::string>{"twice", "twice", "late"}));
}

TEST(EventManager, EachDeviceHearsOnlyItsOwnRaises) {
  auto content = std::make_shared<engine::AppContent>();
  engine::Device first(engine::DeviceSettings{}, content);
  engine::Device second(engine::DeviceSettings{}, content);
  int heardFirst = 0, heardSecond = 0;
  {
    engine::Device::Scope scope(first);
    // A leaked raise of (1, 2) would add 1 * 10 + 2 = 12 here, so the later check for 0 would
    // catch it.
    EventManager::onPickUp().Subscribe([&](int group, int id) { heardFirst += group * 10 + id; });
  }
  {
    // Static calls go to the device whose scope is open, so this raise may reach only the second
    // device's list.
    engine::Device::Scope scope(second);
    EventManager::onPickUp().Subscribe([&](int, int) { ++heardSecond; });
    EventManager::OnPickUp(1, 2);
  }
  EXPECT_EQ(heardFirst, 0);
  EXPECT_EQ(heardSecond, 1);
}

std::shared_ptr<engine::AppContent> SocialContent() {
  auto content = std::make_shared<engine::AppContent>();
  // Both scenes create an instance, so loading one after the other sets up a duplicate.
  content->AddScene("Menu", [] { engine::GameObject::Create("Social")->AddComponent<game::SocialInstance>(); });
  content->AddScene("Level", [] { engine::GameObject::Create("Social again")->AddComponent<game::SocialInstance>(); });
  return content;
}

class SocialInstanceTest : public DeviceTest {
 protected:
  SocialInstanceTest() : DeviceTest(SocialContent()) {}
};

TEST_F(SocialInstanceTest, TheFirstInstanceStaysAndNothingIsEverReported) {
  int results = 0;
  game::SocialInstance::onAuthResult().Subscribe([&](bool) { ++results; });
  game::SocialInstance::onAuthentificationStart().Subscribe([&] { ++results; });

  ASSERT_TRUE(engine::SceneManager::LoadScene("Menu"));
  game::SocialInstance* first = game::SocialInstance::Instance();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(engine::SceneManager::LoadScene("Level"));
  // The duplicate is only required to be gone after a frame has run. The first instance must also
  // have survived the scene change.
  Frames(1);
  EXPECT_EQ(game::SocialInstance::Instance(), first);
  EXPECT_EQ(engine::FindAll<game::SocialInstance>().size(), 1u);

  EXPECT_FALSE(game::SocialInstance::Initialize());
  game::SocialInstance::Connect();
  EXPECT_FALSE(game::SocialInstance::Authentificated());
  bool called = false;
  game::SocialInstance::LoadScores("board", [&](const auto&) { called = true; });
  game::SocialInstance::LoadUserScore("board", [&](const auto&) { called = true; });
  // Ten frames give a delayed callback the chance to show up before the counts are checked.
  Frames(10);
  EXPECT_EQ(results, 0);
  EXPECT_FALSE(called);
  EXPECT_FALSE(game::SocialInstance::IsLeaderboardUpdating());
}

}  // namespace
}  // namespace foundation_test

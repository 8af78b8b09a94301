/*
 * Checks small gameplay helpers: delayed and repeating coroutines, frame throttles, team mapping,
 * index, mask and text functions, and object, transform and list extensions. Tests that need a
 * clock or scene objects use a device fixture with a host component, because routines start on a
 * behaviour and end with its activity. They start a helper, move the device forward with
 * Frames(count, seconds per frame) and compare what was recorded. Changing the time scale
 * separates waits in game time from waits in real time.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "foundation_fixture.h"
#include "game/foundation/coroutine_utility.h"
#include "game/foundation/game_object_extension.h"
#include "game/foundation/game_timer.h"
#include "game/foundation/list_extensions.h"
#include "game/foundation/string_extensions.h"
#include "game/foundation/team.h"
#include "game/foundation/transform_extensions.h"
#include "game/foundation/utilities.h"

namespace foundation_test {
namespace {

using game::CoroutineUtility;
using game::Team;

class Host : public engine::Behaviour {
  BC_COMPONENT(Host, engine::Behaviour)
};

// Counts the hooks it gets.
class Counter : public engine::Behaviour {
  BC_COMPONENT(Counter, engine::Behaviour)

 public:
  int frames = 0, lates = 0, physics = 0;
  void FrameStep() override { ++frames; }
  void LateStep() override { ++lates; }
  void PhysicsStep() override { ++physics; }
};

engine::Routine SetAfterRealTime(bool* flag, float delay) {
  co_await CoroutineUtility::WaitForRealTime(delay);
  *flag = true;
}

class RoutineHelpersTest : public DeviceTest {
 protected:
  RoutineHelpersTest() { host_ = engine::GameObject::Create("host")->AddComponent<Host>(); }
  double now() { return device().time().time; }
  Host* host_;
};

TEST_F(RoutineHelpersTest, DoRepeatingAsksOneFrameAfterTheStartThenEveryRepeatTime) {
  // The condition says yes trueAnswers times and then no. With 3 it is asked four times and the
  // action runs three times; with 0 the first question ends the routine and the action never runs.
  const struct {
    int trueAnswers;
    int calls;
  } cases[] = {{0, 0}, {3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trueAnswers);
    std::vector<double> asked, called;
    int answers = 0;
    const double start = now();
    CoroutineUtility::DoRepeating(
        *host_, 2.0f,
        [&] {
          asked.push_back(now() - start);
          return answers++ < c.trueAnswers;
        },
        [&] { called.push_back(now() - start); });
    EXPECT_TRUE(asked.empty());  // not asked inside the start call
    // 400 frames of 0.02 s are 8 s, longer than the roughly 6 s of the three-call case. The
    // routine must finish here because its lambdas refer to locals of this loop pass.
    Frames(400, 0.02);
    ASSERT_EQ(called.size(), static_cast<std::size_t>(c.calls));
    ASSERT_EQ(asked.size(), static_cast<std::size_t>(c.calls + 1));
    EXPECT_NEAR(asked[0], 0.02, 1e-9);
    for (std::size_t i = 0; i < called.size(); ++i) EXPECT_NEAR(called[i], 0.02 + 2.0 * i, 0.07);  // a frame late per wait at most
    // With three calls the closing question is due at 6.02 s. Three waits, each up to one 0.02 s
    // frame late, can add 0.06 s, which the 0.07 s tolerance covers.
    EXPECT_NEAR(asked.back(), 0.02 + 2.0 * c.calls, 0.07);
  }
}

TEST_F(RoutineHelpersTest, DoWaitsGameTimeAndRealTimeWaitsDoNot) {
  bool done = false;
  CoroutineUtility::Do(*host_, [&] { done = true; }, 0.5f);
  device().time().SetTimeScale(0.0);
  Frames(100, 0.02);
  EXPECT_FALSE(done);

  bool real = false;
  host_->StartRoutine(SetAfterRealTime(&real, 0.5f));
  // 24 frames make 0.48 s, just short of the delay; the next two bring it to 0.52 s.
  Frames(24, 0.02);
  EXPECT_FALSE(real);
  Frames(2, 0.02);
  EXPECT_TRUE(real);

  device().time().SetTimeScale(1.0);
  Frames(26, 0.02);
  EXPECT_TRUE(done);
  // A routine is dropped with its host's activity; an action without a function is fine.
  bool dropped = false;
  CoroutineUtility::Do(*host_, [&] { dropped = true; }, 0.1f);
  CoroutineUtility::Do(*host_, nullptr, 0.1f);
  host_->gameObject().SetActive(false);
  Frames(10, 0.02);
  EXPECT_FALSE(dropped);
}

TEST_F(RoutineHelpersTest, UnscaledUpdaterSendsOnlyThePhysicsStepWhileTimeStandsStill) {
  engine::GameObject* screen = engine::GameObject::Create("screen");
  engine::GameObject* child = engine::GameObject::Create("child");
  child->transform().SetParent(&screen->transform());
  Counter* top = screen->AddComponent<Counter>();
  Counter* inner = child->AddComponent<Counter>();
  // Lies outside the screen, so it gets the engine's own steps and none from the updater. The
  // difference between its count and top's is what the updater sent.
  Counter* control = engine::GameObject::Create("control")->AddComponent<Counter>();

  // At time scale 1 it ends after one frame without sending anything.
  engine::RoutineHandle first = CoroutineUtility::StartUnscaledTimeUpdate(*host_, *screen, CoroutineUtility::UNSCALED_INTERVAL);
  ASSERT_FALSE(first.empty());
  Frames(4, 0.01);
  EXPECT_EQ(top->physics, control->physics);  // only the engine's own fixed steps

  device().time().SetTimeScale(0.0);
  ASSERT_FALSE(CoroutineUtility::StartUnscaledTimeUpdate(*host_, *screen, CoroutineUtility::UNSCALED_INTERVAL).empty());
  // A second updater on the same screen is refused while the first runs.
  EXPECT_TRUE(CoroutineUtility::StartUnscaledTimeUpdate(*host_, *screen, CoroutineUtility::UNSCALED_INTERVAL).empty());
  const int framesBefore = top->frames;
  const int latesBefore = top->lates;
  const int physicsBefore = top->physics;
  Frames(100, 0.01);  // one second of real time
  EXPECT_EQ(top->frames - framesBefore, 100);  // the engine's own frame steps, never doubled
  EXPECT_EQ(top->lates - latesBefore, 100);
  // About 30 a second; a wait ends on the first frame past its moment.
  EXPECT_GE(top->physics - physicsBefore, 24);
  // A wait of about 0.033 s rounds up to four 0.01 s frames, so about 25 steps fit into the
  // second; the upper bound allows for waits that lose nothing to rounding.
  EXPECT_LE(top->physics - physicsBefore, 31);
  EXPECT_EQ(inner->physics, top->physics);
  // top and control had equal counts before, so top's earlier count serves as control's expected
  // value: a stopped clock gives no fixed steps.
  EXPECT_EQ(control->physics, physicsBefore);

  // It ends once time runs again, and then may be started anew.
  device().time().SetTimeScale(1.0);
  Frames(5, 0.01);
  const int physicsAfter = top->physics;
  device().time().SetTimeScale(0.0);
  // Time stands still again for longer than one interval, so an updater that had survived would
  // show up as extra steps.
  Frames(5, 0.01);
  EXPECT_EQ(top->physics, physicsAfter);
  EXPECT_FALSE(CoroutineUtility::StartUnscaledTimeUpdate(*host_, *screen, CoroutineUtility::UNSCALED_INTERVAL).empty());
}

TEST_F(RoutineHelpersTest, FrameThrottles) {
  std::vector<std::int64_t> shortFrames, mediumFrames, longFrames;
  for (int i = 0; i <= 40; ++i) {
    const std::int64_t frame = device().time().frameCount;
    if (game::GameTimer::ShortUpdateInterfal()) shortFrames.push_back(frame);
    if (game::GameTimer::MediumUpdateInterfal()) mediumFrames.push_back(frame);
    if (game::GameTimer::LongUpdateInterval()) longFrames.push_back(frame);
    Frames(1);
  }
  EXPECT_EQ(longFrames, (std::vector<std::int64_t>{0, 20, 40}));
  EXPECT_EQ(mediumFrames, (std::vector<std::int64_t>{0, 10, 20, 30, 40}));
  EXPECT_EQ(shortFrames.size(), 9u);
  EXPECT_EQ(shortFrames[1], 5);
  EXPECT_EQ(game::GameTimer::Now(), device().UtcNowTicks());
  EXPECT_EQ(game::GameTimer::PrefsTag(), "1538007639");
}

TEST(TeamExtensions, OtherTeamAndTag) {
  // OtherTeam is not its own inverse for Default: Default gives Police, but Police gives Gang.
  const struct {
    Team team;
    Team other;
    const char* tag;
  } cases[] = {{Team::Default, Team::Police, "Untagged"}, {Team::Police, Team::Gang, "Police"},
               {Team::Gang, Team::Police, "Gang"}};
  for (const auto& c : cases) {
    EXPECT_EQ(game::TeamExtensions::OtherTeam(c.team), c.other);
    EXPECT_EQ(game::TeamExtensions::Tag(c.team), c.tag);
    EXPECT_EQ(game::TeamExtensions::CastToTeam(game::TeamExtensions::CastToPunTeam(c.team)), c.team);
  }
}

TEST(Utilities, IndicesMasksAndTexts) {
  // The upper bound is itself a valid index: with max 4 there are five positions, so 4 stays 4, 5
  // wraps to 0 and -1 wraps to 4.
  const struct {
    int value, max, cyclic;
  } cyclic[] = {{-1, 4, 4}, {0, 4, 0}, {4, 4, 4}, {5, 4, 0}};
  for (const auto& c : cyclic) EXPECT_EQ(game::Utilities::Cyclic(c.value, c.max), c.cyclic) << c.value;
  EXPECT_EQ(game::Utilities::NextOrPrevios(true, 3), 4);
  EXPECT_EQ(game::Utilities::NextOrPrevios(false, 3), 2);

  // Bit 31 is the sign bit, which makes this mask negative; the test for layer 31 must still find
  // it. Layer 35 is accepted because 35 AND 31 is 3.
  const int mask = (1 << 3) | (1 << 31);
  EXPECT_TRUE(game::Utilities::IsMaskContainsLayer(mask, 3));
  EXPECT_TRUE(game::Utilities::IsMaskContainsLayer(mask, 35));  // layer AND 31
  EXPECT_TRUE(game::Utilities::IsMaskContainsLayer(mask, 31));
  EXPECT_FALSE(game::Utilities::IsMaskContainsLayer(mask, 4));

  // Null counts as blank, while one visible character makes a text not blank. The escaped entries
  // are multi-byte characters, so looking for ASCII spaces alone would misjudge one of them.
  const struct {
    const char* text;
    bool blank;
  } texts[] = {{nullptr, true}, {"", true}, {" \t\r\n", true}, {"\xC2\xA0\xE3\x80\x80", true},
               {" a ", false}, {"\xC3\xA9", false}};
  for (const auto& t : texts) {
    EXPECT_EQ(game::StringExtensions::IsNullOrWhiteSpace(t.text), t.blank) << (t.text ? t.text : "none");
  }
  EXPECT_TRUE(game::StringExtensions::IsNullOrWhiteSpace(std::optional<std::string>()));
}

TEST_F(RoutineHelpersTest, ObjectAndTransformExtensions) {
  engine::GameObject* root = engine::GameObject::Create("root");
  engine::GameObject* child = engine::GameObject::Create("child");
  engine::GameObject* grandchild = engine::GameObject::Create("grandchild");
  root->transform().SetLocalScale({2, 2, 2});
  child->transform().SetParent(&root->transform());
  grandchild->transform().SetParent(&child->transform());

  engine::GameObject* loose = engine::GameObject::Create("loose");
  loose->transform().SetLocalScale({3, 1, 1});
  // The local scale is kept as it is. The parent's scale of 2 makes the difference visible:
  // keeping the world scale instead would give (1.5, 0.5, 0.5).
  game::TransformExtension::SetParentScaled(loose->transform(), &root->transform());
  EXPECT_EQ(loose->transform().parent(), &root->transform());
  EXPECT_EQ(loose->transform().localScale(), engine::Vector3(3, 1, 1));

  game::TransformExtensions::SetLayerRecursively(root->transform(), 5);
  for (engine::GameObject* go : {root, child, grandchild, loose}) EXPECT_EQ(go->layer(), 5) << go->name();

  game::GameObjectExtension::SetActiveOptimized(*child, false);
  EXPECT_FALSE(child->activeSelf());
  game::GameObjectExtension::SetActiveOptimized(*child, false);
  EXPECT_FALSE(child->activeSelf());

  const std::vector<int> list{7, 8, 9};
  for (int i = 0; i < 20; ++i) {
    const int pick = game::ListExtensions::GetRandomElement(list);
    EXPECT_TRUE(pick >= 7 && pick <= 9);
  }
}

}  // namespace
}  // namespace foundation_test

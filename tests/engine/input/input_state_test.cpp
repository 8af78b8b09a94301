/*
 * Tests the input state of one device without running a device, by injecting events and calling
 * ApplyPending once for each frame. Injected events wait in a queue until that call, which turns
 * them into held states, one-frame edges, deltas and touch phases. Reads between two calls
 * therefore agree with each other, whatever is injected meanwhile. Held keys, positions and sensor
 * values carry over to later frames, while edges, deltas and scroll last one.
 */
#include "engine/input/input_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::input {
namespace {

// --- Key edges ---------------------------------------------------------------------------

struct KeyFrame {
  // Order matters: "du" ends with the key up and "ud" with it down, though both give a press and a
  // release edge. An empty string is a frame without events.
  std::string events;  // injected before the frame, in order: 'd' key down, 'u' key up
  bool held, pressed, released;
};

struct KeyCase {
  const char* name;
  std::vector<KeyFrame> frames;
};

class KeyEdges : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyEdges, FollowInjectedEventsFrameByFrame) {
  InputState input;
  const KeyCase& c = GetParam();
  for (std::size_t f = 0; f < c.frames.size(); ++f) {
    const KeyFrame& frame = c.frames[f];
    for (char e : frame.events) {
      if (e == 'd') input.InjectKeyDown(KeyCode::Space);
      if (e == 'u') input.InjectKeyUp(KeyCode::Space);
    }
    input.ApplyPending();
    // Every read of the frame sees the same edges: physics steps, FrameStep, late steps.
    for (int read = 0; read < 3; ++read) {
      SCOPED_TRACE("frame " + std::to_string(f) + ", read " + std::to_string(read));
      EXPECT_EQ(input.GetKey(KeyCode::Space), frame.held);
      EXPECT_EQ(input.GetKeyDown(KeyCode::Space), frame.pressed);
      EXPECT_EQ(input.GetKeyUp(KeyCode::Space), frame.released);
      // Falls between the second and third reads, so the third proves that injected edges outlast
      // this call and stay until the next ApplyPending.
      if (read == 1) input.EndImmediateChanges();
    }
  }
}

// Each inner row gives the events, then held, pressed and released. Edges come from real changes
// of state: a second "d" while held, or a "u" on a key that is up, gives none. The lambda turns
// the name into a part of the test's name, so it may contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Input, KeyEdges,
                         ::testing::Values(KeyCase{"PressThenHoldThenRelease",
                                                   {{"d", true, true, false},
                                                    {"", true, false, false},
                                                    {"u", false, false, true},
                                                    {"", false, false, false}}},
                                           KeyCase{"PressAndReleaseInOneFrameGiveBothEdgesAndNoHold",
                                                   {{"du", false, true, true}, {"", false, false, false}}},
                                           KeyCase{"ReleaseAndPressInOneFrameKeepTheHold",
                                                   {{"d", true, true, false}, {"ud", true, true, true}}},
                                           KeyCase{"RepeatedDownWhileHeldIsNoNewEdge",
                                                   {{"d", true, true, false}, {"d", true, false, false}}},
                                           KeyCase{"UpWithoutDownIsNothing", {{"u", false, false, false}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputState, EventsWaitForTheNextApply) {
  InputState input;
  input.InjectKeyDown(KeyCode::A);
  EXPECT_FALSE(input.GetKey(KeyCode::A));
  input.ApplyPending();
  EXPECT_TRUE(input.GetKeyDown(KeyCode::A));
  input.InjectKeyUp(KeyCode::A);  // during the frame: this frame still reads the press
  EXPECT_TRUE(input.GetKey(KeyCode::A));
  EXPECT_TRUE(input.GetKeyDown(KeyCode::A));
  input.ApplyPending();
  EXPECT_TRUE(input.GetKeyUp(KeyCode::A));
  EXPECT_FALSE(input.GetKey(KeyCode::B));
  // Codes not named in the enum are keys as well (settings store plain numbers).
  input.InjectKeyDown(static_cast<KeyCode>(400));
  input.ApplyPending();
  EXPECT_TRUE(input.GetKey(static_cast<KeyCode>(400)));
}

TEST(InputState, BackReleasedOnlyInTheFrameEscapeWentUp) {
  InputState input;
  input.InjectKeyDown(KeyCode::Escape);
  input.ApplyPending();
  EXPECT_FALSE(input.BackReleased());
  input.InjectKeyUp(KeyCode::Escape);
  // Return goes down and up in the same frame as the Escape release, which must neither hide it
  // nor, like Tab further down, count as a back press itself.
  input.InjectKeyDown(KeyCode::Return);
  input.InjectKeyUp(KeyCode::Return);
  input.ApplyPending();
  EXPECT_TRUE(input.BackReleased());
  input.ApplyPending();
  EXPECT_FALSE(input.BackReleased());
  input.InjectKeyDown(KeyCode::Tab);
  input.InjectKeyUp(KeyCode::Tab);
  input.ApplyPending();
  EXPECT_FALSE(input.BackReleased());
}

TEST(InputState, AnyKeyCountsKeysAndMouseButtons) {
  InputState input;
  input.ApplyPending();
  EXPECT_FALSE(input.AnyKey());
  input.InjectMouseButtonDown(2);
  input.ApplyPending();
  EXPECT_TRUE(input.AnyKey());
  EXPECT_TRUE(input.AnyKeyDown());
  input.InjectMouseButtonUp(2);
  // The button goes up in the same frame as F1 goes down, so something is held throughout, and the
  // new press still gives its own edge.
  input.InjectKeyDown(KeyCode::F1);
  input.ApplyPending();
  EXPECT_TRUE(input.AnyKey());
  EXPECT_TRUE(input.AnyKeyDown());
  input.ApplyPending();
  EXPECT_TRUE(input.AnyKey());
  EXPECT_FALSE(input.AnyKeyDown());
  input.InjectKeyUp(KeyCode::F1);
  input.ApplyPending();
  EXPECT_FALSE(input.AnyKey());
}

// --- Mouse -------------------------------------------------------------------------------

TEST(InputState, MousePositionDeltaButtonsAndScrollPerFrame) {
  InputState input;
  input.InjectMouseMove({100, 50});
  input.ApplyPending();
  // The delta runs from the last position of the previous frame to the last of this one: (130,45)
  // - (100,50) = (30,-5). The stop at (110,40) leaves no trace, while scroll steps are summed: 1 +
  // 2 = 3.
  input.InjectMouseMove({110, 40});
  input.InjectMouseMove({130, 45});
  input.InjectMouseScroll({0, 1});
  input.InjectMouseScroll({0, 2});
  input.InjectMouseButtonDown(1);
  input.ApplyPending();
  EXPECT_EQ(input.mousePosition(), (Vector2{130, 45}));
  EXPECT_EQ(input.mouseDelta(), (Vector2{30, -5}));
  EXPECT_EQ(input.mouseScrollDelta(), (Vector2{0, 3}));
  EXPECT_TRUE(input.GetMouseButtonDown(1));
  EXPECT_FALSE(input.GetMouseButton(0));

  input.ApplyPending();
  EXPECT_EQ(input.mouseDelta(), (Vector2{0, 0}));
  EXPECT_EQ(input.mouseScrollDelta(), (Vector2{0, 0}));
  EXPECT_TRUE(input.GetMouseButton(1));

  // Buttons outside 0-2 are refused and read as up.
  input.InjectMouseButtonDown(3);
  input.InjectMouseButtonDown(-1);
  input.ApplyPending();
  EXPECT_FALSE(input.GetMouseButton(3));
  EXPECT_FALSE(input.GetMouseButtonDown(-1));
}

TEST(InputState, CursorStateIsRecordedAtOnce) {
  InputState input;
  EXPECT_FALSE(input.cursorLocked());
  EXPECT_TRUE(input.cursorVisible());
  // No ApplyPending is needed: these are settings made by the program, not injected events, and
  // they take effect at once.
  input.SetCursorLocked(true);
  input.SetCursorVisible(false);
  EXPECT_TRUE(input.cursorLocked());
  EXPECT_FALSE(input.cursorVisible());
}

// --- Touches -----------------------------------------------------------------------------

struct TouchView {
  int id;
  TouchPhase phase;
  Vector2 position, delta;
};

void ExpectTouches(const InputState& input, const std::vector<TouchView>& expected) {
  // Guards the indexing below. A failed ASSERT leaves just this helper, and the calling test goes
  // on.
  ASSERT_EQ(input.touchCount(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("touch " + std::to_string(i));
    Touch t = input.GetTouch(static_cast<int>(i));
    EXPECT_EQ(t.fingerId, expected[i].id);
    EXPECT_EQ(t.phase, expected[i].phase);
    EXPECT_EQ(t.position, expected[i].position);
    EXPECT_EQ(t.deltaPosition, expected[i].delta);
  }
}

// Touches are listed in the order they began, not by id, so finger 7 stays ahead of finger 3.
// Deltas are measured from the previous frame: (10,10) to (20,18) gives (10,8).
TEST(InputState, TouchPhasesAcrossFrames) {
  InputState input;
  input.InjectTouchBegin(7, {10, 10});
  input.ApplyPending();
  ExpectTouches(input, {{7, TouchPhase::Began, {10, 10}, {0, 0}}});

  input.InjectTouchBegin(3, {500, 20});
  input.ApplyPending();  // no event for finger 7: stationary
  ExpectTouches(input,
                {{7, TouchPhase::Stationary, {10, 10}, {0, 0}}, {3, TouchPhase::Began, {500, 20}, {0, 0}}});

  input.InjectTouchMove(7, {15, 12});
  input.InjectTouchMove(7, {20, 18});  // several moves in a frame add up
  input.InjectTouchStationary(3);
  input.ApplyPending();
  ExpectTouches(input,
                {{7, TouchPhase::Moved, {20, 18}, {10, 8}}, {3, TouchPhase::Stationary, {500, 20}, {0, 0}}});

  // An end carries its own position and so can still move the touch, here by (2,0). A cancel has
  // none, so finger 3 keeps its last one.
  input.InjectTouchEnd(7, {22, 18});
  input.InjectTouchCancel(3);
  input.ApplyPending();  // reported in the frame they end...
  ExpectTouches(input,
                {{7, TouchPhase::Ended, {22, 18}, {2, 0}}, {3, TouchPhase::Canceled, {500, 20}, {0, 0}}});

  input.ApplyPending();  // ...and gone the next
  ExpectTouches(input, {});
}

// A touch shows one phase per frame, so the end is held back a frame; otherwise code waiting for
// Began would miss the tap. The move is folded into the starting position, (12,10) with no delta,
// and the end then reports (14,10) - (12,10) = (2,0).
TEST(InputState, TapWithinOneFrameBeginsThenEnds) {
  InputState input;
  input.InjectTouchBegin(1, {10, 10});
  input.InjectTouchMove(1, {12, 10});
  input.InjectTouchEnd(1, {14, 10});
  input.ApplyPending();
  ExpectTouches(input, {{1, TouchPhase::Began, {12, 10}, {0, 0}}});
  input.ApplyPending();
  ExpectTouches(input, {{1, TouchPhase::Ended, {14, 10}, {2, 0}}});
  input.ApplyPending();
  ExpectTouches(input, {});
}

// The old touch must be seen as Ended before the same id can begin again. The new begin waits a
// frame together with the move that follows it, so the touch first appears at (310,300).
TEST(InputState, FingerIdReusedInTheFrameItEndsWaitsForTheNextFrame) {
  InputState input;
  input.InjectTouchBegin(0, {10, 10});
  input.ApplyPending();
  input.InjectTouchEnd(0, {10, 10});
  input.InjectTouchBegin(0, {300, 300});
  input.InjectTouchMove(0, {310, 300});
  input.ApplyPending();
  ExpectTouches(input, {{0, TouchPhase::Ended, {10, 10}, {0, 0}}});
  input.ApplyPending();
  ExpectTouches(input, {{0, TouchPhase::Began, {310, 300}, {0, 0}}});
}

TEST(InputState, BadTouchEventsAreIgnored) {
  InputState input;
  input.InjectTouchMove(5, {1, 1});  // never began
  input.InjectTouchEnd(6, {1, 1});
  input.InjectTouchBegin(2, {1, 1});
  // The second begin is dropped and doesn't move the finger, so (1,1) stays.
  input.InjectTouchBegin(2, {9, 9});  // already down
  input.ApplyPending();
  ExpectTouches(input, {{2, TouchPhase::Began, {1, 1}, {0, 0}}});
  Touch none = input.GetTouch(1);
  EXPECT_EQ(none.fingerId, -1);
  EXPECT_EQ(none.phase, TouchPhase::Canceled);
}

// --- Sensors -----------------------------------------------------------------------------

TEST(InputState, TiltAndKeyboardApplyAtTheNextFrameAndPersist) {
  InputState input;
  EXPECT_EQ(input.acceleration(), Vector3::zero);
  input.InjectAcceleration({0.3f, -0.9f, -0.1f});
  input.InjectKeyboardVisible(true);
  EXPECT_FALSE(input.keyboardVisible());
  input.ApplyPending();
  // The second call has no new events; tilt and keyboard keep their values, unlike mouse deltas,
  // which fall back to zero.
  input.ApplyPending();
  EXPECT_EQ(input.acceleration(), (Vector3{0.3f, -0.9f, -0.1f}));
  EXPECT_TRUE(input.keyboardVisible());
}

}  // namespace
}  // namespace engine::input

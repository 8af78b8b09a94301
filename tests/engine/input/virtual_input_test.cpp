/*
 * Drives an InputState by hand through simulated frames and checks what button and axis queries
 * return after changes made by code or by injected keyboard and mouse events. A frame begins with
 * ApplyPending, which takes in queued changes and drops the previous frame's edges; reads follow,
 * and EndImmediateChanges closes the window in which a change can still show at once. The button
 * tests pin down one rule: a name already read this frame keeps its answer until the next
 * ApplyPending, so two readers in a frame cannot disagree. The tests share no InputState, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/input_state.h"

namespace engine::input {
namespace {

// The defaulted comparison lets one EXPECT_EQ check the three button queries together, so a wrong
// edge cannot hide behind a correct hold.
struct Reading {
  bool held, pressed, released;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reading& r) {
  return os << "{held " << r.held << ", pressed " << r.pressed << ", released " << r.released << "}";
}

// Reading affects timing: once a name was read, a later press or release of it waits for the next
// ApplyPending. An extra call placed before a press can therefore change the outcome of a test.
Reading Read(InputState& input, const char* name) {
  return {input.GetButton(name), input.GetButtonDown(name), input.GetButtonUp(name)};
}

constexpr Reading kUp{false, false, false};
constexpr Reading kPressed{true, true, false};
constexpr Reading kHeld{true, false, false};
constexpr Reading kReleased{false, false, true};
// Down and up fell in the same frame, so both edges show although the button ends up not held.
constexpr Reading kTapped{false, true, true};

// --- Timing of presses made by code -------------------------------------------------------
// A frame here is: ApplyPending (Input stage) ... reads (FrameStep) ... EndImmediateChanges
// (AfterFrame stage).

TEST(VirtualButtons, PressBeforeTheFirstReadIsReadTheSameFrame) {
  InputState input;
  input.ApplyPending();
  input.PressButton("Jump");  // e.g. a delayed call, before FrameStep
  EXPECT_EQ(Read(input, "Jump"), kPressed);
  input.EndImmediateChanges();
  EXPECT_EQ(Read(input, "Jump"), kPressed);  // the edge lasts the frame
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Jump"), kHeld);
}

TEST(VirtualButtons, PressAfterReadersRanShowsInTheNextFrame) {
  struct Case {
    const char* name;
    bool readFirst;  // the name was read this frame before the press
    bool late;       // the press comes from AfterFrame on (UI, late hooks)
  };
  for (Case c : {Case{"after a read", true, false}, Case{"from AfterFrame on, unread", false, true},
                 Case{"after a read and from AfterFrame on", true, true}}) {
    SCOPED_TRACE(c.name);
    InputState input;
    input.ApplyPending();
    if (c.readFirst) {
      EXPECT_EQ(Read(input, "Aim"), kUp);
    }
    // In the unread case this call alone must defer the press, since no earlier read does.
    if (c.late) input.EndImmediateChanges();
    input.PressButton("Aim");
    EXPECT_EQ(Read(input, "Aim"), kUp);  // readers of this frame keep agreeing
    input.ApplyPending();
    EXPECT_EQ(Read(input, "Aim"), kPressed);
    input.ApplyPending();
    EXPECT_EQ(Read(input, "Aim"), kHeld);
  }
}

TEST(VirtualButtons, PressBetweenFramesShowsInTheNextFrame) {
  InputState input;
  input.PressButton("Pause");
  // Nothing has been read and no frame has begun, yet the press waits: changes show at once only
  // between ApplyPending and EndImmediateChanges.
  EXPECT_FALSE(input.GetButton("Pause"));
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Pause"), kPressed);
}

TEST(VirtualButtons, PressAndReleaseInOneFrameGiveBothEdgesAndNoHold) {
  InputState input;
  input.ApplyPending();
  input.PressButton("Prim");
  // Both calls come before the first read of the frame, so both take effect now: the release
  // clears the hold but leaves the down edge standing.
  input.ReleaseButton("Prim");
  EXPECT_EQ(Read(input, "Prim"), kTapped);
  // The same tap queued for the next frame keeps its order.
  input.PressButton("Prim");
  // The read above pushes this pair to the next frame, where press then release must again give
  // both edges; the opposite order would leave the button held.
  input.ReleaseButton("Prim");
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Prim"), kTapped);
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Prim"), kUp);
}

TEST(VirtualButtons, ReleaseAfterAReadKeepsTheHoldUntilTheNextFrame) {
  InputState input;
  input.PressButton("Reload");
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Reload"), kPressed);
  input.ReleaseButton("Reload");
  EXPECT_EQ(Read(input, "Reload"), kPressed);
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Reload"), kReleased);
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Reload"), kUp);
}

TEST(VirtualButtons, ReleaseAllReleasesEveryHeldButtonByTheSameRule) {
  InputState input;
  input.PressButton("Sec");
  input.PressButton("Frag");
  input.ApplyPending();
  EXPECT_TRUE(input.GetButton("Sec"));  // read: its release waits a frame
  input.ReleaseAllButtons();
  // Reads are tracked per name: reading Sec leaves Frag open to change. Frag's down edge came with
  // this frame's ApplyPending, so the release joins it as a tap.
  EXPECT_EQ(Read(input, "Frag"), kTapped);  // unread: released at once
  EXPECT_EQ(Read(input, "Sec"), kPressed);
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Sec"), kReleased);
  EXPECT_EQ(Read(input, "Frag"), kUp);
}

TEST(VirtualButtons, UnknownNamesReadUpAndRepeatedPressesAreOneEdge) {
  InputState input;
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Never Pressed"), kUp);
  input.ReleaseButton("Never Pressed");
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Never Pressed"), kUp);
  input.PressButton("Crouch");
  input.ApplyPending();
  input.PressButton("Crouch");
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Crouch"), kHeld);
}

// --- Axes --------------------------------------------------------------------------------

TEST(VirtualAxes, SetValuesAreClamped) {
  struct Case {
    float set, read;
  };
  // NaN equals nothing, not even itself, so its case expects a plain 0, which EXPECT_EQ can check.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (Case c : {Case{0.25f, 0.25f}, Case{-1.0f, -1.0f}, Case{1.5f, 1.0f}, Case{-7.0f, -1.0f},
                 Case{inf, 1.0f}, Case{nan, 0.0f}}) {
    SCOPED_TRACE(c.set);
    InputState input;
    input.ApplyPending();
    input.SetAxis("Steer", c.set);
    EXPECT_EQ(input.GetAxis("Steer"), c.read);
  }
}

TEST(VirtualAxes, CodeSetValueWinsOverTheDesktopDefaultForItsFrame) {
  InputState input;
  input.InjectKeyDown(KeyCode::D);
  input.ApplyPending();
  EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);
  // A new frame is needed here because Horizontal was just read; set in the same frame, the value
  // would wait.
  input.ApplyPending();
  input.SetAxis("Horizontal", -0.5f);
  EXPECT_EQ(input.GetAxis("Horizontal"), -0.5f);
  input.ApplyPending();
  EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);  // not set this frame: the keys again
}

TEST(VirtualAxes, OtherAxesKeepTheirLastValue) {
  InputState input;
  input.ApplyPending();
  EXPECT_EQ(input.GetAxis("Gas"), 0.0f);  // unknown name: 0
  input.SetAxis("Gas", 0.75f);            // after a read: applies next frame
  EXPECT_EQ(input.GetAxis("Gas"), 0.0f);
  input.ApplyPending();
  EXPECT_EQ(input.GetAxis("Gas"), 0.75f);
  input.ApplyPending();
  EXPECT_EQ(input.GetAxis("Gas"), 0.75f);
}

// --- Desktop defaults --------------------------------------------------------------------

TEST(DesktopDefaults, KeyAxes) {
  struct Case {
    std::vector<KeyCode> held;
    float horizontal, vertical;
  };
  // Opposite keys cancel, -1 + 1 = 0, and the two axes are independent: W with A gives -1 and 1,
  // not a shortened diagonal.
  for (const Case& c : {Case{{}, 0, 0}, Case{{KeyCode::A}, -1, 0}, Case{{KeyCode::D}, 1, 0},
                        Case{{KeyCode::A, KeyCode::D}, 0, 0}, Case{{KeyCode::W}, 0, 1},
                        Case{{KeyCode::S}, 0, -1}, Case{{KeyCode::W, KeyCode::A}, -1, 1}}) {
    InputState input;
    for (KeyCode k : c.held) input.InjectKeyDown(k);
    input.ApplyPending();
    EXPECT_EQ(input.GetAxis("Horizontal"), c.horizontal);
    EXPECT_EQ(input.GetAxis("Vertical"), c.vertical);
  }
}

TEST(DesktopDefaults, MouseAxesArePointerDeltaTimesATenthAndScroll) {
  InputState input;
  // Gives the pointer a known starting place one frame earlier, so the next move yields the delta
  // (25, -20), and a tenth of it is 2.5 and -2. Scroll is passed on without that factor.
  input.InjectMouseMove({400, 300});
  input.ApplyPending();
  input.InjectMouseMove({425, 280});
  input.InjectMouseScroll({0, -2});
  input.ApplyPending();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 2.5f);  // a delta, not clamped
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -2.0f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), -2.0f);
  input.ApplyPending();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.0f);
}

TEST(DesktopDefaults, FireButtonsJoinMouseKeysAndTouchPresses) {
  InputState input;
  input.InjectMouseButtonDown(0);
  input.InjectMouseButtonDown(1);
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Fire1"), kPressed);
  EXPECT_EQ(Read(input, "Fire2"), kPressed);

  // A second source going down while one is held is no new press; the button stays held
  // until the last source goes up.
  input.InjectKeyDown(KeyCode::LeftControl);
  input.InjectMouseButtonUp(1);
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Fire1"), kHeld);
  EXPECT_EQ(Read(input, "Fire2"), kReleased);
  input.InjectMouseButtonUp(0);
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Fire1"), kHeld);
  input.InjectKeyUp(KeyCode::LeftControl);
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Fire1"), kReleased);

  // The touch overlay presses the same name.
  input.PressButton("Fire1");
  input.ApplyPending();
  EXPECT_EQ(Read(input, "Fire1"), kPressed);
  EXPECT_EQ(Read(input, "Fire2"), kUp);
}

}  // namespace
}  // namespace engine::input

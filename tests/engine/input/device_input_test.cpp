/*
 * Runs whole device frames and reads input from handlers placed at fixed phases, to show when an
 * event becomes visible and for how long. Events are injected into the state that belongs to one
 * device and taken in when its next frame runs. The static Input and VirtualInput calls act on the
 * current device, which a handler has during a frame and a Device::Scope provides outside one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"

namespace engine::input {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<Device> MakeDevice(int index = 0) {
  DeviceSettings settings;
  settings.index = index;
  settings.consoleLogLevel = LogLevel::Off;
  return std::make_unique<Device>(settings, std::make_shared<AppContent>());
}

// Services standing in for game code at fixed points of the frame.
TEST(DeviceInput, AnInjectedEdgeLastsItsWholeFrameIncludingPhysicsSteps) {
  auto device = MakeDevice();
  std::vector<bool> seen;  // Escape released, at each read
  auto read = [&](Device&) { seen.push_back(Input::BackReleased()); };
  device->AddPhaseHandler(Phase::BeforeFrame, read);
  device->AddPhaseHandler(Phase::PhysicsWorld, read);
  device->AddPhaseHandler(Phase::AfterLate, read);

  InputState& input = DeviceInput::Of(*device);
  input.InjectKeyDown(KeyCode::Escape);
  // This frame takes in the press, so that the release injected next ends a key that is really
  // held. Its own reads are cleared below.
  device->Frame(0.0);
  input.InjectKeyUp(KeyCode::Escape);
  seen.clear();
  // 0.05 s holds two steps of 0.02 s and leaves 0.01 s, so the four reads are one before, two in
  // physics and one after.
  device->Frame(0.05);  // two fixed steps of 0.02 s
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true}));
  seen.clear();
  // A frame of 1/60 s is shorter than a step, but with the 0.01 s left over it makes about 0.027
  // s, enough for one.
  device->Frame(kFrame);  // one fixed step
  EXPECT_EQ(seen, (std::vector<bool>{false, false, false}));
}

TEST(DeviceInput, VirtualPressesBeforeFrameStepReadThisFrameLaterOnesNext) {
  auto device = MakeDevice();
  // The handlers capture this by reference and the loop below counts with it, so each press
  // happens in frame 1 alone.
  int frame = 0;
  device->AddPhaseHandler(Phase::BeforeFrame, [&](Device&) {
    if (frame == 1) VirtualInput::Press("Jump");  // before FrameStep (network, delayed call)
  });
  device->AddPhaseHandler(Phase::AfterLate, [&](Device&) {
    if (frame == 1) VirtualInput::Press("Aim");  // the UI, after every reader of the frame
  });
  std::vector<std::pair<bool, bool>> pressed;  // (Jump, Aim) read after FrameStep, per frame
  device->AddPhaseHandler(Phase::AfterFrame, [&](Device&) {
    pressed.emplace_back(VirtualInput::GetButtonDown("Jump"), VirtualInput::GetButtonDown("Aim"));
  });
  for (frame = 0; frame < 4; ++frame) device->Frame(kFrame);
  EXPECT_EQ(pressed, (std::vector<std::pair<bool, bool>>{
                         {false, false}, {true, false}, {false, true}, {false, false}}));
  Device::Scope scope(*device);
  // Neither button was released, so both are still held although their press edges are long over.
  EXPECT_TRUE(VirtualInput::GetButton("Jump"));
  EXPECT_TRUE(VirtualInput::GetButton("Aim"));
  EXPECT_FALSE(VirtualInput::GetButton("Never Pressed"));
  EXPECT_EQ(device->log().Count(LogLevel::Warning), 0u);  // new names are made silently
}

TEST(DeviceInput, DevicesHaveTheirOwnInput) {
  auto a = MakeDevice(0);
  auto b = MakeDevice(1);
  DeviceInput::Of(*a).InjectTouchBegin(4, {100, 200});
  DeviceInput::Of(*a).InjectKeyDown(KeyCode::W);
  a->Frame(kFrame);
  b->Frame(kFrame);
  {
    // The static calls have no device argument; the scope decides whose input they read and write.
    Device::Scope scope(*a);
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(VirtualInput::GetAxis("Vertical"), 1.0f);
    VirtualInput::SetAxis("Steer", 0.5f);
  }
  {
    Device::Scope scope(*b);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(VirtualInput::GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(VirtualInput::GetAxis("Steer"), 0.0f);
  }
}

TEST(DeviceInput, WithoutACurrentDeviceReadsAreNeutral) {
  ASSERT_EQ(Device::Current(), nullptr);
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::GetTouch(0).fingerId, -1);
  // With no device to receive it the press is dropped, and the button reads as up.
  VirtualInput::Press("Jump");
  EXPECT_FALSE(VirtualInput::GetButton("Jump"));
  EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f);
}

}  // namespace
}  // namespace engine::input

#pragma once
// A device with one object and a behaviour that records what reaches it, for the tests of
// routines, delayed calls, named methods and events.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/invoke.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "tests/support/device_fixture.h"

namespace calls_test {

using namespace engine;

// Counts live instances, so a test can see that a routine's locals were destroyed.
struct Sentinel {
  explicit Sentinel(int& live) : live_(&live) { ++*live_; }
  Sentinel(const Sentinel&) = delete;
  ~Sentinel() { --*live_; }
  int* live_;
};

class Recorder : public Behaviour {
  BC_COMPONENT(Recorder, Behaviour)

 public:
  std::vector<std::string> calls;
  int liveLocals = 0;

  static void RegisterMethods(MethodBuilder<Recorder>& m) {
    m.Method("Note", &Recorder::Note);
    m.Method("Set", &Recorder::SetInt);
    m.Method("Set", &Recorder::SetFloat);
    m.Method("Fire", &Recorder::Fire);
    m.Method("Blink", &Recorder::Blink);
    m.Method("Count", &Recorder::Count);
  }

  void Note(const std::string& text) { calls.push_back(text); }
  void SetInt(int v) { calls.push_back("int " + std::to_string(v)); }
  void SetFloat(float v) { calls.push_back("float " + Value(v).ToString()); }
  void Fire(int shots, std::string who) { calls.push_back("fire " + std::to_string(shots) + " " + who); }
  int Count() const { return static_cast<int>(calls.size()); }

  // Notes `times` blinks, one per frame.
  Routine Blink(int times) {
    for (int i = 0; i < times; ++i) {
      calls.push_back("blink " + std::to_string(i));
      co_await NextFrame();
    }
  }

  // Notes every frame until stopped, with a local that shows when its frame is destroyed.
  Routine Forever(std::string tag) {
    Sentinel local(liveLocals);
    for (;;) {
      calls.push_back(tag);
      co_await NextFrame();
    }
  }

  // Notes `tag` at its start and again after the wait.
  template <class W>
  Routine After(std::string tag, W wait) {
    calls.push_back(tag + " start");
    co_await std::move(wait);
    calls.push_back(tag + " resumed");
  }
};

// A second type: its own table, and the base table through Recorder.
class LoudRecorder : public Recorder {
  BC_COMPONENT(LoudRecorder, Recorder)

 public:
  static void RegisterMethods(MethodBuilder<LoudRecorder>& m) { m.Method("Shout", &LoudRecorder::Shout); }
  void Shout() { calls.push_back("SHOUT"); }
};

// Frames of a quarter second by default: exact in binary, below the 1/3 s cap.
class CallsTest : public test_support::DeviceFixture {
 protected:
  CallsTest() : DeviceFixture(0.25) {
    Start(DeviceSettings{}, std::make_shared<AppContent>());
    object_ = GameObject::Create("Host");
    host_ = object_->AddComponent<Recorder>();
  }

  RoutineScheduler& routines() { return device_->Local<RoutineScheduler>(); }
  std::vector<std::string>& calls() { return host_->calls; }

  GameObject* object_ = nullptr;
  Recorder* host_ = nullptr;
};

}  // namespace calls_test

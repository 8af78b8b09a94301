#pragma once
// A behaviour that writes every hook it gets into a device-local log ("label:hook"), with
// optional actions per hook, and a fixture with one device made current.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tests/support/device_fixture.h"

namespace hooks_test {

using namespace engine;

struct HookLog {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // The lines since the last Take.
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

inline HookLog& Journal() { return DeviceLocal<HookLog>::Current(); }

class Probe : public Behaviour {
  BC_COMPONENT(Probe, Behaviour)

 public:
  Probe() = default;
  // Disabled before it is attached, so an active object creates it without enabling it.
  explicit Probe(std::string name, bool enabled = true) : label(std::move(name)) { SetEnabled(enabled); }

  std::string label = "p";
  // Actions run after the hook is written: on["frame"] = [](Probe& p) { ... }.
  std::map<std::string, std::function<void(Probe&)>> on;
  Ref<Transform> target;  // re-pointed in copies

  static void RegisterMethods(MethodBuilder<Probe>& m) {
    m.Method("Mark", &Probe::Mark);
    m.Method("MarkValue", &Probe::MarkValue);
  }
  void Mark() { Note("mark"); }
  void MarkValue(int v) { Note("mark " + std::to_string(v)); }

  void CreationStep() override { Note("create"); }
  void EnableStep() override { Note("enable"); }
  void DisableStep() override { Note("disable"); }
  void StartStep() override { Note("start"); }
  void FrameStep() override { Note("frame"); }
  void LateStep() override { Note("late"); }
  void PhysicsStep() override { Note("physics"); }
  void GuiStep() override { Note("gui"); }
  void DestroyStep() override { Note("destroy"); }
  void ApplicationPauseStep(bool paused) override { Note(paused ? "pause" : "resume"); }
  void ApplicationFocusStep(bool focused) override { Note(focused ? "focus" : "blur"); }
  void ApplicationQuitStep() override { Note("quit"); }
  void ClonedStep(const CloneMap& map) override { target = map.Map(target); }

  void Note(const std::string& hook) {
    Journal().Add(label + ":" + hook);
    auto it = on.find(hook);
    if (it != on.end() && it->second) it->second(*this);
  }
};

// Only a frame hook: the dispatch lists must not list it for the others.
class FrameOnly : public Behaviour {
  BC_COMPONENT(FrameOnly, Behaviour)

 public:
  int frames = 0;
  void FrameStep() override { ++frames; }
};

// The lines that end with `suffix`.
inline std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.size() > suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(l);
  }
  return out;
}

inline Probe* AddProbe(GameObject& go, std::string label, bool enabled = true) {
  return go.AddComponent<Probe>(std::move(label), enabled);
}

// Frames of 0.02 s: exactly one fixed step each.
class DeviceTest : public test_support::DeviceFixture {
 protected:
  explicit DeviceTest(std::shared_ptr<AppContent> content = std::make_shared<AppContent>())
      : content_(std::move(content)) {
    Start(DeviceSettings{}, content_);
  }

  std::vector<std::string> Take() { return Journal().Take(); }

  std::shared_ptr<AppContent> content_;
};

}  // namespace hooks_test

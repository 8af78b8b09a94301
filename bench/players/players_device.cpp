// One phone's cost of the player objects: device 0 in the test yard with its local player and
// seven remote copies, owned by a second device whose seven players walk circles and stream
// at the service's 10 packets per second; device 0 is stepped at 60 frames per second inside
// the harness, and only its frames are timed (the device's own stage timing).
//
// After 1 s of warm-up, 600 frames are measured (the median frame) with everything on, then again with one kind
// of the players' components switched off on device 0 at a time, then with the player objects
// removed from device 0. The time of a kind is the difference to the full frame:
//   frame_ms               device 0's median frame, everything on
//   players_ms             the eight player objects together (full frame minus the empty yard)
//   per_player_us          players_ms over eight
//   hubs_ms                the player hubs, with the movement and look they run
//   sync_ms                the position syncs (stream reads and writes, glide, turn)
//   bodies_animators_ms    the body animators, the model animators and the head looks
// and, for each, <name>_physics_ms: the part of it in the fixed steps, where the physics world
// follows the moved copies (a remote copy's colliders and its third-person body's hitboxes
// move with it). A figure within the frame's noise may come out slightly below 0. Nothing is
// asserted.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "engine/anim/animator.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "game/foundation/game_data.h"
#include "game/match/propierties_keys.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_sync.h"
#include "game/players/qek_player_behaviour.h"
#include "sim/harness.h"
#include "tests/game/players/yard.h"

namespace {

using engine::Device;
using engine::Vector3;

constexpr int kRemotePlayers = 7;
constexpr int kMeasuredFrames = 600;

// Walks a circle of 4 m at 3 m/s around where it starts, facing ahead.
class CircleWalker : public engine::Behaviour {
  BC_COMPONENT(CircleWalker, engine::Behaviour)

 public:
  Vector3 centre = Vector3::zero;
  float angle = 0.0f;
  void StartStep() override { centre = transform().position() - Vector3{4, 0, 0}; }
  void FrameStep() override {
    angle += 0.75f * static_cast<float>(Device::Current()->time().dt);
    const Vector3 at = centre + Vector3{4.0f * std::cos(angle), 0.0f, 4.0f * std::sin(angle)};
    const Vector3 ahead{-std::sin(angle), 0.0f, std::cos(angle)};
    transform().SetPositionAndRotation(at, engine::Quaternion::LookRotation(ahead));
  }
};

std::shared_ptr<engine::AppContent> YardContent() {
  auto app = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  app->AddScene("Level", players_test::BuildYard);
  return app;
}

void Choose(int model) {
  engine::ValueTextTable changes;
  changes[game::PropiertiesKeys::ModelNumber] = engine::Value(model);
  changes["team"] = engine::Value(static_cast<std::uint8_t>(model < 2 ? 1 : 2));
  engine::net::Client::Current().SetLocalPlayerProperties(changes);
}

class Yard {
 public:
  template <class F>
  auto On(int i, F&& action) {
    Device::Scope scope(*harness_->device(i));
    return action();
  }

  Yard() {
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.05, 0.01, 0.0};
    harness_ = std::make_unique<sim::Harness>(YardContent(), options);
    for (int i = 0; i < 2; ++i) {
      engine::DeviceSettings settings;
      settings.consoleLogLevel = engine::LogLevel::Off;
      const int d = harness_->AddDevice(settings);
      Device::Scope scope(*harness_->device(d));
      engine::SceneManager::LoadScene("Level");
    }
    for (int i = 0; i < 2; ++i) {
      On(i, [&] {
        auto& client = engine::net::Client::Current();
        client.Connect("eu");
        std::string nickname = "p";
        nickname += std::to_string(i);
        client.SetNickname(nickname);
      });
      harness_->RunUntil([&] { return On(i, [] { return engine::net::Client::Current().IsReady(); }); }, 10.0);
    }
    On(0, [] { engine::net::Client::Current().CreateRoom("room"); });
    harness_->RunUntil([&] { return On(0, [] { return engine::net::Client::Current().IsInRoom(); }); }, 10.0);
    On(1, [] { engine::net::Client::Current().JoinRoom("room"); });
    harness_->RunUntil([&] { return On(1, [] { return engine::net::Client::Current().IsInRoom(); }); }, 10.0);
    for (int i = 0; i < 2; ++i) {
      On(i, [&] {
        game::GameData::Init();
        game::GameData::SetLocalPlayerModel(i);
        Choose(i);
      });
    }
    harness_->RunFor(0.5);
    On(0, [] { engine::net::Client::Current().Create("MPlayer3", {0, 2, 0}, engine::Quaternion::identity, 0, {engine::Value(0)}); });
    On(1, [] {
      for (int p = 0; p < kRemotePlayers; ++p) {
        const Vector3 at{-12.0f + 4.0f * static_cast<float>(p), 0.0f, -6.0f + 3.0f * static_cast<float>(p % 3)};
        engine::GameObject* go = engine::net::Client::Current().Create("MPlayer3", at, engine::Quaternion::identity, 0,
                                                                       {engine::Value(0)});
        go->AddComponent<CircleWalker>();
      }
    });
    harness_->RunUntil([&] { return On(0, [] { return engine::FindAll<game::HumanPlayer>().size() == 8u; }); }, 10.0);
    harness_->RunFor(1.0);
  }

  // The median of device 0's frame times over the measured frames, and the median of the part
  // of them in the fixed steps (the physics step hooks and the physics world), in seconds.
  // Medians, since other work on the machine stretches single frames.
  struct Frame {
    double total = 0.0;
    double fixed = 0.0;
  };
  Frame Measure() {
    Device& device = *harness_->device(0);
    engine::FrameStageTimes times;
    device.SetStageTimes(&times);
    std::vector<double> totals;
    std::vector<double> fixed;
    auto sum = [&] {
      double seconds = 0.0;
      for (double s : times.seconds) seconds += s;
      return seconds;
    };
    const int stage = static_cast<int>(engine::FrameStage::FixedSteps);
    for (int i = 0; i < kMeasuredFrames; ++i) {
      const double totalBefore = sum();
      const double fixedBefore = times.seconds[stage];
      const std::int64_t next = harness_->framesRun(0) + 1;
      harness_->RunUntil([&] { return harness_->framesRun(0) >= next; }, 1.0);
      totals.push_back(sum() - totalBefore);
      fixed.push_back(times.seconds[stage] - fixedBefore);
    }
    device.SetStageTimes(nullptr);
    return {Median(totals), Median(fixed)};
  }
  static double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  }

  // Switches components of device 0's player objects on or off.
  template <class T>
  void Enable(bool on) {
    On(0, [&] {
      for (T* c : engine::FindAll<T>()) c->SetEnabled(on);
    });
  }
  void EnableBodies(bool on) {
    Enable<game::kz_PlayerAnimator>(on);
    Enable<game::kz_HeatLookAnimator>(on);
    On(0, [&] {
      for (game::HumanPlayer* p : engine::FindAll<game::HumanPlayer>()) {
        for (auto* a : p->GetComponentsInChildren<engine::anim::Animator>(true)) a->SetEnabled(on);
      }
    });
  }
  void RemovePlayers() {
    On(0, [] { engine::net::Client::Current().RemoveLocalCopies(); });
    harness_->RunFor(0.1);
  }

 private:
  std::unique_ptr<sim::Harness> harness_;
};

void BM_PlayersDevice(benchmark::State& state) {
  for (auto _ : state) {
    Yard yard;
    const Yard::Frame full = yard.Measure();
    yard.Enable<game::Qek_PlayerBehaviour>(false);
    const Yard::Frame noHubs = yard.Measure();
    yard.Enable<game::Qek_PlayerBehaviour>(true);
    yard.Enable<game::kz_PlayerSync>(false);
    const Yard::Frame noSync = yard.Measure();
    yard.Enable<game::kz_PlayerSync>(true);
    yard.EnableBodies(false);
    const Yard::Frame noBodies = yard.Measure();
    yard.EnableBodies(true);
    yard.RemovePlayers();
    const Yard::Frame empty = yard.Measure();

    auto report = [&](const std::string& name, const Yard::Frame& without) {
      state.counters[name + "_ms"] = (full.total - without.total) * 1e3;
      state.counters[name + "_physics_ms"] = (full.fixed - without.fixed) * 1e3;
    };
    state.SetIterationTime(full.total * kMeasuredFrames);
    state.counters["frame_ms"] = full.total * 1e3;
    state.counters["per_player_us"] = (full.total - empty.total) * 1e6 / (kRemotePlayers + 1);
    report("players", empty);
    report("hubs", noHubs);
    report("sync", noSync);
    report("bodies_animators", noBodies);
  }
}

BENCHMARK(BM_PlayersDevice)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// bustcity-sim: the in-process networking service and several devices stepped together on
// one simulated clock, over a simulated network (delay, jitter, loss), each device running
// the game from build scene 0. It writes DIR/report.json and prints a summary. The devices
// due at one instant run their frames on several threads (--threads); the report and the
// printed roads are the same for every thread count, apart from the wall-clock figures.
//
// With --matches 1 or more every device's pilot plays that many team matches (menu, quick
// play, two rounds, back to the menu); the run stops once all are back in the menu, and the
// report's "match" object and the printed lines tell each device's road, with its checks.
//
// Exit status: 0 when the run completed (whatever the game logged), 2 when it could not start,
// 1 when an exception escaped, 3 with --check when a check of the match failed.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "apps/program_main.h"
#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "engine/core/simulation.h"
#include "engine/core/text.h"
#include "game/foundation/game_data.h"
#include "game/foundation/init_controller.h"
#include "game/foundation/scene_loader.h"
#include "game/players/on_foot_pilot.h"
#include "game/vehicles/car_pilot.h"
#include "sim/harness.h"
#include "apps/bustcity-sim/match_road.h"

namespace {

struct Options {
  int devices = 2;
  double seconds = 10.0;
  double fps = 60.0;
  double frameJitter = 0.0;
  std::uint64_t seed = 1;
  std::string out = "out/sim";
  std::string logLevel = "warning";
  double delay = 0.05;  // seconds, each direction
  double jitter = 0.0;
  double loss = 0.0;
  int threads = 0;  // 0: the machine's cores; never more than the devices
  int roundTime = -1;  // below 0: the lobby asset's own
  double stagger = 15.0;
  int matches = 1;
  bool check = false;
};

// What one device went through: the scenes it entered, whether its privacy notice was shown
// and when it was accepted in this run, and the progress of each scene load. A device whose
// data folder already holds an accepted notice (a rerun into the same folder) is not shown
// the notice and accepts nothing.
struct Road {
  struct Load {
    std::string scene;
    double time = 0.0;
    std::vector<float> progress;  // the preloader's reports; a load at once reports none
  };
  std::vector<std::string> scenes;  // active scenes in order
  std::vector<Load> loads;
  std::vector<float> pendingProgress;  // reported before the load they belong to activates
  bool noticeShown = false;
  double noticeAcceptedAt = -1.0;  // in this run; -1 when not

  void Follow(engine::Device& device) {
    engine::Device::Scope scope(device);
    engine::SceneManager::activeSceneChanged().Subscribe([this](engine::Scene& s) { scenes.push_back(s.name()); });
    engine::SceneManager::sceneLoaded().Subscribe([this, &device](engine::Scene& s, engine::LoadSceneMode) {
      loads.push_back(Load{s.name(), device.time().realTime, std::exchange(pendingProgress, {})});
      // The start-up component has read the saved answer by now (its creation ran first).
      for (engine::GameObject* root : s.roots()) {
        const auto* init = root->GetComponentInChildren<game::InitController>(true);
        if (init != nullptr && !init->isPolicyAcepted) noticeShown = true;
      }
    });
    game::Brisk::SceneLoader::onSceneLoadingProgressChanged().Subscribe(
        [this](float p) { pendingProgress.push_back(p); });
    // Once the notice is up, looks at the saved answer at the end of every frame until it is given.
    device.AddPhaseHandler(engine::Phase::Commit, [this](engine::Device& d) {
      if (noticeShown && noticeAcceptedAt < 0.0 && game::GameData::GetInt("PrivacyPolicy", 0) == 1) {
        noticeAcceptedAt = d.time().realTime;
      }
    });
  }
};

int Run(const Options& options) {
  engine::LogLevel level = engine::LogLevel::Info;
  if (!engine::ParseLogLevel(options.logLevel, level)) {
    std::fprintf(stderr, "bustcity-sim: unknown log level \"%s\" (info, warning, error, off)\n",
                 options.logLevel.c_str());
    return 2;
  }
  const std::filesystem::path out(options.out);
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "bustcity-sim: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
    return 2;
  }

  auto content = content::MakeAppContent();
  if (content->scenes.empty()) {
    std::fprintf(stderr, "bustcity-sim: the game's build list is empty\n");
    return 2;
  }

  sim::HarnessOptions harnessOptions;
  harnessOptions.simulation.fps = options.fps;
  harnessOptions.simulation.frameJitter = options.frameJitter;
  harnessOptions.simulation.seed = options.seed;
  int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, options.devices);
  harnessOptions.simulation.threads = threads;
  harnessOptions.networkSeed = options.seed;
  harnessOptions.up = harnessOptions.down = netservice::LinkConditions{options.delay, options.jitter, options.loss};
  // Declared before the simulation: the devices' events point into it until they go.
  std::vector<std::unique_ptr<Road>> roads;
  simulator::MatchRoadSettings roadSettings;
  roadSettings.roundTime = options.roundTime;
  roadSettings.stagger = options.stagger;
  roadSettings.matches = options.matches;
  roadSettings.linkDelay = options.delay;
  roadSettings.linkJitter = options.jitter;
  if (options.matches > 0) roadSettings.pictures = out;
  std::unique_ptr<simulator::MatchRoad> match;
  sim::Harness sim(content, harnessOptions);
  match = std::make_unique<simulator::MatchRoad>(roadSettings, [&sim] { return sim.now(); });

  for (int i = 0; i < options.devices; ++i) {
    engine::DeviceSettings settings;
    settings.index = i;
    settings.name = "device-" + std::to_string(i);
    settings.dataDir = out / settings.name;
    settings.contentDir = "content";
    // Each phone has its own seed, derived from the run's seed.
    settings.seed = options.seed * 1000003ULL + static_cast<std::uint64_t>(i);
    settings.consoleLogLevel = level;
    const int index = sim.AddDevice(settings);
    engine::Device* device = sim.device(index);
    roads.push_back(std::make_unique<Road>());
    roads.back()->Follow(*device);
    match->Follow(*device);
    simulator::PrepareRoadDevice(*device, i, roadSettings);
    // Beside the menu pilot, the hands that play the local player on foot and in a car.
    game::OnFootPilot::Install(*device);
    game::CarPilot::Install(*device);
    engine::Device::Scope scope(*device);
    engine::SceneManager::LoadScene(0);
  }

  const auto wallStart = std::chrono::steady_clock::now();
  if (options.matches > 0) {
    sim.RunUntil([&] { return match->Done(); }, options.seconds);
  } else {
    sim.RunUntil(options.seconds);
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double simulated = sim.now();
  const double ratio = wall > 0.0 ? simulated / wall : 0.0;

  nlohmann::ordered_json report;
  report["seed"] = options.seed;
  report["fps"] = options.fps;
  report["frameJitter"] = options.frameJitter;
  report["network"] = {{"delay", options.delay}, {"jitter", options.jitter}, {"loss", options.loss},
                       {"packets", sim.tracePackets()}, {"traceHash", sim.traceHash()}};
  report["simulatedSeconds"] = simulated;
  report["wallSeconds"] = wall;
  report["ratio"] = ratio;
  nlohmann::ordered_json devices = nlohmann::ordered_json::array();
  std::printf("simulated %.3f s in %.3f s of wall time (%.1fx) on %d thread%s\n", simulated, wall, ratio, threads,
              threads == 1 ? "" : "s");
  for (int i = 0; i < sim.deviceCount(); ++i) {
    engine::Device* device = sim.device(i);
    if (device == nullptr) continue;
    engine::Logger& log = device->log();
    log.Flush();
    nlohmann::ordered_json d;
    d["index"] = i;
    d["name"] = device->name();
    d["frames"] = sim.framesRun(i);
    d["activeScene"] = [&] {
      engine::Device::Scope scope(*device);
      return engine::SceneManager::ActiveScene().name();
    }();
    const sim::TrafficCounters traffic = sim.counters(i);
    d["traffic"] = {{"messagesUp", traffic.messagesUp},
                    {"bytesUp", traffic.bytesUp},
                    {"messagesDown", traffic.messagesDown},
                    {"bytesDown", traffic.bytesDown}};
    const Road& road = *roads[static_cast<std::size_t>(i)];
    d["scenes"] = road.scenes;
    d["noticeShown"] = road.noticeShown;
    d["noticeAccepted"] = road.noticeAcceptedAt >= 0.0;
    if (road.noticeAcceptedAt >= 0.0) d["noticeAcceptedAt"] = road.noticeAcceptedAt;
    nlohmann::ordered_json loads = nlohmann::ordered_json::array();
    for (const Road::Load& load : road.loads) {
      loads.push_back({{"scene", load.scene}, {"time", load.time}, {"progress", load.progress}});
    }
    d["loads"] = std::move(loads);
    // What the on-foot pilot did, per life of the local player.
    nlohmann::ordered_json lives = nlohmann::ordered_json::array();
    if (const game::OnFootPilot* pilot = game::OnFootPilot::Find(*device)) {
      for (const game::OnFootLife& life : pilot->lives()) {
        lives.push_back({{"spawnedAt", life.spawnedAt},
                         {"team", static_cast<int>(life.team)},
                         {"distanceWalked", life.distance},
                         {"jumps", life.jumps},
                         {"crouches", life.crouches},
                         {"perspectiveSwitches", life.perspectiveSwitches},
                         {"fireSeconds", life.fireSeconds},
                         {"enemiesSeen", life.enemiesSeen}});
      }
    }
    d["onFoot"] = std::move(lives);
    d["log"] = {{"info", log.Count(engine::LogLevel::Info)},
                {"warning", log.Count(engine::LogLevel::Warning)},
                {"error", log.Count(engine::LogLevel::Error)}};
    std::printf("%s: %lld frames, log info %zu warning %zu error %zu\n", device->name().c_str(),
                static_cast<long long>(sim.framesRun(i)), log.Count(engine::LogLevel::Info),
                log.Count(engine::LogLevel::Warning), log.Count(engine::LogLevel::Error));
    std::string scenes;
    for (const std::string& scene : road.scenes) scenes += (scenes.empty() ? "" : " -> ") + scene;
    std::printf("%s: road %s; notice %s\n", device->name().c_str(), scenes.empty() ? "(none)" : scenes.c_str(),
                road.noticeAcceptedAt >= 0.0
                    ? ("accepted at " + engine::Format("{0:F2}", road.noticeAcceptedAt) + " s").c_str()
                    : (road.noticeShown ? "shown, not accepted" : "not shown (accepted before)"));
    for (const Road::Load& load : road.loads) {
      std::string progress;
      for (float p : load.progress) progress += " " + engine::Format("{0:F2}", p);
      std::printf("%s:   loaded %s at %.2f s, progress%s\n", device->name().c_str(), load.scene.c_str(), load.time,
                  progress.empty() ? " at once" : progress.c_str());
    }
    devices.push_back(std::move(d));
  }
  report["devices"] = std::move(devices);
  report["match"] = match->Report();
  for (const std::string& line : match->Lines()) std::printf("%s\n", line.c_str());
  bool checksHold = true;
  for (const simulator::RoadCheck& c : match->Checks()) {
    std::printf("check %s: %s%s%s\n", c.name.c_str(), c.ok ? "ok" : "FAILED", c.detail.empty() ? "" : ", ",
                c.detail.c_str());
    checksHold = checksHold && c.ok;
  }

  const std::filesystem::path reportPath = out / "report.json";
  std::ofstream file(reportPath);
  file << report.dump(2) << '\n';
  file.close();
  if (!file) {
    std::fprintf(stderr, "bustcity-sim: cannot write %s\n", reportPath.string().c_str());
    return 2;
  }
  std::printf("report: %s\n", reportPath.string().c_str());
  return options.check && !checksHold ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"Bust City simulator: several devices on one simulated clock"};
  app.add_option("--devices", options.devices, "number of devices")->check(CLI::Range(1, 256));
  app.add_option("--seconds", options.seconds, "simulated seconds to run")->check(CLI::NonNegativeNumber);
  app.add_option("--fps", options.fps, "frames per second of each device")->check(CLI::Range(1.0, 1000.0));
  app.add_option("--frame-jitter", options.frameJitter,
                 "extra seconds added to each frame interval, drawn uniformly from [0, jitter]")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--seed", options.seed, "seed of the run (frame jitter, network and each device's random)");
  app.add_option("--delay", options.delay, "network delay in seconds, each direction")->check(CLI::Range(0.0, 10.0));
  app.add_option("--jitter", options.jitter, "each packet's delay varies within delay +- jitter seconds")
      ->check(CLI::Range(0.0, 10.0));
  app.add_option("--loss", options.loss, "share of packets lost (reliable ones are sent again)")
      ->check(CLI::Range(0.0, 0.9));
  app.add_option("--threads", options.threads,
                 "threads that run the devices' frames (0: one per core; never more than the devices)")
      ->check(CLI::Range(0, 256));
  app.add_option("--round-time", options.roundTime,
                 "seconds of a created room's round (0: rounds never end; default: the lobby asset's)")
      ->check(CLI::NonNegativeNumber)
      ->default_str("asset");
  app.add_option("--quickplay-stagger", options.stagger,
                 "device i presses Quick Play i times this many seconds after the menu shows")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--matches", options.matches,
                 "matches each device plays (0: it takes its name and stays in the menu); the run stops when all "
                 "are back in the menu")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--check", options.check, "exit with 3 when a check of the match fails");
  app.add_option("--out", options.out, "folder for report.json and each device's data and log");
  app.add_option("--log-level", options.logLevel, "lowest level printed to stderr: info, warning, error, off");
  app.get_formatter()->column_width(40);
  for (CLI::Option* option : app.get_options()) {
    if (option->get_name() != "--round-time") option->capture_default_str();
  }
  return apps::ParseAndRun(app, argc, argv, "bustcity-sim", [&] { return Run(options); });
}

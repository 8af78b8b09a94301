// bustcity: one device, the game as a phone runs it, headless, on the wall clock. It builds
// scene 0 first and runs frames at 60 per second; its client reaches a bustcity-server over
// UDP. With --autoplay the built-in pilot presses the touch controls (the privacy notice, the
// name, Quick Play), so the device plays without a person.
//
// Exit status: 0 when the run ended (time up, the game quit, or SIGINT/SIGTERM), 2 when it
// could not start, 1 when an exception escaped.

#include <signal.h>

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "apps/program_main.h"
#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"
#include "game/foundation/autopilot.h"
#include "game/players/on_foot_pilot.h"
#include "game/vehicles/car_pilot.h"

namespace {

struct Options {
  bool autoplay = false;
  std::string server = "127.0.0.1:7350";
  double seconds = 0.0;  // 0: until the game quits or a signal comes
  std::string out = "out/bustcity";
  std::uint64_t seed = 1;
  std::string logLevel = "warning";
};

constexpr double kFps = 60.0;

std::atomic<bool> stopAsked{false};

void OnSignal(int) { stopAsked = true; }

// "host:port" with a port of 1 to 65535.
bool ValidServer(const std::string& server) {
  const auto colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == server.size()) return false;
  const std::string port = server.substr(colon + 1);
  if (port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5) return false;
  const int value = std::stoi(port);
  return value >= 1 && value <= 65535;
}

int Run(const Options& options) {
  engine::LogLevel level = engine::LogLevel::Info;
  if (!engine::ParseLogLevel(options.logLevel, level)) {
    std::fprintf(stderr, "bustcity: unknown log level \"%s\" (info, warning, error, off)\n", options.logLevel.c_str());
    return 2;
  }
  if (!ValidServer(options.server)) {
    std::fprintf(stderr, "bustcity: the server must be HOST:PORT, not \"%s\"\n", options.server.c_str());
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(options.out, ec);
  if (ec) {
    std::fprintf(stderr, "bustcity: cannot create %s: %s\n", options.out.c_str(), ec.message().c_str());
    return 2;
  }
  auto content = content::MakeAppContent();
  if (content->scenes.empty()) {
    std::fprintf(stderr, "bustcity: the game's build list is empty\n");
    return 2;
  }

  engine::DeviceSettings settings;
  settings.name = "bustcity";
  settings.dataDir = options.out;
  settings.contentDir = "content";
  settings.seed = options.seed;
  settings.consoleLogLevel = level;
  engine::Device device(settings, content);
  {
    engine::Device::Scope scope(device);
    engine::net::Client::Current().settings().server = options.server;
    if (options.autoplay) {
      game::Autopilot::Install(device);
      game::OnFootPilot::Install(device);
      game::CarPilot::Install(device);
    }
    engine::SceneManager::LoadScene(0);
  }

  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto frame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kFps));
  auto last = start;
  auto next = start;
  while (!stopAsked && !device.quitRequested()) {
    const auto now = Clock::now();
    if (options.seconds > 0.0 && std::chrono::duration<double>(now - start).count() >= options.seconds) break;
    device.Frame(std::chrono::duration<double>(now - last).count());
    last = now;
    next += frame;
    if (next < Clock::now()) next = Clock::now();  // a slow frame does not make the next ones rush
    std::this_thread::sleep_until(next);
  }
  device.log().Flush();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"Bust City: one device, headless, on the wall clock"};
  app.add_flag("--autoplay", options.autoplay, "the built-in pilot presses the touch controls");
  app.add_option("--server", options.server, "the networking service, HOST:PORT (UDP)");
  app.add_option("--seconds", options.seconds, "seconds to run (0: until the game quits)")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--out", options.out, "the device's data folder (settings store and log)");
  app.add_option("--seed", options.seed, "seed of the device's random");
  app.add_option("--log-level", options.logLevel, "lowest level printed to stderr: info, warning, error, off");
  for (CLI::Option* option : app.get_options()) option->capture_default_str();
  return apps::ParseAndRun(app, argc, argv, "bustcity", [&] { return Run(options); });
}

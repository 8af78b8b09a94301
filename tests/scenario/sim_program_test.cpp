// The simulator program end to end: it runs the devices for the asked time, at the asked rate,
// and reports what each did; with matches to play, the road of each device through them.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::filesystem::path FreshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("bustcity-sim-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

int RunSim(const std::string& args) {
  const std::string command = std::string(BUSTCITY_SIM) + " " + args + " > /dev/null 2>&1";
  return std::system(command.c_str());
}

// Runs the simulator with its printed lines in `out`; the exit status.
int RunSimInto(const std::string& args, std::string& out, const std::filesystem::path& dir) {
  const auto file = dir.string() + ".out";
  const std::string command = std::string(BUSTCITY_SIM) + " " + args + " --out " + dir.string() + " > " + file + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json ReadReport(const std::filesystem::path& dir) {
  std::ifstream in(dir / "report.json");
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

TEST(SimProgram, ThreeDevicesForThirtySecondsRunEighteenHundredFramesEach) {
  const auto dir = FreshDir("three");
  ASSERT_EQ(RunSim("--devices 3 --seconds 30 --seed 7 --matches 0 --out " + dir.string()), 0);
  const nlohmann::json report = ReadReport(dir);
  ASSERT_FALSE(report.is_discarded());
  EXPECT_DOUBLE_EQ(report["simulatedSeconds"].get<double>(), 30.0);
  ASSERT_EQ(report["devices"].size(), 3u);
  for (const auto& device : report["devices"]) {
    EXPECT_EQ(device["frames"].get<long long>(), 1800) << device.dump();
    // The pilot accepts the privacy notice; the menu opens through the preloader.
    EXPECT_EQ(device["activeScene"].get<std::string>(), "MainMenu");
    EXPECT_TRUE(device["noticeShown"].get<bool>());
    EXPECT_TRUE(device["noticeAccepted"].get<bool>());
    EXPECT_EQ(device["scenes"], nlohmann::json({"Start", "Preloader", "MainMenu"}));
    const auto& loads = device["loads"];
    ASSERT_EQ(loads.size(), 3u);
    const auto& progress = loads[2]["progress"];
    ASSERT_GE(progress.size(), 2u) << "the menu's load reports rising progress";
    for (std::size_t k = 1; k < progress.size(); ++k) EXPECT_GT(progress[k].get<double>(), progress[k - 1].get<double>());
    EXPECT_EQ(device["log"]["error"].get<long long>(), 0);
    // Each device keeps its own data folder and log.
    EXPECT_TRUE(std::filesystem::exists(dir / device["name"].get<std::string>() / "log.txt"));
  }
}

// A rerun into the same folder finds the notice accepted in the saves: it is not shown, and
// the report says nobody accepted it in this run.
TEST(SimProgram, ARerunIntoTheSameFolderReportsNoNoticePress) {
  const auto dir = FreshDir("rerun");
  ASSERT_EQ(RunSim("--devices 1 --seconds 8 --matches 0 --out " + dir.string()), 0);
  const nlohmann::json first = ReadReport(dir)["devices"][0];
  EXPECT_TRUE(first["noticeShown"].get<bool>());
  EXPECT_TRUE(first["noticeAccepted"].get<bool>());
  ASSERT_EQ(RunSim("--devices 1 --seconds 8 --matches 0 --out " + dir.string()), 0);
  const nlohmann::json second = ReadReport(dir)["devices"][0];
  EXPECT_FALSE(second["noticeShown"].get<bool>());
  EXPECT_FALSE(second["noticeAccepted"].get<bool>());
  EXPECT_FALSE(second.contains("noticeAcceptedAt"));
  EXPECT_EQ(second["activeScene"].get<std::string>(), "MainMenu");
}

TEST(SimProgram, FrameJitterLengthensFramesAndRepeatsForOneSeed) {
  const auto a = FreshDir("jitter-a");
  const auto b = FreshDir("jitter-b");
  ASSERT_EQ(RunSim("--devices 2 --seconds 10 --fps 30 --frame-jitter 0.01 --seed 3 --out " + a.string()), 0);
  ASSERT_EQ(RunSim("--devices 2 --seconds 10 --fps 30 --frame-jitter 0.01 --seed 3 --out " + b.string()), 0);
  const nlohmann::json ra = ReadReport(a);
  const nlohmann::json rb = ReadReport(b);
  for (int i = 0; i < 2; ++i) {
    const long long frames = ra["devices"][i]["frames"].get<long long>();
    // Intervals lie in [1/30, 1/30 + 0.01]: between 231 and 300 frames in 10 s.
    EXPECT_GE(frames, 230);
    EXPECT_LT(frames, 300);
    EXPECT_EQ(frames, rb["devices"][i]["frames"].get<long long>());
  }
}

TEST(SimProgram, NetworkConditionsReachTheReport) {
  const auto dir = FreshDir("network");
  ASSERT_EQ(RunSim("--devices 2 --seconds 2 --delay 0.1 --jitter 0.03 --loss 0.1 --out " + dir.string()), 0);
  const nlohmann::json report = ReadReport(dir);
  EXPECT_DOUBLE_EQ(report["network"]["delay"].get<double>(), 0.1);
  EXPECT_DOUBLE_EQ(report["network"]["jitter"].get<double>(), 0.03);
  EXPECT_DOUBLE_EQ(report["network"]["loss"].get<double>(), 0.1);
  ASSERT_EQ(report["devices"].size(), 2u);
  EXPECT_TRUE(report["devices"][0].contains("traffic"));
}

// The devices' frames on one thread or on eight: the same report but for the wall clock.
TEST(SimProgram, EightDevicesReportTheSameOnOneThreadAsOnEight) {
  auto run = [](int threads) {
    const auto dir = FreshDir("threads-" + std::to_string(threads));
    EXPECT_EQ(RunSim("--devices 8 --seconds 6 --seed 4 --frame-jitter 0.003 --threads " + std::to_string(threads) +
                     " --out " + dir.string()),
              0);
    nlohmann::json report = ReadReport(dir);
    EXPECT_FALSE(report.is_discarded());
    report.erase("wallSeconds");
    report.erase("ratio");
    return report;
  };
  const nlohmann::json one = run(1);
  ASSERT_EQ(one["devices"].size(), 8u);
  EXPECT_EQ(run(8), one);
}

TEST(SimProgram, BadOptionsFailToStart) {
  const auto dir = FreshDir("bad");
  EXPECT_NE(RunSim("--devices 0 --out " + dir.string()), 0);
  EXPECT_NE(RunSim("--log-level loud --out " + dir.string()), 0);
  EXPECT_NE(RunSim("--no-such-option"), 0);
  EXPECT_NE(RunSim("--loss 1.5 --out " + dir.string()), 0);
  EXPECT_NE(RunSim("--threads -1 --out " + dir.string()), 0);
  std::string out;
  EXPECT_EQ(RunSimInto("--matches -1", out, dir), 2) << out;
  EXPECT_EQ(RunSimInto("--quickplay-stagger -1", out, dir), 2) << out;
  EXPECT_EQ(RunSimInto("--round-time -5", out, dir), 2) << out;
}

// Three devices play one match of two one-minute rounds without a person: one line per device
// and round, every check holds, and the run stops once all are back in the menu.
TEST(SimProgram, ThreeDevicesPlayAMatchOfTwoRounds) {
  const auto dir = FreshDir("match");
  std::string out;
  ASSERT_EQ(RunSimInto("--devices 3 --round-time 60 --seconds 400 --check", out, dir), 0) << out;
  const std::regex line(
      R"(device-\d Guest\(\d+\) City[12] round ([12]): (Police|Gang), spawned [\d.]+ s, ended [\d.]+ s, winner (Police|Gang))");
  int rounds = 0;
  std::map<std::string, std::set<std::string>> winners;  // by round: every device names one winner
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    ++rounds;
    winners[(*it)[1].str()].insert((*it)[3].str());
  }
  EXPECT_EQ(rounds, 6) << out;
  for (const auto& [round, names] : winners) EXPECT_EQ(names.size(), 1u) << "round " << round << "\n" << out;
  const nlohmann::json report = ReadReport(dir);
  EXPECT_LT(report["simulatedSeconds"].get<double>(), 400.0);
  ASSERT_EQ(report["match"]["rooms"].size(), 1u);
  const auto& levels = report["match"]["rooms"][0]["levels"];
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_NE(levels[0], levels[1]);
  // A picture of the level at each round end.
  const std::string room = report["match"]["rooms"][0]["name"].get<std::string>();
  for (int k = 0; k < 2; ++k) {
    std::string file = room + "-" + levels[k].get<std::string>() + "-round" + std::to_string(k + 1) + ".png";
    std::replace(file.begin(), file.end(), ' ', '_');
    EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
  }
}

// Everyone searching at once: each creates a room of his own, as no room is open before its
// master has spawned; the report shows them and --check says so.
TEST(SimProgram, SearchingAtOnceMakesSeveralRoomsAndFailsTheCheck) {
  const auto dir = FreshDir("stagger0");
  std::string out;
  EXPECT_EQ(RunSimInto("--devices 3 --quickplay-stagger 0 --seconds 12 --check", out, dir), 3) << out;
  const nlohmann::json report = ReadReport(dir);
  EXPECT_GT(report["match"]["rooms"].size(), 1u) << report["match"].dump();
  EXPECT_FALSE(report["match"]["checks"]["oneRoom"]["ok"].get<bool>());
}

}  // namespace

/*
 * Checks the logger's outputs against each other: stderr, a bounded list of recent lines, counts
 * per level and an optional file. The console level limits only what is printed, while counts,
 * recent lines and the file still receive what it holds back. Tests capture stderr around their
 * writes and flush before reading it. Those that read a log file first let the logger go out of
 * scope.
 */
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace engine {
namespace {

// Gives the tests one fixed device identity, so that the printed prefix, such as "[phone-2 f41]",
// can be compared exactly. Only the console level varies.
Logger::Options TestOptions(LogLevel console = LogLevel::Info) {
  Logger::Options o;
  o.deviceIndex = 2;
  o.deviceName = "phone-2";
  o.consoleLevel = console;
  return o;
}

TEST(LoggerTest, KeepsTextVerbatimWithLevelDeviceAndFrame) {
  Logger log(TestOptions());
  std::int64_t frame = 41;
  log.SetFrameSource(&frame);
  // Braces, markup and a percent sign would all be changed or misread if the text were used as a
  // format string.
  const std::string text = "Score {0} {} {{x}} <color=#5F9DF5>Police</color> 100%s";
  testing::internal::CaptureStderr();
  log.Write(LogLevel::Warning, text);
  log.Flush();
  const std::string printed = testing::internal::GetCapturedStderr();

  ASSERT_EQ(log.Recent().size(), 1u);
  const LogLine& line = log.Recent().back();
  EXPECT_EQ(line.text, text);
  EXPECT_EQ(line.level, LogLevel::Warning);
  EXPECT_EQ(line.device, 2);
  EXPECT_EQ(line.frame, 41);
  EXPECT_NE(printed.find("[warning] [phone-2 f41] " + text), std::string::npos) << printed;
}

TEST(LoggerTest, CountsPerLevelAndSearchesRecentLines) {
  Logger log(TestOptions());
  testing::internal::CaptureStderr();
  log.Write(LogLevel::Info, "joined room");
  log.Write(LogLevel::Info, "spawned");
  log.Write(LogLevel::Warning, "slow frame");
  log.Write(LogLevel::Error, "missing asset Cars");
  // Off works as a threshold, not as a level for lines: this write is dropped, which is why four
  // recent lines remain from five writes.
  log.Write(LogLevel::Off, "never written");
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(log.Count(LogLevel::Info), 2u);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(log.Recent().size(), 4u);
  EXPECT_TRUE(log.Contains("asset Cars"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "asset"));
  EXPECT_FALSE(log.Contains(LogLevel::Info, "asset"));
  EXPECT_FALSE(log.Contains("never written"));
  log.ClearRecent();
  EXPECT_FALSE(log.Contains("spawned"));
  EXPECT_EQ(log.Count(LogLevel::Info), 2u);  // counts outlive the recent lines
}

TEST(LoggerTest, ConsoleLevelSuppressesPrintingButStillCounts) {
  Logger log(TestOptions(LogLevel::Warning));
  testing::internal::CaptureStderr();
  log.Write(LogLevel::Info, "quiet line");
  log.Write(LogLevel::Error, "loud line");
  // The flush comes after this change, so "loud line" must have been let through by the level in
  // force when it was written.
  log.SetConsoleLevel(LogLevel::Off);
  log.Write(LogLevel::Error, "silenced line");
  log.Flush();
  const std::string printed = testing::internal::GetCapturedStderr();

  EXPECT_EQ(printed.find("quiet line"), std::string::npos) << printed;
  EXPECT_NE(printed.find("loud line"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("silenced line"), std::string::npos) << printed;
  EXPECT_EQ(log.Count(LogLevel::Info), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log.Contains("quiet line"));
}

TEST(LoggerTest, RecentLinesAreCappedAndTheFileGetsEveryLine) {
  // The process id keeps test runs that overlap from sharing a file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bc_log_test_" + std::to_string(::getpid()) + ".log");
  // A file left from an earlier run could satisfy the searches below, so it goes first.
  std::filesystem::remove(file);
  {
    Logger::Options o = TestOptions(LogLevel::Off);
    // With room for two lines, the third write pushes out "one {0}", leaving "two" at the front.
    // The count still reaches 3.
    o.recentCapacity = 2;
    o.file = file;
    Logger log(std::move(o));
    log.Write(LogLevel::Info, "one {0}");
    log.Write(LogLevel::Info, "two");
    log.Write(LogLevel::Info, "three");
    ASSERT_EQ(log.Recent().size(), 2u);
    EXPECT_EQ(log.Recent().front().text, "two");
    EXPECT_EQ(log.Count(LogLevel::Info), 3u);
  }
  // The logger's scope has ended, so its output is complete before the file is read.
  std::ifstream in(file);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // No frame source was set, so the prefix shows frame 0. The line is found here although the
  // recent list dropped it and the console was off.
  EXPECT_NE(content.find("[info] [phone-2 f0] one {0}"), std::string::npos) << content;
  EXPECT_NE(content.find("three"), std::string::npos);
  in.close();
  std::filesystem::remove(file);
}

TEST(LoggerTest, DebugLinesStayOffAnInfoConsoleAndReachTheFile) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("bc_log_debug_" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(file);
  {
    Logger::Options o = TestOptions(LogLevel::Info);
    o.file = file;
    Logger log(std::move(o));
    testing::internal::CaptureStderr();
    log.Write(LogLevel::Debug, "fine detail");
    log.Write(LogLevel::Info, "plain line");
    log.Flush();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("fine detail"), std::string::npos) << printed;
    EXPECT_NE(printed.find("plain line"), std::string::npos) << printed;
    EXPECT_EQ(log.Count(LogLevel::Debug), 1u);
    EXPECT_EQ(log.Count(LogLevel::Info), 1u);
  }
  std::ifstream in(file);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file takes the debug line that the Info console held back.
  EXPECT_NE(content.find("[debug]"), std::string::npos) << content;
  in.close();
  std::filesystem::remove(file);
}

TEST(LogLevelTest, ParsesNames) {
  struct Case { const char* text; bool ok; LogLevel level; };
  // Names match in lower case only, "warn" is a second spelling of "warning", and "debug" is
  // refused although the level exists.
  const Case cases[] = {{"info", true, LogLevel::Info},      {"warning", true, LogLevel::Warning},
                        {"warn", true, LogLevel::Warning},   {"error", true, LogLevel::Error},
                        {"off", true, LogLevel::Off},        {"Info", false, LogLevel::Info},
                        {"", false, LogLevel::Info},         {"debug", false, LogLevel::Info}};
  for (const Case& c : cases) {
    // Reset for each case: the refused names expect Info, so a failed parse must not leave another
    // level here.
    LogLevel out = LogLevel::Info;
    EXPECT_EQ(ParseLogLevel(c.text, out), c.ok) << c.text;
    EXPECT_EQ(out, c.level) << c.text;
  }
  EXPECT_STREQ(LogLevelName(LogLevel::Warning), "warning");
}

}  // namespace
}  // namespace engine

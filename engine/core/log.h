#pragma once
// Per-device log. Every line carries its level, the device and the frame; text is kept
// verbatim (never a format string), so rich-text tags like "<color=#5F9DF5>" stay text.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace spdlog { class logger; }

namespace engine {

// Debug lies below Info (a console at Info leaves it out; the file keeps it); levels compare in
// this order.
enum class LogLevel { Debug = -1, Info = 0, Warning = 1, Error = 2, Off = 3 };

// Parses "info", "warning" (or "warn"), "error", "off"; returns false for anything else (debug
// lines are written by code, never asked for by a setting).
bool ParseLogLevel(std::string_view text, LogLevel& out);
const char* LogLevelName(LogLevel level);

struct LogLine {
  LogLevel level = LogLevel::Info;
  int device = -1;
  std::int64_t frame = 0;
  std::string text;
};

// One device's log: writes through spdlog to stderr (at or above the console level) and to
// an optional file (every line), and keeps counts and the most recent lines for tests.
class Logger {
 public:
  struct Options {
    int deviceIndex = -1;
    std::string deviceName;
    std::filesystem::path file;             // empty: no file
    LogLevel consoleLevel = LogLevel::Info; // lines below it are counted but not printed
    std::size_t recentCapacity = 512;
  };

  explicit Logger(Options options);
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  void Write(LogLevel level, std::string_view text);

  // The frame number stamped on each line; the device points this at its frame counter.
  void SetFrameSource(const std::int64_t* frame) { frame_ = frame; }
  void SetConsoleLevel(LogLevel level);

  std::size_t Count(LogLevel level) const {
    return level == LogLevel::Off ? 0 : counts_[static_cast<int>(level) + 1];
  }
  const std::deque<LogLine>& Recent() const { return recent_; }
  // True when a recent line contains `needle` (at `level`, or any level when omitted).
  bool Contains(std::string_view needle) const;
  bool Contains(LogLevel level, std::string_view needle) const;
  void ClearRecent() { recent_.clear(); }
  void Flush();

 private:
  Options options_;
  const std::int64_t* frame_ = nullptr;
  std::size_t counts_[4] = {0, 0, 0, 0};  // Debug .. Error
  std::deque<LogLine> recent_;
  std::shared_ptr<spdlog::logger> console_;
  std::shared_ptr<spdlog::logger> file_;
};

// The game's log calls. They go to the current device's log; with no current device
// (start-up code, tools) they print to stderr only.
struct Log {
  static void Debug(std::string_view text);
  static void Info(std::string_view text);
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  static void Write(LogLevel level, std::string_view text);
};

}  // namespace engine

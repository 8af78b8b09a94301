/*
 * Formats log lines and sends them to stderr, to an optional file and to a short in-memory
 * history. The static Log calls go to the current device's Logger, or straight to stderr when
 * there is none. Logger::Write counts and remembers a line before either spdlog logger applies its
 * level, so Contains also finds lines the console leaves out.
 */
#include "engine/core/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>

#include "engine/core/device.h"

namespace engine {
namespace {

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: return spdlog::level::off;
  }
  return spdlog::level::info;
}

}  // namespace

// Matches whole lower-case words only and leaves `out` untouched when it returns false.
bool ParseLogLevel(std::string_view text, LogLevel& out) {
  if (text == "info") { out = LogLevel::Info; return true; }
  if (text == "warning" || text == "warn") { out = LogLevel::Warning; return true; }
  if (text == "error") { out = LogLevel::Error; return true; }
  if (text == "off") { out = LogLevel::Off; return true; }
  return false;
}

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Off: return "off";
  }
  return "info";
}

Logger::Logger(Options options) : options_(std::move(options)) {
  // Loggers are never put in spdlog's registry: each device owns its own.
  auto console_sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  console_ = std::make_shared<spdlog::logger>(options_.deviceName, console_sink);
  // Write builds the whole prefix itself, so spdlog must add nothing of its own.
  console_->set_pattern("%v");
  console_->set_level(ToSpd(options_.consoleLevel));
  if (!options_.file.empty()) {
    try {
      // The `true` truncates the file, so each Logger starts it afresh.
      auto file_sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(options_.file.string(), true);
      file_ = std::make_shared<spdlog::logger>(options_.deviceName + ".file", file_sink);
      file_->set_pattern("%v");
      // spdlog's default level is info, which would drop debug lines from the file.
      file_->set_level(spdlog::level::debug);
      // Warnings and errors reach the file at once; lower levels may sit in the buffer until Flush
      // or the destructor.
      file_->flush_on(spdlog::level::warn);
    } catch (const std::exception& e) {
      // The failure is not fatal: file_ stays null, and Write and Flush then skip it.
      std::fprintf(stderr, "[error] [%s] cannot open log file %s: %s\n", options_.deviceName.c_str(),
                   options_.file.string().c_str(), e.what());
    }
  }
}

Logger::~Logger() { Flush(); }

void Logger::SetConsoleLevel(LogLevel level) {
  options_.consoleLevel = level;
  console_->set_level(ToSpd(level));
}

void Logger::Write(LogLevel level, std::string_view text) {
  // Off has no counter: its value 3 would index slot 4 of a four-slot array.
  if (level == LogLevel::Off) return;
  const std::int64_t frame = frame_ ? *frame_ : 0;
  // The levels start at Debug = -1, so adding 1 maps Debug to slot 0 and Error to slot 3.
  ++counts_[static_cast<int>(level) + 1];
  recent_.push_back(LogLine{level, options_.deviceIndex, frame, std::string(text)});
  while (recent_.size() > options_.recentCapacity) recent_.pop_front();

  std::string line;
  line.reserve(text.size() + 48);
  line += '[';
  line += LogLevelName(level);
  line += "] [";
  line += options_.deviceName;
  line += " f";
  line += std::to_string(frame);
  line += "] ";
  line += text;
  // Passed as a plain string view, the text is not parsed as a format string, so braces in it
  // survive.
  const spdlog::string_view_t view(line.data(), line.size());
  console_->log(ToSpd(level), view);
  if (file_) file_->log(ToSpd(level), view);
}

// Searches only the lines still in recent_; older ones drop out once recentCapacity is passed.
bool Logger::Contains(std::string_view needle) const {
  for (const auto& l : recent_)
    if (l.text.find(needle) != std::string::npos) return true;
  return false;
}

bool Logger::Contains(LogLevel level, std::string_view needle) const {
  for (const auto& l : recent_)
    if (l.level == level && l.text.find(needle) != std::string::npos) return true;
  return false;
}

void Logger::Flush() {
  if (console_) console_->flush();
  if (file_) file_->flush();
}

void Log::Write(LogLevel level, std::string_view text) {
  if (Device* device = Device::Current()) {
    device->log().Write(level, text);
    return;
  }
  if (level == LogLevel::Debug) return;  // off the console, and there is no file without a device
  // The text may lack a terminating zero, so its length is given explicitly.
  std::fprintf(stderr, "[%s] [-] %.*s\n", LogLevelName(level), static_cast<int>(text.size()), text.data());
}

void Log::Debug(std::string_view text) { Write(LogLevel::Debug, text); }
void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

}  // namespace engine

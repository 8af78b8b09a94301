/*
 * Appends each event name to a list held for the current device, keeping call order and
 * duplicates, and logs it; events() returns that same list by reference.
 */
#include "game/hud/analytics.h"

#include "engine/core/device.h"
#include "engine/core/log.h"

namespace game {

namespace {
struct AnalyticsRecord {
  std::vector<std::string> events;
};
}  // namespace

void Analytics::CustomEvent(std::string_view name) {
  engine::DeviceLocal<AnalyticsRecord>::Current().events.emplace_back(name);
  std::string line = "Analytics event: ";
  line += name;
  engine::Log::Info(line);
}

const std::vector<std::string>& Analytics::events() { return engine::DeviceLocal<AnalyticsRecord>::Current().events; }

}  // namespace game

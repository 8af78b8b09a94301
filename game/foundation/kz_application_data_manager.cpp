/*
 * Reads the current device's clock and platform name, with a fixed answer when there is no device.
 */
#include "game/foundation/kz_application_data_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/text.h"

namespace game {

std::string kz_ApplicationDataManager::FrameRate() {
  const engine::Device* device = engine::Device::Current();
  const double dt = device == nullptr ? 0.0 : device->time().smoothUnscaledDt;
  // At least 1, so the division below never meets a zero: 0.0167 s rounds to 17 ms and gives 58
  // frames, while no device gives "1000 (1ms)".
  const int ms = std::max(static_cast<int>(std::lround(dt * 1000.0)), 1);
  return engine::Format("{0} ({1}ms)", 1000 / ms, ms);
}

bool kz_ApplicationDataManager::IsDesktop() {
  const engine::Device* device = engine::Device::Current();
  if (device == nullptr) return false;
  const std::string& p = device->app().platform;
  // Exact names only: another platform is neither desktop nor mobile.
  return p == "OSXPlayer" || p == "WindowsPlayer";
}

bool kz_ApplicationDataManager::IsMobile() {
  const engine::Device* device = engine::Device::Current();
  if (device == nullptr) return false;
  const std::string& p = device->app().platform;
  return p == "IPhonePlayer" || p == "Android";
}

}  // namespace game

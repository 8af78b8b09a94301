/*
 * Gathers small helpers for the match code: scene loads passed on to kz_UtilityHelper, number and
 * colour formatting, angle arithmetic, GUID text and region lookup. The region calls work on two
 * tables matched by position, the service's code list and the display texts, so a code's index in
 * the first picks its text in the second. Their lengths are set in different places, which is why
 * lookups are bounded by both.
 */
#include "game/match/kz_pelm_utils.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/random.h"
#include "engine/core/text.h"
#include "engine/net/settings.h"
#include "engine/ui/widgets.h"
#include "game/match/kz_lobby_ui.h"
#include "game/match/kz_utility_helper.h"

namespace game {

namespace {

// Display texts in the order of the service's region codes; "us" shows as its own code.
constexpr std::array<const char*, 12> kRegionNames = {"ASIA",  "AUSTRALIA",     "EUROPE",   "JAPAN",
                                                      "us",    "CANADA",        "SOUTH AMERICA", "USA WEST",
                                                      "INDIA", "SOUTH KOREA",   "RUSSIA",   "RUSSIA EAST"};
constexpr int kUnknownRegion = 5;

// The list is fetched on the first call and kept for the rest of the run, so the returned
// reference stays valid.
const std::vector<std::string>& RegionCodes() {
  static const std::vector<std::string> codes = engine::net::NetworkSettings::DefaultRegions();
  return codes;
}

// The match is exact, including case. A code past the end of the display texts counts as not
// found, so an index from here fits both tables.
int RegionIndex(std::string_view code) {
  const std::vector<std::string>& codes = RegionCodes();
  for (std::size_t i = 0; i < codes.size() && i < kRegionNames.size(); ++i) {
    if (codes[i] == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool kz_PelmUtils::LoadLevel(std::string_view scene) { return kz_UtilityHelper::LoadLevel(scene); }
bool kz_PelmUtils::LoadLevel(int buildIndex) { return kz_UtilityHelper::LoadLevel(buildIndex); }

std::string kz_PelmUtils::PelmColorStr(std::string_view text) {
  return "<color=#5F9DF5>" + std::string(text) + "</color>";
}

std::string kz_PelmUtils::GetTimeFormat(float minutes, float seconds) {
  return engine::Format("{0:00}:{1:00}", minutes, seconds);
}

std::string kz_PelmUtils::GetDoubleChar(float value) { return engine::Format("{0:00}", value); }

std::string kz_PelmUtils::GetThreefoldChar(float value) { return engine::Format("{0:000}", value); }

// At most one turn is corrected: -370 becomes -10, while 800 becomes 440 and is then limited by
// max.
float kz_PelmUtils::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return engine::Mathf::Clamp(angle, min, max);
}

// The factor is 180/π. Heading 0 points along +z and grows towards +x, so (1, 0, 0) gives 90 and
// (-1, 0, 0) gives -90; y is ignored.
float kz_PelmUtils::HorizontalAngle(engine::Vector3 direction) {
  return std::atan2(direction.x, direction.z) * 57.29578f;
}

std::string kz_PelmUtils::GetGuid() {
  engine::Random& random = engine::Device::Current()->random();
  std::array<std::uint8_t, 16> bytes{};
  // Two 64-bit words fill the 16 bytes, lowest byte first.
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    const std::uint64_t word = random.NextU64();
    for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // The masks keep the random low bits and fix the high ones: 0xAB becomes 0x4B here, and 0xFF
  // becomes 0xBF in byte 8.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // These breaks group the digits 8-4-4-4-12; 32 digits and 4 hyphens make the 36 characters
    // reserved.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

bool kz_PelmUtils::GetCursorState() { return engine::ui::Cursor::lockState() == engine::ui::CursorLockMode::Locked; }

void kz_PelmUtils::LockCursor(bool locked) { (void)locked; }

std::string kz_PelmUtils::IntToRegionCode(int index) {
  if (index < 0 || index >= static_cast<int>(kRegionNames.size()) ||
      index >= static_cast<int>(RegionCodes().size())) {
    return "NONE";
  }
  return RegionCodes()[static_cast<std::size_t>(index)];
}

int kz_PelmUtils::RegionCodeToInt(std::string_view code) {
  const int index = RegionIndex(code);
  // An unknown code gives kUnknownRegion here, whereas RegionToString answers "NONE" for it.
  return index < 0 ? kUnknownRegion : index;
}

std::string kz_PelmUtils::RegionToString(std::string_view code) {
  const int index = RegionIndex(code);
  return index < 0 ? "NONE" : kRegionNames[static_cast<std::size_t>(index)];
}

kz_LobbyUI* kz_PelmUtils::GetLobbyUI() { return engine::FindFirst<kz_LobbyUI>(); }

}  // namespace game

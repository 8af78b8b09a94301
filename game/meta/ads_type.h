#pragma once
// Where an ad comes from, and which app store the build is for. Both are stored as their
// numbers in settings assets and scene data.

#include <string>

namespace game {

// An ad source; USE_ORDER follows the configured rotation.
enum class AdsType : int { AdNetwork1 = 0, AdNetwork2 = 1, AdNetwork3 = 2, USE_ORDER = 3 };

// The app store the build is for.
enum class AdsMarket : int { GooglePlay = 0, Amazon = 1, AppStore = 2 };

// The member's name ("AdNetwork1", ...), or the number of a value that names no member.
inline std::string AdsTypeName(AdsType type) {
  switch (type) {
    case AdsType::AdNetwork1: return "AdNetwork1";
    case AdsType::AdNetwork2: return "AdNetwork2";
    case AdsType::AdNetwork3: return "AdNetwork3";
    case AdsType::USE_ORDER: return "USE_ORDER";
  }
  return std::to_string(static_cast<int>(type));
}

}  // namespace game

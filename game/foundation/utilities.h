#pragma once
// Small helpers shared by many parts of the game: layer masks, cyclic indices, the key hash
// and the settings store.

#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/math.h"

namespace game {

struct Utilities {
  // True when bit (layer AND 31) is set in the mask.
  static bool IsMaskContainsLayer(int layerMask, int layer);
  static bool IsMaskContainsValue(int mask, int value);
  static float Distance(engine::Vector3 a, engine::Vector3 b) { return engine::Vector3::Distance(a, b); }
  // max when value < 0, 0 when value > max, else value: max is the last valid index.
  static int Cyclic(int value, int max);
  static int NextOrPrevios(bool next, int value) { return next ? value + 1 : value - 1; }
  // The save store's key hash of the text (GameData::Hash).
  static std::int32_t GetHashCode(std::string_view text);
  // Deletes every key of the settings store.
  static void ClearPrefs();
  // Only an editor could make assets: logs and returns null in the game.
  template <class T>
  static T* GetOrCreateScriptableAsset(std::string_view path) {
    (void)path;
    engine::Log::Error("Function Utilities.GetOrCreateScriptableAsset<T>(string path) available only in editor");
    return nullptr;
  }
};

}  // namespace game

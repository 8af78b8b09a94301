#pragma once
// Small helpers shared by many parts of the game: layer masks, cyclic indices, the key hash,
// and extensions on objects, transforms, texts and lists.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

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

struct GameObjectExtension {
  // Changes the object's own active flag only when it differs.
  static void SetActiveOptimized(engine::GameObject& object, bool active);
};

struct TransformExtension {
  // Re-parents and then restores the local scale the transform had before.
  static void SetParentScaled(engine::Transform& transform, engine::Transform* parent);
};

struct TransformExtensions {
  // The layer of the object and, depth first, of all its descendants.
  static void SetLayerRecursively(engine::Transform& transform, int layer);
};

struct StringExtensions {
  // True for none, for the empty text and for a text of white space only (UTF-8).
  static bool IsNullOrWhiteSpace(std::string_view text);
  static bool IsNullOrWhiteSpace(const std::optional<std::string>& text) {
    return !text.has_value() || IsNullOrWhiteSpace(std::string_view(*text));
  }
  static bool IsNullOrWhiteSpace(const std::string& text) { return IsNullOrWhiteSpace(std::string_view(text)); }
  static bool IsNullOrWhiteSpace(const char* text) {
    return text == nullptr || IsNullOrWhiteSpace(std::string_view(text));
  }
};

struct ListExtensions {
  // The element at a uniformly random index, from the current device's generator; the list
  // must not be empty.
  template <class T>
  static T GetRandomElement(const std::vector<T>& list) {
    engine::Device* device = engine::Device::Current();
    if (device == nullptr) engine::AbortNoDevice("ListExtensions::GetRandomElement");
    return device->random().Pick(list);
  }
};

// An empty class; nothing uses it.
class GameState {};

}  // namespace game

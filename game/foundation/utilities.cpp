/*
 * Implements small helpers for masks, index wrapping, preferences, object activation, transform
 * trees and blank text. They keep no state of their own: each works on its arguments or passes the
 * call on to the engine or to GameData.
 */
#include "game/foundation/utilities.h"

#include "engine/core/text.h"
#include "engine/prefs/prefs.h"
#include "game/foundation/game_data.h"
#include "game/foundation/game_object_extension.h"
#include "game/foundation/string_extensions.h"
#include "game/foundation/transform_extensions.h"

namespace game {

bool Utilities::IsMaskContainsLayer(int layerMask, int layer) {
  // The unsigned cast makes the shift logical for negative masks, and the AND keeps its count
  // within 0 to 31, so layer 33 tests bit 1.
  return (static_cast<std::uint32_t>(layerMask) >> (layer & 31) & 1u) != 0;
}

bool Utilities::IsMaskContainsValue(int mask, int value) { return IsMaskContainsLayer(mask, value); }

int Utilities::Cyclic(int value, int max) {
  // Overshoot is not carried over: with max 4, both 5 and 9 give 0.
  if (value < 0) return max;
  if (value > max) return 0;
  return value;
}

std::int32_t Utilities::GetHashCode(std::string_view text) { return GameData::Hash(text); }

void Utilities::ClearPrefs() { engine::prefs::Prefs::DeleteAll(); }

void GameObjectExtension::SetActiveOptimized(engine::GameObject& object, bool active) {
  if (object.activeSelf() != active) object.SetActive(active);
}

void TransformExtension::SetParentScaled(engine::Transform& transform, engine::Transform* parent) {
  // Read before reparenting, so that the same local scale can be put back afterwards.
  const engine::Vector3 scale = transform.localScale();
  transform.SetParent(parent);
  transform.SetLocalScale(scale);
}

void TransformExtensions::SetLayerRecursively(engine::Transform& transform, int layer) {
  transform.gameObject().SetLayer(layer);
  for (int i = 0; i < transform.childCount(); ++i) SetLayerRecursively(*transform.GetChild(i), layer);
}

namespace {

// Unicode's White_Space characters.
bool IsWhiteSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

bool StringExtensions::IsNullOrWhiteSpace(std::string_view text) {
  // Empty text never enters the loop and so counts as blank.
  for (const char16_t c : engine::Utf8ToUtf16(text)) {
    if (!IsWhiteSpace(c)) return false;
  }
  return true;
}

}  // namespace game

#pragma once
// Keyframed float curves (cubic Hermite segments) and colour gradients, as tuning data uses
// them: torque and friction curves, head bob, fuel gauge colours.

#include <initializer_list>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
  // Set for keys made without tangents: the curve derives them from the neighbouring keys
  // and derives them again whenever keys are added, moved or removed.
  bool autoTangents = false;

  Keyframe() = default;
  Keyframe(float time, float value) : time(time), value(value), autoTangents(true) {}
  Keyframe(float time, float value, float inTangent, float outTangent)
      : time(time), value(value), inTangent(inTangent), outTangent(outTangent) {}
};

// What a curve does with times before its first or after its last key.
enum class WrapMode {
  Clamp,     // hold the end value
  Loop,      // repeat the key range
  PingPong,  // repeat it forwards and backwards
};

class Curve {
 public:
  Curve() = default;
  // Keys are sorted by time; of keys with equal times only the first is kept.
  explicit Curve(std::vector<Keyframe> keys);
  Curve(std::initializer_list<Keyframe> keys) : Curve(std::vector<Keyframe>(keys)) {}

  // 0 with no keys, the key's value with one.
  float Evaluate(float time) const;

  // Inserts in time order and returns the key's index; -1 (and no change) when a key
  // already has that time.
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
  // Replaces key `index` and returns its new index. A time already used by another key is
  // refused: the old key stays and the result is -1, as for an index out of range.
  int MoveKey(int index, const Keyframe& key);
  void RemoveKey(int index);
  void SetKeys(std::vector<Keyframe> keys);

  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }
  const Keyframe& operator[](int index) const { return keys_[static_cast<std::size_t>(index)]; }

  WrapMode preWrapMode() const { return preWrap_; }
  WrapMode postWrapMode() const { return postWrap_; }
  void SetPreWrapMode(WrapMode mode) { preWrap_ = mode; }
  void SetPostWrapMode(WrapMode mode) { postWrap_ = mode; }
  void SetWrapMode(WrapMode mode) { preWrap_ = postWrap_ = mode; }

  // A straight line through (t0, v0) and (t1, v1).
  static Curve Linear(float t0, float v0, float t1, float v1);
  // An S-shaped curve with flat tangents at both keys.
  static Curve EaseInOut(float t0, float v0, float t1, float v1);
  // Holds `value` from t0 to t1.
  static Curve Constant(float t0, float t1, float value);

 private:
  void DeriveTangents();

  std::vector<Keyframe> keys_;
  WrapMode preWrap_ = WrapMode::Clamp;
  WrapMode postWrap_ = WrapMode::Clamp;
};

struct GradientColorKey {
  Color color;
  float time = 0.0f;
};

struct GradientAlphaKey {
  float alpha = 1.0f;
  float time = 0.0f;
};

// Colour over [0, 1], blended linearly between keys. Colour and alpha keys are separate.
class Gradient {
 public:
  static constexpr std::size_t kMaxKeys = 8;

  Gradient() = default;
  Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
  }

  // Keys are sorted by time; past 8 of either kind the rest are dropped with a warning.
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
  const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }

  // t is clamped to [0, 1]. No colour keys give white, no alpha keys opaque.
  Color Evaluate(float t) const;

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace engine

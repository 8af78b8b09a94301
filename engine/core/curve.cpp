/*
 * Evaluates piecewise curves and colour gradients from keys held in time order. Every change to a
 * curve's keys keeps their times distinct and then recomputes the automatic tangents, so
 * evaluation can search by bisection and divide by the gap between neighbours. Evaluation first
 * brings the time into the key range, then finds the two surrounding keys and blends them.
 * Gradients follow the same search with linear blending, but they may hold several keys at one
 * time.
 */
#include "engine/core/curve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/text.h"

namespace engine {

namespace {
bool KeyBefore(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }
}  // namespace

// --- Curve --------------------------------------------------------------------------------

Curve::Curve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

void Curve::SetKeys(std::vector<Keyframe> keys) {
  // The sort must be stable so that, among equal times, the key given first stays in front and is
  // the one std::unique keeps. Keys at times 2, 1, 1 become the first of the two at 1, then the
  // one at 2.
  std::stable_sort(keys.begin(), keys.end(), KeyBefore);
  keys.erase(std::unique(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
             keys.end());
  keys_ = std::move(keys);
  DeriveTangents();
}

// Gives each automatic key the slope between its two neighbours; an end key uses itself in place
// of the missing one, and a lone key is flat. For (0, 0), (1, 2), (3, 3) the slopes are 2, 1 and
// 0.5. Keys with explicit tangents are left as they are.
void Curve::DeriveTangents() {
  const std::size_t n = keys_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Keyframe& k = keys_[i];
    if (!k.autoTangents) continue;
    float slope = 0.0f;
    if (n >= 2) {
      const Keyframe& a = keys_[i == 0 ? 0 : i - 1];
      const Keyframe& b = keys_[i + 1 == n ? n - 1 : i + 1];
      slope = (b.value - a.value) / (b.time - a.time);
    }
    k.inTangent = k.outTangent = slope;
  }
}

int Curve::AddKey(const Keyframe& key) {
  // lower_bound finds the first key not earlier than the new one, so a single comparison is enough
  // to detect a duplicate time.
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key, KeyBefore);
  if (it != keys_.end() && it->time == key.time) return -1;
  // Taken before the insert, which may invalidate the iterator.
  const int index = static_cast<int>(it - keys_.begin());
  keys_.insert(it, key);
  DeriveTangents();
  return index;
}

int Curve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= length()) {
    Log::Warning(Format("Curve.MoveKey: index {0} out of range", index));
    return -1;
  }
  // Both refusals come before the erase, so a refused move leaves the curve untouched. The key
  // being moved is skipped, which lets it keep its own time.
  for (int i = 0; i < length(); ++i) {
    if (i != index && keys_[static_cast<std::size_t>(i)].time == key.time) {
      Log::Warning(Format("Curve.MoveKey: a key already has time {0}", key.time));
      return -1;
    }
  }
  keys_.erase(keys_.begin() + index);
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key, KeyBefore);
  // Counted with the old key already removed, so it is the final index. Moving key 0 of times 0,
  // 1, 2 to 1.5 leaves 1, 2 and returns 1.
  const int moved = static_cast<int>(it - keys_.begin());
  keys_.insert(it, key);
  DeriveTangents();
  return moved;
}

void Curve::RemoveKey(int index) {
  if (index < 0 || index >= length()) {
    Log::Warning(Format("Curve.RemoveKey: index {0} out of range", index));
    return;
  }
  keys_.erase(keys_.begin() + index);
  DeriveTangents();
}

float Curve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  if (keys_.size() == 1) return keys_.front().value;
  if (std::isnan(time)) return keys_.front().value;

  const float start = keys_.front().time;
  const float end = keys_.back().time;
  // Positive, since at least two keys with distinct times remain at this point.
  const float span = end - start;
  // Wrapping is measured from the first key, not from zero. With keys from 1 to 3, time 4.5
  // becomes 2.5 under Loop and 1.5 under PingPong.
  auto wrap = [&](WrapMode mode, float clampTo) {
    switch (mode) {
      case WrapMode::Loop: return start + Mathf::Repeat(time - start, span);
      case WrapMode::PingPong: return start + Mathf::PingPong(time - start, span);
      case WrapMode::Clamp: break;
    }
    return clampTo;
  };
  if (time < start) time = wrap(preWrap_, start);
  else if (time > end) time = wrap(postWrap_, end);
  if (!(time > start)) return keys_.front().value;  // also catches an infinite time that wrapped to NaN
  // Answering both ends here leaves a time strictly between the first and last key, so the search
  // below always finds a key on either side.
  if (time >= end) return keys_.back().value;

  const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                     [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& k1 = *next;
  const Keyframe& k0 = *(next - 1);
  // An infinite tangent makes the segment a step that holds its start value.
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
  const float dt = k1.time - k0.time;
  // s runs from 0 to 1 across the segment. Tangents are slopes per unit of time, so they are
  // multiplied by dt below to match.
  const float s = (time - k0.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  // The Hermite weights: h00 and h01 blend the values and sum to 1, h10 and h11 blend the
  // tangents. At s = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero below, so the curve becomes a single key holding v0.
  if (t0 == t1) return Curve({Keyframe(t0, v0, 0.0f, 0.0f)});
  const float slope = (v1 - v0) / (t1 - t0);
  // Only the two tangents facing each other shape the segment; with both equal to the slope, the
  // cubic reduces to a straight line.
  return Curve({Keyframe(t0, v0, 0.0f, slope), Keyframe(t1, v1, slope, 0.0f)});
}

// With flat tangents only the value weights count: from (0, 0) to (1, 10), time 0.25 gives 1.5625.
Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
  if (t0 == t1) return Curve({Keyframe(t0, v0, 0.0f, 0.0f)});
  return Curve({Keyframe(t0, v0, 0.0f, 0.0f), Keyframe(t1, v1, 0.0f, 0.0f)});
}

Curve Curve::Constant(float t0, float t1, float value) {
  if (t0 == t1) return Curve({Keyframe(t0, value, 0.0f, 0.0f)});
  return Curve({Keyframe(t0, value, 0.0f, 0.0f), Keyframe(t1, value, 0.0f, 0.0f)});
}

// --- Gradient -----------------------------------------------------------------------------

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  // Cut before sorting, so the keys kept are the first eight as listed, not the eight earliest.
  if (colorKeys.size() > kMaxKeys) {
    Log::Warning("Gradient: " + std::to_string(colorKeys.size()) + " colour keys, only the first 8 are kept");
    colorKeys.resize(kMaxKeys);
  }
  if (alphaKeys.size() > kMaxKeys) {
    Log::Warning("Gradient: " + std::to_string(alphaKeys.size()) + " alpha keys, only the first 8 are kept");
    alphaKeys.resize(kMaxKeys);
  }
  // Stable, because keys with equal times are kept and their order decides which colour lies on
  // each side of the jump.
  std::stable_sort(colorKeys.begin(), colorKeys.end(),
                   [](const GradientColorKey& a, const GradientColorKey& b) { return a.time < b.time; });
  std::stable_sort(alphaKeys.begin(), alphaKeys.end(),
                   [](const GradientAlphaKey& a, const GradientAlphaKey& b) { return a.time < b.time; });
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
}

Color Gradient::Evaluate(float t) const {
  t = Mathf::Clamp01(t);
  Color c = Color::white;
  if (!colorKeys_.empty()) {
    const auto next = std::upper_bound(colorKeys_.begin(), colorKeys_.end(), t,
                                       [](float v, const GradientColorKey& k) { return v < k.time; });
    if (next == colorKeys_.begin()) {
      c = next->color;
    } else if (next == colorKeys_.end()) {
      c = colorKeys_.back().color;
    } else {
      const GradientColorKey& a = *(next - 1);
      // Cannot divide by zero, as a.time <= t < next->time. Between keys at 0.2 and 0.6, t = 0.3
      // blends a quarter of the way.
      c = Color::Lerp(a.color, next->color, (t - a.time) / (next->time - a.time));
    }
  }
  float alpha = 1.0f;
  if (!alphaKeys_.empty()) {
    const auto next = std::upper_bound(alphaKeys_.begin(), alphaKeys_.end(), t,
                                       [](float v, const GradientAlphaKey& k) { return v < k.time; });
    if (next == alphaKeys_.begin()) {
      alpha = next->alpha;
    } else if (next == alphaKeys_.end()) {
      alpha = alphaKeys_.back().alpha;
    } else {
      const GradientAlphaKey& a = *(next - 1);
      alpha = Mathf::Lerp(a.alpha, next->alpha, (t - a.time) / (next->time - a.time));
    }
  }
  // Replaces whatever alpha the colour keys carried, so opacity comes from the alpha keys alone.
  c.a = alpha;
  return c;
}

}  // namespace engine

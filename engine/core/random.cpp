#include "engine/core/random.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {
namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(std::uint64_t seed) {
  // splitmix64 never yields four zero words, the one state xoshiro cannot leave.
  std::uint64_t x = seed;
  for (auto& word : state_) word = SplitMix64(x);
}

std::uint64_t Random::NextU64() {
  // xoshiro256**
  const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

std::uint64_t Random::Below(std::uint64_t n) {
  // Reject the top partial block so that every residue is equally likely.
  const std::uint64_t threshold = (0 - n) % n;
  for (;;) {
    const std::uint64_t r = NextU64();
    if (r >= threshold) return r % n;
  }
}

int Random::Range(int a, int b) {
  if (b <= a) return a;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(Below(span)));
}

float Random::value() {
  // 24 random bits over 2^24 - 1 steps: exact floats from 0 to 1, both included.
  return static_cast<float>(NextU64() >> 40) / 16777215.0f;
}

float Random::Range(float a, float b) {
  const float t = value();
  // This form gives exactly a at t = 0 and exactly b at t = 1; rounding can step one ulp
  // outside, so the result is held to the range.
  const float v = a * (1.0f - t) + b * t;
  const float lo = Mathf::Min(a, b);
  const float hi = Mathf::Max(a, b);
  return v < lo ? lo : (v > hi ? hi : v);
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    const Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

Vector3 Random::onUnitSphere() {
  for (;;) {
    const Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    const float sqr = p.sqrMagnitude();
    // Tiny points are rejected so that normalising them stays accurate.
    if (sqr <= 1.0f && sqr > 1e-4f) return p / std::sqrt(sqr);
  }
}

Vector2 Random::insideUnitCircle() {
  for (;;) {
    const Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.sqrMagnitude() <= 1.0f) return p;
  }
}

Quaternion Random::rotation() {
  // A uniformly distributed unit quaternion: a point on the 4D unit sphere, drawn as two
  // points in the unit disc.
  float x, y, s1, u, v, s2;
  do {
    x = Range(-1.0f, 1.0f);
    y = Range(-1.0f, 1.0f);
    s1 = x * x + y * y;
  } while (s1 >= 1.0f);
  do {
    u = Range(-1.0f, 1.0f);
    v = Range(-1.0f, 1.0f);
    s2 = u * u + v * v;
  } while (s2 >= 1.0f || s2 <= 0.0f);
  const float k = std::sqrt((1.0f - s1) / s2);
  return Quaternion{x, y, u * k, v * k}.normalized();
}

int Random::Index(std::size_t count) {
  if (count == 0) {
    Log::Warning("Random: pick from an empty list");
    return -1;
  }
  return static_cast<int>(Below(count));
}

}  // namespace engine

#pragma once
// One seeded generator per device (the device owns it). The core is xoshiro256** seeded by
// splitmix64, and every distribution below is our own code, so one seed gives the same
// sequence on every machine and standard library.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0);

  std::uint64_t NextU64();
  std::uint32_t NextU32() { return static_cast<std::uint32_t>(NextU64() >> 32); }

  // Uniform in [a, b); a when b <= a.
  int Range(int a, int b);
  // Uniform between a and b, both ends included (either order).
  float Range(float a, float b);
  // Uniform in [0, 1], both ends included.
  float value();

  Vector3 insideUnitSphere();
  Vector3 onUnitSphere();
  Vector2 insideUnitCircle();
  // A uniformly distributed rotation.
  Quaternion rotation();

  // A uniform index into a list of `count` items; -1 (logged) when the list is empty.
  int Index(std::size_t count);
  // A uniformly chosen element; a default-made T (logged) for an empty list.
  template <class T>
  T Pick(const std::vector<T>& list) {
    const int i = Index(list.size());
    return i < 0 ? T{} : list[static_cast<std::size_t>(i)];
  }
  // Fisher-Yates: every order equally likely.
  template <class T>
  void Shuffle(std::vector<T>& list) {
    for (std::size_t i = list.size(); i > 1; --i) {
      const std::size_t j = static_cast<std::size_t>(Below(i));
      using std::swap;
      swap(list[i - 1], list[j]);
    }
  }

 private:
  // Uniform in [0, n) for n > 0, without modulo bias.
  std::uint64_t Below(std::uint64_t n);

  std::uint64_t state_[4];
};

}  // namespace engine

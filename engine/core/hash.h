#pragma once
// Fnv1a: the 64-bit FNV-1a hash over bytes, for digests that tell "same as before" (a
// layout's inputs, a build's inputs, a run's traffic). Not for security and not stable
// across machines of another byte order.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

struct Fnv1a {
  std::uint64_t value = 1469598103934665603ull;

  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  // The value's bytes as it lies in memory.
  template <class T>
  void Value(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof v);
  }
  // The length (as std::size_t), then the characters.
  void Text(std::string_view text) {
    Value(text.size());
    Bytes(text.data(), text.size());
  }
  // The count (as 64 bits), then the elements' bytes.
  template <class T>
  void List(const std::vector<T>& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Value(static_cast<std::uint64_t>(v.size()));
    Bytes(v.data(), v.size() * sizeof(T));
  }
};

}  // namespace engine

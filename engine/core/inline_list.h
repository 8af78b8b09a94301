#pragma once
// InlineList<T, N>: a list that keeps its first N items in place (on the stack, for a local)
// and only the rest on the heap. Passes that snapshot a few handles before calling out (a
// handler may add or destroy what they iterate) use it so that a steady frame allocates
// nothing.
//
//   InlineList<Ref<Component>, 8> targets;
//   for (...) targets.push_back(Ref<Component>(&c));
//   for (std::size_t i = 0; i < targets.size(); ++i) Use(targets[i]);

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

template <class T, std::size_t N>
class InlineList {
 public:
  void push_back(T value) {
    if (count_ < N) {
      inline_[count_] = std::move(value);
    } else {
      more_.push_back(std::move(value));
    }
    ++count_;
  }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t i) { return i < N ? inline_[i] : more_[i - N]; }
  const T& operator[](std::size_t i) const { return i < N ? inline_[i] : more_[i - N]; }

 private:
  std::array<T, N> inline_{};
  std::vector<T> more_;
  std::size_t count_ = 0;
};

}  // namespace engine

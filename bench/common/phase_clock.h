#pragma once
// Wall time and heap allocations between marks put into a device's phases, around the
// services' own handlers: a split of a frame stage by service (the device's own stage timing,
// FrameStageTimes, stops at the stage).

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/device.h"

namespace bench_common {

class PhaseClock {
 public:
  static constexpr int kFirst = -1'000'000;  // an order before every service's handler
  static constexpr int kLast = 1'000'000;    // and one after them
  static constexpr int kClosed = -1;         // a mark that only ends the open span
  struct Mark {
    engine::Phase phase;
    int order;
    int starts;  // the span that begins here (an index into the names), or kClosed
  };

  // Spans named `names`, begun and ended by `marks` on `device`.
  PhaseClock(engine::Device& device, std::vector<std::string> names, const std::vector<Mark>& marks);

  void Reset();
  int spans() const { return static_cast<int>(names_.size()); }
  const std::string& name(int span) const { return names_[span]; }
  double seconds(int span) const { return seconds_[span]; }
  std::uint64_t allocations(int span) const { return allocations_[span]; }

 private:
  void Reached(int starts);

  std::vector<std::string> names_;
  int open_ = kClosed;
  std::chrono::steady_clock::time_point since_;
  std::uint64_t allocsSince_ = 0;
  std::vector<double> seconds_;
  std::vector<std::uint64_t> allocations_;
};

}  // namespace bench_common

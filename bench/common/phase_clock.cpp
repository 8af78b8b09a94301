/*
 * Splits a device's frames into named spans: every mark reached closes the open span, adding its
 * wall time and allocations, and may open another.
 */
#include "bench/common/phase_clock.h"

#include <algorithm>
#include <utility>

#include "bench/common/allocation_counter.h"

namespace bench_common {

PhaseClock::PhaseClock(engine::Device& device, std::vector<std::string> names, const std::vector<Mark>& marks)
    : names_(std::move(names)), seconds_(names_.size(), 0.0), allocations_(names_.size(), 0) {
  for (const Mark& mark : marks) {
    // The handler keeps this address, so the clock must not move while the device runs.
    device.AddPhaseHandler(mark.phase, [this, starts = mark.starts](engine::Device&) { Reached(starts); }, mark.order);
  }
}

void PhaseClock::Reset() {
  std::fill(seconds_.begin(), seconds_.end(), 0.0);
  std::fill(allocations_.begin(), allocations_.end(), 0);
}

void PhaseClock::Reached(int starts) {
  const auto now = std::chrono::steady_clock::now();
  const std::uint64_t allocs = AllocationCount();
  // A kClosed mark leaves the following stretch uncounted.
  if (open_ != kClosed) {
    seconds_[open_] += std::chrono::duration<double>(now - since_).count();
    allocations_[open_] += allocs - allocsSince_;
  }
  open_ = starts;
  since_ = now;
  allocsSince_ = allocs;
}

}  // namespace bench_common

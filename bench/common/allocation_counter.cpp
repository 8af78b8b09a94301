/*
 * Every form of the global operator new here adds one to a count and its size to a byte total,
 * then takes memory from malloc or aligned_alloc; every delete form hands it back to free. The
 * throwing forms pass the result through OrThrow, and the nothrow forms return it as it is. A
 * delete takes nothing off the totals, so a difference of two readings tells what was allocated in
 * between, not what is still held.
 */
#include "bench/common/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so an allocation made by another file's static constructor is already
// counted.
std::atomic<std::uint64_t> allocationCount{0};
std::atomic<std::uint64_t> allocationBytes{0};

// A size of 0 still asks malloc for one byte, because malloc(0) may return null and OrThrow would
// take that for a failure. The request is counted before malloc runs, so a failed one counts too.
void* CountedAlloc(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  allocationBytes.fetch_add(size, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

// aligned_alloc wants a multiple of the alignment, so the size is rounded up: 100 bytes at
// alignment 64 become 128, and 0 becomes 64. The byte total still gets the 100 asked for.
void* CountedAlignedAlloc(std::size_t size, std::align_val_t alignment) {
  const auto a = static_cast<std::size_t>(alignment);
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  allocationBytes.fetch_add(size, std::memory_order_relaxed);
  return std::aligned_alloc(a, size == 0 ? a : (size + a - 1) / a * a);
}

void* OrThrow(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace bench_common {

std::uint64_t AllocationCount() { return allocationCount.load(std::memory_order_relaxed); }
std::uint64_t AllocationBytes() { return allocationBytes.load(std::memory_order_relaxed); }

}  // namespace bench_common

void* operator new(std::size_t size) { return OrThrow(CountedAlloc(size)); }
void* operator new[](std::size_t size) { return OrThrow(CountedAlloc(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t a) { return OrThrow(CountedAlignedAlloc(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return OrThrow(CountedAlignedAlloc(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return CountedAlignedAlloc(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return CountedAlignedAlloc(size, a);
}
// free takes memory from both malloc and aligned_alloc and ignores null, so the delete forms need
// neither the size nor the alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

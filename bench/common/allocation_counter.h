#pragma once
// Heap allocations of the program's C++ code, the engine's included: the program replaces the
// global operator new and delete (allocation_counter.cpp) to count them. The replacements live
// in a file of their own, so no caller inlines their malloc and free against its own new and
// delete. Allocations made with malloc by C libraries are not counted.

#include <cstdint>

namespace bench_common {

// Allocations and bytes asked for since the program started; callers take differences.
std::uint64_t AllocationCount();
std::uint64_t AllocationBytes();

}  // namespace bench_common

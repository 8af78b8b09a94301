#include <cstdio>
#include <cstdlib>

#include "engine/core/device.h"

namespace engine {
namespace {
// The device being stepped on this thread: a per-thread cursor, not shared state.
thread_local Device* t_current = nullptr;
}  // namespace

Device* Device::Current() { return t_current; }

Device::Scope::Scope(Device& device) : previous_(t_current) { t_current = &device; }
Device::Scope::~Scope() { t_current = previous_; }

void AbortNoDevice(const char* what) {
  std::fprintf(stderr, "[error] device-local %s used with no current device\n", what);
  std::abort();
}

}  // namespace engine

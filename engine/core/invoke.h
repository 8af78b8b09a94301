#pragma once
// Delayed and repeating calls of named methods (Behaviour::Invoke, InvokeRepeating,
// CancelInvoke, IsInvoking). They count game seconds, so they freeze at time scale 0, and
// they keep firing on disabled components and inactive objects: only a cancel or the
// component's destruction ends them (a call scheduled just before deactivating an object
// must still arrive).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/time.h"
#include "engine/core/value.h"

namespace engine {

class Component;
class Device;

// One per device (Device::Local<InvokeScheduler>()); the frame loop runs it in the
// DelayedCalls stage.
class InvokeScheduler {
 public:
  explicit InvokeScheduler(Device& device);
  ~InvokeScheduler();
  InvokeScheduler(const InvokeScheduler&) = delete;
  InvokeScheduler& operator=(const InvokeScheduler&) = delete;

  // Calls `method` with `args` on `target` after `delay` game seconds, then, when `rate` > 0,
  // every `rate` seconds. A method the target lacks, or lacks for these argument kinds, is
  // logged and nothing is scheduled (false).
  bool Schedule(Component& target, std::string_view method, double delay, double rate, ValueList args);

  // Runs the calls that are due, by due time, then in scheduling order. A repeating call
  // runs at most once per pass; its next due time is its last one plus its rate, so a call
  // that fell behind catches up one per frame. Calls scheduled during the pass wait for the
  // next one.
  void RunDue();

  void Cancel(const Component& target);
  void Cancel(const Component& target, std::string_view method);
  bool IsInvoking(const Component& target) const;
  bool IsInvoking(const Component& target, std::string_view method) const;
  // The component is being destroyed.
  void CancelAllOn(const Component& target) { Cancel(target); }

  std::size_t pendingCount() const { return live_; }

 private:
  struct Entry {
    std::uint64_t sequence = 0;
    const Component* identity = nullptr;
    Ref<Component> target;
    std::string method;
    ValueList args;
    double due = 0.0;
    double rate = 0.0;  // 0: once
    bool live = true;
  };

  void Kill(Entry& entry);
  void Compact();

  const Time& time_;
  std::vector<std::unique_ptr<Entry>> entries_;  // scheduling order
  std::vector<Entry*> due_;                      // scratch of RunDue
  std::uint64_t nextSequence_ = 1;
  std::size_t live_ = 0;
  bool running_ = false;
  bool dirty_ = false;
};

}  // namespace engine

/*
 * Keeps a list of delayed and repeating method calls and makes the due ones whenever RunDue is
 * called. The Behaviour members at the end look up the current device's scheduler and hand it the
 * component; Schedule checks the call and appends an entry with its due time. Cancelling only
 * marks an entry dead, because a running pass may still hold a pointer to it. Compact then frees
 * the dead entries, at once when no pass is running and otherwise when the pass ends.
 */
#include "engine/core/invoke.h"

#include <algorithm>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/methods.h"
#include "engine/core/object.h"

namespace engine {

InvokeScheduler::InvokeScheduler(Device& device) : time_(device.time()) {}

InvokeScheduler::~InvokeScheduler() = default;

bool InvokeScheduler::Schedule(Component& target, std::string_view method, double delay, double rate,
                               ValueList args) {
  // Checked now rather than at each firing, so a bad repeating call logs once.
  if (FindMethod(target, method, args) == nullptr) {
    detail::LogBadCall(target, method, args, HasMethod(target, method));
    return false;
  }
  // Each entry has its own heap block, so the pointers RunDue collects stay valid when a method it
  // calls schedules more and entries_ grows.
  auto entry = std::make_unique<Entry>();
  entry->sequence = nextSequence_++;
  // The address is only compared, in Cancel and IsInvoking; the call itself goes through the Ref,
  // which is checked first.
  entry->identity = &target;
  entry->target = Ref<Component>(&target);
  entry->method = std::string(method);
  entry->args = std::move(args);
  // A negative delay counts as 0. At time 10 a delay of 2.5 gives a due time of 12.5.
  entry->due = time_.time + std::max(0.0, delay);
  entry->rate = rate;
  entries_.push_back(std::move(entry));
  ++live_;
  return true;
}

// Does nothing on a dead entry, so live_ drops once per entry however often it is cancelled.
void InvokeScheduler::Kill(Entry& entry) {
  if (!entry.live) return;
  entry.live = false;
  --live_;
  dirty_ = true;
}

void InvokeScheduler::RunDue() {
  // A called method that gets back here returns at once; a nested pass would clear due_ under the
  // outer loop.
  if (running_ || live_ == 0) return;
  running_ = true;
  const double now = time_.time;
  due_.clear();
  for (const auto& e : entries_) {
    if (e->live && e->due <= now) due_.push_back(e.get());
  }
  // std::sort does not keep the order of equal items, so the sequence number settles equal due
  // times.
  std::sort(due_.begin(), due_.end(), [](const Entry* a, const Entry* b) {
    return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
  });
  // Entries stay in memory until the pass ends, so a call may cancel or schedule freely.
  for (std::size_t i = 0; i < due_.size(); ++i) {
    Entry& e = *due_[i];
    if (!e.live) continue;  // cancelled by an earlier call of this pass
    Component* target = e.target.get();
    if (target == nullptr) {
      Kill(e);
      continue;
    }
    if (e.rate > 0.0) {
      // Counted from the old due time, not from now, so the rhythm does not drift. With rate 0.5,
      // an entry due at 1.0 and run at 2.2 is next due at 1.5, and so runs again in the next pass.
      e.due += e.rate;
    } else {
      Kill(e);  // IsInvoking inside the call already reads false
    }
    CallMethod(*target, e.method, e.args);
  }
  due_.clear();
  running_ = false;
  if (dirty_) Compact();
}

void InvokeScheduler::Cancel(const Component& target) {
  if (live_ == 0) return;
  for (const auto& e : entries_) {
    if (e->live && e->identity == &target) Kill(*e);
  }
  if (dirty_ && !running_) Compact();
}

void InvokeScheduler::Cancel(const Component& target, std::string_view method) {
  for (const auto& e : entries_) {
    if (e->live && e->identity == &target && e->method == method) Kill(*e);
  }
  if (dirty_ && !running_) Compact();
}

bool InvokeScheduler::IsInvoking(const Component& target) const {
  for (const auto& e : entries_) {
    if (e->live && e->identity == &target) return true;
  }
  return false;
}

bool InvokeScheduler::IsInvoking(const Component& target, std::string_view method) const {
  for (const auto& e : entries_) {
    if (e->live && e->identity == &target && e->method == method) return true;
  }
  return false;
}

void InvokeScheduler::Compact() {
  std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->live; });
  dirty_ = false;
}

// --- Behaviour's delayed-call members ----------------------------------------------------

namespace {

// Cancels and queries pass false: they neither create a scheduler nor log when there is no device.
InvokeScheduler* Scheduler(bool create) {
  Device* device = Device::Current();
  if (device == nullptr) {
    if (create) Log::Error("Delayed call with no current device");
    return nullptr;
  }
  return create ? &device->Local<InvokeScheduler>() : device->FindLocal<InvokeScheduler>();
}

}  // namespace

void Behaviour::Invoke(std::string_view method, double delay, ValueList args) {
  if (InvokeScheduler* s = Scheduler(true)) s->Schedule(*this, method, delay, 0.0, std::move(args));
}

void Behaviour::InvokeRepeating(std::string_view method, double first, double rate, ValueList args) {
  // Written as a negated test so that NaN is refused too. A rate of 0 would reach Schedule as a
  // call made once.
  if (!(rate > 0.0)) {
    Log::Error(ToString() + ": InvokeRepeating('" + std::string(method) + "') needs a rate above 0, got " +
               Value(rate).ToString() + "; ignored");
    return;
  }
  if (InvokeScheduler* s = Scheduler(true)) s->Schedule(*this, method, first, rate, std::move(args));
}

void Behaviour::CancelInvoke() {
  if (InvokeScheduler* s = Scheduler(false)) s->Cancel(*this);
}

void Behaviour::CancelInvoke(std::string_view method) {
  if (InvokeScheduler* s = Scheduler(false)) s->Cancel(*this, method);
}

bool Behaviour::IsInvoking() const {
  const InvokeScheduler* s = Scheduler(false);
  return s != nullptr && s->IsInvoking(*this);
}

bool Behaviour::IsInvoking(std::string_view method) const {
  const InvokeScheduler* s = Scheduler(false);
  return s != nullptr && s->IsInvoking(*this, method);
}

}  // namespace engine

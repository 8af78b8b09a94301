#include "engine/core/simulation.h"

#include <algorithm>

namespace engine {
namespace {

// 2024-01-01T00:00:00Z in 100-ns ticks since 0001-01-01: the simulated devices' clock start.
constexpr std::int64_t kSimUtcStart = 638396640000000000LL;
// Frame times are sums of doubles; a frame due within this much of a limit still runs.
constexpr double kSlack = 1e-9;

std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

Simulation::Simulation(SimulationOptions options) : options_(options) {
  if (!(options_.fps > 0.0)) options_.fps = 60.0;
  if (!(options_.frameJitter > 0.0)) options_.frameJitter = 0.0;
}

Simulation::~Simulation() {
  // Newest first, like a process tearing down its devices.
  while (!slots_.empty()) slots_.pop_back();
}

double Simulation::Interval(Slot& slot) {
  double interval = 1.0 / options_.fps;
  if (options_.frameJitter > 0.0) {
    const double unit = static_cast<double>(slot.jitter.NextU64() >> 11) * (1.0 / 9007199254740992.0);
    interval += unit * options_.frameJitter;
  }
  return interval;
}

int Simulation::AddDevice(DeviceSettings settings, std::shared_ptr<const AppContent> content, AppInfo app) {
  const int index = static_cast<int>(slots_.size());
  settings.index = index;
  if (settings.utcStartTicks == 0) {
    settings.utcStartTicks = kSimUtcStart + static_cast<std::int64_t>(clock_.now_ * 1e7);
  }
  Slot slot{std::make_unique<Device>(std::move(settings), std::move(content), std::move(app)),
            Random(Mix(options_.seed ^ Mix(static_cast<std::uint64_t>(index) + 1))), 0.0, clock_.now_, 0, false};
  slot.nextDue = clock_.now_ + Interval(slot);
  slots_.push_back(std::move(slot));
  return index;
}

Device* Simulation::device(int index) const {
  if (index < 0 || index >= deviceCount()) return nullptr;
  return slots_[static_cast<std::size_t>(index)].device.get();
}

std::int64_t Simulation::framesRun(int index) const {
  if (index < 0 || index >= deviceCount()) return 0;
  return slots_[static_cast<std::size_t>(index)].frames;
}

void Simulation::AddParticipant(SimParticipant& participant) { participants_.push_back(&participant); }

void Simulation::RemoveParticipant(SimParticipant& participant) {
  participants_.erase(std::remove(participants_.begin(), participants_.end(), &participant), participants_.end());
}

void Simulation::Pause(int index) {
  Device* d = device(index);
  if (d == nullptr) return;
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.paused) return;
  d->Notify(AppNotice::Pause, /*now*/ true);
  slot.paused = true;
}

void Simulation::Resume(int index) {
  Device* d = device(index);
  if (d == nullptr) return;
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  if (!slot.paused) return;
  slot.paused = false;
  d->Notify(AppNotice::Resume);
  slot.nextDue = clock_.now_ + Interval(slot);
}

bool Simulation::paused(int index) const {
  if (index < 0 || index >= deviceCount()) return false;
  return slots_[static_cast<std::size_t>(index)].paused;
}

void Simulation::Remove(int index) {
  if (index < 0 || index >= deviceCount()) return;
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.device && slot.device->inFrame()) {
    slot.removeAfterFrame = true;
    return;
  }
  slot.device.reset();
}

double Simulation::NextDue() const {
  double best = -1.0;
  for (const Slot& s : slots_) {
    if (!s.device || s.paused || s.device->stopped()) continue;
    if (best < 0.0 || s.nextDue < best) best = s.nextDue;
  }
  return best;
}

bool Simulation::Step() {
  const double due = NextDue();
  if (due < 0.0) return false;
  clock_.now_ = std::max(clock_.now_, due);
  for (std::size_t i = 0; i < participants_.size(); ++i) participants_[i]->Step(clock_.now_);
  // By index, over the devices there were: a frame may add one (which moves the slots; it is
  // first due an interval from now) or remove its own device.
  const std::size_t count = slots_.size();
  for (std::size_t i = 0; i < count; ++i) {
    {
      Slot& s = slots_[i];
      if (!s.device || s.paused || s.device->stopped()) continue;
      if (s.nextDue > clock_.now_ + kSlack) continue;
      const double realDt = clock_.now_ - s.lastFrame;
      s.lastFrame = clock_.now_;
      s.device->Frame(realDt);
    }
    Slot& s = slots_[i];
    ++s.frames;
    s.nextDue += Interval(s);
    if (s.removeAfterFrame) s.device.reset();
  }
  return true;
}

void Simulation::RunUntil(double time) {
  for (;;) {
    const double due = NextDue();
    if (due < 0.0 || due > time + kSlack) break;
    Step();
  }
  if (clock_.now_ < time) clock_.now_ = time;
}

}  // namespace engine

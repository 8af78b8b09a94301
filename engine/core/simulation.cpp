#include "engine/core/simulation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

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

// Threads that run the frames of one instant with the simulation's own thread. Each frame is
// taken by whichever thread is free; a device keeps no state of the thread that ran it (its
// current-device scope is set by its frame). Instants follow each other closely, so a thread
// that has finished looks for the next one for a short while before it sleeps.
class Simulation::Workers {
 public:
  explicit Workers(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  std::size_t threads() const { return threads_.size(); }

  // Runs job(k) for every k below n and returns when all are done; the error of the lowest k
  // that threw is thrown here.
  template <class Job>
  void Run(std::size_t n, Job&& job) {
    errors_.assign(n, nullptr);
    job_ = [&job](std::size_t k) { job(k); };
    count_ = n;
    next_.store(0, std::memory_order_relaxed);
    busy_.store(threads_.size(), std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      generation_.fetch_add(1, std::memory_order_release);
      if (sleeping_ > 0) wake_.notify_all();
    }
    Drain();
    for (int i = 0; i < kSpins && busy_.load(std::memory_order_acquire) != 0; ++i) std::this_thread::yield();
    if (busy_.load(std::memory_order_acquire) != 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return busy_.load(std::memory_order_acquire) == 0; });
    }
    job_ = nullptr;
    for (std::exception_ptr& error : errors_) {
      if (error) std::rethrow_exception(error);
    }
  }

 private:
  static constexpr int kSpins = 1000;

  void Loop() {
    std::uint64_t seen = 0;
    for (;;) {
      for (int i = 0; i < kSpins && generation_.load(std::memory_order_acquire) == seen &&
                      !stop_.load(std::memory_order_acquire);
           ++i) {
        std::this_thread::yield();
      }
      if (generation_.load(std::memory_order_acquire) == seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        ++sleeping_;
        wake_.wait(lock, [&] {
          return stop_.load(std::memory_order_acquire) || generation_.load(std::memory_order_acquire) != seen;
        });
        --sleeping_;
      }
      if (stop_.load(std::memory_order_acquire)) return;
      seen = generation_.load(std::memory_order_acquire);
      Drain();
      if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_one();
      }
    }
  }
  void Drain() {
    for (;;) {
      const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
      if (k >= count_) return;
      try {
        job_(k);
      } catch (...) {
        errors_[k] = std::current_exception();
      }
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // Written by the simulation's thread before an instant is published, read by the workers.
  std::function<void(std::size_t)> job_;
  std::size_t count_ = 0;
  std::vector<std::exception_ptr> errors_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> busy_{0};
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> stop_{false};
  int sleeping_ = 0;  // under the mutex
};

Simulation::Simulation(SimulationOptions options) : options_(options) {
  if (!(options_.fps > 0.0)) options_.fps = 60.0;
  if (!(options_.frameJitter > 0.0)) options_.frameJitter = 0.0;
  if (options_.threads < 1) options_.threads = 1;
  if (!(options_.shareAbove >= 0.0)) options_.shareAbove = 0.0;
}

Simulation::~Simulation() {
  workers_.reset();
  // Newest first, like a process tearing down its devices.
  while (!slots_.empty()) slots_.pop_back();
}

void Simulation::CheckSerial(const char* what, int index) const {
  if (!parallel_) return;
  const Device* own = Device::Current();
  if (own != nullptr && index >= 0 && index < deviceCount() && slots_[static_cast<std::size_t>(index)].device.get() == own) {
    return;
  }
  std::fprintf(stderr, "[error] simulation: %s of device %d from a frame running on several threads\n", what, index);
  std::abort();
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
  CheckSerial("AddDevice", -1);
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
  CheckSerial("Pause", index);
  Device* d = device(index);
  if (d == nullptr) return;
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.paused) return;
  d->Notify(AppNotice::Pause, /*now*/ true);
  slot.paused = true;
}

void Simulation::Resume(int index) {
  CheckSerial("Resume", index);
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
  CheckSerial("Remove", index);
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
  BeforeDevices(clock_.now_);
  if (options_.threads > 1) {
    StepDevicesInParallel();
  } else {
    StepDevicesInOrder();
  }
  AfterDevices(clock_.now_);
  return true;
}

void Simulation::StepDevicesInOrder() {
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
}

void Simulation::StepDevicesInParallel() {
  due_.clear();
  dueDt_.clear();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    if (!s.device || s.paused || s.device->stopped()) continue;
    if (s.nextDue > clock_.now_ + kSlack) continue;
    due_.push_back(i);
    dueDt_.push_back(clock_.now_ - s.lastFrame);
    s.lastFrame = clock_.now_;
  }
  dueCost_.assign(due_.size(), 0.0);
  auto frame = [this](std::size_t k) {
    const auto start = std::chrono::steady_clock::now();
    slots_[due_[k]].device->Frame(dueDt_[k]);
    dueCost_[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Handing frames to other threads costs some microseconds an instant: frames that cost less
  // than that together (devices idling in a menu) run one by one on this thread. Which thread
  // runs a frame never changes what it does.
  const bool worthSharing = frameCost_ * static_cast<double>(due_.size()) >= options_.shareAbove;
  std::exception_ptr error;
  parallel_ = true;
  try {
    if (due_.size() == 1 || !worthSharing) {
      for (std::size_t k = 0; k < due_.size(); ++k) frame(k);
    } else if (!due_.empty()) {
      const std::size_t helpers = std::min(static_cast<std::size_t>(options_.threads) - 1, due_.size() - 1);
      if (!workers_ || workers_->threads() < helpers) {
        workers_.reset();
        workers_ = std::make_unique<Workers>(static_cast<int>(helpers));
      }
      workers_->Run(due_.size(), frame);
    }
  } catch (...) {
    error = std::current_exception();
  }
  parallel_ = false;
  for (double cost : dueCost_) frameCost_ += (cost - frameCost_) * 0.05;
  // The bookkeeping of the instant, in index order, as if the frames had run one by one.
  for (std::size_t i : due_) {
    Slot& s = slots_[i];
    ++s.frames;
    s.nextDue += Interval(s);
    if (s.removeAfterFrame) s.device.reset();
  }
  if (error) std::rethrow_exception(error);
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

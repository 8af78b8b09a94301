#include "engine/core/simulation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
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

// Threads that run the frames of one instant with the simulation's own thread (thread 0).
//
// An instant is published as one word: its number, a closed flag and its frame count. Each
// frame has a home thread, so a device runs on the same core from instant to instant and
// finds its data in that core's cache; a thread takes its own frames first, then any frame
// still free, costliest first, so that no thread idles while another holds two. A frame is
// taken by a compare-and-swap of its claim to the instant's number. Threads that read the
// instant's lists say so first, each in a flag of its own; the simulation's thread closes the
// instant and waits for them to leave before it changes the lists, so a thread late from an
// earlier instant reads nothing stale. A device keeps no state of the thread that ran it (its
// current-device scope is set by its frame). Instants follow each other within microseconds,
// so a thread that finds nothing spins a while before it parks, and parked threads are woken
// only when there are any.
class Simulation::Workers {
 public:
  static constexpr std::size_t kMaxFrames = 1024;

  explicit Workers(int threads)
      : claims_(std::make_unique<Claim[]>(kMaxFrames)),
        stride_(static_cast<std::size_t>(threads) + 1),
        inside_(std::make_unique<Inside[]>(stride_)) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { Loop(static_cast<std::size_t>(i) + 1); });
  }
  ~Workers() {
    stop_.store(true, std::memory_order_seq_cst);
    wake_.fetch_add(1, std::memory_order_seq_cst);
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // The threads taking frames, the simulation's own included.
  std::size_t stride() const { return stride_; }

  // Runs job(k) for every k below n and returns when all are done. Frame k's home thread is
  // home[k] % stride(); `order` lists every k, the first to be taken by a thread with no
  // frame of its own left first. The error of the lowest k that threw is thrown here.
  template <class Job>
  void Run(std::size_t n, const std::size_t* home, const std::size_t* order, Job&& job) {
    if (n == 0) return;
    if (n > kMaxFrames) std::abort();  // never more than one frame per device
    errors_.assign(n, nullptr);
    const std::function<void(std::size_t)> run = [&job](std::size_t k) { job(k); };
    job_ = &run;
    home_ = home;
    order_ = order;
    finished_.store(0, std::memory_order_relaxed);
    instant_ = instant_ % kLastInstant + 1;  // never 0, the claims' first value
    work_.store(Word(instant_, false, n), std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
      wake_.fetch_add(1, std::memory_order_seq_cst);
      wake_.notify_all();
    }
    Take(instant_, n, 0);
    WaitUntil([&] { return finished_.load(std::memory_order_acquire) == n; });
    work_.store(Word(instant_, true, n), std::memory_order_seq_cst);
    for (std::size_t t = 1; t < stride_; ++t) {
      WaitUntil([&] { return !inside_[t].value.load(std::memory_order_seq_cst); });
    }
    job_ = nullptr;
    home_ = order_ = nullptr;
    for (std::exception_ptr& error : errors_) {
      if (error) std::rethrow_exception(error);
    }
  }

 private:
  static constexpr std::uint64_t kLastInstant = 0xFFFFFFFFu;
  // How long a thread that found nothing to do spins before it parks.
  static constexpr std::chrono::microseconds kSpinFor{500};
  static constexpr int kSpinsPerYield = 64;

  struct alignas(64) Claim {
    std::atomic<std::uint64_t> instant{0};  // the last instant whose frame k was taken
  };
  struct alignas(64) Inside {
    std::atomic<bool> value{false};  // the thread may be reading the instant's lists
  };

  static std::uint64_t Word(std::uint64_t instant, bool closed, std::size_t count) {
    return instant << 32 | (closed ? 1ull << 31 : 0) | static_cast<std::uint64_t>(count);
  }
  static std::uint64_t InstantOf(std::uint64_t word) { return word >> 32; }
  static bool Closed(std::uint64_t word) { return (word >> 31 & 1) != 0; }
  static std::size_t CountOf(std::uint64_t word) { return static_cast<std::size_t>(word & 0x7FFFFFFF); }

  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
  // Spins, and now and then lets another thread of this core run: on a machine with more
  // busy threads than cores the frame being waited for may be one of them.
  template <class Done>
  static void WaitUntil(Done&& done) {
    for (std::uint64_t spins = 1; !done(); ++spins) {
      Pause();
      if (spins % kSpinsPerYield == 0) std::this_thread::yield();
    }
  }

  bool TryRun(std::uint64_t instant, std::size_t k) {
    std::atomic<std::uint64_t>& claim = claims_[k].instant;
    std::uint64_t seen = claim.load(std::memory_order_relaxed);
    if (seen == instant || !claim.compare_exchange_strong(seen, instant, std::memory_order_acq_rel)) return false;
    try {
      (*job_)(k);
    } catch (...) {
      errors_[k] = std::current_exception();
    }
    finished_.fetch_add(1, std::memory_order_acq_rel);
    return true;
  }
  // This thread's own frames of the instant, then any left (the count of finished frames
  // spares the last thread a look at every claim).
  void Take(std::uint64_t instant, std::size_t n, std::size_t me) {
    for (std::size_t k = 0; k < n; ++k) {
      if (home_[k] % stride_ == me) TryRun(instant, k);
    }
    for (std::size_t i = 0; i < n && finished_.load(std::memory_order_relaxed) < n; ++i) TryRun(instant, order_[i]);
  }

  void Loop(std::size_t me) {
    std::uint64_t seen = 0;  // the last instant this thread took part in
    for (;;) {
      std::uint64_t word = work_.load(std::memory_order_acquire);
      if (InstantOf(word) == seen || Closed(word)) {
        const auto until = std::chrono::steady_clock::now() + kSpinFor;
        for (int i = 1;; ++i) {
          if (stop_.load(std::memory_order_relaxed)) return;
          Pause();
          word = work_.load(std::memory_order_acquire);
          if (InstantOf(word) != seen && !Closed(word)) break;
          if (i % kSpinsPerYield == 0) {
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::yield();
          }
        }
      }
      if (InstantOf(word) == seen || Closed(word)) {
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        const std::uint32_t ticket = wake_.load(std::memory_order_seq_cst);
        word = work_.load(std::memory_order_seq_cst);
        if ((InstantOf(word) == seen || Closed(word)) && !stop_.load(std::memory_order_seq_cst)) {
          wake_.wait(ticket, std::memory_order_seq_cst);
        }
        sleepers_.fetch_sub(1, std::memory_order_seq_cst);
        if (stop_.load(std::memory_order_acquire)) return;
        continue;
      }
      std::atomic<bool>& inside = inside_[me].value;
      inside.store(true, std::memory_order_seq_cst);
      word = work_.load(std::memory_order_seq_cst);
      if (!Closed(word)) {
        seen = InstantOf(word);
        Take(seen, CountOf(word), me);
      }
      inside.store(false, std::memory_order_seq_cst);
    }
  }

  std::unique_ptr<Claim[]> claims_;
  const std::size_t stride_;
  std::unique_ptr<Inside[]> inside_;  // by thread
  std::vector<std::thread> threads_;
  // The instant's lists: written by the simulation's thread while no other thread is inside.
  const std::function<void(std::size_t)>* job_ = nullptr;
  const std::size_t* home_ = nullptr;
  const std::size_t* order_ = nullptr;
  std::vector<std::exception_ptr> errors_;
  std::uint64_t instant_ = 0;  // the simulation's thread's count of instants
  std::atomic<std::uint64_t> work_{0};
  std::atomic<std::size_t> finished_{0};
  std::atomic<std::uint32_t> wake_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stop_{false};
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
  // Handing frames to other threads costs a few microseconds an instant: frames that cost less
  // than that together (a device or two idling in a menu) run one by one on this thread. Which
  // thread runs a frame never changes what it does.
  double expected = 0.0;
  for (std::size_t i : due_) expected += slots_[i].cost > 0.0 ? slots_[i].cost : frameCost_;
  const bool worthSharing = expected >= options_.shareAbove;
  std::exception_ptr error;
  parallel_ = true;
  try {
    if (due_.size() == 1 || !worthSharing) {
      for (std::size_t k = 0; k < due_.size(); ++k) frame(k);
    } else if (!due_.empty()) {
      // One thread for each device up to the thread count, kept from instant to instant.
      const std::size_t helpers = std::min(static_cast<std::size_t>(options_.threads), slots_.size()) - 1;
      if (!workers_ || workers_->stride() < helpers + 1) {
        workers_.reset();
        workers_ = std::make_unique<Workers>(static_cast<int>(helpers));
      }
      // Frames a thread takes once its own are done: the costliest first, ties in index order.
      dueOrder_.resize(due_.size());
      for (std::size_t k = 0; k < due_.size(); ++k) dueOrder_[k] = k;
      std::stable_sort(dueOrder_.begin(), dueOrder_.end(),
                       [this](std::size_t a, std::size_t b) { return slots_[due_[a]].cost > slots_[due_[b]].cost; });
      workers_->Run(due_.size(), due_.data(), dueOrder_.data(), frame);
    }
  } catch (...) {
    error = std::current_exception();
  }
  parallel_ = false;
  for (std::size_t k = 0; k < due_.size(); ++k) {
    const double cost = dueCost_[k];
    frameCost_ += (cost - frameCost_) * 0.05;
    double& own = slots_[due_[k]].cost;
    own = own > 0.0 ? own + (cost - own) * 0.2 : cost;
  }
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

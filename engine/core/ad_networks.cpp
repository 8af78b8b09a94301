/*
 * Plays out scripted ad behaviour for a device. Each initialisation, load, request or show is
 * recorded first, its outcome is settled during the call from the script, and the report of it is
 * queued for the next frame. Each service owns one queue, so its reports arrive in the order of
 * the calls that caused them. Network 1 reports to a single listener looked up at delivery, while
 * network 3 raises events. A load fills the cache at delivery, but a show normally empties it
 * during the call.
 */
#include "engine/core/ad_networks.h"

#include <functional>
#include <utility>

namespace engine {

// The callbacks a service owes for the next frame. The queue runs in the BeforeFrame phase
// and takes only what was queued before it began: a callback that calls the network again
// gets its own answers a frame later, as a real network answers later too.
class CallbackQueue {
 public:
  // The phase handler captures this, so the queue must keep its address while registered. Copying
  // is therefore deleted, and the destructor unregisters the handler before the object goes.
  explicit CallbackQueue(Device& device) : device_(device) {
    handler_ = device_.AddPhaseHandler(Phase::BeforeFrame, [this](Device&) { Run(); });
  }
  ~CallbackQueue() { device_.RemovePhaseHandler(handler_); }
  CallbackQueue(const CallbackQueue&) = delete;
  CallbackQueue& operator=(const CallbackQueue&) = delete;

  void Add(std::function<void()> call) { pending_.push_back(std::move(call)); }

 private:
  void Run() {
    if (pending_.empty()) return;
    // Swapping into a local list empties pending_ before the first call, so an Add made by a
    // callback cannot reallocate the vector being iterated.
    std::vector<std::function<void()>> due;
    due.swap(pending_);
    for (const std::function<void()>& call : due) call();
  }

  Device& device_;
  int handler_ = 0;
  std::vector<std::function<void()>> pending_;
};

namespace {

// Takes the next scripted outcome, or the fallback once the queue has run out. With one Skipped in
// a placement's shows, the first show ends SKIPPED and the second COMPLETED, the default.
template <class Q>
typename Q::value_type PopOr(Q& queue, typename Q::value_type fallback) {
  if (queue.empty()) return fallback;
  typename Q::value_type front = std::move(queue.front());
  queue.pop_front();
  return front;
}

}  // namespace

// --- Ad network 1 ----------------------------------------------------------------------------

const char* AdNetwork1::ShowStateName(ShowState state) {
  switch (state) {
    case ShowState::COMPLETED: return "COMPLETED";
    case ShowState::SKIPPED: return "SKIPPED";
    case ShowState::UNKNOWN: return "UNKNOWN";
  }
  return "UNKNOWN";
}

AdNetwork1::AdNetwork1(Device& device) : queue_(std::make_unique<CallbackQueue>(device)) {}
// Defined here because destroying the unique_ptr needs the complete CallbackQueue, which the
// header only declares.
AdNetwork1::~AdNetwork1() = default;

AdNetwork1& AdNetwork1::Current() { return DeviceLocal<AdNetwork1>::Current(); }
AdNetwork1& AdNetwork1::Of(Device& device) { return device.Local<AdNetwork1>(); }

// The raw listener pointer cannot tell that its object is gone, so the owner reference is tested
// first. Callbacks ask again at delivery instead of capturing the pointer, because a later
// Initialize may have replaced the listener by then.
AdNetwork1::Listener* AdNetwork1::LiveListener() const { return listenerOwner_.get() != nullptr ? listener_ : nullptr; }

// Needs script_ to be set. An unknown placement is inserted with empty queues and so gets the
// default outcomes.
AdNetwork1::PlacementScript& AdNetwork1::PlacementOf(const std::string& placement) {
  return script_->placements[placement];
}

bool AdNetwork1::IsLoaded(const std::string& placement) const {
  auto it = loaded_.find(placement);
  return it != loaded_.end() && it->second;
}

void AdNetwork1::InitializeWith(std::string projectId, bool testMode, Ref<Object> owner, Listener* listener) {
  initializations_.push_back(Initialization{std::move(projectId), testMode});
  listenerOwner_ = owner;
  listener_ = listener;
  if (!script_) {
    queue_->Add([this] {
      if (Listener* l = LiveListener()) l->OnNetwork1InitializationFailed(kNotAvailable, kNotAvailableMessage);
    });
    return;
  }
  if (script_->initializes) {
    queue_->Add([this] {
      // Set before the listener is told, so IsInitialized is already true inside its callback, and
      // set even when no listener is left.
      initialized_ = true;
      if (Listener* l = LiveListener()) l->OnNetwork1InitializationComplete();
    });
  } else {
    // Both texts are copied now, so editing the script before the next frame does not change this
    // answer.
    queue_->Add([this, error = script_->initError, message = script_->initMessage] {
      if (Listener* l = LiveListener()) l->OnNetwork1InitializationFailed(error, message);
    });
  }
}

void AdNetwork1::Load(const std::string& placement) {
  loads_.push_back(placement);
  if (!script_) {
    queue_->Add([this, placement] {
      if (Listener* l = LiveListener()) l->OnNetwork1AdLoadFailed(placement, kNotAvailable, kNotAvailableMessage);
    });
    return;
  }
  const ScriptedLoad load = PopOr(PlacementOf(placement).loads, {});
  queue_->Add([this, placement, load] {
    // A failed load leaves loaded_ alone, so an ad loaded earlier can still be shown.
    if (load.outcome == LoadOutcome::Loaded) {
      loaded_[placement] = true;
      if (Listener* l = LiveListener()) l->OnNetwork1AdLoaded(placement);
    } else if (Listener* l = LiveListener()) {
      l->OnNetwork1AdLoadFailed(placement, load.error, load.message);
    }
  });
}

void AdNetwork1::Show(const std::string& placement) {
  shows_.push_back(placement);
  if (!IsLoaded(placement)) {
    std::string message = placement;
    message += " is not loaded";
    queue_->Add([this, placement, message = std::move(message)] {
      if (Listener* l = LiveListener()) l->OnNetwork1ShowFailure(placement, kNotReady, message);
    });
    return;
  }
  // Cleared during the call, so a second show in the same frame already ends in NOT_READY.
  loaded_[placement] = false;  // a shown ad is used up
  // script_ is set here: only a scripted load marks a placement loaded, and SetScript cannot take
  // a script away.
  const ScriptedShow show = PopOr(PlacementOf(placement).shows, {});
  queue_->Add([this, placement, show] {
    Listener* l = LiveListener();
    if (l == nullptr) return;
    if (show.outcome == ShowOutcome::Failed) {
      l->OnNetwork1ShowFailure(placement, show.error, show.message);
      return;
    }
    l->OnNetwork1ShowStart(placement);
    // The listener may have gone during the start.
    l = LiveListener();
    if (l == nullptr) return;
    const ShowState state = show.outcome == ShowOutcome::Completed ? ShowState::COMPLETED
                            : show.outcome == ShowOutcome::Skipped ? ShowState::SKIPPED
                                                                   : ShowState::UNKNOWN;
    l->OnNetwork1ShowComplete(placement, state);
  });
}

// --- Ad network 3 ----------------------------------------------------------------------------

AdNetwork3::AdNetwork3(Device& device) : queue_(std::make_unique<CallbackQueue>(device)) {}
AdNetwork3::~AdNetwork3() = default;

AdNetwork3& AdNetwork3::Current() { return DeviceLocal<AdNetwork3>::Current(); }
AdNetwork3& AdNetwork3::Of(Device& device) { return device.Local<AdNetwork3>(); }

// Dereferences script_, so callers must check it first.
AdNetwork3::KindScript& AdNetwork3::ScriptOf(Kind kind) {
  return kind == Kind::Interstitial ? script_->interstitial : script_->rewarded;
}

int AdNetwork3::CountOf(const std::vector<Call>& calls, Kind kind) {
  int n = 0;
  for (const Call& call : calls) n += call.kind == kind ? 1 : 0;
  return n;
}

void AdNetwork3::Initialize() {
  ++initializations_;
  // Without a script, or with one that does not initialise, the attempt is only counted and no
  // event tells of it.
  if (!script_ || !script_->initializes) return;
  queue_->Add([this] {
    initialized_ = true;
    initialized.Raise();
  });
}

bool AdNetwork3::HasCached(Kind kind, const std::string& location) const {
  const Cache& cache = CacheOf(kind);
  // Uses find because the cache is const here; a location never asked for simply counts as not
  // cached.
  auto it = cache.find(location);
  return it != cache.end() && it->second;
}

void AdNetwork3::SetCached(Kind kind, bool cached, const std::string& location) { CacheOf(kind)[location] = cached; }

void AdNetwork3::Request(Kind kind, const std::string& location) {
  requests_.push_back(Call{kind, location});
  if (!script_) return;
  // An unfilled request is reported for interstitials only; an unfilled rewarded request stays
  // silent.
  if (ScriptOf(kind).fills) {
    queue_->Add([this, kind, location] { CacheOf(kind)[location] = true; });
  } else if (kind == Kind::Interstitial) {
    queue_->Add([this, location] { interstitialFailedToLoad.Raise(location); });
  }
}

void AdNetwork3::Show(Kind kind, const std::string& location) {
  shows_.push_back(Call{kind, location});
  // The script is needed as well as the ad, so an ad put in by SetCached on an unscripted device
  // is not shown.
  if (!script_ || !HasCached(kind, location)) return;
  KindScript& script = ScriptOf(kind);
  // Done before delivery, so a second show in the same frame is recorded but raises nothing unless
  // staysCached is set.
  if (!script.staysCached) CacheOf(kind)[location] = false;
  const ShowOutcome outcome = PopOr(script.shows, ShowOutcome::Completed);
  queue_->Add([this, kind, location, outcome] {
    if (kind == Kind::Interstitial) {
      switch (outcome) {
        case ShowOutcome::Completed:
        case ShowOutcome::Dismissed: interstitialDismissed.Raise(location); break;
        case ShowOutcome::Closed: interstitialClosed.Raise(location); break;
        case ShowOutcome::FailedToLoad: interstitialFailedToLoad.Raise(location); break;
      }
      return;
    }
    switch (outcome) {
      case ShowOutcome::Completed:
        // Completion comes before dismissal, so a handler of the dismissal can already know
        // whether the video was completed.
        rewardedCompleted.Raise(location);
        rewardedDismissed.Raise(location);
        break;
      case ShowOutcome::Dismissed:
      case ShowOutcome::Closed: rewardedDismissed.Raise(location); break;
      case ShowOutcome::FailedToLoad: break;
    }
  });
}

}  // namespace engine

#pragma once
// The two ad networks a phone offers the game, as per-device services that never reach a
// network. An unscripted device (every device by default) has no ad network: network 1's
// initialisation and every load fail with "NOT_AVAILABLE", network 3 never initialises and
// never holds an ad. A test gives a device a Script, which says how initialisation ends and,
// per placement (network 1) or kind (network 3), how each load or show ends.
//
//   engine::AdNetwork1::Script script;
//   script.placements["video"].shows.push_back({engine::AdNetwork1::ShowOutcome::Skipped});
//   engine::AdNetwork1::Of(device).SetScript(script);
//
// Every callback is queued and delivered at the device's next frame, in the BeforeFrame
// phase, never inside the call that caused it; what a delivery asks for is delivered a frame
// later again. Both services record every call they are given, for tests.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace engine {

class CallbackQueue;  // ad_networks.cpp: the next frame's deliveries of one service

// Ad network 1: initialise once with a listener, load a placement, then show it.
class AdNetwork1 {
 public:
  // How a shown placement ended.
  enum class ShowState { COMPLETED, SKIPPED, UNKNOWN };
  static const char* ShowStateName(ShowState state);

  // Every callback of the network. Errors are the network's own codes ("NOT_AVAILABLE",
  // "NOT_READY", ...).
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnNetwork1InitializationComplete() = 0;
    virtual void OnNetwork1InitializationFailed(const std::string& error, const std::string& message) = 0;
    virtual void OnNetwork1AdLoaded(const std::string& placement) = 0;
    virtual void OnNetwork1AdLoadFailed(const std::string& placement, const std::string& error,
                                const std::string& message) = 0;
    virtual void OnNetwork1ShowStart(const std::string& placement) = 0;
    virtual void OnNetwork1ShowClick(const std::string& placement) = 0;
    virtual void OnNetwork1ShowFailure(const std::string& placement, const std::string& error,
                               const std::string& message) = 0;
    virtual void OnNetwork1ShowComplete(const std::string& placement, ShowState state) = 0;
  };

  // What the unscripted device answers with.
  static constexpr const char* kNotAvailable = "NOT_AVAILABLE";
  static constexpr const char* kNotAvailableMessage = "no ad network on this platform";
  // The show failure of a placement that has not loaded.
  static constexpr const char* kNotReady = "NOT_READY";

  enum class LoadOutcome { Loaded, Failed };
  struct ScriptedLoad {
    ScriptedLoad(LoadOutcome outcome = LoadOutcome::Loaded, std::string error = "NO_FILL", std::string message = {})
        : outcome(outcome), error(std::move(error)), message(std::move(message)) {}
    LoadOutcome outcome;
    std::string error;  // a failed load's
    std::string message;
  };
  enum class ShowOutcome { Completed, Skipped, Unknown, Failed };
  struct ScriptedShow {
    ScriptedShow(ShowOutcome outcome = ShowOutcome::Completed, std::string error = "INTERNAL_ERROR",
                 std::string message = {})
        : outcome(outcome), error(std::move(error)), message(std::move(message)) {}
    ShowOutcome outcome;
    std::string error;  // a failed show's
    std::string message;
  };
  // How one placement's loads and shows end, in order; an empty queue loads, and completes.
  struct PlacementScript {
    std::deque<ScriptedLoad> loads;
    std::deque<ScriptedShow> shows;
  };
  struct Script {
    bool initializes = true;
    std::string initError = "INTERNAL_ERROR";  // when it does not
    std::string initMessage;
    std::map<std::string, PlacementScript, std::less<>> placements;
  };

  // One recorded Initialize.
  struct Initialization {
    std::string projectId;
    bool testMode = false;
  };

  explicit AdNetwork1(Device& device);
  ~AdNetwork1();
  AdNetwork1(const AdNetwork1&) = delete;
  AdNetwork1& operator=(const AdNetwork1&) = delete;

  static AdNetwork1& Current();
  static AdNetwork1& Of(Device& device);

  // True once "initialisation complete" has been delivered.
  bool IsInitialized() const { return initialized_; }
  // Starts the network; `listener` gets every callback from now on, until it is destroyed.
  template <class L>
    requires std::is_base_of_v<Object, L> && std::is_base_of_v<Listener, L>
  void Initialize(std::string projectId, bool testMode, L* listener) {
    InitializeWith(std::move(projectId), testMode, listener == nullptr ? Ref<Object>() : Ref<Object>(listener),
                   listener);
  }
  // Loads `placement`; the listener hears "ad loaded" or "load failed".
  void Load(const std::string& placement);
  // Shows a loaded `placement` (which then has to load again). One that has not loaded ends in
  // a show failure "NOT_READY".
  void Show(const std::string& placement);

  // --- Tests ---------------------------------------------------------------------------
  // Scripts the device (its queues may be changed later through script()).
  void SetScript(Script script) { script_ = std::move(script); }
  Script* script() { return script_ ? &*script_ : nullptr; }
  const std::vector<Initialization>& initializations() const { return initializations_; }
  const std::vector<std::string>& loads() const { return loads_; }
  const std::vector<std::string>& shows() const { return shows_; }
  // True while `placement` is loaded and not yet shown.
  bool IsLoaded(const std::string& placement) const;

 private:
  void InitializeWith(std::string projectId, bool testMode, Ref<Object> owner, Listener* listener);
  // The listener while its owner lives, else null.
  Listener* LiveListener() const;
  PlacementScript& PlacementOf(const std::string& placement);

  std::unique_ptr<CallbackQueue> queue_;
  std::optional<Script> script_;
  Ref<Object> listenerOwner_;
  Listener* listener_ = nullptr;
  bool initialized_ = false;
  std::map<std::string, bool, std::less<>> loaded_;
  std::vector<Initialization> initializations_;
  std::vector<std::string> loads_;
  std::vector<std::string> shows_;
};

// Ad network 3: interstitials and rewarded videos cached and shown at a location, with events.
class AdNetwork3 {
 public:
  enum class Kind { Interstitial, Rewarded };
  static constexpr const char* kDefaultLocation = "Default";

  // How a show ends. Completed: a rewarded video reports its completion, then its dismissal;
  // an interstitial is dismissed. Dismissed: only the dismissal. Closed: an interstitial is
  // closed (a rewarded video is dismissed). FailedToLoad: an interstitial fails to load (a
  // rewarded video reports nothing).
  enum class ShowOutcome { Completed, Dismissed, Closed, FailedToLoad };
  struct KindScript {
    bool fills = true;         // a request caches an ad at the next frame; else it fails to load
    bool staysCached = false;  // a show leaves the ad cached
    std::deque<ShowOutcome> shows;  // empty: Completed
  };
  struct Script {
    bool initializes = true;
    KindScript interstitial;
    KindScript rewarded;
  };

  // One recorded request or show.
  struct Call {
    Kind kind = Kind::Interstitial;
    std::string location;
  };

  explicit AdNetwork3(Device& device);
  ~AdNetwork3();
  AdNetwork3(const AdNetwork3&) = delete;
  AdNetwork3& operator=(const AdNetwork3&) = delete;

  static AdNetwork3& Current();
  static AdNetwork3& Of(Device& device);

  // Starts the network; "initialised" follows when the device has one.
  void Initialize();
  bool IsInitialized() const { return initialized_; }
  bool HasCached(Kind kind, const std::string& location = kDefaultLocation) const;
  // Asks for an ad of `kind` at `location`, cached at the next frame when the network fills it.
  void Request(Kind kind, const std::string& location = kDefaultLocation);
  // Shows the cached ad; nothing happens (but the record) when none is cached.
  void Show(Kind kind, const std::string& location = kDefaultLocation);

  // Events, each with the location.
  Event<> initialized;
  Event<std::string> interstitialDismissed;
  Event<std::string> interstitialClosed;
  Event<std::string> interstitialFailedToLoad;
  Event<std::string> rewardedDismissed;
  Event<std::string> rewardedCompleted;

  // --- Tests ---------------------------------------------------------------------------
  void SetScript(Script script) { script_ = std::move(script); }
  Script* script() { return script_ ? &*script_ : nullptr; }
  int initializations() const { return initializations_; }
  const std::vector<Call>& requests() const { return requests_; }
  const std::vector<Call>& shows() const { return shows_; }
  // How many recorded calls of `kind` (at any location) the list holds.
  static int CountOf(const std::vector<Call>& calls, Kind kind);
  // Puts an ad of `kind` in the cache at once, or takes it out (a scripted network shows it).
  void SetCached(Kind kind, bool cached, const std::string& location = kDefaultLocation);

 private:
  using Cache = std::map<std::string, bool, std::less<>>;
  KindScript& ScriptOf(Kind kind);
  Cache& CacheOf(Kind kind) { return kind == Kind::Interstitial ? interstitials_ : rewarded_; }
  const Cache& CacheOf(Kind kind) const { return kind == Kind::Interstitial ? interstitials_ : rewarded_; }

  std::unique_ptr<CallbackQueue> queue_;
  std::optional<Script> script_;
  bool initialized_ = false;
  Cache interstitials_;
  Cache rewarded_;
  int initializations_ = 0;
  std::vector<Call> requests_;
  std::vector<Call> shows_;
};

}  // namespace engine

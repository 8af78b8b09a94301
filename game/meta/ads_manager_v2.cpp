/*
 * Chooses which ad network answers a request and turns the networks' later reports into readiness,
 * cool-down and reward state. A request enters through ShowAd or ShowRewardedVideo; USE_ORDER goes
 * through TriesFor, which calls the same method again with one concrete network after another
 * until one accepts. Acceptance only means that a show was started: the outcome comes back through
 * the network callbacks, which reload placements and run or drop the pending reward action. The
 * rotation index is shared by interstitials and rewarded videos, while the cool-down applies to
 * interstitials alone. EnableStep must have found the agent before network 3 can be used.
 */
#include "game/meta/ads_manager_v2.h"

#include <array>
#include <utility>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "game/foundation/scene_service.h"

namespace game {

namespace {

using Service = SceneService<AdsManagerV2, ServicePolicy::KeptAcrossLoads>;

// Kept per device and not in the mediator, so listeners can subscribe through the static accessors
// without having a mediator instance.
struct AdsEvents {
  engine::Event<> rewardWatched;
  engine::Event<> rewardWatchFail;
};

AdsEvents& Events() { return engine::DeviceLocal<AdsEvents>::Current(); }

engine::AdNetwork1& Network1() { return engine::AdNetwork1::Current(); }

constexpr const char* kNotAvailable = "Video not available";

const char* KindText(bool rewarded) { return rewarded ? "(rewarded)" : "(default)"; }

// The networks to try for a rotation entry, in order; none for an entry that is no network.
std::optional<std::array<AdsType, 3>> TriesFor(AdsType entry) {
  // The entry itself comes first, then the other two in ascending order: an entry of AdNetwork2
  // gives 2, 1, 3. USE_ORDER must not appear in a result, because the callers pass each element
  // back to ShowAd or ShowRewardedVideo, which would start the rotation again.
  switch (entry) {
    case AdsType::AdNetwork1: return std::array{AdsType::AdNetwork1, AdsType::AdNetwork2, AdsType::AdNetwork3};
    case AdsType::AdNetwork2: return std::array{AdsType::AdNetwork2, AdsType::AdNetwork1, AdsType::AdNetwork3};
    case AdsType::AdNetwork3: return std::array{AdsType::AdNetwork3, AdsType::AdNetwork1, AdsType::AdNetwork2};
    case AdsType::USE_ORDER: break;
  }
  return std::nullopt;
}

// Calls `op(event, handler)` for each of network 3's six events and the mediator's handler.
template <class Op>
void EachNetwork3Event(AdNetwork3Agent& agent, Op op) {
  // Subscribing and unsubscribing both run through this list, so a pair added here is handled in
  // both directions.
  op(agent.didInitialize, &AdsManagerV2::Network3DidInitialize);
  op(agent.didDismissInterstitial, &AdsManagerV2::didDismissInterstitial);
  op(agent.didDismissRewardedVideo, &AdsManagerV2::didDismissRewardedVideo);
  op(agent.didCloseInterstitial, &AdsManagerV2::didCloseInterstitial);
  op(agent.didFailToLoadInterstitial, &AdsManagerV2::didFailToLoadInterstitial);
  op(agent.didCompleteRewardedVideo, &AdsManagerV2::didCompleteRewardedVideo);
}

}  // namespace

AdsManagerV2* AdsManagerV2::Instance() { return Service::Instance(); }
engine::Event<>& AdsManagerV2::onRewardWatched() { return Events().rewardWatched; }
engine::Event<>& AdsManagerV2::onRewardWatchFail() { return Events().rewardWatchFail; }

AdsManagerV2* AdsManagerV2::CreateManager() {
  engine::GameObject::Create("AdsManagerV2")->AddComponent<AdsManagerV2>();
  // Read from the claim and not from AddComponent, because the component just added may be the
  // duplicate.
  return Instance();
}

// --- Life ------------------------------------------------------------------------------------

void AdsManagerV2::CreationStep() { duplicate_ = !Service::Claim(*this); }

// A duplicate leaves before it gets an agent, so it neither listens to network 3 nor adds a
// component. The agent is looked up before it is added, so enabling the mediator again reuses the
// one from the first time.
void AdsManagerV2::EnableStep() {
  if (duplicate_) return;
  AdNetwork3Agent* agent = GetComponent<AdNetwork3Agent>();
  if (agent == nullptr) agent = gameObject().AddComponent<AdNetwork3Agent>();
  agent_ = agent;
  EachNetwork3Event(*agent, [this](auto& event, auto handler) { event.Subscribe(this, handler); });
}

void AdsManagerV2::DisableStep() {
  // agent_ is unset on a duplicate, which therefore has nothing to unsubscribe.
  if (AdNetwork3Agent* agent = Agent()) {
    EachNetwork3Event(*agent, [this](auto& event, auto handler) { event.Unsubscribe(this, handler); });
  }
}

void AdsManagerV2::StartStep() {
  if (duplicate_) return;
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr) {
    // Without its tuning the mediator refuses every request.
    engine::Log::Error("AdsManagerV2: the settings asset \"AdsSettings\" is missing or unreadable; no ad will be shown");
    return;
  }
  if (settings->AdsShowOrder.empty()) {
    engine::Log::Error("AdsManagerV2: AdsShowOrder of \"AdsSettings\" is empty; ads of the rotation are refused");
  }
  network2Config = settings->Network2ConfigOfMarket();
  adsTimerReady = false;
  // The first interstitial waits half the usual delay: with delayBetweenAds at 60, 30 seconds
  // after the start and 60 after each later reset.
  adsTimer = settings->delayBetweenAds * 0.5f;
  engine::AdNetwork1& network1 = Network1();
  if (network1.IsInitialized() || !settings->IsMarketUsingNetwork1()) return;
  // Passing `this` makes the mediator the listener; the two loads below are reported to
  // OnNetwork1AdLoaded, which sets the ready flags.
  network1.Initialize(settings->network1ProjectId, settings->network1TestMode, this);
  network1.Load(settings->network1Zone);
  network1.Load(settings->network1ZoneV4VC);
}

void AdsManagerV2::FrameStep() {
  if (adsTimerReady) return;
  adsTimer -= static_cast<float>(engine::Device::Current()->time().dt);
  // The test is strict, so a timer at exactly 0 needs one more frame. With 0.01 left and a frame
  // of 0.016 it reaches -0.006 and the cool-down is over; the early return above then stops the
  // countdown until the next reset.
  if (adsTimer < 0.0f) adsTimerReady = true;
}

// --- Rotation and cool-down ------------------------------------------------------------------

AdsType AdsManagerV2::CurrentAdType() const {
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr || settings->AdsShowOrder.empty()) return AdsType::USE_ORDER;
  const int count = static_cast<int>(settings->AdsShowOrder.size());
  // The index is a public field, so it is folded into range even when negative or too large: with
  // 3 entries, -1 becomes (-1 + 3) % 3 = 2 and 4 becomes 1.
  const int index = ((currentAdTypeIndex % count) + count) % count;
  return settings->AdsShowOrder[static_cast<std::size_t>(index)];
}

// Starting the cool-down also advances the rotation, so callers must not call NextAdType as well
// or an entry would be skipped.
void AdsManagerV2::ResetAdsTimer() {
  NextAdType();
  adsTimerReady = false;
  fail = 0;
  AdsSettingsV2* settings = Settings();
  adsTimer = settings == nullptr ? 0.0f : settings->delayBetweenAds;
}

void AdsManagerV2::NextAdType() {
  AdsSettingsV2* settings = Settings();
  // An empty rotation leaves the index at 0 rather than dividing by its size.
  if (settings == nullptr || settings->AdsShowOrder.empty()) {
    currentAdTypeIndex = 0;
    return;
  }
  // Wraps at the end: with 3 entries the index goes 0, 1, 2, 0.
  currentAdTypeIndex = (currentAdTypeIndex + 1) % static_cast<int>(settings->AdsShowOrder.size());
}

// --- Interstitials ---------------------------------------------------------------------------

bool AdsManagerV2::ShowAd(AdsType ad, bool ignoreAdsTimer) {
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr) return false;
  // Switched-off ads answer true, so the caller carries on as after a shown ad. The cool-down and
  // the rotation stay as they were.
  if (!AdsSettingsV2::AdsEnabled()) {
    LogError(ad, "Ads disabled. Check ads settings.", false);
    return true;
  }
  if (!adsTimerReady && !ignoreAdsTimer) {
    LogError(ad, engine::Format("Time to show ad is {0}", adsTimer), false);
    return false;
  }
  switch (ad) {
    case AdsType::AdNetwork1:
      if (!settings->IsMarketUsingNetwork1() || !network1ZoneIsReady) {
        LogError(ad, kNotAvailable, false);
        return false;
      }
      // The placement is ready again only when its reload has loaded.
      network1ZoneIsReady = false;
      Network1().Show(settings->network1Zone);
      break;
    case AdsType::AdNetwork3:
      if (Agent() == nullptr || !Agent()->HasInterstitial()) {
        LogError(ad, kNotAvailable, false);
        return false;
      }
      Agent()->ShowInterstitial();
      break;
    // Returns directly because ShowOrderedAds resets the cool-down itself; falling through to the
    // reset below would advance the rotation twice.
    case AdsType::USE_ORDER: return ShowOrderedAds(ignoreAdsTimer);
    // Network 2 is refused here but still stands in the rotation, where it costs a log line before
    // the next network is tried.
    case AdsType::AdNetwork2:
    default: LogError(ad, kNotAvailable, false); return false;
  }
  LogSuccess(ad, false);
  // A request that ignores the cool-down does not restart it either, and leaves the rotation where
  // it is. The tries of ShowOrderedAds rely on this, since it does the one reset itself.
  if (!ignoreAdsTimer) ResetAdsTimer();
  return true;
}

bool AdsManagerV2::HasRotation(bool rewarded) const {
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr) return false;
  if (!settings->AdsShowOrder.empty()) return true;
  LogError(AdsType::USE_ORDER, "AdsShowOrder is empty", rewarded);
  return false;
}

bool AdsManagerV2::ShowOrderedAds(bool ignoreAdsTimer) {
  if (!HasRotation(false)) return false;
  const std::optional<std::array<AdsType, 3>> tries = TriesFor(CurrentAdType());
  // Counting such an entry as shown lets the reset below move past it; otherwise the rotation
  // would stay on it.
  bool shown = !tries.has_value();  // an entry that is no network counts as shown
  if (tries) {
    for (AdsType network : *tries) {
      // The caller has tested the cool-down already.
      if (ShowAd(network, true)) {
        shown = true;
        break;
      }
    }
  }
  // With no network available the cool-down and the index stay unchanged, so the next request
  // starts from the same entry.
  if (!shown) return false;
  if (!ignoreAdsTimer) ResetAdsTimer();
  return true;
}

// --- Rewarded videos -------------------------------------------------------------------------

bool AdsManagerV2::ShowRewardedVideo(AdsType ad) {
  // Rewarded videos test neither the cool-down nor AdsEnabled, so they can start while
  // interstitials are held back.
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr) return false;
  bool started = false;
  switch (ad) {
    case AdsType::AdNetwork1:
      if (settings->IsMarketUsingNetwork1() && network1ZoneV4VCIsReady) {
        network1ZoneV4VCIsReady = false;
        Network1().Show(settings->network1ZoneV4VC);
        LogSuccess(ad, true);
        started = true;
      } else {
        LogError(ad, kNotAvailable, true);
      }
      break;
    case AdsType::AdNetwork3:
      if (Agent() != nullptr && Agent()->HasRewardedVideo()) {
        Agent()->ShowRewardedVideo();
        LogSuccess(ad, true);
        started = true;
      } else {
        LogError(ad, kNotAvailable, true);
      }
      break;
    // Goes one level deep: the ordered version calls back with concrete networks.
    case AdsType::USE_ORDER: started = ShowOrderedRewardAds(); break;
    case AdsType::AdNetwork2:
    default: LogError(ad, kNotAvailable, true); break;
  }
  // Runs whichever network was asked for and whether or not a video started, so a missing network
  // 3 video is requested for a later try.
  if (Agent() != nullptr && !Agent()->HasRewardedVideo()) Agent()->CacheRewardedVideo();
  return started;
}

bool AdsManagerV2::ShowOrderedRewardAds() {
  if (!HasRotation(true)) return false;
  const std::optional<std::array<AdsType, 3>> tries = TriesFor(CurrentAdType());
  if (!tries) {
    // No video can come of this entry, so its success never would: refuse, so that the
    // caller's fail action runs, and move on.
    NextAdType();
    LogError(AdsType::USE_ORDER, "the rotation entry is no ad network", true);
    return false;
  }
  for (AdsType network : *tries) {
    if (ShowRewardedVideo(network)) {
      // The rotation moves only for a video that started; when all three refuse, the next request
      // begins at the same entry. A direct request for one network does not move it.
      NextAdType();
      return true;
    }
  }
  return false;
}

// The action is stored before the video starts and taken back if nothing starts, so a later video
// cannot pay for this request.
bool AdsManagerV2::ShowRewardedVideoWithCallback(AdsType ad, Action success) {
  // One pending action: an older one that is still waiting never runs.
  tempRewardWatchedDelegate = std::move(success);
  const bool started = ShowRewardedVideo(ad);
  if (!started) DropPendingReward();
  return started;
}

bool AdsManagerV2::ShowRewardedVideoWithCallbacks(AdsType ad, Action success, Action failed) {
  const bool started = ShowRewardedVideoWithCallback(ad, std::move(success));
  // `failed` is not kept: a video that starts but is not watched to the end runs neither action.
  // The pending success action is already cleared here, so `failed` may make a new request.
  if (!started && failed) failed();
  return started;
}

void AdsManagerV2::RewardUser() {
  // Listeners of the event hear of the reward before the caller's own action runs.
  onRewardWatched().Raise();
  // Taken out first: the action may ask for the next video.
  Action action = std::move(tempRewardWatchedDelegate);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly. Doing so
  // before the call keeps an action that stores a new pending one from having it wiped.
  tempRewardWatchedDelegate = nullptr;
  if (action) action();
}

// Raises the event and leaves the pending success action alone; dropping that is
// DropPendingReward's work.
void AdsManagerV2::OnRewardFail() { onRewardWatchFail().Raise(); }

// --- Store pages -----------------------------------------------------------------------------

void AdsManagerV2::ShowMoreGames() {
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr) return;
  const std::string& url = settings->DeveloperURL();
  if (url.empty()) {
    engine::Log::Warning(engine::Format("AdsManagerV2: no developer page for market {0}; nothing opened",
                                        static_cast<int>(settings->market)));
    return;
  }
  engine::Device::Current()->OpenURL(url);
}

// --- Log ------------------------------------------------------------------------------------

void AdsManagerV2::Log(const std::string& message) const {
  AdsSettingsV2* settings = Settings();
  if (settings != nullptr && settings->loggingEnabled) engine::Log::Info(message);
}

void AdsManagerV2::LogError(AdsType ad, const std::string& reason, bool rewarded) const {
  AdsSettingsV2* settings = Settings();
  // Tested before formatting, so a switched-off log builds no message. The errors in StartStep go
  // to the engine log directly and appear regardless of this switch.
  if (settings == nullptr || !settings->loggingEnabled) return;
  engine::Log::Error(engine::Format("Cannot show ad {0}. Reason: {1} {2}", AdsTypeName(ad), reason, KindText(rewarded)));
}

void AdsManagerV2::LogSuccess(AdsType ad, bool rewarded) const {
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr || !settings->loggingEnabled) return;
  engine::Log::Info(engine::Format("Showing ad {0} {1}", AdsTypeName(ad), KindText(rewarded)));
}

// --- Ad network 3 ----------------------------------------------------------------------------

void AdsManagerV2::Network3DidInitialize() {
  if (Agent() == nullptr) return;
  // Requests both kinds as soon as the network is up, because the show methods use only an ad that
  // is already cached.
  Agent()->CacheRewardedVideo();
  Agent()->CacheInterstitial();
}

void AdsManagerV2::didDismissInterstitial(std::string location) {
  // Dismissal is the moment to reload: the same location is requested again for the next show.
  if (Agent() != nullptr) Agent()->CacheInterstitial(location);
}

void AdsManagerV2::didDismissRewardedVideo(std::string location) {
  // A watched video has reported its completion before this and paid already; any other
  // dismissal ends the video unwatched.
  DropPendingReward();
  if (Agent() != nullptr) Agent()->CacheRewardedVideo(location);
}

void AdsManagerV2::didCloseInterstitial(std::string location) {
  (void)location;
  OnRewardFail();
}

void AdsManagerV2::didFailToLoadInterstitial(std::string location) {
  (void)location;
  OnRewardFail();
}

void AdsManagerV2::didCompleteRewardedVideo(std::string location) {
  (void)location;
  RewardUser();
}

// --- Ad network 1 ----------------------------------------------------------------------------

void AdsManagerV2::OnNetwork1InitializationComplete() {
  IsAdInitialized = true;
  Log("Init Success");
}

void AdsManagerV2::OnNetwork1InitializationFailed(const std::string& error, const std::string& message) {
  Log(engine::Format("Init Failed: [{0}]: {1}", error, message));
}

void AdsManagerV2::OnNetwork1AdLoaded(const std::string& placement) {
  std::string line = "Load Success: ";
  line += placement;
  Log(line);
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr) return;
  // Two separate tests, so settings that name one placement for both zones make both flags ready.
  if (placement == settings->network1Zone) network1ZoneIsReady = true;
  if (placement == settings->network1ZoneV4VC) network1ZoneV4VCIsReady = true;
}

void AdsManagerV2::OnNetwork1AdLoadFailed(const std::string& placement, const std::string& error,
                                          const std::string& message) {
  Log(engine::Format("Load Failed: [{0}:{1}] {2}", error, placement, message));
}

void AdsManagerV2::OnNetwork1ShowStart(const std::string& placement) {
  std::string line = "Show Start: ";
  line += placement;
  Log(line);
}

void AdsManagerV2::OnNetwork1ShowClick(const std::string& placement) {
  std::string line = "Show Click: ";
  line += placement;
  Log(line);
}

void AdsManagerV2::OnNetwork1ShowFailure(const std::string& placement, const std::string& error,
                                         const std::string& message) {
  Log(engine::Format("Show Failed: [{0}:{1}] {2}", error, placement, message));
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr) return;
  // A failed show used the placement up as a completed one does: load it again.
  if (placement == settings->network1Zone) {
    Network1().Load(placement);
  } else if (placement == settings->network1ZoneV4VC) {
    // The video will not pay any more, so its action goes before the placement is reloaded.
    DropPendingReward();
    Network1().Load(placement);
  }
}

void AdsManagerV2::OnNetwork1ShowComplete(const std::string& placement, engine::AdNetwork1::ShowState state) {
  Log(engine::Format("Show Complete: [{0}] {1}", placement, engine::AdNetwork1::ShowStateName(state)));
  AdsSettingsV2* settings = Settings();
  if (settings == nullptr) return;
  // An interstitial is reloaded whatever its end state, since no reward hangs on it.
  if (placement == settings->network1Zone) {
    Network1().Load(placement);
  } else if (placement == settings->network1ZoneV4VC) {
    if (state == engine::AdNetwork1::ShowState::COMPLETED) {
      // Pays before the reload, while network 1's rewarded flag is still false from the show. An
      // action that asks for another video at once is therefore refused by network 1 and needs
      // another network.
      RewardUser();
    } else {
      DropPendingReward();
    }
    Network1().Load(placement);
  }
}

}  // namespace game

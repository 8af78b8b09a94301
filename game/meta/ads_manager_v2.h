#pragma once
// AdsManagerV2: the device's one ad mediator, on its own object "AdsManagerV2", which
// survives scene loads. It shows interstitials with one cool-down between them and a
// rotation over the ad networks, and rewarded videos whose success action runs once, only
// when the video was watched to the end. Its tuning is the asset "AdsSettings".
//
// Ad network 1 is the device's engine::AdNetwork1, which the mediator listens to itself; ad
// network 3 is reached through the AdNetwork3Agent on the mediator's object; ad network 2 is
// never shown. Every answer of a network comes at a later frame.
//
// One success action is pending at a time: a new rewarded request replaces it, and a video
// that ends in any other way than watched to the end drops it unrun. A placement of network 1
// is ready from its "ad loaded" until it is shown.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/ad_networks.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/meta/ad_network3_agent.h"
#include "game/meta/ads_settings_v2.h"
#include "game/meta/ads_type.h"

namespace game {

class AdsManagerV2 : public engine::Behaviour, public engine::AdNetwork1::Listener {
  BC_COMPONENT(AdsManagerV2, engine::Behaviour)

 public:
  // A success or fail action. Callers capture Refs to what they touch, since a scene may
  // load while a video plays.
  using Action = std::function<void()>;

  int currentAdTypeIndex = 0;   // position in AdsShowOrder
  bool adsTimerReady = true;    // the cool-down is over
  float adsTimer = 0.0f;        // seconds of cool-down left
  AdsSettingsV2::AdNetwork2Config network2Config;
  bool IsAdInitialized = false;  // ad network 1 has initialised
  int fail = 0;                  // reset with the cool-down
  Action tempRewardWatchedDelegate;  // the pending success action
  bool network1ZoneIsReady = false;
  bool network1ZoneV4VCIsReady = false;

  // The device's mediator, or null.
  static AdsManagerV2* Instance();
  // Raised when a rewarded video was watched to the end / when network 3's interstitial was
  // closed or failed to load.
  static engine::Event<>& onRewardWatched();
  static engine::Event<>& onRewardWatchFail();
  // Makes an object "AdsManagerV2" with the mediator and answers the device's mediator (that
  // one, or the one already there, in which case the new object destroys itself).
  static AdsManagerV2* CreateManager();
  static AdsSettingsV2* Settings() { return AdsSettingsV2::Instance(); }

  // Shows an interstitial of `ad`; true when one was shown (or ads are switched off).
  bool ShowAd(AdsType ad, bool ignoreAdsTimer);
  // Starts a rewarded video of `ad`; true when one was started.
  bool ShowRewardedVideo(AdsType ad);
  // The same with `success` pending until the video is watched to the end, and `failed`
  // called at once when nothing could be started.
  bool ShowRewardedVideoWithCallback(AdsType ad, Action success);
  bool ShowRewardedVideoWithCallbacks(AdsType ad, Action success, Action failed);
  // Opens the configured store's developer page.
  void ShowMoreGames();
  // The rotation entry at currentAdTypeIndex (USE_ORDER for an empty rotation).
  AdsType CurrentAdType() const;

  void RewardUser();
  void OnRewardFail();
  void ResetAdsTimer();
  void NextAdType();
  bool ShowOrderedAds(bool ignoreAdsTimer);
  bool ShowOrderedRewardAds();
  void Log(const std::string& message) const;
  void LogError(AdsType ad, const std::string& reason, bool rewarded) const;
  void LogSuccess(AdsType ad, bool rewarded) const;

  // Ad network 3's events.
  void Network3DidInitialize();
  void didDismissInterstitial(std::string location);
  void didDismissRewardedVideo(std::string location);
  void didCloseInterstitial(std::string location);
  void didFailToLoadInterstitial(std::string location);
  void didCompleteRewardedVideo(std::string location);

  // Ad network 1's callbacks.
  void OnNetwork1InitializationComplete() override;
  void OnNetwork1InitializationFailed(const std::string& error, const std::string& message) override;
  void OnNetwork1AdLoaded(const std::string& placement) override;
  void OnNetwork1AdLoadFailed(const std::string& placement, const std::string& error,
                              const std::string& message) override;
  void OnNetwork1ShowStart(const std::string& placement) override;
  void OnNetwork1ShowClick(const std::string& placement) override;
  void OnNetwork1ShowFailure(const std::string& placement, const std::string& error,
                             const std::string& message) override;
  void OnNetwork1ShowComplete(const std::string& placement, engine::AdNetwork1::ShowState state) override;

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void StartStep() override;
  void FrameStep() override;

 private:
  // The rotation holds an entry; an empty one is refused with its log line.
  bool HasRotation(bool rewarded) const;
  AdNetwork3Agent* Agent() const { return agent_.get(); }
  // The rewarded video in progress ended without being watched to the end.
  void DropPendingReward() { tempRewardWatchedDelegate = nullptr; }

  engine::Ref<AdNetwork3Agent> agent_;
  bool duplicate_ = false;  // lost the claim at creation; its object is going
};

}  // namespace game

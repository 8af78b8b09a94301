#pragma once
// AdNetwork3Agent: ad network 3's component. It sits on the ad mediator's object, starts the
// device's network 3 when it starts, forwards the mediator's calls to it and republishes the
// network's six events as its own, so the mediator listens to a component of its own object.

#include <string>

#include "engine/core/ad_networks.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace game {

class AdNetwork3Agent : public engine::Behaviour {
  BC_COMPONENT(AdNetwork3Agent, engine::Behaviour)

 public:
  static constexpr const char* kDefaultLocation = engine::AdNetwork3::kDefaultLocation;

  // Network 3 has an interstitial / a rewarded video ready at `location`.
  bool HasInterstitial(const std::string& location = kDefaultLocation) const;
  bool HasRewardedVideo(const std::string& location = kDefaultLocation) const;
  // Asks network 3 for an ad at `location`.
  void CacheInterstitial(const std::string& location = kDefaultLocation);
  void CacheRewardedVideo(const std::string& location = kDefaultLocation);
  // Shows the ad cached at `location`.
  void ShowInterstitial(const std::string& location = kDefaultLocation);
  void ShowRewardedVideo(const std::string& location = kDefaultLocation);

  // The network's events, republished while the agent is enabled (each with the location).
  engine::Event<> didInitialize;
  engine::Event<std::string> didDismissInterstitial;
  engine::Event<std::string> didCloseInterstitial;
  engine::Event<std::string> didFailToLoadInterstitial;
  engine::Event<std::string> didDismissRewardedVideo;
  engine::Event<std::string> didCompleteRewardedVideo;

  void EnableStep() override;
  void DisableStep() override;
  void StartStep() override;

 private:
  template <class Op>
  void EachEvent(engine::AdNetwork3& network, Op op);
  void OnInitialized() { didInitialize.Raise(); }
  void OnInterstitialDismissed(std::string location) { didDismissInterstitial.Raise(std::move(location)); }
  void OnInterstitialClosed(std::string location) { didCloseInterstitial.Raise(std::move(location)); }
  void OnInterstitialFailedToLoad(std::string location) { didFailToLoadInterstitial.Raise(std::move(location)); }
  void OnRewardedDismissed(std::string location) { didDismissRewardedVideo.Raise(std::move(location)); }
  void OnRewardedCompleted(std::string location) { didCompleteRewardedVideo.Raise(std::move(location)); }
};

}  // namespace game

#include "game/meta/ad_network3_agent.h"

namespace game {

namespace {

using Kind = engine::AdNetwork3::Kind;

engine::AdNetwork3& Network() { return engine::AdNetwork3::Current(); }

}  // namespace

bool AdNetwork3Agent::HasInterstitial(const std::string& location) const {
  return Network().HasCached(Kind::Interstitial, location);
}
bool AdNetwork3Agent::HasRewardedVideo(const std::string& location) const {
  return Network().HasCached(Kind::Rewarded, location);
}
void AdNetwork3Agent::CacheInterstitial(const std::string& location) { Network().Request(Kind::Interstitial, location); }
void AdNetwork3Agent::CacheRewardedVideo(const std::string& location) { Network().Request(Kind::Rewarded, location); }
void AdNetwork3Agent::ShowInterstitial(const std::string& location) { Network().Show(Kind::Interstitial, location); }
void AdNetwork3Agent::ShowRewardedVideo(const std::string& location) { Network().Show(Kind::Rewarded, location); }

// Calls `op(event, handler)` for each of the network's events and the agent's republisher.
template <class Op>
void AdNetwork3Agent::EachEvent(engine::AdNetwork3& network, Op op) {
  op(network.initialized, &AdNetwork3Agent::OnInitialized);
  op(network.interstitialDismissed, &AdNetwork3Agent::OnInterstitialDismissed);
  op(network.interstitialClosed, &AdNetwork3Agent::OnInterstitialClosed);
  op(network.interstitialFailedToLoad, &AdNetwork3Agent::OnInterstitialFailedToLoad);
  op(network.rewardedDismissed, &AdNetwork3Agent::OnRewardedDismissed);
  op(network.rewardedCompleted, &AdNetwork3Agent::OnRewardedCompleted);
}

void AdNetwork3Agent::EnableStep() {
  EachEvent(Network(), [this](auto& event, auto handler) { event.Subscribe(this, handler); });
}

// Teardown may disable the agent after the device's services are gone; member listeners of
// a destroyed agent are dropped by the events themselves.
void AdNetwork3Agent::DisableStep() {
  engine::Device* device = engine::Device::Current();
  engine::AdNetwork3* network = device == nullptr ? nullptr : engine::DeviceLocal<engine::AdNetwork3>::Find(*device);
  if (network == nullptr) return;
  EachEvent(*network, [this](auto& event, auto handler) { event.Unsubscribe(this, handler); });
}

// The network starts once per device; an agent made later finds it started.
void AdNetwork3Agent::StartStep() {
  if (!Network().IsInitialized()) Network().Initialize();
}

}  // namespace game

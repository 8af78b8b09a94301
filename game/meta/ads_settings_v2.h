#pragma once
// AdsSettingsV2: the ad mediator's tuning, the settings asset "AdsSettings". It names the
// rotation over the ad networks, the store the build is for with that store's pages, the
// identifiers of the ad networks and the interstitial cool-down.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/resources.h"
#include "game/meta/ads_type.h"

namespace game {

class AdsSettingsV2 : public engine::Asset {
 public:
  static constexpr std::string_view RESOURCE_NAME = "AdsSettings";
  // Where an editor keeps the asset; nothing here reads that path.
  static constexpr std::string_view ASSET_PATH = "Assets/Resources/AdsSettings.asset";

  // Ad network 2's identifiers for one store (kept per store; the mediator shows no ad of
  // network 2).
  struct AdNetwork2Config {
    std::string appId;
    std::string zone;
    std::string zoneV4VC;

    template <class V>
    void Fields(V& v) {
      v("appId", appId);
      v("zone", zone);
      v("zoneV4VC", zoneV4VC);
    }
  };

  // The rotation; holds at least one entry.
  std::vector<AdsType> AdsShowOrder{AdsType::AdNetwork1, AdsType::AdNetwork2, AdsType::AdNetwork3};
  AdsMarket market = AdsMarket::GooglePlay;
  // Developer pages and the app's store pages, per store.
  std::string pubLinkGP;
  std::string pubLinkAmazon;
  std::string pubLinkAppStore;
  std::string appLinkGP;
  std::string appLinkAmazon;
  std::string appLinkAppStore;
  AdNetwork2Config googlePlayConfig;
  AdNetwork2Config amazonConfig;
  AdNetwork2Config appStoreConfig;
  bool useCurrentProject = true;
  std::string network1ProjectId;
  bool network1TestMode = false;
  std::string network1Zone = "video";             // interstitial placement
  std::string network1ZoneV4VC = "rewardedVideo";  // rewarded placement
  // Placement switches; nothing reads them.
  bool adsInMainMenu = false;
  bool adsInGarage = false;
  bool adsInLoading = false;
  bool adsAtPause = false;
  bool adsAtMissionEnd = false;
  bool adsInGame = false;
  float delayBetweenAds = 0.0f;  // seconds of interstitial cool-down
  bool loggingEnabled = false;   // the mediator writes its log lines

  template <class V>
  void Fields(V& v) {
    v("AdsShowOrder", AdsShowOrder);
    v("market", market);
    v("pubLinkGP", pubLinkGP);
    v("pubLinkAmazon", pubLinkAmazon);
    v("pubLinkAppStore", pubLinkAppStore);
    v("appLinkGP", appLinkGP);
    v("appLinkAmazon", appLinkAmazon);
    v("appLinkAppStore", appLinkAppStore);
    v("googlePlayConfig", googlePlayConfig);
    v("amazonConfig", amazonConfig);
    v("appStoreConfig", appStoreConfig);
    v("useCurrentProject", useCurrentProject);
    v("network1ProjectId", network1ProjectId);
    v("network1TestMode", network1TestMode);
    v("network1Zone", network1Zone);
    v("network1ZoneV4VC", network1ZoneV4VC);
    v("adsInMainMenu", adsInMainMenu);
    v("adsInGarage", adsInGarage);
    v("adsInLoading", adsInLoading);
    v("adsAtPause", adsAtPause);
    v("adsAtMissionEnd", adsAtMissionEnd);
    v("adsInGame", adsInGame);
    v("delayBetweenAds", delayBetweenAds);
    v("loggingEnabled", loggingEnabled);
  }

  // The asset "AdsSettings" of the current device, loaded on first use; null when it is
  // missing or unreadable.
  static AdsSettingsV2* Instance();
  // Ads are on unless the progress record holds something other than 1 under the hashed key
  // of "ads_enabled".
  static bool AdsEnabled();

  // Ad network 1 runs only for Google Play and the App Store.
  bool IsMarketUsingNetwork1() const { return market == AdsMarket::GooglePlay || market == AdsMarket::AppStore; }
  // "rewardedVideo" while useCurrentProject, else network1Zone.
  std::string Network1Zone() const { return useCurrentProject ? std::string("rewardedVideo") : network1Zone; }
  // The configured store's developer page and app page; empty for a market that names none.
  const std::string& DeveloperURL() const;
  const std::string& AppMarketURL() const;
  // Ad network 2's identifiers for the configured store (Google Play's for any other value).
  const AdNetwork2Config& Network2ConfigOfMarket() const;
};

}  // namespace game

/*
 * Picks the links and ad identifiers that belong to the store set in market, while the on/off
 * answer for ads comes from GameData and not from the settings asset.
 */
#include "game/meta/ads_settings_v2.h"

#include "game/foundation/game_data.h"

namespace game {

namespace {

// The text of `market` among the three stores' texts; empty for any other value.
const std::string& OfMarket(AdsMarket market, const std::string& gp, const std::string& amazon,
                            const std::string& appStore) {
  // Static, because the function returns a reference and a local string would be gone by then.
  static const std::string kNone;
  switch (market) {
    case AdsMarket::GooglePlay: return gp;
    case AdsMarket::Amazon: return amazon;
    case AdsMarket::AppStore: return appStore;
  }
  return kNone;
}

}  // namespace

AdsSettingsV2* AdsSettingsV2::Instance() { return engine::Resources::Load<AdsSettingsV2>(RESOURCE_NAME); }

bool AdsSettingsV2::AdsEnabled() { return GameData::GetInt(GameData::HashedKey("ads_enabled"), 1) == 1; }

const std::string& AdsSettingsV2::DeveloperURL() const {
  return OfMarket(market, pubLinkGP, pubLinkAmazon, pubLinkAppStore);
}

const std::string& AdsSettingsV2::AppMarketURL() const {
  return OfMarket(market, appLinkGP, appLinkAmazon, appLinkAppStore);
}

const AdsSettingsV2::AdNetwork2Config& AdsSettingsV2::Network2ConfigOfMarket() const {
  switch (market) {
    case AdsMarket::AppStore: return appStoreConfig;
    case AdsMarket::Amazon: return amazonConfig;
    // Shares the return below, so a market number outside the enum still yields a valid reference.
    case AdsMarket::GooglePlay: break;
  }
  return googlePlayConfig;
}

}  // namespace game

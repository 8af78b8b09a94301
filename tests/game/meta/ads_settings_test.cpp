// The shipped "AdsSettings" asset, and the store pages the settings give per market.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/device.h"
#include "game/meta/ads_manager_v2.h"
#include "game/meta/ads_settings_v2.h"
#include "tests/game/meta/ads_fixture.h"

namespace meta_test {
namespace {

using game::AdsMarket;
using game::AdsSettingsV2;

// The device starts in the constructor with default settings and the content the game ships, so it
// is already running when the test body asks for the instance. The values checked below are
// therefore the asset's own, not ones a test has set.
class ShippedAdsSettingsTest : public test_support::DeviceFixture {
 protected:
  ShippedAdsSettingsTest() { Start(engine::DeviceSettings{}, MetaContent()); }  // reads content/
};

TEST_F(ShippedAdsSettingsTest, TheShippedAssetHoldsTheGamesTuning) {
  AdsSettingsV2* s = AdsSettingsV2::Instance();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, AdsSettingsV2::Instance()) << "loaded once per device";
  EXPECT_EQ(s->AdsShowOrder, (std::vector<AdsType>{AdsType::AdNetwork1, AdsType::AdNetwork2, AdsType::AdNetwork3}));
  EXPECT_EQ(s->market, AdsMarket::GooglePlay);
  EXPECT_TRUE(s->IsMarketUsingNetwork1());
  EXPECT_EQ(s->appLinkGP, "https://store.example/app/bustcity");
  EXPECT_EQ(s->appLinkAmazon, "https://amazon.example/app/bustcity");
  EXPECT_EQ(s->appLinkAppStore, "https://apps.example/app/bustcity");
  EXPECT_EQ(s->pubLinkGP, "https://store.example/developer/bustcity");
  EXPECT_EQ(s->pubLinkAmazon, "https://amazon.example/developer/bustcity");
  EXPECT_EQ(s->pubLinkAppStore, "https://apps.example/developer/bustcity");
  EXPECT_EQ(s->AppMarketURL(), s->appLinkGP);
  EXPECT_EQ(s->DeveloperURL(), s->pubLinkGP);
  const std::pair<const AdsSettingsV2::AdNetwork2Config*, const char*> configs[] = {
      {&s->googlePlayConfig, "bustcity-gp"}, {&s->amazonConfig, "bustcity-amazon"}, {&s->appStoreConfig, "bustcity-ios"}};
  // The three markets differ only in the app id. The two zone names are shared, so a new market's
  // row needs just its id here.
  for (const auto& [config, appId] : configs) {
    EXPECT_EQ(config->appId, appId);
    EXPECT_EQ(config->zone, "interstitial");
    EXPECT_EQ(config->zoneV4VC, "rewarded");
  }
  EXPECT_TRUE(s->useCurrentProject);
  EXPECT_EQ(s->network1ProjectId, "bustcity");
  EXPECT_FALSE(s->network1TestMode);
  EXPECT_EQ(s->network1Zone, "video");
  EXPECT_EQ(s->network1ZoneV4VC, "rewardedVideo");
  // The flags are joined with "or", so one false result proves all six are off. A failure does not
  // tell which one was on.
  EXPECT_FALSE(s->adsInMainMenu || s->adsInGarage || s->adsInLoading || s->adsAtPause || s->adsAtMissionEnd ||
               s->adsInGame);
  EXPECT_EQ(s->delayBetweenAds, 50.0f);
  EXPECT_TRUE(s->loggingEnabled);
  EXPECT_EQ(log().Count(engine::LogLevel::Warning), 0u) << "every member read";
}

// The market picks the store pages, the network 2 identifiers and whether network 1 runs;
// a market with no page opens nothing.
TEST_F(AdsTest, TheMarketPicksTheStorePagesAndNetwork1) {
  struct Case {
    int market;
    bool network1;
    const char* appId;
    std::vector<std::string> opened;
  };
  // Market 7 stands for a value without a case of its own: it gets the Google Play app id, yet
  // network 1 stays off and no page opens.
  const Case cases[] = {
      {0, true, "gp", {"https://store.example/developer/bustcity"}},
      {1, false, "amazon", {}},  // this test's Amazon page is empty
      {2, true, "ios", {}},
      {7, false, "gp", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.market);
    // Each row needs its own device, because the checks below compare whole totals: the row for
    // market 2 expects one initialization and no opened page although market 0 had one of each.
    StartDevice(Settings{.market = c.market});
    AdsSettingsV2* s = AdsSettingsV2::Instance();
    ASSERT_NE(s, nullptr);
    // Three distinct ids show which configuration was picked. They are set before Make(), so the
    // manager finds them in place when it is created.
    s->googlePlayConfig.appId = "gp";
    s->amazonConfig.appId = "amazon";
    s->appStoreConfig.appId = "ios";
    AdsManagerV2* ads = Make();
    EXPECT_EQ(s->IsMarketUsingNetwork1(), c.network1);
    EXPECT_EQ(Network1().initializations().size(), c.network1 ? 1u : 0u);
    EXPECT_EQ(ads->network2Config.appId, c.appId);
    ads->ShowMoreGames();
    EXPECT_EQ(device().openedUrls(), c.opened);
    // The check works both ways: a row without a page must log the warning, and a row that opens
    // one must not.
    EXPECT_EQ(log().Contains(engine::LogLevel::Warning, "no developer page"), c.opened.empty());
  }
}

}  // namespace
}  // namespace meta_test

// The ad mediator over scripted and unscripted ad networks: the interstitial cool-down, the
// rotation, rewarded videos that pay exactly once, placement readiness, network 3's events,
// the ads switch, the mediator's lifetime, and what it does without its tuning.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/core/ad_networks.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "game/foundation/game_data.h"
#include "game/meta/ads_manager_v2.h"
#include "tests/game/meta/ads_fixture.h"

namespace meta_test {
namespace {

using K = AdNetwork3::Kind;

// --- Cool-down -------------------------------------------------------------------------------

TEST_F(AdsTest, TheCoolDownStartsAtHalfTheDelayAndRestartsAfterAShownInterstitial) {
  // With a delay of 60 s the first wait is 30 s, so a request at 29 s is refused and one at 31 s
  // is shown. That show starts a full wait of 60 s, which ends at 91 s: 90.5 s is too early and
  // 91.5 s is not.
  StartDevice(Settings{.delay = 60.0f});
  AdNetwork3::Script& script = ScriptNetwork3();
  // The cached ad is not used up by a show, so a refusal in this test can only come from the
  // cool-down.
  script.interstitial.staysCached = true;
  Network3().SetCached(K::Interstitial, true);
  AdsManagerV2* ads = Make();  // 0.25 s after the start

  struct Step {
    double at;  // seconds after the mediator's start
    bool ignore;
    bool shown;
  };
  const Step steps[] = {
      {0.25, false, false}, {10.0, true, true}, {29.0, false, false}, {31.0, false, true},
      // Refused for the full delay after a shown interstitial that respected it.
      {31.5, false, false}, {90.5, false, false}, {91.5, false, true},
  };
  // Make has already run one frame, so the clock starts at 0.25 s and not at 0.
  double now = kFrame;
  int shows = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "at " << step.at << " s, ignore " << step.ignore);
    while (now + 1e-9 < step.at) {
      Frames(1);
      now += kFrame;
    }
    // Drops earlier messages, so that the refusal looked for below belongs to this step.
    log().ClearRecent();
    EXPECT_EQ(ads->ShowAd(AdsType::AdNetwork3, step.ignore), step.shown);
    if (step.shown) ++shows;
    EXPECT_EQ(Shown3(K::Interstitial), shows);
    if (!step.shown) {
      EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Time to show ad is "));
    }
    if (step.at == 10.0) {
      // The first wait of 30 s has run for 10 s, which leaves 20. Had the ignoring show restarted
      // the cool-down, this would read 60.
      EXPECT_NEAR(ads->adsTimer, 20.0f, 0.01f) << "an ignored cool-down runs on";
    }
  }
}

// --- Rotation --------------------------------------------------------------------------------

TEST_F(AdsTest, TheRotationPicksTheFirstReadyNetworkAndRestartsTheCoolDownOnce) {
  // One row is one call of ShowAd with the rotation, on a device of its own. The fields up to
  // `ignore` set the state before the call, and the rest is what must hold after it.
  struct Case {
    const char* name;
    std::string order;
    int index;          // rotation index before the call
    bool network1Ready;
    bool coolDownRunning;
    bool ignore;
    bool result;
    int network1Shows;
    int indexAfter;
    bool restarted;     // cool-down at the full delay again
  };
  // In the first row the search begins at index 1, finds networks 2 and 3 not ready and wraps
  // round to network 1. The index then moves one step on from where it began, 1 to 2, and not from
  // the entry that was shown. When nothing is ready, or the cool-down is ignored, neither the
  // index nor the cool-down changes.
  const Case cases[] = {
      {"at network 2, only network 1 ready", "[0, 1, 2]", 1, true, false, false, true, 1, 2, true},
      {"nothing ready", "[0, 1, 2]", 1, false, false, false, false, 0, 1, false},
      {"cool-down ignored", "[0, 1, 2]", 0, true, true, true, true, 1, 0, false},
      {"an entry that is no network", "[3]", 0, true, false, false, true, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartDevice(Settings{.delay = 60.0f, .order = c.order});
    AdNetwork1::Script& script1 = ScriptNetwork1();
    // The queued failure answers the first load of the placement, so network 1 is initialised but
    // has nothing to show.
    if (!c.network1Ready) script1.placements["video"].loads.push_back({AdNetwork1::LoadOutcome::Failed});
    ScriptNetwork3().interstitial.fills = false;
    AdsManagerV2* ads = Make();
    Settle();
    // Written after the networks have settled, because the frames before would have let the timer
    // run. No frame follows before the checks, so the times can be compared exactly.
    ads->currentAdTypeIndex = c.index;
    ads->adsTimerReady = !c.coolDownRunning;
    ads->adsTimer = c.coolDownRunning ? 20.0f : 0.0f;

    EXPECT_EQ(ads->ShowAd(AdsType::USE_ORDER, c.ignore), c.result);
    EXPECT_EQ(static_cast<int>(Network1().shows().size()), c.network1Shows);
    EXPECT_EQ(Shown3(K::Interstitial), 0);
    EXPECT_EQ(ads->currentAdTypeIndex, c.indexAfter);
    EXPECT_EQ(ads->adsTimer == 60.0f && !ads->adsTimerReady, c.restarted);
    if (c.coolDownRunning) {
      EXPECT_EQ(ads->adsTimer, 20.0f);
    }
  }
}

// Networks 1 and 3 are both ready and the delay is 0. A refusal therefore concerns network 2
// itself, and a request for a named network must not fall back to another one.
TEST_F(AdsTest, Network2IsNeverShown) {
  StartDevice(Settings{.delay = 0.0f});
  ScriptNetwork1();
  ScriptNetwork3();
  AdsManagerV2* ads = Make();
  Settle();
  EXPECT_FALSE(ads->ShowAd(AdsType::AdNetwork2, true));
  EXPECT_FALSE(ads->ShowAd(AdsType::AdNetwork2, false));
  EXPECT_FALSE(ads->ShowRewardedVideo(AdsType::AdNetwork2));
  EXPECT_TRUE(log().Contains("Cannot show ad AdNetwork2. Reason: Video not available (rewarded)"));
  EXPECT_TRUE(Network1().shows().empty());
  EXPECT_TRUE(Network3().shows().empty());
}

// --- Rewarded videos -------------------------------------------------------------------------

// Counts of one request's actions.
struct Counts {
  int success = 0;
  int failed = 0;
  // Needed to compare whole vectors of counts in one EXPECT_EQ; the output operator makes a failed
  // comparison readable.
  bool operator==(const Counts&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Counts& n) {
    return out << "success " << n.success << ", failed " << n.failed;
  }
};

// The success action belongs to one request and runs only if that request's video completes. A
// video that started but was skipped, failed or ended unknown runs neither action. The general
// watched event is separate and fires for every completed video.
TEST_F(AdsTest, ARewardedVideoPaysOnceAndOnlyWhenWatchedToTheEnd) {
  using S = AdNetwork1::ShowOutcome;
  struct Case {
    const char* name;
    std::vector<S> videos;        // one request with actions per video
    std::vector<Counts> expected;
  };
  const Case cases[] = {
      {"completed", {S::Completed}, {{1, 0}}},
      {"skipped", {S::Skipped}, {{0, 0}}},
      {"ended unknown", {S::Unknown}, {{0, 0}}},
      {"failed while showing", {S::Failed}, {{0, 0}}},
      {"skipped, then completed", {S::Skipped, S::Completed}, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartDevice(Settings{});
    AdNetwork1::Script& script = ScriptNetwork1();
    // Outcomes are queued in the order of the requests below, one for each video.
    for (S video : c.videos) script.placements["rewardedVideo"].shows.push_back({video});
    // A later video without actions, watched to the end: it must pay nobody.
    script.placements["rewardedVideo"].shows.push_back({S::Completed});
    AdsManagerV2* ads = Make();
    Settle();
    int watched = 0;
    AdsManagerV2::onRewardWatched().Subscribe([&watched] { ++watched; });

    // Sized before the lambdas take references to its elements. Growing it later would move the
    // elements and leave those references dangling.
    std::vector<Counts> counts(c.videos.size());
    for (Counts& n : counts) {
      EXPECT_TRUE(ads->ShowRewardedVideoWithCallbacks(AdsType::AdNetwork1, [&n] { ++n.success; }, [&n] { ++n.failed; }));
      // Lets the video end and the placement load again; without it the next request would find
      // the placement not ready.
      Settle();
    }
    EXPECT_TRUE(ads->ShowRewardedVideo(AdsType::AdNetwork1));
    Settle();
    EXPECT_EQ(counts, c.expected);
    // Starts at 1 for the closing video without actions. The row "skipped, then completed" gives 1
    // + 1 = 2 watched events, although only one success action ran.
    int completed = 1;
    for (S video : c.videos) completed += video == S::Completed ? 1 : 0;
    EXPECT_EQ(watched, completed);
  }
}

// A refusal must do two things: run the fail action before the call returns, and forget both
// actions, so that a later completed video cannot pay the refused request.
TEST_F(AdsTest, ARewardedRequestThatCannotStartFailsAtOnceAndNeverPays) {
  struct Case {
    const char* name;
    std::string order;
    AdsType ad;
  };
  const Case cases[] = {
      {"nothing ready", "[0, 1, 2]", AdsType::AdNetwork1},
      {"rotation entry that is no network", "[3]", AdsType::USE_ORDER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartDevice(Settings{.order = c.order});
    AdNetwork1::Script& script = ScriptNetwork1();
    // Only the first load is scripted to fail. The one asked for further down finds the queue
    // empty and succeeds.
    script.placements["rewardedVideo"].loads.push_back({AdNetwork1::LoadOutcome::Failed});
    AdsManagerV2* ads = Make();
    Settle();
    Counts n;
    EXPECT_FALSE(ads->ShowRewardedVideoWithCallbacks(c.ad, [&n] { ++n.success; }, [&n] { ++n.failed; }));
    EXPECT_EQ(n, (Counts{0, 1})) << "the fail action runs inside the call";

    // The placement loads later and a video is watched to the end: the refused request
    // still gets nothing.
    Network1().Load("rewardedVideo");
    Settle();
    EXPECT_TRUE(ads->ShowRewardedVideo(AdsType::AdNetwork1));
    Settle();
    EXPECT_EQ(n, (Counts{0, 1}));
  }
}

TEST_F(AdsTest, ANewRewardedRequestReplacesOneStillPending) {
  StartDevice(Settings{});
  ScriptNetwork1();
  AdNetwork3::Script& script3 = ScriptNetwork3();
  // Network 1 completes its video as well, by default. The first request thus goes unpaid because
  // it was replaced, not because its video failed.
  script3.rewarded.shows = {AdNetwork3::ShowOutcome::Completed};
  AdsManagerV2* ads = Make();
  Settle();
  // Separate counters show which request was paid; a shared one could not tell the right action
  // from the wrong one.
  int first = 0;
  int second = 0;
  // Both start in the same frame: only the later request's action may pay.
  EXPECT_TRUE(ads->ShowRewardedVideoWithCallback(AdsType::AdNetwork1, [&first] { ++first; }));
  EXPECT_TRUE(ads->ShowRewardedVideoWithCallback(AdsType::AdNetwork3, [&second] { ++second; }));
  Settle();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// --- Network 1 readiness ---------------------------------------------------------------------

TEST_F(AdsTest, AShownPlacementIsNotReadyUntilItHasLoadedAgain) {
  // Follows one placement through its cycle: showing uses it up at once, the next frame ends the
  // show and asks for a reload, and the frame after that brings the answer. Only then may it be
  // shown again.
  StartDevice(Settings{});
  AdNetwork1::Script& script = ScriptNetwork1();
  AdsManagerV2* ads = Make();
  Settle();
  ASSERT_TRUE(ads->ShowAd(AdsType::AdNetwork1, true));
  log().ClearRecent();
  // Asked in the same frame as the first show. The cool-down is ignored, so the refusal can only
  // be about readiness.
  EXPECT_FALSE(ads->ShowAd(AdsType::AdNetwork1, true));
  EXPECT_TRUE(log().Contains("Cannot show ad AdNetwork1. Reason: Video not available (default)"));
  Frames(1);  // the show completes; the reload is asked for
  // Two loads come from the initialisation, one for each placement, and the third is the reload of
  // "video".
  EXPECT_EQ(Network1().loads().size(), 3u);
  EXPECT_FALSE(ads->ShowAd(AdsType::AdNetwork1, true)) << "still reloading";
  Frames(1);
  EXPECT_TRUE(log().Contains("Load Success: video"));
  EXPECT_TRUE(ads->ShowAd(AdsType::AdNetwork1, true));

  // A show that fails loads the placement again as well.
  script.placements["video"].shows.push_back({AdNetwork1::ShowOutcome::Failed});
  // The video shown just above has to end and its placement has to load again before the next show
  // can start.
  Frames(1);
  Settle();
  ASSERT_TRUE(ads->ShowAd(AdsType::AdNetwork1, true));
  // Taken after the show has started, so the one extra load counted below is due to its failure.
  const std::size_t loads = Network1().loads().size();
  Frames(1);
  EXPECT_EQ(Network1().loads().size(), loads + 1);
  Frames(1);
  EXPECT_TRUE(ads->network1ZoneIsReady);
}

// --- Network 3 -------------------------------------------------------------------------------

TEST_F(AdsTest, Network3PaysACompletedVideoAndRequestsWhatItUsedUp) {
  StartDevice(Settings{.delay = 0.0f});
  AdNetwork3::Script& script = ScriptNetwork3();
  // The first rewarded video is watched to the end and the second is closed early, matching the
  // two requests below in order.
  script.rewarded.shows = {AdNetwork3::ShowOutcome::Completed, AdNetwork3::ShowOutcome::Dismissed};
  AdsManagerV2* ads = Make();
  Settle();
  // Its initialisation asked for one ad of each kind.
  EXPECT_EQ(Network3().initializations(), 1);
  // These counts are the baseline for the later checks, which look for exactly one more request
  // after an ad has been used.
  EXPECT_EQ(Requested3(K::Interstitial), 1);
  EXPECT_EQ(Requested3(K::Rewarded), 1);

  int paid = 0;
  int failed = 0;
  EXPECT_TRUE(ads->ShowRewardedVideoWithCallbacks(AdsType::AdNetwork3, [&paid] { ++paid; }, [&failed] { ++failed; }));
  // Read before any frame has run, so the replacement must be requested inside the show call and
  // not when the video ends.
  EXPECT_EQ(Requested3(K::Rewarded), 2) << "none cached after the show: one is asked for";
  Settle();
  EXPECT_EQ(paid, 1);

  // Dismissed without its completion: nothing.
  EXPECT_TRUE(ads->ShowRewardedVideoWithCallbacks(AdsType::AdNetwork3, [&paid] { ++paid; }, [&failed] { ++failed; }));
  Settle();
  EXPECT_EQ(paid, 1);
  // The fail action is for requests that could not start. A video that started and was dismissed
  // does not run it.
  EXPECT_EQ(failed, 0);

  // A dismissed interstitial asks for the next one.
  const int interstitials = Requested3(K::Interstitial);
  EXPECT_TRUE(ads->ShowAd(AdsType::AdNetwork3, true));
  Settle();
  EXPECT_EQ(Requested3(K::Interstitial), interstitials + 1);
}

TEST_F(AdsTest, Network3ClosedOrFailedInterstitialsRaiseTheFailEvent) {
  StartDevice(Settings{});
  AdNetwork3::Script& script = ScriptNetwork3();
  // The script covers a single show. The second failure of this test comes from a request that is
  // not filled.
  script.interstitial.shows = {AdNetwork3::ShowOutcome::Closed};
  AdsManagerV2* ads = Make();
  Settle();
  int fails = 0;
  // The event is raised for interstitials too, so a listener cannot take it as a sign that a
  // rewarded video was involved.
  AdsManagerV2::onRewardWatchFail().Subscribe([&fails] { ++fails; });
  EXPECT_TRUE(ads->ShowAd(AdsType::AdNetwork3, true));
  Settle();
  EXPECT_EQ(fails, 1);
  script.interstitial.fills = false;
  // Asks for an interstitial directly through the agent on the mediator's object. With filling
  // switched off the request fails, which raises the event a second time without any show.
  ads->GetComponent<game::AdNetwork3Agent>()->CacheInterstitial();
  Settle();
  EXPECT_EQ(fails, 2);
}

// --- Ads switched off ------------------------------------------------------------------------

TEST_F(AdsTest, WithAdsSwitchedOffAnInterstitialCountsAsShownWithoutShowing) {
  StartDevice(Settings{});
  ScriptNetwork1();
  ScriptNetwork3();
  AdsManagerV2* ads = Make();
  Settle();
  // Switched off after the mediator has started and both networks are ready, so the setting has to
  // be read at each request and not just once at the start.
  game::GameData::SetInt(game::GameData::HashedKey("ads_enabled"), 0);
  // The result is true so that a caller waiting for an ad to be shown carries on as usual.
  EXPECT_TRUE(ads->ShowAd(AdsType::AdNetwork1, true));
  // Only about 1 s of the initial cool-down has passed and it is not ignored here, yet the result
  // is still true: the switch is looked at before the cool-down.
  EXPECT_TRUE(ads->ShowAd(AdsType::USE_ORDER, false));
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Ads disabled. Check ads settings."));
  EXPECT_TRUE(Network1().shows().empty());
  EXPECT_EQ(Shown3(K::Interstitial), 0);
  // Rewarded videos ignore the switch.
  EXPECT_TRUE(ads->ShowRewardedVideo(AdsType::AdNetwork1));
}

// --- Lifetime --------------------------------------------------------------------------------

TEST_F(AdsTest, OneMediatorPerDeviceSurvivesSceneLoads) {
  StartDevice(Settings{});
  ScriptNetwork1();
  AdsManagerV2* ads = Make();
  // A mark on this mediator. One created anew by the scene load would start at 0.
  ads->currentAdTypeIndex = 2;
  engine::SceneManager::LoadScene("City1");
  Frames(1);
  ASSERT_EQ(AdsManagerV2::Instance(), ads);
  EXPECT_EQ(ads->currentAdTypeIndex, 2);

  // Asking again must return the existing mediator. The counts that follow check that no second
  // agent was left behind and that network 1 was not initialised twice.
  EXPECT_EQ(AdsManagerV2::CreateManager(), ads);
  Frames(1);
  EXPECT_EQ(engine::FindAll<AdsManagerV2>().size(), 1u);
  EXPECT_EQ(engine::FindAll<game::AdNetwork3Agent>().size(), 1u);
  EXPECT_EQ(Network1().initializations().size(), 1u);
}

// Rotation index and pending reward belong to a mediator, and each device has its own. Both
// devices live in one process here, so state shared between them would show up as a wrong index or
// a payment on the wrong side.
TEST_F(AdsTest, TwoDevicesHaveTheirOwnMediatorRotationAndPendingReward) {
  StartDevice(Settings{});
  std::vector<std::unique_ptr<engine::Device>> devices;
  std::vector<AdsManagerV2*> mediators;
  int paid[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    engine::DeviceSettings settings;
    settings.index = i + 1;
    settings.contentDir = dir_;
    std::ofstream(dir_ / "resources" / "AdsSettings.json") << SettingsJson(Settings{});
    devices.push_back(std::make_unique<engine::Device>(settings, MetaContent()));
    // Makes this device the current one for the calls below that take no device, such as
    // LoadScene, Current and CreateManager. The previous one is current again when the scope ends.
    engine::Device::Scope scope(*devices.back());
    engine::SceneManager::LoadScene("MainMenu");
    AdNetwork1::Current().SetScript({});
    mediators.push_back(AdsManagerV2::CreateManager());
    // Frames() drives only the fixture's own device, so these are advanced by hand. Four frames
    // equal the one of Make and the three of Settle.
    for (int f = 0; f < 4; ++f) devices.back()->Frame(kFrame);
  }
  {
    engine::Device::Scope scope(*devices[0]);
    mediators[0]->currentAdTypeIndex = 1;
    // Leaves a request pending on the first device: no frame of that device runs until the other
    // one has completed its video.
    EXPECT_TRUE(mediators[0]->ShowRewardedVideoWithCallback(AdsType::AdNetwork1, [&paid] { ++paid[0]; }));
  }
  {
    engine::Device::Scope scope(*devices[1]);
    EXPECT_NE(AdsManagerV2::Instance(), mediators[0]);
    EXPECT_EQ(AdsManagerV2::Instance(), mediators[1]);
    EXPECT_EQ(mediators[1]->currentAdTypeIndex, 0);
    EXPECT_TRUE(mediators[1]->ShowRewardedVideo(AdsType::AdNetwork1));
    for (int f = 0; f < 3; ++f) devices[1]->Frame(kFrame);
  }
  EXPECT_EQ(paid[0], 0) << "the other device's completed video pays nothing here";
  {
    engine::Device::Scope scope(*devices[0]);
    // Now the first device's own video ends, and its action runs exactly once.
    for (int f = 0; f < 3; ++f) devices[0]->Frame(kFrame);
  }
  EXPECT_EQ(paid[0], 1);
  // `devices` is declared before `paid`, so left alone it would be destroyed after it. Clearing it
  // here ends the devices while the counters their actions refer to still exist.
  devices.clear();
}

// --- Without ad networks or tuning -----------------------------------------------------------

TEST_F(AdsTest, AnUnscriptedDeviceRefusesEveryRequestAndNeverPays) {
  // No script is set for either network, and the delay is 0, so the refusals below come from the
  // missing networks and not from the cool-down.
  StartDevice(Settings{.delay = 0.0f});
  AdsManagerV2* ads = Make();
  Settle();
  EXPECT_TRUE(log().Contains("Init Failed: [NOT_AVAILABLE]: no ad network on this platform"));
  EXPECT_FALSE(ads->IsAdInitialized);
  int paid = 0;
  int failed = 0;
  for (AdsType ad : {AdsType::AdNetwork1, AdsType::AdNetwork2, AdsType::AdNetwork3, AdsType::USE_ORDER}) {
    SCOPED_TRACE(game::AdsTypeName(ad));
    EXPECT_FALSE(ads->ShowAd(ad, true));
    // The fail action must run once for each of the four kinds of request, including the rotation,
    // which gives the total of 4 below.
    EXPECT_FALSE(ads->ShowRewardedVideoWithCallbacks(ad, [&paid] { ++paid; }, [&failed] { ++failed; }));
  }
  Settle();
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(failed, 4);
  EXPECT_TRUE(log().Contains("Cannot show ad AdNetwork3. Reason: Video not available (rewarded)"));
}

TEST_F(AdsTest, WithoutItsTuningOrRotationTheMediatorRefuses) {
  struct Case {
    const char* name;
    bool asset;
    const char* error;  // logged at start
  };
  const Case cases[] = {
      {"no asset", false, "\"AdsSettings\" is missing or unreadable"},
      {"empty rotation", true, "AdsShowOrder of \"AdsSettings\" is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The delay of 0 keeps the cool-down out of the way, leaving the empty rotation as the reason
    // for a refusal.
    const Settings empty{.delay = 0.0f, .order = "[]"};
    if (c.asset) {
      StartDevice(empty);
    } else {
      StartDevice();
    }
    ScriptNetwork1();
    AdsManagerV2* ads = Make();
    Settle();
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error, c.error));
    int failed = 0;
    // Both kinds of request have to cope with a rotation that offers no entry at the current
    // index, and the rewarded one must still report its failure.
    EXPECT_FALSE(ads->ShowAd(AdsType::USE_ORDER, true));
    EXPECT_FALSE(ads->ShowRewardedVideoWithCallbacks(AdsType::USE_ORDER, [] {}, [&failed] { ++failed; }));
    EXPECT_EQ(failed, 1);
    // With no entries there is no length to wrap the index by, so stepping on must leave it at 0.
    ads->NextAdType();
    EXPECT_EQ(ads->currentAdTypeIndex, 0);
    EXPECT_TRUE(Network1().shows().empty());
  }
}

}  // namespace
}  // namespace meta_test

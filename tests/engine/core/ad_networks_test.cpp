// The ad network stand-ins: what an unscripted device answers, what a script makes a load or
// a show end in, that every answer comes at a later frame, and what is recorded.

#include "engine/core/ad_networks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "tests/support/device_fixture.h"

namespace ad_networks_test {
namespace {

using engine::AdNetwork1;
using engine::AdNetwork3;
using Lines = std::vector<std::string>;

// Writes every callback of network 1 as one line.
class Listener1 : public engine::Behaviour, public AdNetwork1::Listener {
  BC_COMPONENT(Listener1, engine::Behaviour)

 public:
  // Tests compare this whole list, so an extra, missing or reordered callback fails the comparison
  // just as a wrong text does.
  Lines lines;
  // Runs after the line of a loaded placement is written.
  std::function<void(const std::string&)> onLoaded;

  // Leaves the list empty, so each expectation covers just the callbacks since the previous Take.
  Lines Take() { return std::exchange(lines, {}); }

  void OnNetwork1InitializationComplete() override { lines.push_back("init"); }
  void OnNetwork1InitializationFailed(const std::string& error, const std::string& message) override {
    lines.push_back("init failed " + error + " " + message);
  }
  void OnNetwork1AdLoaded(const std::string& placement) override {
    lines.push_back("loaded " + placement);
    // Most tests leave the hook unset, and calling an empty std::function throws, hence the check.
    if (onLoaded) onLoaded(placement);
  }
  void OnNetwork1AdLoadFailed(const std::string& placement, const std::string& error, const std::string& message) override {
    lines.push_back("load failed " + placement + " " + error + " " + message);
  }
  void OnNetwork1ShowStart(const std::string& placement) override { lines.push_back("start " + placement); }
  void OnNetwork1ShowClick(const std::string& placement) override { lines.push_back("click " + placement); }
  // The message is left out of the line, so expectations on a failed show check the placement and
  // the error code alone.
  void OnNetwork1ShowFailure(const std::string& placement, const std::string& error, const std::string&) override {
    lines.push_back("show failed " + placement + " " + error);
  }
  void OnNetwork1ShowComplete(const std::string& placement, AdNetwork1::ShowState state) override {
    lines.push_back("complete " + placement + " " + AdNetwork1::ShowStateName(state));
  }
};

// Writes every event of network 3 into `lines`.
void Listen(AdNetwork3& network, Lines& lines) {
  // The handlers keep a reference to `lines`, so the vector must stay alive for as long as the
  // network can still raise events.
  network.initialized.Subscribe([&lines] { lines.push_back("initialised"); });
  network.interstitialDismissed.Subscribe([&lines](std::string at) { lines.push_back("interstitial dismissed " + at); });
  network.interstitialClosed.Subscribe([&lines](std::string at) { lines.push_back("interstitial closed " + at); });
  network.interstitialFailedToLoad.Subscribe([&lines](std::string at) { lines.push_back("interstitial failed " + at); });
  network.rewardedDismissed.Subscribe([&lines](std::string at) { lines.push_back("rewarded dismissed " + at); });
  network.rewardedCompleted.Subscribe([&lines](std::string at) { lines.push_back("rewarded completed " + at); });
}

class AdNetworksTest : public test_support::DeviceFixture {
 protected:
  AdNetworksTest() {
    // The device starts before the listener is created. A test that calls Start again must also
    // create a new listener, as ScriptedOutcomesOfAPlacement does.
    Start(engine::DeviceSettings{}, std::make_shared<engine::AppContent>());
    listener = engine::GameObject::Create("listener")->AddComponent<Listener1>();
  }

  // Looked up on every call instead of being kept in a field, so a test that starts a second
  // device holds no reference from the first.
  AdNetwork1& network1() { return AdNetwork1::Current(); }
  AdNetwork3& network3() { return AdNetwork3::Current(); }

  Listener1* listener = nullptr;
};

TEST_F(AdNetworksTest, AnUnscriptedDeviceHasNoAdNetwork) {
  network1().Initialize("project", true, listener);
  network1().Load("video");
  network1().Show("video");
  // One frame is enough for an answer elsewhere in these tests; the extra two would expose a late
  // or repeated one.
  Frames(3);
  EXPECT_FALSE(network1().IsInitialized());
  // All three calls are answered, in the order they were made. The load and the show fail with
  // different codes: the show reports a missing ad, not a missing network.
  EXPECT_EQ(listener->Take(), (Lines{"init failed NOT_AVAILABLE no ad network on this platform",
                                     "load failed video NOT_AVAILABLE no ad network on this platform",
                                     "show failed video NOT_READY"}));

  Lines events;
  Listen(network3(), events);
  network3().Initialize();
  network3().Request(AdNetwork3::Kind::Interstitial);
  network3().Request(AdNetwork3::Kind::Rewarded);
  network3().Show(AdNetwork3::Kind::Rewarded);
  Frames(3);
  EXPECT_FALSE(network3().IsInitialized());
  EXPECT_FALSE(network3().HasCached(AdNetwork3::Kind::Interstitial));
  EXPECT_FALSE(network3().HasCached(AdNetwork3::Kind::Rewarded));
  // Unlike network 1, this one reports nothing at all here, so a caller can learn of the missing
  // ad only by asking HasCached.
  EXPECT_TRUE(events.empty());
  // Asked all the same, and recorded.
  EXPECT_EQ(network3().initializations(), 1);
  EXPECT_EQ(network3().requests().size(), 2u);
  EXPECT_EQ(network3().shows().size(), 1u);
}

TEST_F(AdNetworksTest, AScriptedLoadAndShowAnswerAtTheNextFramesAndAreRecorded) {
  // An empty script is not the same as no script: with it the network initialises, loads fill and
  // shows complete.
  network1().SetScript({});
  network1().Initialize("bustcity", false, listener);
  // Asked before initialisation has been answered. The load is still accepted, and its answer
  // follows "init" in the same frame.
  network1().Load("video");
  EXPECT_TRUE(listener->lines.empty()) << "never inside the call";
  EXPECT_FALSE(network1().IsInitialized());
  Frames(1);
  EXPECT_EQ(listener->Take(), (Lines{"init", "loaded video"}));
  EXPECT_TRUE(network1().IsInitialized());

  network1().Show("video");
  EXPECT_TRUE(listener->lines.empty());
  Frames(1);
  // One frame delivers both the start and the completion; there is no playing time between them.
  EXPECT_EQ(listener->Take(), (Lines{"start video", "complete video COMPLETED"}));

  // The shown ad is used up: a second show without a load is not ready.
  network1().Show("video");
  Frames(1);
  EXPECT_EQ(listener->Take(), (Lines{"show failed video NOT_READY"}));

  ASSERT_EQ(network1().initializations().size(), 1u);
  EXPECT_EQ(network1().initializations()[0].projectId, "bustcity");
  EXPECT_FALSE(network1().initializations()[0].testMode);
  EXPECT_EQ(network1().loads(), (Lines{"video"}));
  // The second show failed as not ready but is listed too: the record holds what was asked, not
  // what succeeded.
  EXPECT_EQ(network1().shows(), (Lines{"video", "video"}));
}

TEST_F(AdNetworksTest, ALoadAskedDuringADeliveryIsAnsweredAFrameLater) {
  network1().SetScript({});
  network1().Initialize("p", false, listener);
  int reloads = 0;
  listener->onLoaded = [&](const std::string& placement) {
    // The counter is 0 at the first loaded callback and 1 at the second, so just one reload is
    // asked. Without the guard each answer would ask for another load.
    if (reloads++ == 0) network1().Load(placement);
  };
  network1().Load("video");
  Frames(1);
  // A reload answered within the same delivery would put a second "loaded video" here.
  EXPECT_EQ(listener->Take(), (Lines{"init", "loaded video"}));
  Frames(1);
  EXPECT_EQ(listener->Take(), (Lines{"loaded video"}));
}

TEST_F(AdNetworksTest, ScriptedOutcomesOfAPlacement) {
  struct Case {
    const char* name;
    AdNetwork1::PlacementScript script;
    Lines expected;
  };
  using L = AdNetwork1::ScriptedLoad;
  using S = AdNetwork1::ScriptedShow;
  // Each script row gives the loads first, then the shows. An empty load list means the load
  // succeeds, as the first three rows expect. In the last row the load fails, so the show finds no
  // ad and ends in NOT_READY.
  const Case cases[] = {
      {"skipped", {{}, {S{AdNetwork1::ShowOutcome::Skipped}}}, {"loaded v", "start v", "complete v SKIPPED"}},
      {"unknown", {{}, {S{AdNetwork1::ShowOutcome::Unknown}}}, {"loaded v", "start v", "complete v UNKNOWN"}},
      {"show failed", {{}, {S{AdNetwork1::ShowOutcome::Failed, "VIDEO_PLAYER_ERROR"}}},
       {"loaded v", "show failed v VIDEO_PLAYER_ERROR"}},
      {"load failed", {{L{AdNetwork1::LoadOutcome::Failed, "NO_FILL", "empty"}}, {}},
       {"load failed v NO_FILL empty", "show failed v NOT_READY"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device for each row keeps loaded ads and scripted outcomes of one case out of the
    // next. The listener made in the constructor belongs to the earlier device and is replaced as
    // well.
    Start(engine::DeviceSettings{}, std::make_shared<engine::AppContent>());
    listener = engine::GameObject::Create("listener")->AddComponent<Listener1>();
    AdNetwork1::Script script;
    script.placements["v"] = c.script;
    network1().SetScript(script);
    network1().Initialize("p", false, listener);
    network1().Load("v");
    // The ad arrives with this frame. A show asked before it would find nothing loaded and fail
    // whatever the script says.
    Frames(1);
    network1().Show("v");
    Frames(1);
    Lines lines = listener->Take();
    // Initialize was called before Load, so its line comes first; dropping it lets the rows list
    // load and show lines alone.
    lines.erase(lines.begin());  // "init"
    EXPECT_EQ(lines, c.expected);
  }
}

TEST_F(AdNetworksTest, AFailingInitialisationAndAGoneListener) {
  AdNetwork1::Script script;
  script.initializes = false;
  script.initError = "INVALID_ARGUMENT";
  script.initMessage = "bad id";
  network1().SetScript(script);
  network1().Initialize("p", false, listener);
  Frames(1);
  EXPECT_EQ(listener->Take(), (Lines{"init failed INVALID_ARGUMENT bad id"}));
  EXPECT_FALSE(network1().IsInitialized());

  // A listener destroyed before its answers arrive hears nothing, and nothing breaks.
  network1().Load("video");
  // Destroyed between the request and the frame that answers it, so the answer is still pending.
  // `listener` must not be used after this.
  engine::Destroy(listener->gameObject());
  Frames(2);
  EXPECT_EQ(network1().loads(), (Lines{"video"}));
  // The load fills although initialisation failed: the script sets the two outcomes separately.
  EXPECT_TRUE(network1().IsLoaded("video")) << "the network's own state still follows the script";
}

TEST_F(AdNetworksTest, Network3CachesAndShowsAsScripted) {
  using K = AdNetwork3::Kind;
  Lines events;
  Listen(network3(), events);
  AdNetwork3::Script script;
  // Outcomes are taken in order, one for each show that has an ad: the first rewarded show
  // completes, the next is dismissed.
  script.rewarded.shows = {AdNetwork3::ShowOutcome::Completed, AdNetwork3::ShowOutcome::Dismissed};
  script.interstitial.shows = {AdNetwork3::ShowOutcome::Closed};
  network3().SetScript(script);

  network3().Initialize();
  network3().Request(K::Rewarded);
  network3().Request(K::Interstitial, "Menu");
  EXPECT_FALSE(network3().HasCached(K::Rewarded)) << "a request fills at the next frame";
  EXPECT_TRUE(events.empty());
  Frames(1);
  // Both requests filled in this frame too, yet neither raised an event. A fill is visible through
  // HasCached alone; a failed load does have an event.
  EXPECT_EQ(events, (Lines{"initialised"}));
  EXPECT_TRUE(network3().IsInitialized());
  EXPECT_TRUE(network3().HasCached(K::Rewarded));
  EXPECT_TRUE(network3().HasCached(K::Interstitial, "Menu"));
  EXPECT_FALSE(network3().HasCached(K::Interstitial)) << "each location has its own ad";
  events.clear();

  // A completed video reports its completion before its dismissal; the ad is used up.
  network3().Show(K::Rewarded);
  // The ad is gone as soon as Show returns, a frame before its events arrive.
  EXPECT_FALSE(network3().HasCached(K::Rewarded));
  network3().Show(K::Interstitial, "Menu");
  Frames(1);
  // Events follow the order of the shows. A closed interstitial reports no dismissal beside it.
  EXPECT_EQ(events, (Lines{"rewarded completed Default", "rewarded dismissed Default", "interstitial closed Menu"}));
  events.clear();

  // Nothing cached: the show is only recorded.
  network3().Show(K::Rewarded);
  Frames(1);
  EXPECT_TRUE(events.empty());

  network3().Request(K::Rewarded);
  Frames(1);
  network3().Show(K::Rewarded);
  Frames(1);
  // No completion precedes the dismissal: this is the script's second outcome, still in place
  // after the show that had no ad.
  EXPECT_EQ(events, (Lines{"rewarded dismissed Default"}));
  // The three are the completed show, the one without an ad and the dismissed one. The
  // interstitial show is not counted, since CountOf filters by kind.
  EXPECT_EQ(AdNetwork3::CountOf(network3().shows(), K::Rewarded), 3);
  EXPECT_EQ(AdNetwork3::CountOf(network3().requests(), K::Rewarded), 2);
}

TEST_F(AdNetworksTest, Network3WithoutFillOrWithAnAdThatStays) {
  using K = AdNetwork3::Kind;
  Lines events;
  Listen(network3(), events);
  AdNetwork3::Script script;
  script.interstitial.fills = false;
  script.rewarded.staysCached = true;
  network3().SetScript(script);

  // Initialize is not called in this test, and requests are answered all the same.
  network3().Request(K::Interstitial);
  network3().Request(K::Rewarded);
  Frames(1);
  EXPECT_EQ(events, (Lines{"interstitial failed Default"}));
  EXPECT_FALSE(network3().HasCached(K::Interstitial));
  events.clear();
  // Both shows fall in one frame. The second finds an ad just because this one stays cached;
  // otherwise it would be recorded without any event.
  for (int i = 0; i < 2; ++i) network3().Show(K::Rewarded);
  EXPECT_TRUE(network3().HasCached(K::Rewarded));
  Frames(1);
  // No show outcomes were scripted, so each show completes by default: 2 shows times 2 events
  // gives 4.
  EXPECT_EQ(events.size(), 4u) << "two shows, each completed and dismissed";
}

}  // namespace
}  // namespace ad_networks_test

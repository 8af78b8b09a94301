#pragma once
// One device with the ad mediator's content: its own resources folder with an "AdsSettings"
// written by the test, two scenes, and helpers to script the device's ad networks and to
// count what the mediator asked of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/ad_networks.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "game/meta/ads_manager_v2.h"
#include "game/meta/meta_content.h"
#include "tests/game/foundation/foundation_fixture.h"
#include "tests/support/device_fixture.h"

namespace meta_test {

namespace fs = std::filesystem;
using engine::AdNetwork1;
using engine::AdNetwork3;
using game::AdsManagerV2;
using game::AdsType;

// The settings a test changes; the rest is as the shipped asset has it.
struct Settings {
  float delay = 60.0f;
  std::string order = "[0, 1, 2]";
  int market = 0;
  bool logging = true;
};

inline std::string SettingsJson(const Settings& s) {
  return std::string(R"({"$type":"AdsSettingsV2","network1ProjectId":"bustcity","network1Zone":"video",)") +
         R"("network1ZoneV4VC":"rewardedVideo","pubLinkGP":"https://store.example/developer/bustcity",)" +
         R"("pubLinkAmazon":"","AdsShowOrder":)" + s.order + R"(,"market":)" + std::to_string(s.market) +
         R"(,"delayBetweenAds":)" + std::to_string(s.delay) + R"(,"loggingEnabled":)" + (s.logging ? "true" : "false") +
         "}";
}

inline std::shared_ptr<engine::AppContent> MetaContent() {
  auto content = std::make_shared<engine::AppContent>();
  game::RegisterMetaContent(*content);
  content->AddScene("MainMenu", [] {});
  content->AddScene("City1", [] {});
  return content;
}

// Frames of 0.25 s, so that cool-down times read in whole seconds.
class AdsTest : public test_support::DeviceFixture {
 protected:
  static constexpr double kFrame = 0.25;

  AdsTest() : DeviceFixture(kFrame), dir_(foundation_test::MakeTempDir("meta")) {
    fs::create_directories(dir_ / "resources");
  }
  ~AdsTest() override {
    Stop();
    fs::remove_all(dir_);
  }

  // A new device reading `settings` (none: no asset at all), in scene "MainMenu".
  void StartDevice(const Settings* settings = nullptr) {
    fs::remove(dir_ / "resources" / "AdsSettings.json");
    if (settings != nullptr) std::ofstream(dir_ / "resources" / "AdsSettings.json") << SettingsJson(*settings);
    engine::DeviceSettings device;
    device.contentDir = dir_;
    Start(device, MetaContent());
    engine::SceneManager::LoadScene("MainMenu");
  }
  void StartDevice(const Settings& settings) { StartDevice(&settings); }

  // Networks 1 and 3 answer as scripted: every placement loads and every video completes,
  // and network 3 fills every request.
  AdNetwork1::Script& ScriptNetwork1() {
    AdNetwork1::Current().SetScript({});
    return *AdNetwork1::Current().script();
  }
  AdNetwork3::Script& ScriptNetwork3() {
    AdNetwork3::Current().SetScript({});
    return *AdNetwork3::Current().script();
  }

  // Makes the mediator and runs its start frame (the first of the cool-down's time).
  AdsManagerV2* Make() {
    AdsManagerV2* made = AdsManagerV2::CreateManager();
    Frames(1);
    return made;
  }
  // Lets the networks' answers (initialisations, loads, what those ask for) arrive.
  void Settle() { Frames(3); }

  static AdNetwork1& Network1() { return AdNetwork1::Current(); }
  static AdNetwork3& Network3() { return AdNetwork3::Current(); }
  static int Shown3(AdNetwork3::Kind kind) { return AdNetwork3::CountOf(Network3().shows(), kind); }
  static int Requested3(AdNetwork3::Kind kind) { return AdNetwork3::CountOf(Network3().requests(), kind); }

  fs::path dir_;
};

}  // namespace meta_test

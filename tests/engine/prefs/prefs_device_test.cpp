#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"

namespace engine::prefs {
namespace {

namespace fs = std::filesystem;

// A device with a data folder, and a second connection to its file that sees only what the
// device has committed.
class PrefsOnDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prefs-device-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    DeviceSettings settings;
    settings.dataDir = dir_;
    device_ = std::make_unique<Device>(settings, std::make_shared<AppContent>());
  }
  void TearDown() override {
    device_.reset();
    fs::remove_all(dir_);
  }

  int Committed(const std::string& key) const { return PrefsStore(dir_).GetInt(key, -1); }

  // Runs `during` in the middle of one frame of the device.
  void FrameWith(std::function<void()> during) {
    bool ran = false;
    const int id = device_->AddPhaseHandler(Phase::AfterFrame, [&](Device&) {
      ran = true;
      during();
    });
    device_->Frame(0.25);
    device_->RemovePhaseHandler(id);
    EXPECT_TRUE(ran);
  }

  fs::path dir_;
  std::unique_ptr<Device> device_;
};

TEST_F(PrefsOnDeviceTest, AFrameCommitsItsWritesAtItsEnd) {
  {
    Device::Scope scope(*device_);
    EXPECT_TRUE(Prefs::SetInt("outside", 1));
  }
  EXPECT_EQ(Committed("outside"), 1);

  FrameWith([&] {
    Prefs::SetInt("a", 2);
    Prefs::SetInt("b", 3);
    EXPECT_EQ(Prefs::GetInt("a"), 2);
    EXPECT_EQ(Committed("a"), -1);
  });
  EXPECT_EQ(Committed("a"), 2);
  EXPECT_EQ(Committed("b"), 3);
  EXPECT_EQ(PrefsStore::Of(*device_).file(), dir_ / "prefs.sqlite");
}

TEST_F(PrefsOnDeviceTest, PauseFocusLossAndQuitSaveAtOnce) {
  FrameWith([&] {
    Prefs::SetInt("resumed", 1);
    device_->Notify(AppNotice::Resume, /*now=*/true);
    EXPECT_EQ(Committed("resumed"), -1);
  });
  // Quit last: the device stops after that frame.
  for (AppNotice notice : {AppNotice::Pause, AppNotice::FocusLost, AppNotice::Quit}) {
    const std::string key = "before-" + std::to_string(static_cast<int>(notice));
    FrameWith([&] {
      Prefs::SetInt(key, 1);
      device_->Notify(notice, /*now=*/true);
      EXPECT_EQ(Committed(key), 1);
    });
  }
}

}  // namespace
}  // namespace engine::prefs

// Two phones in one process: each keeps its own progress, and gets it back after a restart
// from its own settings file.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "foundation_fixture.h"
#include "game/foundation/game_data.h"

namespace foundation_test {
namespace {

using game::GameData;
using game::Team;

// One simulated phone: its index and folder stay fixed for its lifetime while the device inside
// comes and goes. A Start after a Kill therefore opens the same folder, which is what lets
// progress come back.
class Phone {
 public:
  Phone(int index, fs::path dir, std::shared_ptr<const engine::AppContent> content)
      : index_(index), dir_(std::move(dir)), content_(std::move(content)) {
    Start();
  }
  // Call Kill first when a device is running: make_unique builds the new device before the
  // assignment destroys the old one, so both would briefly share one folder.
  void Start() {
    engine::DeviceSettings settings;
    settings.index = index_;
    settings.dataDir = dir_;
    device_ = std::make_unique<engine::Device>(settings, content_);
  }
  // Killed in the background: no quit notice, no orderly exit.
  void Kill() { device_.reset(); }
  engine::Device& device() { return *device_; }

 private:
  int index_;
  fs::path dir_;
  std::shared_ptr<const engine::AppContent> content_;
  std::unique_ptr<engine::Device> device_;
};

TEST(TwoDevices, EachKeepsItsOwnProgressAcrossARestart) {
  const fs::path root = MakeTempDir("two-devices");
  auto content = std::make_shared<engine::AppContent>();
  Phone police(0, root / "device-0", content);
  Phone gang(1, root / "device-1", content);
  // The literal pins the hash, because this number is the key written into the saved text, as the
  // search in "Save" below shows.
  const std::string unlocked = GameData::HashedKey("gun_available_AK-47");
  EXPECT_EQ(unlocked, "827537261");

  // GameData is used through static calls, so the Scope decides which phone they reach. Nitro is a
  // tenth of the coins: 100 gives 10 and 250 gives 25, so a value leaking between the phones would
  // show.
  auto play = [&](Phone& phone, Team team, const char* name, int coins) {
    engine::Device::Scope scope(phone.device());
    GameData::Init();
    GameData::SetInt(unlocked, 1);
    GameData::SetInt("Coins", coins);
    GameData::SetPlayerName(name);  // saves
    GameData::SetTeam(team);
    GameData::SetNitro(coins / 10);
    phone.device().Frame(0.02);
  };
  play(police, Team::Police, "Officer Ünal", 100);
  play(gang, Team::Gang, "Vito \"V\"", 250);

  police.Kill();
  police.Start();
  {
    engine::Device::Scope scope(police.device());
    EXPECT_FALSE(GameData::Initializated());  // a new process
    GameData::Init();
    EXPECT_EQ(GameData::Team(), Team::Police);
    EXPECT_EQ(GameData::PlayerName(), "Officer Ünal");
    EXPECT_EQ(GameData::GetInt("Coins", 0), 100);
    EXPECT_EQ(GameData::Nitro(), 10);
    EXPECT_EQ(GameData::GetInt(unlocked, -1), 1);
    EXPECT_NE(engine::prefs::Prefs::GetString("Save").find("\"key\":\"827537261\""), std::string::npos);
  }
  {
    // This phone was not killed, so there is no Init here: its values must have stayed in place
    // while the other phone stopped and started in the same process.
    engine::Device::Scope scope(gang.device());
    EXPECT_EQ(GameData::Team(), Team::Gang);
    EXPECT_EQ(GameData::PlayerName(), "Vito \"V\"");
    EXPECT_EQ(GameData::GetInt("Coins", 0), 250);
    EXPECT_EQ(GameData::Nitro(), 25);
  }
  // Both devices end before their folders are removed, so neither is still running on deleted
  // data.
  police.Kill();
  gang.Kill();
  fs::remove_all(root);
}

}  // namespace
}  // namespace foundation_test

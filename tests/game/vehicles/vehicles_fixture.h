#pragma once
// A device with the game's content and its own data folder; optionally reading its resources
// from a fixture folder whose vehicle settings asset the test writes.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "tests/game/foundation/foundation_fixture.h"

namespace vehicles_test {

namespace fs = std::filesystem;
using foundation_test::MakeTempDir;

// The game's content as a mutable table for the device fixture.
inline std::shared_ptr<engine::AppContent> GameContent() {
  return std::make_shared<engine::AppContent>(*content::MakeAppContent());
}

// A content folder whose only resource is a vehicle settings asset with `fields` (JSON members
// after "$type"); empty `fields` leaves the folder without resources at all.
inline fs::path FixtureContent(const std::string& fields) {
  const fs::path dir = MakeTempDir("vehicles-content");
  if (!fields.empty()) {
    fs::create_directories(dir / "resources" / "Tyx Assets");
    std::ofstream(dir / "resources" / "Tyx Assets" / "Tyx_Settings.json") << R"({"$type":"Tyx_Settings",)" << fields << "}";
  }
  return dir;
}

class VehiclesTest : public foundation_test::DeviceTest {
 protected:
  VehiclesTest() : DeviceTest(GameContent()) {}
  ~VehiclesTest() override {
    Stop();
    for (const fs::path& dir : fixtureDirs_) fs::remove_all(dir);
  }
  // The device starts again from its data folder, reading its resources from `contentDir`
  // (a fixture folder, removed with the test).
  void RestartWith(fs::path contentDir) {
    fixtureDirs_.push_back(contentDir);
    contentDir_ = std::move(contentDir);
    Restart();
  }

 private:
  std::vector<fs::path> fixtureDirs_;
};

}  // namespace vehicles_test

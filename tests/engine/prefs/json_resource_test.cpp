// Settings assets read as JSON records.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"

namespace {

using namespace engine;

// The defaults stand in for members the text leaves out: Moon.json has no iterations, so 10 must
// survive the load.
struct Tuning : Asset {
  float gravity = -9.81f;
  int iterations = 10;
  std::string name = "default";
  template <class V>
  void Fields(V& v) {
    v("gravity", gravity);
    v("iterations", iterations);
    v("name", name);
  }
};

TEST(JsonResourceTest, ReadsFieldsKeepsDefaultsAndFailsOnBrokenText) {
  const auto dir = std::filesystem::temp_directory_path() / "bc-json-resource";
  // Clears what an aborted run may have left behind.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "resources");
  // The $type value matches the name registered below. The temporary stream closes at the end of
  // the statement, so the file is complete before it is loaded.
  std::ofstream(dir / "resources" / "Moon.json") << R"({"$type":"Tuning","gravity":-1.62,"name":"moon"})";
  std::ofstream(dir / "resources" / "Broken.json") << R"({"$type":"Tuning","gravity":)";

  auto content = std::make_shared<AppContent>();
  content->AddResourceType("Tuning", prefs::JsonResourceType<Tuning>());
  DeviceSettings settings;
  settings.contentDir = dir;
  Device device(settings, content);
  // Resources::Load takes no device argument, so one has to be current while the test loads.
  Device::Scope scope(device);

  Tuning* moon = Resources::Load<Tuning>("Moon");
  ASSERT_NE(moon, nullptr);
  EXPECT_FLOAT_EQ(moon->gravity, -1.62f);
  EXPECT_EQ(moon->iterations, 10);
  EXPECT_EQ(moon->name, "moon");

  EXPECT_EQ(Resources::Load<Tuning>("Broken"), nullptr);
  EXPECT_GE(device.log().Count(LogLevel::Error), 1u);
  std::filesystem::remove_all(dir);
}

}  // namespace

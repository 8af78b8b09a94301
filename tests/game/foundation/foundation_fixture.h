#pragma once
// One device with its own data folder, made current, that can be restarted from its files.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "tests/support/device_fixture.h"

namespace foundation_test {

namespace fs = std::filesystem;

inline fs::path MakeTempDir(const char* name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

class DeviceTest : public test_support::DeviceFixture {
 protected:
  // `contentDir` holds the resources/ folder the device reads settings assets from.
  explicit DeviceTest(std::shared_ptr<engine::AppContent> content = std::make_shared<engine::AppContent>(),
                      fs::path contentDir = "content")
      : content_(std::move(content)), contentDir_(std::move(contentDir)), dir_(MakeTempDir("foundation")) {
    Start();
  }
  ~DeviceTest() override {
    Stop();
    fs::remove_all(dir_);
  }

  void Start() {
    engine::DeviceSettings settings;
    settings.dataDir = dir_;
    settings.contentDir = contentDir_;
    DeviceFixture::Start(settings, content_);
  }
  // The device goes away (as a killed app) and starts again from its data folder.
  void Restart() {
    Stop();
    Start();
  }
  std::shared_ptr<engine::AppContent> content_;
  fs::path contentDir_;
  fs::path dir_;
};

}  // namespace foundation_test

#pragma once
// A device made current for animation tests, stepping frames of a chosen length.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace anim_test {

using namespace engine;
using namespace engine::anim;

inline std::shared_ptr<AppContent> AnimContent() {
  auto content = std::make_shared<AppContent>();
  RegisterAnimContent(*content);
  return content;
}

class AnimTest : public ::testing::Test {
 protected:
  explicit AnimTest(DeviceSettings settings = {}) : device_(std::move(settings), AnimContent()) { scope_.emplace(device_); }
  ~AnimTest() override { scope_.reset(); }

  void Frames(int n, double dt = 0.02) {
    for (int i = 0; i < n; ++i) device_.Frame(dt);
  }
  std::size_t Warnings() const { return const_cast<Device&>(device_).log().Count(LogLevel::Warning); }

  Device device_;
  std::optional<Device::Scope> scope_;
};

}  // namespace anim_test

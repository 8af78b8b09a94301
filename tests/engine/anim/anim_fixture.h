/*
 * Starts a device with the animation types registered before a derived fixture's constructor body
 * runs, so that constructor can already create clips and objects. The warning count covers the
 * device's whole log, so tests compare it with a count taken earlier.
 */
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
#include "tests/support/device_fixture.h"

namespace anim_test {

using namespace engine;
using namespace engine::anim;

inline std::shared_ptr<AppContent> AnimContent() {
  auto content = std::make_shared<AppContent>();
  RegisterAnimContent(*content);
  return content;
}

class AnimTest : public test_support::DeviceFixture {
 protected:
  explicit AnimTest(DeviceSettings settings = {}) { Start(std::move(settings), AnimContent()); }

  std::size_t Warnings() { return log().Count(LogLevel::Warning); }
};

}  // namespace anim_test

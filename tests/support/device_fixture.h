#pragma once
// The device a test runs on: made from settings and content, current on the test's thread
// from Start to Stop (or the end of the test), and stepped frame by frame. Area fixtures
// derive from it and add their content and helpers; one whose objects point into its own
// members calls Stop in its destructor, since the base's runs after those members are gone.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "engine/core/device.h"
#include "engine/core/log.h"

namespace test_support {

class DeviceFixture : public ::testing::Test {
 protected:
  // `frameDt`: the length of a frame that Frames steps by default (0.02 s: one fixed step).
  explicit DeviceFixture(double frameDt = 0.02) : frameDt_(frameDt) {}
  ~DeviceFixture() override { Stop(); }

  // Makes the device and makes it current; a running one is stopped first.
  void Start(engine::DeviceSettings settings, std::shared_ptr<const engine::AppContent> content) {
    Stop();
    device_ = std::make_unique<engine::Device>(std::move(settings), std::move(content));
    scope_.emplace(*device_);
  }
  // The device goes away, as a killed app: it stops being current, then its objects and
  // services are destroyed.
  void Stop() {
    scope_.reset();
    device_.reset();
  }

  void Frames(int n) { Frames(n, frameDt_); }
  void Frames(int n, double dt) {
    for (int i = 0; i < n; ++i) device_->Frame(dt);
  }
  // Frames until `done` holds, at most `limit` of them; true when it did.
  template <class F>
  bool FramesUntil(F&& done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      device_->Frame(frameDt_);
    }
    return done();
  }

  engine::Device& device() { return *device_; }
  engine::Logger& log() { return device_->log(); }

  std::unique_ptr<engine::Device> device_;
  std::optional<engine::Device::Scope> scope_;

 private:
  double frameDt_;
};

}  // namespace test_support

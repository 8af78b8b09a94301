#pragma once
// Several devices on the harness, each with the test level loaded, and helpers that act on
// one device at a time.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net_fixture.h"
#include "sim/harness.h"

namespace net_test {

class HarnessTest : public ::testing::Test {
 protected:
  // Other areas' tests bring their own content with a "Level" scene.
  void Start(int devices, sim::HarnessOptions options = {},
             std::shared_ptr<const AppContent> content = MakeNetContent()) {
    harness_ = std::make_unique<sim::Harness>(std::move(content), options);
    for (int i = 0; i < devices; ++i) AddDevice();
  }
  int AddDevice() {
    const int i = harness_->AddDevice();
    Device::Scope scope(D(i));
    SceneManager::LoadScene("Level");
    return i;
  }
  sim::Harness& h() { return *harness_; }
  Device& D(int i) { return *harness_->device(i); }
  Client& C(int i) { return Client::Of(D(i)); }
  Journal& J(int i) { return DeviceLocal<Journal>::Of(D(i)); }
  Listener& L(int i) {
    Device::Scope scope(D(i));
    return *GameObject::Find("Listener")->GetComponent<Listener>();
  }
  // Runs `action` with device i current.
  template <class F>
  auto On(int i, F&& action) {
    Device::Scope scope(D(i));
    return action();
  }
  void Until(const std::function<bool()>& done, double seconds = 10.0) {
    auto r = harness_->RunUntil(done, seconds);
    ASSERT_TRUE(r) << r.message;
  }
  // Version, nickname and user id are set after Connect: they go with the next dispatch.
  void Connect(int i, std::string version = {}) {
    C(i).settings().logLevel = "info";  // tests read the client's every line
    ASSERT_TRUE(C(i).Connect("eu"));
    if (!version.empty()) C(i).SetGameVersion(version);
    C(i).SetNickname("p" + std::to_string(i));
    C(i).SetUserId("p" + std::to_string(i) + "-id");
    Until([&] { return C(i).IsReady() && C(i).state() == ClientState::Online; });
  }
  // Device 0 creates the room, the others join in index order; journals start empty.
  void JoinAll(int devices, RoomOptions options = {}) {
    for (int i = 0; i < devices; ++i) Connect(i);
    ASSERT_TRUE(C(0).CreateRoom("room", options));
    Until([&] { return C(0).IsInRoom(); });
    for (int i = 1; i < devices; ++i) {
      ASSERT_TRUE(C(i).JoinRoom("room"));
      Until([&] { return C(i).IsInRoom(); });
    }
    Until([&] {
      for (int i = 0; i < devices; ++i) {
        if (C(i).PlayerList().size() != static_cast<std::size_t>(devices)) return false;
      }
      return true;
    });
    for (int i = 0; i < devices; ++i) J(i).Take();
  }
  void RunFor(double seconds) { harness_->RunFor(seconds); }

  std::unique_ptr<sim::Harness> harness_;
};

}  // namespace net_test

#pragma once
// An offline room on the current device: where most single-device game tests start. Header
// only, for test programs that link the networking area (every game test does, through `game`).

#include <gtest/gtest.h>

#include <string>

#include "engine/core/device.h"
#include "engine/net/client.h"

namespace test_support {

// Switches the current device's client to offline mode, connects and creates `room`, stepping
// `device` by `dt` until each answer is in (at most `limit` frames a step). The failure names
// the step that did not finish.
inline ::testing::AssertionResult JoinOfflineRoom(engine::Device& device, const std::string& room = "room",
                                                  double dt = 0.02, int limit = 10) {
  engine::net::Client& client = engine::net::Client::Current();
  const auto until = [&](auto done) {
    for (int i = 0; i < limit && !done(); ++i) device.Frame(dt);
    return done();
  };
  client.SetOfflineMode(true);
  if (!client.Connect()) return ::testing::AssertionFailure() << "offline Connect refused";
  if (!until([&] { return client.IsReady(); })) return ::testing::AssertionFailure() << "not connected";
  if (!client.CreateRoom(room)) return ::testing::AssertionFailure() << "CreateRoom(\"" << room << "\") refused";
  if (!until([&] { return client.IsInRoom(); })) return ::testing::AssertionFailure() << "not in the room";
  return ::testing::AssertionSuccess();
}

}  // namespace test_support

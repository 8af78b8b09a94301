// The ENet link on loopback: what a client sends before the service has accepted it waits
// and leaves in order once the link is up.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "netservice/transport/enet.h"

namespace netservice {
namespace {

TEST(EnetLink, SendsBeforeTheConnectionWaitAndKeepTheirOrder) {
  EnetHostSettings settings;
  settings.port = 0;  // any free port
  EnetHost host(settings);
  ASSERT_TRUE(host.ok());
  ASSERT_NE(host.port(), 0);

  EnetLink link("127.0.0.1", host.port());
  for (int i = 0; i < 3; ++i) link.Send(Channel::Reliable, Bytes{static_cast<std::uint8_t>(i)});
  EXPECT_FALSE(link.connected());

  std::vector<int> received;
  bool connected = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    while (auto event = link.Wait(1)) {
      if (event->kind == LinkEventKind::Connected) connected = true;
    }
    link.Flush();
    while (auto event = host.Wait(1)) {
      if (event->kind == LinkEventKind::Received) received.push_back(event->data.at(0));
    }
  }
  EXPECT_TRUE(connected);
  EXPECT_EQ(received, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace netservice

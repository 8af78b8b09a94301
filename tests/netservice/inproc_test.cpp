#include <gtest/gtest.h>

#include "netservice/transport/inproc.h"

namespace netservice {
namespace {

Bytes B(std::uint8_t n) { return Bytes{n}; }

// Steps the network in small steps up to `until`, collecting what the host received.
std::vector<PeerEvent> RunHost(InProcNetwork& net, double from, double until) {
  std::vector<PeerEvent> got;
  for (double t = from; t <= until + 1e-9; t += 0.005) {
    net.Advance(t);
    while (auto e = net.host().Poll()) got.push_back(std::move(*e));
  }
  return got;
}

std::vector<std::uint8_t> Payloads(const std::vector<PeerEvent>& events) {
  std::vector<std::uint8_t> out;
  for (const auto& e : events) {
    if (e.kind == LinkEventKind::Received) out.push_back(e.data.at(0));
  }
  return out;
}

TEST(InProcNetwork, ConnectsAfterTheRoundTripAndDelaysEachDirection) {
  InProcNetwork net(1);
  auto link = net.Open({0.1, 0, 0}, {0.05, 0, 0});
  link->Send(Channel::Reliable, B(1));  // before connecting: waits, keeps order
  net.Advance(0.099);
  EXPECT_FALSE(net.host().Poll());
  net.Advance(0.1);
  auto connected = net.host().Poll();
  ASSERT_TRUE(connected);
  EXPECT_EQ(connected->kind, LinkEventKind::Connected);
  auto data = net.host().Poll();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->data, B(1));
  EXPECT_FALSE(link->connected());
  net.Advance(0.151);
  auto accepted = link->Poll();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->kind, LinkEventKind::Connected);
  EXPECT_TRUE(link->connected());
  net.host().Send(data->peer, Channel::Reliable, B(2));
  net.Advance(0.2);
  EXPECT_FALSE(link->Poll());
  net.Advance(0.202);
  auto back = link->Poll();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->data, B(2));
  EXPECT_EQ(link->stats().packetsSent, 1u);
  EXPECT_EQ(link->stats().bytesReceived, 1u);
}

TEST(InProcNetwork, ALinkOutlivingItsNetworkReadsAsDown) {
  std::unique_ptr<InProcLink> link;
  {
    InProcNetwork net(1);
    link = net.Open();
    net.Advance(0);
    EXPECT_TRUE(link->Poll());
  }
  link->Send(Channel::Reliable, B(1));
  EXPECT_FALSE(link->Poll());
  EXPECT_FALSE(link->connected());
}

TEST(InProcNetwork, ReliableKeepsOrderAndArrivesUnderLossWhileUnsequencedMayNot) {
  InProcNetwork net(7);
  auto link = net.Open({0.05, 0.03, 0.3}, {0.05, 0.03, 0.3});
  for (std::uint8_t i = 0; i < 200; ++i) link->Send(i % 2 == 0 ? Channel::Reliable : Channel::Unsequenced, B(i));
  const auto got = RunHost(net, 0, 5);
  std::vector<std::uint8_t> reliable, unsequenced;
  for (const auto& e : got) {
    if (e.kind != LinkEventKind::Received) continue;
    (e.channel == Channel::Reliable ? reliable : unsequenced).push_back(e.data.at(0));
  }
  ASSERT_EQ(reliable.size(), 100u);
  for (std::size_t i = 0; i < reliable.size(); ++i) EXPECT_EQ(reliable[i], 2 * i);
  EXPECT_LT(unsequenced.size(), 90u);
  EXPECT_GT(unsequenced.size(), 40u);
}

TEST(InProcNetwork, OneSeedGivesOneDeliveryOrder) {
  auto run = [](std::uint64_t seed) {
    InProcNetwork net(seed);
    auto link = net.Open({0.05, 0.04, 0.2}, {});
    for (std::uint8_t i = 0; i < 100; ++i) link->Send(Channel::Unsequenced, B(i));
    return Payloads(RunHost(net, 0, 2));
  };
  EXPECT_EQ(run(3), run(3));
  EXPECT_NE(run(3), run(4));
}

TEST(InProcNetwork, EndsOfALink) {
  // A killed device times out on the service side after the disconnect timeout.
  InProcNetwork net(1, 10.0);
  auto killed = net.Open({0.01, 0, 0}, {0.01, 0, 0});
  auto closing = net.Open({0.01, 0, 0}, {0.01, 0, 0});
  auto kicked = net.Open({0.01, 0, 0}, {0.01, 0, 0});
  auto got = RunHost(net, 0, 0.1);
  ASSERT_EQ(got.size(), 3u);
  net.Kill(killed->id());
  closing->Disconnect();
  auto local = closing->Poll();
  while (local && local->kind != LinkEventKind::Disconnected) local = closing->Poll();
  ASSERT_TRUE(local);
  EXPECT_EQ(local->down, LinkDown::Closed);
  net.host().Disconnect(kicked->id());
  got = RunHost(net, 0.1, 9.9);
  ASSERT_EQ(got.size(), 1u);  // the polite close; the host's own close reports nothing
  EXPECT_EQ(got[0].peer, closing->id());
  EXPECT_EQ(got[0].down, LinkDown::Closed);
  bool kickedDown = false;
  while (auto e = kicked->Poll()) kickedDown |= e->kind == LinkEventKind::Disconnected;
  EXPECT_TRUE(kickedDown);
  got = RunHost(net, 9.9, 10.2);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].peer, killed->id());
  EXPECT_EQ(got[0].down, LinkDown::Timeout);

  // The service vanishing: the device times out too.
  auto device = net.Open({0.01, 0, 0}, {0.01, 0, 0});
  RunHost(net, 10.2, 10.3);
  net.DropService();
  net.Advance(20.2);
  bool timedOut = false;
  while (auto e = device->Poll()) timedOut |= e->kind == LinkEventKind::Disconnected && e->down == LinkDown::Timeout;
  EXPECT_FALSE(timedOut);
  net.Advance(20.31);
  while (auto e = device->Poll()) timedOut |= e->kind == LinkEventKind::Disconnected && e->down == LinkDown::Timeout;
  EXPECT_TRUE(timedOut);
}

}  // namespace
}  // namespace netservice

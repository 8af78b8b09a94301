#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Two devices, each with its own sender, open, send, close and drop links at one instant.
// Held, and made by the second device first (as threads might), the calls reach the network
// as if made unheld by the first device and then the second: same ids, same deliveries.
TEST(InProcNetwork, HeldCallsReachTheNetworkInSenderOrder) {
  struct Seen {
    std::vector<std::string> host;
    std::vector<PeerId> ids;
    bool operator==(const Seen&) const = default;
  };
  auto run = [](bool held) -> Seen {
    InProcNetwork net(9, 1.0);
    const int a = net.AddSender();
    const int b = net.AddSender();
    const LinkConditions same{0.05, 0.0, 0.0};  // ties at every delivery: order is all
    const LinkConditions lossy{0.05, 0.02, 0.3};
    auto older = net.Open(same, same, b);  // opened before the instant, unheld
    RunHost(net, 0, 0.2);
    std::unique_ptr<InProcLink> aLink, bLink, bGone;
    auto deviceA = [&] {
      aLink = net.Open(same, same, a);
      aLink->Send(Channel::Reliable, B(1));
      aLink->Send(Channel::Unsequenced, B(2));
    };
    auto deviceB = [&] {
      older->Send(Channel::Reliable, B(3));
      older->Disconnect();
      older->Send(Channel::Reliable, B(4));  // after the close: dropped
      bLink = net.Open(lossy, lossy, b);
      for (std::uint8_t i = 10; i < 30; ++i) bLink->Send(i % 2 ? Channel::Unsequenced : Channel::Reliable, B(i));
      bGone = net.Open(same, same, b);
      bGone->Send(Channel::Reliable, B(5));
      bGone.reset();  // a device end that goes: the service end times out
    };
    if (held) {
      net.Hold();
      deviceB();
      deviceA();
      // A link's own end sees its calls at once.
      EXPECT_FALSE(older->connected());
      auto closed = older->Poll();
      while (closed && closed->kind != LinkEventKind::Disconnected) closed = older->Poll();
      EXPECT_TRUE(closed);
      net.Release();
    } else {
      deviceA();
      deviceB();
      while (older->Poll()) {
      }
    }
    Seen seen;
    for (const PeerEvent& e : RunHost(net, 0.2, 3.0)) {
      seen.host.push_back(std::to_string(e.peer) + ":" + std::to_string(static_cast<int>(e.kind)) + ":" +
                          (e.data.empty() ? std::string("-") : std::to_string(e.data[0])));
    }
    seen.ids = net.linksOf(a);
    for (PeerId id : net.linksOf(b)) seen.ids.push_back(id);
    EXPECT_EQ(net.senderOf(aLink->id()), a);
    EXPECT_EQ(aLink->stats().packetsSent, 2u);
    return seen;
  };
  const Seen direct = run(false);
  EXPECT_EQ(direct.ids.size(), 4u);
  EXPECT_GT(direct.host.size(), 15u);
  EXPECT_EQ(run(true), direct);
}

}  // namespace
}  // namespace netservice

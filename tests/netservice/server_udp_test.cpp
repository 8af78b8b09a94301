// bustcity-server over UDP: two ENet clients speaking the protocol connect, meet in a room and
// round-trip a call, an event and a stream; the non-master's kick is refused; SIGTERM stops the
// server with ServerShutdown. One address flooding forged connects locks nobody out, and a
// client sending a packet past the limit is disconnected without the server holding it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "netservice/protocol/codec.h"
#include "netservice/transport/enet.h"
#include "tests/support/server_process.h"


namespace netservice {
namespace {

using Clock = std::chrono::steady_clock;

using test_support::FreeUdpPort;

// The server as a child process with its output on a pipe.
struct Server {
  // Above zero while there is a child to stop and reap; -1 once that is done.
  pid_t pid = -1;
  int output = -1;
  // All output read so far. WaitFor searches the whole of it, so a line that has already gone by
  // is found at once.
  std::string seen;

  bool Start(const std::vector<std::string>& args) {
    output = test_support::SpawnWithOutput(BC_SERVER_PATH, args, pid);
    return output >= 0;
  }
  // Reads output until `text` shows (or the server's output ends).
  bool WaitFor(const std::string& text) {
    char buffer[512];
    // Text is appended before the next search, so a match split over two reads is still found. The
    // read blocks, and the wait ends without a match when the server closes its output.
    while (seen.find(text) == std::string::npos) {
      const ssize_t n = read(output, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }
  void Signal() { kill(pid, SIGTERM); }
  // Kilobytes of the highest resident memory the server has had, or -1.
  long PeakKb() const { return test_support::ProcessStatusKb(pid, "VmHWM:"); }
  // Blocks until the server exits and gives its exit code, or -1 if a signal ended it. Resetting
  // pid keeps the destructor from signalling a process that has already been reaped.
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // An ASSERT can leave a test early with the server still running, so it is killed here and then
  // reaped, which leaves no zombie behind.
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }
};

// A minimal client speaking the protocol over ENet.
struct TestClient {
  EnetLink link;
  // Messages pile up here and are not removed, so a check can look for one that came earlier.
  std::vector<ServiceMessage> inbox;
  std::vector<Channel> channels;
  bool up = false;
  bool down = false;

  TestClient(std::uint16_t port) : link("127.0.0.1", port, 5.0) {}

  // Flushes at once, so the message doesn't wait for the next poll.
  void Send(const ClientMessage& m) {
    link.Send(ChannelFor(m), Encode(m));
    link.Flush();
  }
  void PollOnce(int ms) {
    // Waits up to ms for the first event and then not at all, so one call drains what has arrived
    // without adding up delays.
    while (auto e = link.Wait(ms)) {
      ms = 0;
      if (e->kind == LinkEventKind::Connected) up = true;
      if (e->kind == LinkEventKind::Disconnected) down = true;
      if (e->kind == LinkEventKind::Received) {
        if (auto m = DecodeServiceMessage(e->data)) {
          inbox.push_back(std::move(*m));
          channels.push_back(e->channel);
        }
      }
    }
  }
  // Returns a copy of the first T received and leaves it in the inbox. Asking again gives the same
  // message, not a newer one.
  template <class T>
  std::optional<T> Find() {
    for (const auto& m : inbox) {
      if (auto* t = std::get_if<T>(&m)) return *t;
    }
    return std::nullopt;
  }
};

// Polls both clients until `done` holds or two seconds pass.
bool Until(TestClient& a, TestClient& b, const std::function<bool()>& done) {
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < until) {
    // Both links need polling even if the condition concerns one of them, since each sends and
    // receives its own traffic here. A quiet pass takes about 4 ms.
    a.PollOnce(2);
    b.PollOnce(2);
    if (done()) return true;
  }
  return false;
}

TEST(ServerUdp, TwoClientsMeetAndTrafficRoundTrips) {
  const std::uint16_t port = FreeUdpPort();
  Server server;
  ASSERT_TRUE(server.Start({"--bind", "127.0.0.1", "--port", std::to_string(port), "--log-level", "info"}));
  // Connecting has to wait for this line: the process starts before its socket is open.
  ASSERT_TRUE(server.WaitFor("listening on 127.0.0.1:" + std::to_string(port))) << server.seen;

  TestClient a(port), b(port);
  ASSERT_TRUE(Until(a, b, [&] { return a.up && b.up; }));
  a.Send(Authenticate{1, "app", "1.0", "eu", "", "alice"});
  b.Send(Authenticate{1, "app", "1.0", "eu", "", "bob"});
  ASSERT_TRUE(Until(a, b, [&] { return a.Find<Authenticated>() && b.Find<Authenticated>(); }));
  a.Send(CreateRoom{2, "udp-room", {}, {}, {}});
  // The room must exist before the second client asks for it by name.
  ASSERT_TRUE(Until(a, b, [&] { return a.Find<RoomJoined>().has_value(); }));
  b.Send(JoinRoom{3, "udp-room", "", {}});
  ASSERT_TRUE(Until(a, b, [&] { return b.Find<RoomJoined>() && a.Find<PlayerEntered>(); }));
  EXPECT_EQ(b.Find<RoomJoined>()->localActor, 2);

  // Goes first because the call below names view 100001, and a call to an unknown object is not
  // relayed.
  a.Send(CreateObject{{100001}, "Player", {}, {}, 0, {}, false, 0});
  a.Send(Call{100001, "Hello", CallTarget::Others, 0, false, 0, {engine::Value(std::uint8_t{7})}});
  a.Send(RaiseEvent{4, engine::Value("boom"), EventReceivers::Others, {}, EventCache::None, true, 0});
  ASSERT_TRUE(Until(a, b, [&] { return b.Find<CallRelayed>() && b.Find<EventRelayed>(); }));
  EXPECT_EQ(b.Find<CallRelayed>()->sender, 1);
  EXPECT_EQ(b.Find<CallRelayed>()->args.at(0), engine::Value(std::uint8_t{7}));
  EXPECT_EQ(b.Find<EventRelayed>()->content, engine::Value("boom"));
  // Streams are unreliable: send a few until one lands.
  ASSERT_TRUE(Until(a, b, [&] {
    // Sending inside the condition puts out a new packet on each polling pass, so a lost one
    // doesn't fail the test.
    a.Send(StreamPacket{100001, 1, 0, Bytes{1, 2, 3}});
    return b.Find<StreamRelayed>().has_value();
  }));
  EXPECT_EQ(b.Find<StreamRelayed>()->payload, (Bytes{1, 2, 3}));

  // Actor 2 tries to remove actor 1, the master.
  b.Send(Kick{1});
  ASSERT_TRUE(Until(a, b, [&] { return b.Find<Refused>().has_value(); }));
  EXPECT_EQ(b.Find<Refused>()->code, ErrorCode::NotMaster);
  EXPECT_FALSE(a.Find<Disconnecting>());

  server.Signal();
  // The clients keep polling here; without that the farewell would not be read.
  ASSERT_TRUE(Until(a, b, [&] { return a.Find<Disconnecting>() && b.Find<Disconnecting>(); }));
  EXPECT_EQ(a.Find<Disconnecting>()->cause, DisconnectCause::ServerShutdown);
  // The exit code comes first. Output left in the pipe can still be read after the process has
  // gone, so the line below still finds its text.
  EXPECT_EQ(server.Wait(), 0);
  EXPECT_TRUE(server.WaitFor("stopped"));
}

// Starts the server on a free port and waits until it listens.
void StartServer(Server& server, std::uint16_t port, std::vector<std::string> args = {}) {
  // Extra arguments follow the fixed ones. The function returns void because gtest's ASSERT macros
  // need that; a failure leaves this function and not its caller.
  std::vector<std::string> all = {"--bind", "127.0.0.1", "--port", std::to_string(port), "--log-level", "info"};
  all.insert(all.end(), args.begin(), args.end());
  ASSERT_TRUE(server.Start(all));
  ASSERT_TRUE(server.WaitFor("listening on 127.0.0.1:" + std::to_string(port))) << server.seen;
}

// A socket on another loopback address sending ENet connect requests it never follows up.
struct ConnectFlood {
  int socket = -1;
  sockaddr_in to{};
  // Goes up by one with each datagram, so it also tells how many were sent.
  std::uint32_t connectId = 1;

  explicit ConnectFlood(std::uint16_t port) {
    socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000002);  // 127.0.0.2
    bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from);
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~ConnectFlood() { close(socket); }

  void Send(int count) {
    for (int i = 0; i < count; ++i) {
      // Packed, so that the two parts follow each other without padding, as ENet reads them from
      // the wire.
      struct __attribute__((packed)) {
        ENetProtocolHeader header;
        ENetProtocolConnect connect;
      } datagram{};
      // The maximum peer id marks a sender that has no connection yet, and the flag says that the
      // header carries a sent time.
      datagram.header.peerID = htons(unsigned{ENET_PROTOCOL_MAXIMUM_PEER_ID} | unsigned{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME});
      datagram.header.sentTime = htons(1);
      ENetProtocolConnect& c = datagram.connect;
      c.header.command = unsigned{ENET_PROTOCOL_COMMAND_CONNECT} | unsigned{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE};
      c.header.channelID = 0xFF;
      c.header.reliableSequenceNumber = htons(1);
      // Varies the claimed peer, and the remainder keeps it below ENet's maximum peer id of 4095.
      c.outgoingPeerID = htons(static_cast<std::uint16_t>(connectId % 4000));
      // 0xFF leaves the choice of a session id to the receiver.
      c.incomingSessionID = 0xFF;
      c.outgoingSessionID = 0xFF;
      c.mtu = htonl(1400);
      c.windowSize = htonl(32768);
      c.channelCount = htonl(2);
      c.packetThrottleInterval = htonl(5000);
      c.packetThrottleAcceleration = htonl(2);
      c.packetThrottleDeceleration = htonl(2);
      // A new id makes this a new connection attempt; ENet takes the same address with the same id
      // for a repeat.
      c.connectID = htonl(connectId++);
      sendto(socket, &datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
  }
};

TEST(ServerUdp, ARealClientConnectsWhileAnotherAddressFloodsConnects) {
  const std::uint16_t port = FreeUdpPort();
  Server server;
  // Few slots, so a flood that took them all would show at once.
  StartServer(server, port, {"--max-clients", "16"});
  ConnectFlood flood(port);
  // 1000 requests against 16 slots, before the real client makes its first attempt.
  flood.Send(1000);
  TestClient a(port);
  const auto asked = Clock::now();
  // The flood goes on with 100 requests per pass while the client tries, and the client has one
  // second to get through.
  while (!a.up && Clock::now() - asked < std::chrono::seconds(1)) {
    flood.Send(100);
    a.PollOnce(2);
  }
  EXPECT_TRUE(a.up) << "forged connects sent: " << flood.connectId;
  // Makes sure that the flood really ran and the connection wasn't simply made in quiet.
  EXPECT_GT(flood.connectId, 1000u);
  a.Send(Authenticate{1, "app", "1.0", "eu", "", "alice"});
  TestClient b(port);
  // The client already connected must be served and a second one let in, both under a flood that
  // continues.
  ASSERT_TRUE(Until(a, b, [&] {
    flood.Send(50);
    return a.Find<Authenticated>() && b.up;
  }));
}

TEST(ServerUdp, APacketPastTheLimitDisconnectsItsSenderAndIsNeverHeld) {
  const std::uint16_t port = FreeUdpPort();
  Server server;
  StartServer(server, port);
  TestClient a(port), b(port);
  ASSERT_TRUE(Until(a, b, [&] { return a.up && b.up; }));
  a.Send(Authenticate{1, "app", "1.0", "eu", "", "alice"});
  b.Send(Authenticate{1, "app", "1.0", "eu", "", "bob"});
  ASSERT_TRUE(Until(a, b, [&] { return a.Find<Authenticated>() && b.Find<Authenticated>(); }));
  // Taken after both sign-ins so that their memory isn't counted. The peak doesn't fall again, so
  // even a buffer freed at once would show in the difference.
  const long before = server.PeakKb();
  ASSERT_GT(before, 0);

  // 8 MiB in one packet. Holding it would lift the peak by about that much, far over the 3 MiB
  // allowed below.
  a.link.Send(Channel::Reliable, Bytes(8 * 1024 * 1024, 0x90));
  a.link.Flush();
  ASSERT_TRUE(Until(a, b, [&] { return a.down; }));
  // The sender is told the cause before the link goes down, so the message must be in the inbox by
  // now.
  ASSERT_TRUE(a.Find<Disconnecting>());
  EXPECT_EQ(a.Find<Disconnecting>()->cause, DisconnectCause::ProtocolError);
  EXPECT_LT(server.PeakKb() - before, 3 * 1024);

  // The other client plays on.
  b.Send(Ping{1.0, 1});
  ASSERT_TRUE(Until(a, b, [&] { return b.Find<Pong>().has_value(); }));
}

TEST(ServerUdp, HelpExitsZero) {
  Server server;
  ASSERT_TRUE(server.Start({"--help"}));
  EXPECT_TRUE(server.WaitFor("--max-clients"));
  int status = 0;
  waitpid(server.pid, &status, 0);
  // The child was reaped by hand so that its status can be inspected; this keeps the destructor
  // from signalling it.
  server.pid = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace netservice

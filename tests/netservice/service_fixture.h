/*
 * Lets a test act as many clients of one service without a network. Typed messages go straight
 * into the service, and its encoded answers come back through a recorder that decodes them and
 * sorts them by peer. Time is a plain number that tests move themselves, so timeouts and rates are
 * exact. Reading a peer's messages removes them, so a check sees what came since the last read.
 */
#pragma once
// A service driven through its message interface, with every answer decoded per client.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "netservice/protocol/codec.h"
#include "netservice/service/service.h"

namespace netservice::testing {

struct Recorder : ServiceOutput {
  struct Sent {
    Channel channel;
    ServiceMessage message;
  };
  std::map<PeerId, std::vector<Sent>> sent;
  // Peers stay in here after the messages are cleared, so a closed link can be checked at any
  // later point.
  std::set<PeerId> closed;
  std::vector<std::string> logs;

  void Send(PeerId peer, Channel channel, const Bytes& data) override {
    std::string error;
    auto message = DecodeServiceMessage(data, {}, &error);
    // An answer that doesn't decode fails the running test and isn't recorded.
    ASSERT_TRUE(message.has_value()) << error;
    sent[peer].push_back(Sent{channel, std::move(*message)});
  }
  void Close(PeerId peer) override { closed.insert(peer); }
  void Log(ServiceLogLevel, const std::string& line) override { logs.push_back(line); }
};

class ServiceTest : public ::testing::Test {
 protected:
  explicit ServiceTest(ServiceSettings settings = {}) : service(out, std::move(settings)) {}

  // Connects and signs in a client; returns its peer id.
  PeerId Client(const std::string& nickname = "p", const std::string& version = "1.0",
                const std::string& region = "eu") {
    // Ids count up from 1 and aren't given out twice, so a test can work out a client's id from
    // the order of its calls.
    const PeerId peer = nextPeer++;
    service.OnConnected(peer, now);
    Send(peer, Authenticate{1, "app", version, region, "", nickname});
    return peer;
  }
  void Send(PeerId peer, const ClientMessage& message) {
    // The message is encoded just for its size; the service gets the typed value, so no decoding
    // takes place on this path.
    service.Receive(peer, message, now, Encode(message).size());
  }
  // Moves the clock and lets the service act on it. Adding to now alone changes the time of the
  // next message but runs no timers.
  void Advance(double seconds) {
    now += seconds;
    service.Update(now);
  }

  // Everything the peer got since the last Take, in order.
  std::vector<ServiceMessage> Take(PeerId peer) {
    std::vector<ServiceMessage> out_messages;
    for (auto& s : out.sent[peer]) out_messages.push_back(std::move(s.message));
    out.sent[peer].clear();
    return out_messages;
  }
  // Empties the peer's messages, so those of other types are lost. To check two types from the
  // same step, use Take and sort them by hand.
  template <class T>
  std::vector<T> TakeAll(PeerId peer) {
    std::vector<T> found;
    for (auto& m : Take(peer)) {
      if (auto* t = std::get_if<T>(&m)) found.push_back(std::move(*t));
    }
    return found;
  }
  // The last message of type T the peer got (and clears the peer's messages).
  template <class T>
  T Last(PeerId peer) {
    auto all = TakeAll<T>(peer);
    EXPECT_FALSE(all.empty()) << "no " << MessageTypeName(T::kType);
    // A value has to be returned, so a missing message fails the check above and the test goes on
    // with an empty T.
    return all.empty() ? T{} : all.back();
  }

  // The answer isn't checked here; a failed creation shows in what the test reads next.
  PeerId Create(const std::string& room, RoomOptions options = {}, const std::string& nickname = "p") {
    const PeerId peer = Client(nickname);
    Send(peer, CreateRoom{2, room, std::move(options), {}, {}});
    return peer;
  }
  PeerId Join(const std::string& room, const std::string& nickname = "p", const std::string& password = "") {
    const PeerId peer = Client(nickname);
    Send(peer, JoinRoom{3, room, password, {}});
    return peer;
  }
  void Clear() { out.sent.clear(); }

  // Declared before the service because members are built in this order and the service is handed
  // the recorder.
  Recorder out;
  Service service;
  PeerId nextPeer = 1;
  double now = 0;
};

}  // namespace netservice::testing

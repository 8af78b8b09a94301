#pragma once
// The realtime networking service: partitions (app id, game version, region), lobbies and
// room lists, matchmaking, rooms with their properties, players and networked objects, the
// relay of calls, events and streams, the cache late joiners receive, and the network time.
//
// A plain single-threaded object that is given the time: every entry point takes `now` in
// seconds (the simulated clock, or the server's monotonic clock) and network time counts from
// the `start` it was made with. It never reads a clock and starts no threads. Its traffic
// leaves through a ServiceOutput; several services may live in one process.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "netservice/protocol/messages.h"
#include "netservice/protocol/wire.h"
#include "netservice/transport/transport.h"

namespace netservice {

struct ServiceSettings {
  std::vector<std::string> regions = {"asia", "au", "eu", "jp", "us", "cae",
                                      "sa",   "usw", "in", "kr", "ru", "rue"};
  std::size_t maxClients = 2048;
  WireLimits wire;                        // message size and decoder bounds
  double messagesPerSecond = 600;         // per client
  double messageBurst = 1200;
  double floodDisconnectAfter = 10;       // seconds over the rate before Flooding
  double matchmakingPerSecond = 20;       // create, join, random join, per client
  std::size_t malformedBeforeDisconnect = 100;  // then ProtocolError
  std::size_t roomCacheEntries = 20000;
  std::size_t roomCacheBytes = 8 * 1024 * 1024;             // per room: past it, delivered, not cached
  std::size_t partitionCacheBytes = 256 * 1024 * 1024;      // all rooms of a partition
  std::size_t serviceCacheBytes = 1024 * 1024 * 1024;       // all rooms of the service
  double maxRoomTtl = 300;                // seconds; longer room and player times to live are cut to it
  double roomsCreatedPerMinute = 30;      // per client
  std::size_t maxRoomsPerPartition = 4096;
  std::size_t maxKeyLength = 64;          // property keys and room names
  std::size_t maxRoomKeys = 256;
  std::size_t maxPlayerKeys = 64;
  std::size_t maxNicknameBytes = 64;
  std::int32_t maxActorsPerRoom = 21474;  // actor * kViewIdBlock stays an int
  std::size_t maxFriendsLookUp = 64;
  double statisticsInterval = 5;          // seconds between statistics pushed to clients
  double statisticsLogInterval = 60;      // seconds between the service's figures in its log
  double maxSentTimeLag = 2;              // sent times are clamped to [receive - lag, receive]
  HostLimits host{};                      // what the UDP host allows one address and one peer
};

enum class ServiceLogLevel : std::uint8_t { Debug, Info, Warning, Error };

// Where the service's traffic goes: a transport host, or a test's recorder.
class ServiceOutput {
 public:
  virtual ~ServiceOutput() = default;
  virtual void Send(PeerId peer, Channel channel, const Bytes& data) = 0;
  // Closes the peer after what was sent to it; the service has already forgotten it.
  virtual void Close(PeerId peer) = 0;
  virtual void Log(ServiceLogLevel level, const std::string& line) {
    (void)level;
    (void)line;
  }
};

// ServiceOutput onto a transport host, with a log callback.
class HostOutput : public ServiceOutput {
 public:
  explicit HostOutput(Host& host) : host_(host) {}
  void Send(PeerId peer, Channel channel, const Bytes& data) override { host_.Send(peer, channel, data); }
  void Close(PeerId peer) override { host_.Disconnect(peer); }

 private:
  Host& host_;
};

struct ServiceCounters {
  std::uint64_t messagesIn = 0;
  std::uint64_t messagesOut = 0;  // one per receiving peer
  std::uint64_t bytesIn = 0;
  std::uint64_t bytesOut = 0;
  std::uint64_t malformed = 0;
  std::uint64_t refused = 0;
  std::uint64_t dropped = 0;  // flooding
  std::uint64_t oversized = 0;  // packets past the transport's limit
};

class Service {
 public:
  explicit Service(ServiceOutput& output, ServiceSettings settings = {}, double start = 0);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Transport events.
  void OnConnected(PeerId peer, double now);
  void OnReceived(PeerId peer, std::span<const std::uint8_t> bytes, double now);
  void OnDisconnected(PeerId peer, LinkDown why, double now);
  // The peer sent a packet past the host's limit: it is disconnected with ProtocolError.
  void OnOversized(PeerId peer, double now);
  // Any of the above, as a host reported it.
  void OnEvent(const PeerEvent& event, double now);
  // A decoded message from a peer (tests drive the service with these); `size` is what its
  // encoding weighed.
  void Receive(PeerId peer, const ClientMessage& message, double now, std::size_t size = 0);
  // Time-driven work: player and room time to live, statistics, flood windows.
  void Update(double now);
  // Every client is told ServerShutdown and closed.
  void Shutdown(double now);

  // Polls every event of the host into the service, then runs Update.
  void Pump(Host& host, double now);

  double ServiceTime(double now) const { return now - start_; }
  const ServiceSettings& settings() const { return settings_; }
  const ServiceCounters& counters() const { return counters_; }
  std::size_t clientCount() const;
  std::size_t roomCount() const;
  // Bytes held by every room cache of the service.
  std::size_t cachedBytes() const;

  struct State;

 private:
  ServiceOutput& output_;
  ServiceSettings settings_;
  double start_;
  ServiceCounters counters_;
  std::unique_ptr<State> state_;
};

}  // namespace netservice

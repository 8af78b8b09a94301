#pragma once
// UDP transport over ENet: channel 0 reliable ordered, channel 1 unsequenced. Both ends are
// polled on the owner's thread; nothing here blocks unless asked to wait.

#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "netservice/protocol/wire.h"
#include "netservice/transport/transport.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

namespace netservice {

// A client's link to host:port. Connecting starts at once; a name that does not resolve gives
// a Disconnected event at the first poll.
class EnetLink final : public Link {
 public:
  EnetLink(const std::string& host, std::uint16_t port, double disconnectTimeout = 10.0);
  ~EnetLink() override;
  EnetLink(const EnetLink&) = delete;
  EnetLink& operator=(const EnetLink&) = delete;

  void Send(Channel channel, const Bytes& data) override;
  std::optional<LinkEvent> Poll() override;
  // Polls, waiting up to `timeoutMs` for the first event.
  std::optional<LinkEvent> Wait(int timeoutMs);
  void Flush() override;
  void Disconnect() override;
  bool connected() const override { return connected_; }
  const LinkStats& stats() const override { return stats_; }

 private:
  _ENetHost* host_ = nullptr;
  _ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  bool down_ = false;
  std::deque<LinkEvent> pending_;
  // Sends made before the service accepted: they leave, in order, when it does.
  std::deque<std::pair<Channel, Bytes>> waiting_;
  LinkStats stats_;
  void SendNow(Channel channel, const Bytes& data);
};

struct EnetHostSettings {
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7350;
  std::size_t peerLimit = 4095;  // ENet's own slots (at most 4095); the service refuses past its own limit
  double disconnectTimeout = 10.0;
  std::size_t maxPacket = MaxPacket(WireLimits{});  // bytes; a bigger packet is never reassembled
  HostLimits limits{};
};

// Before ENet sees a datagram the host looks at it: connect attempts of one address are
// rate-limited, and a fragment announcing a packet past `maxPacket` marks its peer, which is
// then reported once as Oversized (ENet drops the fragment itself).
class EnetHost final : public Host {
 public:
  // Check ok() after making one: the address may be taken.
  explicit EnetHost(const EnetHostSettings& settings);
  ~EnetHost() override;
  EnetHost(const EnetHost&) = delete;
  EnetHost& operator=(const EnetHost&) = delete;

  bool ok() const { return host_ != nullptr; }
  std::uint16_t port() const { return port_; }

  std::optional<PeerEvent> Poll() override;
  // Polls, waiting up to `timeoutMs` for the first event.
  std::optional<PeerEvent> Wait(int timeoutMs);
  void Send(PeerId peer, Channel channel, const Bytes& data) override;
  void Flush() override;
  void Disconnect(PeerId peer) override;

  // Connect attempts dropped by the per-address rate.
  std::uint64_t connectsDropped() const { return connectsDropped_; }

 private:
  struct ConnectBucket {
    double tokens = 0;
    std::uint32_t last = 0;  // ENet's clock, milliseconds
  };

  std::optional<PeerEvent> Service(int timeoutMs);
  static int Intercept(_ENetHost* host, _ENetEvent* event);
  bool AdmitConnect(std::uint32_t address, std::uint32_t now);
  void CheckFragments(std::size_t peerIndex, const std::uint8_t* data, std::size_t size);
  void ShortenHandshakes();

  _ENetHost* host_ = nullptr;
  std::uint16_t port_ = 0;
  double disconnectTimeout_;
  PeerId nextId_ = 1;
  std::map<PeerId, _ENetPeer*> peers_;
  std::set<PeerId> closing_;
  std::size_t maxPacket_;
  HostLimits limits_;
  std::unordered_map<std::uint32_t, ConnectBucket> connects_;  // by IPv4 address
  std::uint32_t lastPrune_ = 0;
  std::uint64_t connectsDropped_ = 0;
  bool handshakesNew_ = false;       // a connect was let through since the last look
  std::set<PeerId> oversized_;       // marked, not yet reported
  std::set<PeerId> reported_;        // reported Oversized, not yet gone
};

}  // namespace netservice

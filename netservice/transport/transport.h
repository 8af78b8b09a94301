#pragma once
// Transports: a client's link to the service and the service's host of many peers. Both carry
// byte buffers (encoded messages) on two channels: reliable ordered and unsequenced. Nothing
// here starts threads or reads a clock; the owner polls.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "netservice/protocol/messages.h"

namespace netservice {

using PeerId = std::uint32_t;

// Oversized (hosts only): the peer sent a packet past the host's packet limit; it was dropped
// unread and the peer is still connected, for its owner to close.
enum class LinkEventKind : std::uint8_t { Connected, Received, Disconnected, Oversized };

// Why a link went down, as the transport saw it (the service's reason, if any, came before in
// a Disconnecting message).
enum class LinkDown : std::uint8_t { Closed, Timeout };

struct LinkEvent {
  LinkEventKind kind = LinkEventKind::Received;
  Channel channel = Channel::Reliable;
  Bytes data;
  LinkDown down = LinkDown::Closed;  // Disconnected only
};

struct LinkStats {
  std::uint64_t packetsSent = 0;
  std::uint64_t bytesSent = 0;
  std::uint64_t packetsReceived = 0;
  std::uint64_t bytesReceived = 0;
};

// A client's end. Connecting starts when the link is made; Connected arrives once the service
// end has accepted. Sends made before that wait and keep their order.
class Link {
 public:
  virtual ~Link() = default;
  // Queues one packet; dropped once the link is down.
  virtual void Send(Channel channel, const Bytes& data) = 0;
  // The next event, or nullopt when none is waiting.
  virtual std::optional<LinkEvent> Poll() = 0;
  // Pushes queued packets out (a no-op where sends leave at once).
  virtual void Flush() {}
  // Polite close: queued packets go first; a Disconnected(Closed) event follows locally.
  virtual void Disconnect() = 0;
  virtual bool connected() const = 0;
  virtual const LinkStats& stats() const = 0;
};

struct PeerEvent {
  LinkEventKind kind = LinkEventKind::Received;
  PeerId peer = 0;
  Channel channel = Channel::Reliable;
  Bytes data;
  LinkDown down = LinkDown::Closed;  // Disconnected only
};

// What a host allows one address and one peer before its owner sees them.
struct HostLimits {
  std::size_t peersPerAddress = 8;           // peers of one IP address, handshakes included
  double connectsPerSecond = 2;              // connect attempts of one address per second,
  double connectBurst = 8;                   //   and at once
  double handshakeTimeout = 3;               // seconds an unanswered handshake holds its slot
  std::size_t maxWaitingBytes = 256 * 1024;  // bytes of one peer received and not yet polled
};

// The service's end: every connected client is a peer.
class Host {
 public:
  virtual ~Host() = default;
  virtual std::optional<PeerEvent> Poll() = 0;
  virtual void Send(PeerId peer, Channel channel, const Bytes& data) = 0;
  virtual void Flush() {}
  // Closes the peer after what was queued for it; no Disconnected event comes back for it.
  virtual void Disconnect(PeerId peer) = 0;
};

}  // namespace netservice

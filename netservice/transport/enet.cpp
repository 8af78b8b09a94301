/*
 * Carries byte messages over ENet for both ends of a connection: a client link with a single peer,
 * and a listening host that gives its ENet peers numeric ids. Callers poll, and each poll returns
 * at most one event, taken from a local queue or from enet_host_service. On the host, a hook
 * inspects datagrams inside that service call, before ENet parses them. It leaves its findings in
 * members, which the polling loop acts on once the call returns. The host keeps a peer's id in
 * ENet's own data pointer, where 0 means no connect event has been reported for that slot.
 */
#include "netservice/transport/enet.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace netservice {
namespace {

constexpr std::size_t kChannels = 2;
// The data of a polite close; a timeout reports 0.
constexpr enet_uint32 kGoodbye = 1;

// Queues one packet on the peer; false when ENet refused it.
bool SendPacket(ENetPeer* peer, Channel channel, const Bytes& data) {
  const bool reliable = channel == Channel::Reliable;
  ENetPacket* packet = enet_packet_create(data.data(), data.size(),
                                          reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
  // ENet takes ownership of the packet only when the send succeeds, so a refused one must be
  // destroyed here or it leaks.
  if (enet_peer_send(peer, reliable ? 0 : 1, packet) == 0) return true;
  enet_packet_destroy(packet);
  return false;
}

// Mirrors the ids SendPacket uses, 0 for reliable and 1 for unsequenced; the two must change
// together.
Channel ChannelOf(enet_uint8 id) { return id == 0 ? Channel::Reliable : Channel::Unsequenced; }

void SetTimeout(ENetPeer* peer, double seconds) {
  const auto ms = static_cast<enet_uint32>(seconds * 1000.0);
  enet_peer_timeout(peer, 0, ms, ms);
}

// The host whose service call is running on this thread: ENet's datagram hook carries no
// user data, and it is only ever called from inside enet_host_service.
thread_local EnetHost* tServing = nullptr;

// Sets tServing for one scope, so every return path of EnetHost::Service clears it. It clears
// instead of restoring the earlier value, so service calls must not nest on a thread.
struct Serving {
  explicit Serving(EnetHost* host) { tServing = host; }
  ~Serving() { tServing = nullptr; }
  Serving(const Serving&) = delete;
  Serving& operator=(const Serving&) = delete;
};

}  // namespace

EnetLink::EnetLink(const std::string& host, std::uint16_t port, double disconnectTimeout) {
  enet_initialize();
  // A null address makes a host that accepts no connections; it has one peer slot and no bandwidth
  // limits.
  host_ = enet_host_create(nullptr, 1, kChannels, 0, 0);
  ENetAddress address{};
  address.port = port;
  if (host_ != nullptr && enet_address_set_host(&address, host.c_str()) == 0) {
    peer_ = enet_host_connect(host_, &address, kChannels, 0);
  }
  // Failure to create the host, resolve the name or get a peer is queued as an ordinary
  // Disconnected event, so the owner handles it on the same path as a lost link.
  if (peer_ == nullptr) {
    down_ = true;
    pending_.push_back(LinkEvent{LinkEventKind::Disconnected, Channel::Reliable, {}, LinkDown::Closed});
    return;
  }
  // The timeout also covers the connect attempt, so a server that never answers ends in a
  // Disconnected event with Timeout.
  SetTimeout(peer_, disconnectTimeout);
}

EnetLink::~EnetLink() {
  // After Disconnect() or a disconnect event, down_ is set and no second goodbye is sent.
  if (peer_ != nullptr && !down_) {
    enet_peer_disconnect_now(peer_, kGoodbye);
  }
  if (host_ != nullptr) enet_host_destroy(host_);
  enet_deinitialize();
}

// Once the link is down, data is dropped silently. Before the connection is accepted, a copy is
// kept in waiting_ for Wait() to send.
void EnetLink::Send(Channel channel, const Bytes& data) {
  if (down_ || peer_ == nullptr) return;
  if (!connected_) {
    waiting_.emplace_back(channel, data);
    return;
  }
  SendNow(channel, data);
}

void EnetLink::SendNow(Channel channel, const Bytes& data) {
  // Only packets ENet accepted are counted, and by payload size, without protocol headers.
  if (!SendPacket(peer_, channel, data)) return;
  stats_.packetsSent += 1;
  stats_.bytesSent += data.size();
}

std::optional<LinkEvent> EnetLink::Poll() { return Wait(0); }

std::optional<LinkEvent> EnetLink::Wait(int timeoutMs) {
  // Queued events come before the down_ check, because the failed constructor and Disconnect()
  // both set down_ and leave their final event here.
  if (!pending_.empty()) {
    LinkEvent event = std::move(pending_.front());
    pending_.pop_front();
    return event;
  }
  if (host_ == nullptr || down_) return std::nullopt;
  ENetEvent event;
  const int got = enet_host_service(host_, &event, static_cast<enet_uint32>(timeoutMs < 0 ? 0 : timeoutMs));
  // 0 means nothing happened in time and a negative value means failure; both look like no event
  // to the caller.
  if (got <= 0) return std::nullopt;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
      connected_ = true;
      // The backlog goes out before Connected is returned, so anything the owner sends in response
      // to that event is queued behind it.
      for (const auto& [channel, data] : waiting_) SendNow(channel, data);
      waiting_.clear();
      return LinkEvent{LinkEventKind::Connected, Channel::Reliable, {}, LinkDown::Closed};
    case ENET_EVENT_TYPE_RECEIVE: {
      // The receiver owns the packet, so its bytes are copied out before it is destroyed.
      Bytes data(event.packet->data, event.packet->data + event.packet->dataLength);
      const Channel channel = ChannelOf(event.channelID);
      enet_packet_destroy(event.packet);
      stats_.packetsReceived += 1;
      stats_.bytesReceived += data.size();
      return LinkEvent{LinkEventKind::Received, channel, std::move(data), LinkDown::Closed};
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      // Both ends close with data 1; anything else is a link that went quiet.
      const LinkDown why = event.data == kGoodbye ? LinkDown::Closed : LinkDown::Timeout;
      connected_ = false;
      down_ = true;
      peer_ = nullptr;
      return LinkEvent{LinkEventKind::Disconnected, Channel::Reliable, {}, why};
    }
    case ENET_EVENT_TYPE_NONE: break;
  }
  return std::nullopt;
}

void EnetLink::Flush() {
  if (host_ != nullptr && !down_) enet_host_flush(host_);
}

void EnetLink::Disconnect() {
  if (down_ || peer_ == nullptr) return;
  // Lets data already queued go ahead of the goodbye. The flush must happen here, since Wait() and
  // Flush() no longer call ENet once down_ is set.
  enet_peer_disconnect_later(peer_, kGoodbye);
  enet_host_flush(host_);
  connected_ = false;
  down_ = true;
  pending_.push_back(LinkEvent{LinkEventKind::Disconnected, Channel::Reliable, {}, LinkDown::Closed});
}

// ---------------------------------------------------------------------------------------

EnetHost::EnetHost(const EnetHostSettings& settings)
    : disconnectTimeout_(settings.disconnectTimeout), maxPacket_(settings.maxPacket), limits_(settings.limits) {
  enet_initialize();
  ENetAddress address{};
  address.port = settings.port;
  // Accepts a numeric address only, with no name lookup. Each early return leaves host_ null,
  // which ok() reports.
  if (enet_address_set_host_ip(&address, settings.bind.c_str()) != 0) return;
  // ENet reserves the id 4095 for datagrams that belong to no peer yet, so usable slots are 0 to
  // 4094.
  const std::size_t peers = std::min<std::size_t>(settings.peerLimit, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host_ = enet_host_create(&address, peers, kChannels, 0, 0);
  if (host_ == nullptr) return;
  // Read back from the socket, because a requested port of 0 lets the system choose one.
  port_ = host_->address.port;
  // At 0 ENet would refuse every connection, hence the floor of 1.
  host_->duplicatePeers = std::max<std::size_t>(1, limits_.peersPerAddress);
  host_->maximumPacketSize = maxPacket_;
  host_->maximumWaitingData = limits_.maxWaitingBytes;
  host_->intercept = &EnetHost::Intercept;
}

// Returning 1 consumes the datagram so that ENet never sees it; returning 0 lets ENet process it
// as usual.
int EnetHost::Intercept(ENetHost* host, ENetEvent* event) {
  (void)event;
  EnetHost* self = tServing;
  if (self == nullptr || self->host_ != host) return 0;
  const auto* data = static_cast<const std::uint8_t*>(host->receivedData);
  const std::size_t size = host->receivedDataLength;
  if (data == nullptr || size < 2) return 0;
  enet_uint16 raw = 0;
  std::memcpy(&raw, data, sizeof raw);
  raw = ENET_NET_TO_HOST_16(raw);
  const unsigned flags = raw & ENET_PROTOCOL_HEADER_FLAG_MASK;
  // The first 16 bits hold two flags, two session bits and a 12-bit peer index. For example,
  // 0x8FFF has the sent-time flag set, session 0 and index 4095, meaning no peer yet.
  const std::size_t peerIndex = raw & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK);
  if ((flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) != 0) return 0;  // no compressor here: ENet drops it
  // The header is 4 bytes with a sent time and 2 without; commands start right after it, as this
  // host sets no checksum.
  const std::size_t header = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) != 0
                                 ? sizeof(ENetProtocolHeader)
                                 : offsetof(ENetProtocolHeader, sentTime);
  if (size < header) return 0;
  if (peerIndex == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
    // Addressed to no peer yet: only a connect means anything to ENet.
    if (!self->AdmitConnect(host->receivedAddress.host, host->serviceTime)) {
      self->connectsDropped_ += 1;
      return 1;
    }
    // ENet creates the peer only after this hook returns, so its timeouts are adjusted later, by
    // ShortenHandshakes().
    self->handshakesNew_ = true;
    return 0;
  }
  if (peerIndex < host->peerCount) self->CheckFragments(peerIndex, data + header, size - header);
  return 0;
}

bool EnetHost::AdmitConnect(std::uint32_t address, std::uint32_t now) {
  const double rate = limits_.connectsPerSecond;
  const double burst = std::max(1.0, limits_.connectBurst);
  auto refilled = [&](const ConnectBucket& b) {
    return std::min(burst, b.tokens + ENET_TIME_DIFFERENCE(now, b.last) / 1000.0 * rate);
  };
  // Addresses whose allowance has filled up again are forgotten, so the table holds only the
  // addresses of the last few seconds.
  if (ENET_TIME_DIFFERENCE(now, lastPrune_) >= 1000) {
    // Forgetting a full bucket changes nothing, since a new address also starts at the full burst.
    // Pruning must precede try_emplace: a new entry with its zero time could look full and be
    // erased while still in use.
    std::erase_if(connects_, [&](const auto& entry) { return refilled(entry.second) >= burst; });
    lastPrune_ = now;
  }
  auto [it, fresh] = connects_.try_emplace(address);
  ConnectBucket& bucket = it->second;
  bucket.tokens = fresh ? burst : refilled(bucket);
  bucket.last = now;
  // A refused attempt costs no token, and the partial refill just stored still counts towards the
  // next one.
  if (bucket.tokens < 1.0) return false;
  bucket.tokens -= 1.0;
  return true;
}

// Walks the commands of one datagram to find any whose whole packet exceeds maxPacket_. It only
// marks the peer; Service() reports it.
void EnetHost::CheckFragments(std::size_t peerIndex, const std::uint8_t* data, std::size_t size) {
  ENetPeer* peer = &host_->peers[peerIndex];
  // A datagram from another address or port must not mark this peer.
  if (peer->address.host != host_->receivedAddress.host || peer->address.port != host_->receivedAddress.port) return;
  const auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(peer->data));
  if (id == 0 || closing_.count(id) != 0 || reported_.count(id) != 0) return;
  std::size_t pos = 0;
  while (pos + sizeof(ENetProtocolCommandHeader) <= size) {
    const enet_uint8 command = data[pos] & ENET_PROTOCOL_COMMAND_MASK;
    if (command == ENET_PROTOCOL_COMMAND_NONE || command >= ENET_PROTOCOL_COMMAND_COUNT) return;
    const std::size_t length = enet_protocol_command_size(command);
    // Keeps the copy below within both the datagram and the ENetProtocol union.
    if (length == 0 || length > sizeof(ENetProtocol) || pos + length > size) return;
    ENetProtocol c;
    std::memcpy(&c, data + pos, length);
    std::size_t packet = 0;   // the whole packet this command carries or starts
    std::size_t payload = 0;  // its bytes in this datagram
    switch (command) {
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        // Each fragment states the length of the whole packet, so the first one seen is enough to
        // mark the peer.
        packet = ENET_NET_TO_HOST_32(c.sendFragment.totalLength);
        payload = ENET_NET_TO_HOST_16(c.sendFragment.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE: packet = payload = ENET_NET_TO_HOST_16(c.sendReliable.dataLength); break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        packet = payload = ENET_NET_TO_HOST_16(c.sendUnreliable.dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        packet = payload = ENET_NET_TO_HOST_16(c.sendUnsequenced.dataLength);
        break;
      default: break;
    }
    if (packet > maxPacket_) {
      oversized_.insert(id);
      return;
    }
    // Payload follows its command directly: a reliable send of 20 bytes advances 6 + 20 = 26.
    // Commands without payload advance by their own size.
    pos += length + payload;
  }
}

// ENet gives a new handshake the long default timeouts; an unanswered one gives its slot back
// after the host's handshake timeout instead.
void EnetHost::ShortenHandshakes() {
  // Spares a scan of all peer slots after service calls that admitted no handshake.
  if (!handshakesNew_) return;
  handshakesNew_ = false;
  const auto ms = static_cast<enet_uint32>(std::max(0.001, limits_.handshakeTimeout) * 1000.0);
  for (std::size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer* peer = &host_->peers[i];
    // Only unanswered handshakes are touched; once connected, Service() applies the disconnect
    // timeout instead.
    if (peer->state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT && peer->timeoutMaximum != ms) {
      enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, ms, ms);
    }
  }
}

EnetHost::~EnetHost() {
  if (host_ != nullptr) {
    for (auto& [id, peer] : peers_) enet_peer_disconnect_now(peer, kGoodbye);
    enet_host_flush(host_);
    enet_host_destroy(host_);
  }
  enet_deinitialize();
}

std::optional<PeerEvent> EnetHost::Poll() { return Service(0); }
std::optional<PeerEvent> EnetHost::Wait(int timeoutMs) { return Service(timeoutMs); }

std::optional<PeerEvent> EnetHost::Service(int timeoutMs) {
  if (host_ == nullptr) return std::nullopt;
  const Serving serving(this);
  ENetEvent event;
  enet_uint32 wait = static_cast<enet_uint32>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    // Marks are reported one per call, ahead of new ENet work. Moving the id to reported_ stops
    // CheckFragments() from marking it again, and peers already gone or closing are skipped.
    while (!oversized_.empty()) {
      const PeerId id = *oversized_.begin();
      oversized_.erase(oversized_.begin());
      if (peers_.count(id) == 0 || closing_.count(id) != 0) continue;
      reported_.insert(id);
      return PeerEvent{LinkEventKind::Oversized, id, Channel::Reliable, {}, LinkDown::Closed};
    }
    const int got = enet_host_service(host_, &event, wait);
    // Only the first pass may block, so looping past suppressed events does not extend the
    // caller's timeout.
    wait = 0;
    ShortenHandshakes();
    if (got <= 0) {
      // The service call may have marked a peer without producing an event; looping reports it now
      // instead of at the next poll.
      if (oversized_.empty()) return std::nullopt;
      continue;
    }
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        // Ids count upwards and are not reused, unlike ENet's peer slots.
        const PeerId id = nextId_++;
        peers_[id] = event.peer;
        event.peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(id));
        SetTimeout(event.peer, disconnectTimeout_);
        return PeerEvent{LinkEventKind::Connected, id, Channel::Reliable, {}, LinkDown::Closed};
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
        const Channel channel = ChannelOf(event.channelID);
        Bytes data(event.packet->data, event.packet->data + event.packet->dataLength);
        enet_packet_destroy(event.packet);
        // Checked after the packet is destroyed, so data dropped from a closing peer does not
        // leak.
        if (id == 0 || closing_.count(id) != 0) continue;
        return PeerEvent{LinkEventKind::Received, id, channel, std::move(data), LinkDown::Closed};
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
        // ENet reuses the slot, and a stale id would attach the next connection to this one until
        // its own connect event.
        event.peer->data = nullptr;
        if (id == 0) continue;
        peers_.erase(id);
        oversized_.erase(id);
        reported_.erase(id);
        if (closing_.erase(id) != 0) continue;  // closed by us: no event
        const LinkDown why = event.data == kGoodbye ? LinkDown::Closed : LinkDown::Timeout;
        return PeerEvent{LinkEventKind::Disconnected, id, Channel::Reliable, {}, why};
      }
      case ENET_EVENT_TYPE_NONE: continue;  // ENet did work of its own (a handshake timed out)
    }
  }
}

void EnetHost::Send(PeerId peer, Channel channel, const Bytes& data) {
  auto it = peers_.find(peer);
  if (it == peers_.end() || closing_.count(peer) != 0) return;
  SendPacket(it->second, channel, data);
}

void EnetHost::Flush() {
  if (host_ != nullptr) enet_host_flush(host_);
}

// The id stays in peers_ until ENet reports the disconnect, so the host must still be serviced.
// Meanwhile closing_ blocks further sends, received data and repeated calls, while data already
// queued goes out first.
void EnetHost::Disconnect(PeerId peer) {
  auto it = peers_.find(peer);
  if (it == peers_.end() || closing_.count(peer) != 0) return;
  closing_.insert(peer);
  enet_peer_disconnect_later(it->second, kGoodbye);
}

}  // namespace netservice

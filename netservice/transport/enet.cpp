#include "netservice/transport/enet.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdint>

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
  if (enet_peer_send(peer, reliable ? 0 : 1, packet) == 0) return true;
  enet_packet_destroy(packet);
  return false;
}

Channel ChannelOf(enet_uint8 id) { return id == 0 ? Channel::Reliable : Channel::Unsequenced; }

void SetTimeout(ENetPeer* peer, double seconds) {
  const auto ms = static_cast<enet_uint32>(seconds * 1000.0);
  enet_peer_timeout(peer, 0, ms, ms);
}

}  // namespace

EnetLink::EnetLink(const std::string& host, std::uint16_t port, double disconnectTimeout) {
  enet_initialize();
  host_ = enet_host_create(nullptr, 1, kChannels, 0, 0);
  ENetAddress address{};
  address.port = port;
  if (host_ != nullptr && enet_address_set_host(&address, host.c_str()) == 0) {
    peer_ = enet_host_connect(host_, &address, kChannels, 0);
  }
  if (peer_ == nullptr) {
    down_ = true;
    pending_.push_back(LinkEvent{LinkEventKind::Disconnected, Channel::Reliable, {}, LinkDown::Closed});
    return;
  }
  SetTimeout(peer_, disconnectTimeout);
}

EnetLink::~EnetLink() {
  if (peer_ != nullptr && !down_) {
    enet_peer_disconnect_now(peer_, kGoodbye);
  }
  if (host_ != nullptr) enet_host_destroy(host_);
  enet_deinitialize();
}

void EnetLink::Send(Channel channel, const Bytes& data) {
  if (down_ || peer_ == nullptr) return;
  if (!connected_) {
    waiting_.emplace_back(channel, data);
    return;
  }
  SendNow(channel, data);
}

void EnetLink::SendNow(Channel channel, const Bytes& data) {
  if (!SendPacket(peer_, channel, data)) return;
  stats_.packetsSent += 1;
  stats_.bytesSent += data.size();
}

std::optional<LinkEvent> EnetLink::Poll() { return Wait(0); }

std::optional<LinkEvent> EnetLink::Wait(int timeoutMs) {
  if (!pending_.empty()) {
    LinkEvent event = std::move(pending_.front());
    pending_.pop_front();
    return event;
  }
  if (host_ == nullptr || down_) return std::nullopt;
  ENetEvent event;
  const int got = enet_host_service(host_, &event, static_cast<enet_uint32>(timeoutMs < 0 ? 0 : timeoutMs));
  if (got <= 0) return std::nullopt;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
      connected_ = true;
      for (const auto& [channel, data] : waiting_) SendNow(channel, data);
      waiting_.clear();
      return LinkEvent{LinkEventKind::Connected, Channel::Reliable, {}, LinkDown::Closed};
    case ENET_EVENT_TYPE_RECEIVE: {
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
  enet_peer_disconnect_later(peer_, kGoodbye);
  enet_host_flush(host_);
  connected_ = false;
  down_ = true;
  pending_.push_back(LinkEvent{LinkEventKind::Disconnected, Channel::Reliable, {}, LinkDown::Closed});
}

// ---------------------------------------------------------------------------------------

EnetHost::EnetHost(const EnetHostSettings& settings) : disconnectTimeout_(settings.disconnectTimeout) {
  enet_initialize();
  ENetAddress address{};
  address.port = settings.port;
  if (enet_address_set_host_ip(&address, settings.bind.c_str()) != 0) return;
  const std::size_t peers = std::min<std::size_t>(settings.peerLimit, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host_ = enet_host_create(&address, peers, kChannels, 0, 0);
  if (host_ != nullptr) port_ = host_->address.port;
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
  ENetEvent event;
  enet_uint32 wait = static_cast<enet_uint32>(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const int got = enet_host_service(host_, &event, wait);
    wait = 0;
    if (got <= 0) return std::nullopt;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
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
        if (id == 0 || closing_.count(id) != 0) continue;
        return PeerEvent{LinkEventKind::Received, id, channel, std::move(data), LinkDown::Closed};
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const auto id = static_cast<PeerId>(reinterpret_cast<std::uintptr_t>(event.peer->data));
        event.peer->data = nullptr;
        if (id == 0) continue;
        peers_.erase(id);
        if (closing_.erase(id) != 0) continue;  // closed by us: no event
        const LinkDown why = event.data == kGoodbye ? LinkDown::Closed : LinkDown::Timeout;
        return PeerEvent{LinkEventKind::Disconnected, id, Channel::Reliable, {}, why};
      }
      case ENET_EVENT_TYPE_NONE: return std::nullopt;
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

void EnetHost::Disconnect(PeerId peer) {
  auto it = peers_.find(peer);
  if (it == peers_.end() || closing_.count(peer) != 0) return;
  closing_.insert(peer);
  enet_peer_disconnect_later(it->second, kGoodbye);
}

}  // namespace netservice

#include "netservice/transport/inproc.h"

#include <algorithm>

namespace netservice {

std::uint64_t LinkRandom::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double LinkRandom::Uniform() {
  return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

// ---------------------------------------------------------------------------------------

InProcLink::~InProcLink() {
  if (network_ != nullptr) network_->Detach(id_);
}

void InProcLink::Send(Channel channel, const Bytes& data) {
  if (network_ == nullptr) return;
  auto it = network_->links_.find(id_);
  if (it == network_->links_.end() || !it->second.deviceAlive) return;
  stats_.packetsSent += 1;
  stats_.bytesSent += data.size();
  network_->Queue(id_, true, InProcNetwork::Kind::Data, channel, data);
}

std::optional<LinkEvent> InProcLink::Poll() {
  if (network_ == nullptr) return std::nullopt;
  auto it = network_->links_.find(id_);
  if (it == network_->links_.end() || it->second.inbox.empty()) return std::nullopt;
  LinkEvent event = std::move(it->second.inbox.front());
  it->second.inbox.pop_front();
  return event;
}

void InProcLink::Disconnect() {
  if (network_ == nullptr) return;
  auto it = network_->links_.find(id_);
  if (it == network_->links_.end() || !it->second.deviceAlive) return;
  InProcNetwork::LinkState& link = it->second;
  network_->Queue(id_, true, InProcNetwork::Kind::Close, Channel::Reliable, {});
  link.deviceAlive = false;
  link.deviceConnected = false;
  link.closing = true;
  LinkEvent down;
  down.kind = LinkEventKind::Disconnected;
  down.down = LinkDown::Closed;
  link.inbox.push_back(std::move(down));
}

bool InProcLink::connected() const {
  if (network_ == nullptr) return false;
  auto it = network_->links_.find(id_);
  return it != network_->links_.end() && it->second.deviceAlive && it->second.deviceConnected;
}

// ---------------------------------------------------------------------------------------

std::optional<PeerEvent> InProcNetwork::InProcHost::Poll() {
  if (inbox.empty()) return std::nullopt;
  PeerEvent event = std::move(inbox.front());
  inbox.pop_front();
  return event;
}

void InProcNetwork::InProcHost::Send(PeerId peer, Channel channel, const Bytes& data) {
  auto it = network_->links_.find(peer);
  if (it == network_->links_.end() || !it->second.serviceConnected) return;
  network_->Queue(peer, false, Kind::Data, channel, data);
}

void InProcNetwork::InProcHost::Disconnect(PeerId peer) {
  auto it = network_->links_.find(peer);
  if (it == network_->links_.end() || !it->second.serviceConnected) return;
  network_->Queue(peer, false, Kind::Close, Channel::Reliable, {});
  it->second.serviceConnected = false;
}

// ---------------------------------------------------------------------------------------

InProcNetwork::InProcNetwork(std::uint64_t seed, double disconnectTimeout)
    : seed_(seed), disconnectTimeout_(disconnectTimeout) {}

InProcNetwork::~InProcNetwork() {
  for (auto& [id, link] : links_) {
    if (link.object != nullptr) link.object->network_ = nullptr;
  }
}

std::unique_ptr<InProcLink> InProcNetwork::Open(LinkConditions up, LinkConditions down) {
  const PeerId id = nextId_++;
  LinkState& link = links_[id];
  link.up.conditions = up;
  link.down.conditions = down;
  link.random = LinkRandom(seed_ * 0x100000001B3ull + id);
  Queue(id, true, Kind::Connect, Channel::Reliable, {});
  std::unique_ptr<InProcLink> object(new InProcLink(this, id));
  link.object = object.get();
  return object;
}

void InProcNetwork::SetConditions(PeerId id, LinkConditions up, LinkConditions down) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  it->second.up.conditions = up;
  it->second.down.conditions = down;
}

void InProcNetwork::Kill(PeerId id) {
  auto it = links_.find(id);
  if (it == links_.end() || !it->second.deviceAlive) return;
  it->second.deviceAlive = false;
  it->second.deviceConnected = false;
  it->second.inbox.clear();
  if (it->second.serviceAlive) timeouts_.emplace(std::pair{now_ + disconnectTimeout_, sequence_++}, id);
}

void InProcNetwork::Detach(PeerId id) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  if (it->second.deviceAlive) Kill(id);
  it->second.inbox.clear();
  it->second.object = nullptr;
}

void InProcNetwork::DropService() {
  for (auto& [id, link] : links_) {
    if (!link.serviceAlive) continue;
    link.serviceAlive = false;
    link.serviceConnected = false;
    if (link.deviceAlive) deviceTimeouts_.emplace(std::pair{now_ + disconnectTimeout_, sequence_++}, id);
  }
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    it = it->second.toService ? inFlight_.erase(it) : std::next(it);
  }
  timeouts_.clear();
  host_.inbox.clear();
}

void InProcNetwork::Queue(PeerId id, bool toService, Kind kind, Channel channel, const Bytes& data) {
  LinkState& link = links_.at(id);
  Direction& dir = toService ? link.up : link.down;
  const Direction& back = toService ? link.down : link.up;
  const LinkConditions& c = dir.conditions;
  auto draw_delay = [&] {
    const double jitter = c.jitter > 0 ? (link.random.Uniform() * 2.0 - 1.0) * c.jitter : 0.0;
    return std::max(0.0, c.delay + jitter);
  };
  double at = now_ + draw_delay();
  const bool reliable = channel == Channel::Reliable || kind != Kind::Data;
  if (c.loss > 0) {
    if (reliable) {
      // Each loss costs one round trip before the resend gets through.
      for (int tries = 0; tries < 16 && link.random.Uniform() < c.loss; ++tries) {
        at += c.delay + back.conditions.delay;
      }
    } else if (link.random.Uniform() < c.loss) {
      return;
    }
  }
  if (reliable) {
    at = std::max(at, dir.lastReliable);
    dir.lastReliable = at;
  }
  Packet packet;
  packet.link = id;
  packet.toService = toService;
  packet.kind = kind;
  packet.channel = channel;
  packet.data = data;
  inFlight_.emplace(std::pair{at, sequence_++}, std::move(packet));
}

void InProcNetwork::Deliver(Packet& packet) {
  auto it = links_.find(packet.link);
  if (it == links_.end()) return;
  LinkState& link = it->second;
  if (packet.toService) {
    if (!link.serviceAlive) return;
    switch (packet.kind) {
      case Kind::Connect:
        link.serviceConnected = true;
        host_.inbox.push_back(PeerEvent{LinkEventKind::Connected, packet.link, Channel::Reliable, {}, LinkDown::Closed});
        Queue(packet.link, false, Kind::Accept, Channel::Reliable, {});
        return;
      case Kind::Data:
        if (!link.serviceConnected) return;
        host_.inbox.push_back(PeerEvent{LinkEventKind::Received, packet.link, packet.channel,
                                        std::move(packet.data), LinkDown::Closed});
        return;
      case Kind::Close:
        if (!link.serviceConnected) return;
        link.serviceConnected = false;
        host_.inbox.push_back(PeerEvent{LinkEventKind::Disconnected, packet.link, Channel::Reliable, {}, LinkDown::Closed});
        return;
      case Kind::Accept: return;
    }
    return;
  }
  if (!link.deviceAlive) return;
  switch (packet.kind) {
    case Kind::Accept:
      link.deviceConnected = true;
      link.inbox.push_back(LinkEvent{LinkEventKind::Connected, Channel::Reliable, {}, LinkDown::Closed});
      return;
    case Kind::Data:
      if (!link.deviceConnected) return;
      if (link.object != nullptr) {
        link.object->stats_.packetsReceived += 1;
        link.object->stats_.bytesReceived += packet.data.size();
      }
      link.inbox.push_back(LinkEvent{LinkEventKind::Received, packet.channel, std::move(packet.data), LinkDown::Closed});
      return;
    case Kind::Close:
      link.deviceAlive = false;
      link.deviceConnected = false;
      link.inbox.push_back(LinkEvent{LinkEventKind::Disconnected, Channel::Reliable, {}, LinkDown::Closed});
      return;
    case Kind::Connect: return;
  }
}

void InProcNetwork::Advance(double now) {
  using Key = std::pair<double, std::uint64_t>;
  for (;;) {
    const Key none{now + 1.0, 0};
    const Key packet = inFlight_.empty() ? none : inFlight_.begin()->first;
    const Key hostTimeout = timeouts_.empty() ? none : timeouts_.begin()->first;
    const Key deviceTimeout = deviceTimeouts_.empty() ? none : deviceTimeouts_.begin()->first;
    const Key first = std::min({packet, hostTimeout, deviceTimeout});
    if (first.first > now) break;
    now_ = std::max(now_, first.first);
    if (first == packet) {
      Packet p = std::move(inFlight_.begin()->second);
      inFlight_.erase(inFlight_.begin());
      Deliver(p);
    } else if (first == hostTimeout) {
      const PeerId id = timeouts_.begin()->second;
      timeouts_.erase(timeouts_.begin());
      LinkState& link = links_.at(id);
      if (link.serviceConnected && link.serviceAlive) {
        link.serviceConnected = false;
        host_.inbox.push_back(PeerEvent{LinkEventKind::Disconnected, id, Channel::Reliable, {}, LinkDown::Timeout});
      }
    } else {
      const PeerId id = deviceTimeouts_.begin()->second;
      deviceTimeouts_.erase(deviceTimeouts_.begin());
      LinkState& link = links_.at(id);
      if (link.deviceAlive) {
        link.deviceAlive = false;
        link.deviceConnected = false;
        link.inbox.push_back(LinkEvent{LinkEventKind::Disconnected, Channel::Reliable, {}, LinkDown::Timeout});
      }
    }
  }
  now_ = std::max(now_, now);
}

}  // namespace netservice

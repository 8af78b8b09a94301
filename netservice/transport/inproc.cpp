/*
 * Simulates delay and loss between one host and many device links, on a clock that only Advance
 * moves. Calls from either end become timed packets in Queue, which settles delay and loss at send
 * time. Advance takes packets and timeouts in time order, and Deliver turns those still wanted
 * into events in the inbox that Poll empties. Both ends of a link share one LinkState, which the
 * network owns and keeps after the device's object is gone, so late packets still find it. Between
 * Hold and Release, calls from links with a sender wait in that sender's queue.
 */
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
  // The shift leaves 53 bits, which a double holds exactly, and the factor is 2^-53. The largest
  // result is 1 - 2^-53, so a test of Uniform() < loss always holds at loss 1 and never at loss 0.
  return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

// ---------------------------------------------------------------------------------------

InProcLink::~InProcLink() {
  if (network_ != nullptr) network_->Detach(*state_);
}

// Needs a living device end, not an accepted one. The Connect goes ahead in the same direction, so
// early reliable data arrives behind it; unsequenced data that overtakes it is dropped by Deliver.
void InProcLink::Send(Channel channel, const Bytes& data) {
  if (network_ == nullptr || !state_->deviceAlive) return;
  stats_.packetsSent += 1;
  stats_.bytesSent += data.size();
  network_->Apply(*this, InProcNetwork::HeldCall::What::Send, channel, data);
}

std::optional<LinkEvent> InProcLink::Poll() {
  if (network_ == nullptr || state_->inbox.empty()) return std::nullopt;
  LinkEvent event = std::move(state_->inbox.front());
  state_->inbox.pop_front();
  return event;
}

void InProcLink::Disconnect() {
  if (network_ == nullptr || !state_->deviceAlive) return;
  InProcNetwork::LinkState& link = *state_;
  network_->Apply(*this, InProcNetwork::HeldCall::What::Close);
  // From here later sends and closes return early, Deliver ignores what is still on its way to the
  // device, and Detach starts no timeout, since the Close already tells the host.
  link.deviceAlive = false;
  link.deviceConnected = false;
  link.closing = true;
  LinkEvent down;
  down.kind = LinkEventKind::Disconnected;
  down.down = LinkDown::Closed;
  link.inbox.push_back(std::move(down));
}

bool InProcLink::connected() const {
  return network_ != nullptr && state_->deviceAlive && state_->deviceConnected;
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
  if (it == network_->links_.end() || !it->second->serviceConnected) return;
  network_->Queue(*it->second, false, Kind::Data, channel, data);
}

void InProcNetwork::InProcHost::Disconnect(PeerId peer) {
  auto it = network_->links_.find(peer);
  if (it == network_->links_.end() || !it->second->serviceConnected) return;
  network_->Queue(*it->second, false, Kind::Close, Channel::Reliable, {});
  // Cleared now, not when the Close arrives: later sends to this peer stop at the check above, and
  // a Close or timeout from the device's side then raises no Disconnected event.
  it->second->serviceConnected = false;
}

// ---------------------------------------------------------------------------------------

InProcNetwork::InProcNetwork(std::uint64_t seed, double disconnectTimeout)
    : seed_(seed), disconnectTimeout_(disconnectTimeout) {}

// Callers own their links and may keep them longer than the network, so both pointers are cleared
// to keep them off freed state. Links opened while held sit in opening, not in links_, hence the
// two walks.
InProcNetwork::~InProcNetwork() {
  auto forget = [](LinkState& link) {
    if (link.object != nullptr) {
      link.object->network_ = nullptr;
      link.object->state_ = nullptr;
    }
  };
  for (auto& [id, link] : links_) forget(*link);
  for (Sender& sender : senders_) {
    for (auto& link : sender.opening) forget(*link);
  }
}

std::unique_ptr<InProcLink> InProcNetwork::Open(LinkConditions up, LinkConditions down, int sender) {
  if (sender < -1 || sender >= static_cast<int>(senders_.size())) sender = -1;
  auto link = std::make_unique<LinkState>();
  link->sender = sender;
  link->up.conditions = up;
  link->down.conditions = down;
  std::unique_ptr<InProcLink> object(new InProcLink(this, 0, sender));
  object->state_ = link.get();
  link->object = object.get();
  if (held_ && sender >= 0) {
    // Numbered at the release, in the order the devices would have opened their links.
    Sender& s = senders_[static_cast<std::size_t>(sender)];
    s.held.push_back(HeldCall{HeldCall::What::Open, link.get(), Channel::Reliable, {}});
    s.opening.push_back(std::move(link));
  } else {
    Register(std::move(link));
  }
  return object;
}

void InProcNetwork::Register(std::unique_ptr<LinkState> owned) {
  LinkState& link = *owned;
  link.id = nextId_++;
  // The id is part of the seed, so a link's draws depend on the network's seed and the link's
  // place in the opening order, not on the traffic of other links.
  link.random = LinkRandom(seed_ * 0x100000001B3ull + link.id);
  links_[link.id] = std::move(owned);
  // The device may have destroyed its link while the network was held; the opening still goes
  // through, and the Drop queued behind it starts the timeout.
  if (link.object != nullptr) link.object->id_ = link.id;
  if (link.sender >= 0) senders_[static_cast<std::size_t>(link.sender)].links.push_back(link.id);
  Queue(link, true, Kind::Connect, Channel::Reliable, {});
}

int InProcNetwork::AddSender() {
  senders_.emplace_back();
  return static_cast<int>(senders_.size()) - 1;
}

const std::vector<PeerId>& InProcNetwork::linksOf(int sender) const {
  static const std::vector<PeerId> none;
  if (sender < 0 || sender >= static_cast<int>(senders_.size())) return none;
  return senders_[static_cast<std::size_t>(sender)].links;
}

int InProcNetwork::senderOf(PeerId id) const {
  auto it = links_.find(id);
  return it == links_.end() ? -1 : it->second->sender;
}

void InProcNetwork::Hold() { held_ = true; }

void InProcNetwork::Release() {
  held_ = false;
  for (Sender& sender : senders_) {
    std::size_t opened = 0;
    for (HeldCall& call : sender.held) {
      LinkState& link = *call.link;
      switch (call.what) {
        // Opens stand in held in the same order as in opening, so a running index pairs them. A
        // link's Open comes before its other calls, whose packets need the id given by Register.
        case HeldCall::What::Open: Register(std::move(sender.opening[opened++])); break;
        case HeldCall::What::Send: Queue(link, true, Kind::Data, call.channel, call.data); break;
        case HeldCall::What::Close: Queue(link, true, Kind::Close, Channel::Reliable, {}); break;
        case HeldCall::What::Drop: StartTimeout(link); break;
      }
    }
    sender.held.clear();
    sender.opening.clear();
  }
}

void InProcNetwork::Apply(InProcLink& end, HeldCall::What what, Channel channel, const Bytes& data) {
  LinkState& link = *end.state_;
  if (held_ && link.sender >= 0) {
    senders_[static_cast<std::size_t>(link.sender)].held.push_back(HeldCall{what, &link, channel, data});
    return;
  }
  switch (what) {
    case HeldCall::What::Open: return;  // opens go through Open
    case HeldCall::What::Send: Queue(link, true, Kind::Data, channel, data); return;
    case HeldCall::What::Close: Queue(link, true, Kind::Close, Channel::Reliable, {}); return;
    case HeldCall::What::Drop: StartTimeout(link); return;
  }
}

void InProcNetwork::SetConditions(PeerId id, LinkConditions up, LinkConditions down) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  it->second->up.conditions = up;
  it->second->down.conditions = down;
}

// Packets already on their way to the service still arrive. With the default timeout of 10, a kill
// at 3 s gives the host a Disconnected with Timeout at 13 s, unless the peer was closed before
// then.
void InProcNetwork::Kill(PeerId id) {
  auto it = links_.find(id);
  if (it == links_.end() || !it->second->deviceAlive) return;
  LinkState& link = *it->second;
  link.deviceAlive = false;
  link.deviceConnected = false;
  link.inbox.clear();
  StartTimeout(link);
}

void InProcNetwork::StartTimeout(LinkState& link) {
  if (link.serviceAlive) timeouts_.emplace(std::pair{now_ + disconnectTimeout_, sequence_++}, link.id);
}

void InProcNetwork::Detach(LinkState& link) {
  // The device end goes: like a killed device, unless it had closed or been killed before.
  if (link.deviceAlive) {
    link.deviceAlive = false;
    link.deviceConnected = false;
    if (link.object != nullptr) Apply(*link.object, HeldCall::What::Drop);
  }
  link.inbox.clear();
  // Cleared last, because Apply reaches the state through the object.
  link.object = nullptr;
}

// Packets toward devices stay in flight and still arrive. serviceAlive is never set back, so a
// second call skips links dropped earlier, and links opened while held and not yet released are
// left alone.
void InProcNetwork::DropService() {
  for (auto& [id, link] : links_) {
    if (!link->serviceAlive) continue;
    link->serviceAlive = false;
    link->serviceConnected = false;
    if (link->deviceAlive) deviceTimeouts_.emplace(std::pair{now_ + disconnectTimeout_, sequence_++}, id);
  }
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    it = it->second.toService ? inFlight_.erase(it) : std::next(it);
  }
  timeouts_.clear();
  host_.inbox.clear();
}

// Both directions draw from the link's one generator, jitter first and then loss, and a zero
// setting draws nothing. Adding or reordering draws changes the link's later packets for a given
// seed.
void InProcNetwork::Queue(LinkState& link, bool toService, Kind kind, Channel channel, const Bytes& data) {
  Direction& dir = toService ? link.up : link.down;
  const Direction& back = toService ? link.down : link.up;
  const LinkConditions& c = dir.conditions;
  auto draw_delay = [&] {
    // With delay 0.05, jitter 0.02 and a draw of 0.75 this is (1.5 - 1) * 0.02 = 0.01, so the
    // packet takes 0.06 s. A jitter above the delay can make the sum negative, which is cut to 0.
    const double jitter = c.jitter > 0 ? (link.random.Uniform() * 2.0 - 1.0) * c.jitter : 0.0;
    return std::max(0.0, c.delay + jitter);
  };
  double at = now_ + draw_delay();
  const bool reliable = channel == Channel::Reliable || kind != Kind::Data;
  if (c.loss > 0) {
    if (reliable) {
      // Each loss costs one round trip before the resend gets through.
      for (int tries = 0; tries < 16 && link.random.Uniform() < c.loss; ++tries) {
        // With a delay of 0.05 s each way, one loss adds 0.1 s. The cap of 16 tries ends the loop
        // even at loss 1, where the packet arrives 1.6 s late.
        at += c.delay + back.conditions.delay;
      }
    } else if (link.random.Uniform() < c.loss) {
      return;
    }
  }
  if (reliable) {
    // A reliable packet may not overtake the one before it. If that one was put at 1.25 and this
    // one drew 1.10, it moves to 1.25 too, and its higher sequence number keeps it second.
    at = std::max(at, dir.lastReliable);
    dir.lastReliable = at;
  }
  Packet packet;
  packet.link = link.id;
  packet.toService = toService;
  packet.kind = kind;
  packet.channel = channel;
  packet.data = data;
  inFlight_.emplace(std::pair{at, sequence_++}, std::move(packet));
}

void InProcNetwork::Deliver(Packet& packet) {
  auto it = links_.find(packet.link);
  if (it == links_.end()) return;
  LinkState& link = *it->second;
  if (packet.toService) {
    if (!link.serviceAlive) return;
    switch (packet.kind) {
      case Kind::Connect:
        link.serviceConnected = true;
        host_.inbox.push_back(PeerEvent{LinkEventKind::Connected, packet.link, Channel::Reliable, {}, LinkDown::Closed});
        // Queued before the host can poll the event and answer, so reliable data from the host
        // arrives after the Accept and finds the device connected.
        Queue(link, false, Kind::Accept, Channel::Reliable, {});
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
    // The clock stops at each due time, so a reply queued during delivery is timed from that
    // instant. An Accept with no delay is due at once and is delivered by this same loop.
    now_ = std::max(now_, first.first);
    // The three maps number their entries from one sequence counter, so their keys differ and the
    // match tells which map holds the earliest.
    if (first == packet) {
      Packet p = std::move(inFlight_.begin()->second);
      inFlight_.erase(inFlight_.begin());
      Deliver(p);
    } else if (first == hostTimeout) {
      const PeerId id = timeouts_.begin()->second;
      timeouts_.erase(timeouts_.begin());
      LinkState& link = *links_.at(id);
      if (link.serviceConnected && link.serviceAlive) {
        link.serviceConnected = false;
        host_.inbox.push_back(PeerEvent{LinkEventKind::Disconnected, id, Channel::Reliable, {}, LinkDown::Timeout});
      }
    } else {
      const PeerId id = deviceTimeouts_.begin()->second;
      deviceTimeouts_.erase(deviceTimeouts_.begin());
      LinkState& link = *links_.at(id);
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

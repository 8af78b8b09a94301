#pragma once
// The in-process network: the service's host and one link per device, with delay, jitter and
// loss per direction, stepped by a simulated clock. Deterministic: each link draws from its
// own seeded generator (our own integer-to-uniform mapping), packets due at one instant are
// delivered in send order, and no wall clock is read.
//
// Reliable packets keep their order and are never lost: a lost one arrives one round trip
// later, and the ones behind it wait. Unsequenced packets may be lost or reordered by jitter.
// A link that outlives its network reads as down.
//
// Devices stepped on several threads share the network through senders: each device's links
// belong to its sender, and while the network is held (Hold) what a device end does that the
// network keeps in common (open, send, close, drop) waits in its sender's own queue, touched
// only by that device. Release applies the queues sender by sender, in the order the senders
// were added, each in call order: the network then sees the calls as if the devices had run
// one after the other in that order. What a link's own end sees (its state, its events, its
// counters) changes at the call, as when the network is not held.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "netservice/transport/transport.h"

namespace netservice {

// One direction of a link. Seconds; loss is a fraction in [0, 1].
struct LinkConditions {
  double delay = 0;
  double jitter = 0;  // each packet's delay varies uniformly within delay ± jitter (never < 0)
  double loss = 0;
};

// splitmix64 with a 53-bit mapping to [0, 1): the same draws on every machine and library.
class LinkRandom {
 public:
  explicit LinkRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  double Uniform();  // [0, 1)

 private:
  std::uint64_t state_;
};

class InProcLink;

class InProcNetwork {
 public:
  explicit InProcNetwork(std::uint64_t seed = 1, double disconnectTimeout = 10.0);
  ~InProcNetwork();
  InProcNetwork(const InProcNetwork&) = delete;
  InProcNetwork& operator=(const InProcNetwork&) = delete;

  // A new link, connecting; up is device -> service, down service -> device. A link of a
  // sender opened while the network is held gets its id at the release.
  std::unique_ptr<InProcLink> Open(LinkConditions up = {}, LinkConditions down = {}, int sender = -1);

  // A new sender (one device's links), numbered from 0 in the order added.
  int AddSender();
  // The links a sender opened, oldest first (those opened while held once released).
  const std::vector<PeerId>& linksOf(int sender) const;
  // The sender of a link, or -1.
  int senderOf(PeerId link) const;
  // From now on the senders' links queue what they do; call between steps.
  void Hold();
  // Applies every held queue (sender by sender, each in call order) and stops holding.
  void Release();
  bool held() const { return held_; }
  // Changes a link's conditions from now on.
  void SetConditions(PeerId link, LinkConditions up, LinkConditions down);
  // The device vanishes without a goodbye; the service end times out after the disconnect
  // timeout.
  void Kill(PeerId link);
  // The service vanishes: every open link times out on the device side, and the host forgets
  // its peers. New links may be opened afterwards.
  void DropService();

  // Delivers what is due at `now` (never goes back).
  void Advance(double now);
  double now() const { return now_; }
  double disconnectTimeout() const { return disconnectTimeout_; }

  Host& host() { return host_; }

 private:
  friend class InProcLink;

  enum class Kind : std::uint8_t { Connect, Accept, Data, Close };
  struct Packet {
    PeerId link = 0;
    bool toService = true;
    Kind kind = Kind::Data;
    Channel channel = Channel::Reliable;
    Bytes data;
  };
  struct Direction {
    LinkConditions conditions;
    double lastReliable = 0;  // delivery time of the last reliable packet
  };
  struct LinkState {
    PeerId id = 0;
    int sender = -1;
    Direction up;
    Direction down;
    LinkRandom random{0};
    bool deviceConnected = false;  // the device saw Accept
    bool serviceConnected = false; // the host saw Connect and has not closed it
    bool deviceAlive = true;       // not killed, not closed by the device
    bool serviceAlive = true;      // the host end still exists for this link
    bool closing = false;          // the device asked to close
    std::deque<LinkEvent> inbox;
    InProcLink* object = nullptr;  // the device's end while it exists
  };

  class InProcHost final : public Host {
   public:
    explicit InProcHost(InProcNetwork* network) : network_(network) {}
    std::optional<PeerEvent> Poll() override;
    void Send(PeerId peer, Channel channel, const Bytes& data) override;
    void Disconnect(PeerId peer) override;
    std::deque<PeerEvent> inbox;

   private:
    InProcNetwork* network_;
  };

  // What a held device end waits to do on the network.
  struct HeldCall {
    enum class What : std::uint8_t { Open, Send, Close, Drop };
    What what = What::Send;
    LinkState* link = nullptr;
    Channel channel = Channel::Reliable;
    Bytes data;
  };
  struct Sender {
    std::vector<HeldCall> held;
    std::vector<std::unique_ptr<LinkState>> opening;  // opened while held, until released
    std::vector<PeerId> links;
  };

  void Queue(LinkState& link, bool toService, Kind kind, Channel channel, const Bytes& data);
  void Deliver(Packet& packet);
  void Detach(LinkState& link);
  // The shared part of a link's opening: its id, its generator, its Connect.
  void Register(std::unique_ptr<LinkState> link);
  // The service end of a killed link times out.
  void StartTimeout(LinkState& link);
  // Where a device end's call goes: applied now, or queued in its sender while held.
  void Apply(InProcLink& end, HeldCall::What what, Channel channel = Channel::Reliable, const Bytes& data = {});

  std::uint64_t seed_;
  double disconnectTimeout_;
  double now_ = 0;
  PeerId nextId_ = 1;
  std::uint64_t sequence_ = 0;
  std::map<PeerId, std::unique_ptr<LinkState>> links_;  // stable: each end points at its own
  std::vector<Sender> senders_;
  bool held_ = false;
  std::map<std::pair<double, std::uint64_t>, Packet> inFlight_;
  std::map<std::pair<double, std::uint64_t>, PeerId> timeouts_;  // host-side timeouts of killed links
  std::map<std::pair<double, std::uint64_t>, PeerId> deviceTimeouts_;
  InProcHost host_{this};
};

class InProcLink final : public Link {
 public:
  ~InProcLink() override;  // like a killed device: the service end times out
  void Send(Channel channel, const Bytes& data) override;
  std::optional<LinkEvent> Poll() override;
  void Disconnect() override;
  bool connected() const override;
  const LinkStats& stats() const override { return stats_; }
  PeerId id() const { return id_; }

 private:
  friend class InProcNetwork;
  InProcLink(InProcNetwork* network, PeerId id, int sender) : network_(network), id_(id), sender_(sender) {}
  InProcNetwork* network_;  // null once the network is gone
  InProcNetwork::LinkState* state_ = nullptr;
  PeerId id_;               // 0 until a link opened while held is released
  int sender_;              // -1: none
  LinkStats stats_;
};

}  // namespace netservice

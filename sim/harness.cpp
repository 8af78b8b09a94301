/*
 * Runs simulated devices, one service and the network between them in a single process, on the
 * simulation's clock. The service and the network are stepped as participants, while BeforeDevices
 * and AfterDevices hold and release the network around the device frames. Packets the service
 * polls or sends pass through Trace, which adds them to per-device counters and one running hash.
 * A device is tied to its links by its sender number.
 */
#include "sim/harness.h"

#include <cstring>
#include <utility>

#include "engine/net/client.h"

namespace sim {

using netservice::Bytes;
using netservice::Channel;
using netservice::Host;
using netservice::LinkConditions;
using netservice::LinkEventKind;
using netservice::PeerEvent;
using netservice::PeerId;

// The service's end of the network, recording every packet that crosses it.
class Harness::TracingHost final : public Host {
 public:
  TracingHost(Harness& harness, Host& inner) : harness_(harness), inner_(inner) {}
  std::optional<PeerEvent> Poll() override {
    std::optional<PeerEvent> e = inner_.Poll();
    if (e && e->kind == LinkEventKind::Received) harness_.Trace(true, e->peer, e->channel, e->data);
    return e;
  }
  // Traced before the network settles the packet's fate, so one that is lost or whose peer is gone
  // still counts as down. The up side is traced in Poll and counts only what arrived.
  void Send(PeerId peer, Channel channel, const Bytes& data) override {
    harness_.Trace(false, peer, channel, data);
    inner_.Send(peer, channel, data);
  }
  void Flush() override { inner_.Flush(); }
  void Disconnect(PeerId peer) override { inner_.Disconnect(peer); }

 private:
  Harness& harness_;
  Host& inner_;
};

class Harness::ServiceStep final : public engine::SimParticipant {
 public:
  explicit ServiceStep(Harness& h) : h_(h) {}
  void Step(double now) override { h_.service_->Pump(*h_.host_, now); }

 private:
  Harness& h_;
};

class Harness::NetworkStep final : public engine::SimParticipant {
 public:
  explicit NetworkStep(Harness& h) : h_(h) {}
  void Step(double now) override { h_.network_.Advance(now); }

 private:
  Harness& h_;
};

// The base reads options before the members are initialised, so moving options afterwards is fine.
// network_ reads options_ and must therefore be declared after it.
Harness::Harness(std::shared_ptr<const engine::AppContent> content, HarnessOptions options)
    : Simulation(options.simulation),
      content_(std::move(content)),
      options_(std::move(options)),
      network_(options_.networkSeed, options_.disconnectTimeout) {
  host_ = std::make_unique<TracingHost>(*this, network_.host());
  output_ = std::make_unique<netservice::HostOutput>(*host_);
  service_ = std::make_unique<netservice::Service>(*output_, options_.service, now());
  serviceStep_ = std::make_unique<ServiceStep>(*this);
  networkStep_ = std::make_unique<NetworkStep>(*this);
  AddParticipant(*serviceStep_);
  AddParticipant(*networkStep_);
}

// C++ destroys the members, network_ among them, before the Simulation base, so devices left to
// the base would go too late.
Harness::~Harness() {
  // Devices (and their links) go before the network they point into.
  for (int i = 0; i < deviceCount(); ++i) {
    if (device(i) != nullptr) Remove(i);
  }
}

int Harness::AddDevice(engine::DeviceSettings settings) {
  const int index = deviceCount();
  // A seed of 0 asks for a derived one, which differs by device: simulation seed 1 and index 2
  // give 1000005.
  if (settings.seed == 0) settings.seed = options_.simulation.seed * 1000003ull + static_cast<std::uint64_t>(index);
  const int made = Simulation::AddDevice(std::move(settings), content_);
  const int sender = network_.AddSender();
  if (senderDevice_.size() <= static_cast<std::size_t>(sender)) senderDevice_.resize(static_cast<std::size_t>(sender) + 1, -1);
  senderDevice_[static_cast<std::size_t>(sender)] = made;
  links_[made] = DeviceLink{options_.up, options_.down, sender};
  // Called in the device's frame, perhaps on another thread than the harness's: it only reads
  // the harness, and the network queues the opening in the device's sender.
  engine::net::Client::Of(*device(made)).SetLinkFactory(
      [this, made](engine::net::Client&, const std::string&) -> std::unique_ptr<netservice::Link> {
        // Looked up at each opening, not captured, so a link opened after SetLink gets the new
        // conditions. Unlike operator[], at never inserts, which matters when several threads read
        // the map.
        const DeviceLink& link = links_.at(made);
        return network_.Open(link.up, link.down, link.sender);
      });
  return made;
}

void Harness::AddDevices(int count) {
  for (int i = 0; i < count; ++i) AddDevice();
}

void Harness::SetLink(int index, LinkConditions up, LinkConditions down) {
  auto it = links_.find(index);
  if (it == links_.end()) return;
  DeviceLink& link = it->second;
  link.up = up;
  link.down = down;
  // Covers the links already registered; packets in flight keep the delivery time they were given.
  for (PeerId peer : network_.linksOf(link.sender)) network_.SetConditions(peer, up, down);
}

void Harness::KillDevice(int index) {
  auto it = links_.find(index);
  if (it != links_.end()) {
    // Has to come before Remove: on a killed link Send and Disconnect return early, so no Close
    // can reach the service while the device is torn down, and it learns of the loss by timeout.
    for (PeerId peer : network_.linksOf(it->second.sender)) network_.Kill(peer);
  }
  Remove(index);
}

void Harness::BeforeDevices(double) { network_.Hold(); }

// Single-threaded, in sender (device) order: delivery never depends on the threads.
void Harness::AfterDevices(double) { network_.Release(); }

void Harness::RestartService() {
  service_->Shutdown(now());
  // Delivers what is due at this very instant, such as packets sent without delay during Shutdown.
  // Slower ones stay in flight, since the network and its links carry over to the new service.
  network_.Advance(now());
  service_ = std::make_unique<netservice::Service>(*output_, options_.service, now());
}

RunResult Harness::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  const double limit = now() + maxSeconds;
  while (!done()) {
    // done is tested first, so a condition met by the last step still counts, and with maxSeconds
    // 0 no step is taken. A Step that returns false ends the run the same way.
    if (now() >= limit || !Step()) {
      RunResult r;
      r.time = now();
      r.message = "timed out at " + std::to_string(now()) + " s (limit " + std::to_string(maxSeconds) + " s)";
      return r;
    }
  }
  return RunResult{true, now(), {}};
}

TrafficCounters Harness::counters(int index) const {
  auto it = counters_.find(index);
  return it == counters_.end() ? TrafficCounters{} : it->second;
}

void Harness::Trace(bool up, PeerId peer, Channel channel, const Bytes& data) {
  const int sender = network_.senderOf(peer);
  const int index = sender < 0 || static_cast<std::size_t>(sender) >= senderDevice_.size()
                        ? -1
                        : senderDevice_[static_cast<std::size_t>(sender)];
  // Peers without a known device share the entry at -1.
  TrafficCounters& c = counters_[index];
  (up ? c.messagesUp : c.messagesDown) += 1;
  (up ? c.bytesUp : c.bytesDown) += data.size();
  ++packets_;
  // FNV-1a over the instant, direction, device, channel and bytes.
  auto mix = [this](const void* p, std::size_t n) { trace_.Bytes(p, n); };
  // The hash takes the bits of the time, not its text, so instants that print alike with six
  // decimals still hash differently.
  const double t = now();
  std::uint64_t bits = 0;
  std::memcpy(&bits, &t, sizeof bits);
  const std::uint8_t head[2] = {static_cast<std::uint8_t>(up), static_cast<std::uint8_t>(channel)};
  mix(&bits, sizeof bits);
  mix(head, sizeof head);
  mix(&index, sizeof index);
  mix(data.data(), data.size());
  if (options_.keepTraceLines) {
    lines_.push_back(std::to_string(t) + (up ? " up " : " down ") + std::to_string(index) + " " +
                     std::to_string(data.size()) + " bytes");
  }
}

}  // namespace sim

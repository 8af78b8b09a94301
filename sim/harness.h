#pragma once
// The multi-device harness: the in-process service and network stepped with the devices on
// one simulated clock. At each instant the service runs first, then the network delivers
// what is due, then the due devices run their frames in index order. Every device's client
// reaches the service through its own in-process link; a trace of every packet that crosses
// the service's end, with a running hash, shows whether two runs were the same.
//
// With `simulation.threads` above 1 the devices of one instant run their frames on several
// threads. What they send, open and close on the network waits in each device's own queue
// during the frames and reaches the network at the end of the instant, device by device in
// index order; the network is held like that for every thread count, so the trace of a seed
// is the same for all of them.
//
//   HarnessOptions o;
//   o.up = o.down = netservice::LinkConditions{0.1, 0.03, 0.05};  // delay, jitter, loss
//   o.simulation.seed = o.networkSeed = seed;
//   Harness h(content, o);
//   for (int i = 0; i < n; ++i) h.AddDevice(settingsOfDevice(i));
//   h.RunFor(600.0);
//
// A device's client connects as the project settings say, with the server "inproc".

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/scene.h"
#include "engine/core/simulation.h"
#include "netservice/service/service.h"
#include "netservice/transport/inproc.h"

namespace sim {

struct HarnessOptions {
  engine::SimulationOptions simulation;
  std::uint64_t networkSeed = 1;
  netservice::LinkConditions up;  // device -> service, for every new device
  netservice::LinkConditions down;  // service -> device
  double disconnectTimeout = 10.0;
  netservice::ServiceSettings service;
  bool keepTraceLines = false;  // the hash is always kept; the lines only on request
};

struct RunResult {
  bool reached = false;
  double time = 0.0;    // the clock when the run stopped
  std::string message;  // "timed out at 12.5 s (limit 10 s)"
  explicit operator bool() const { return reached; }
};

struct TrafficCounters {
  std::uint64_t messagesUp = 0;  // device -> service
  std::uint64_t bytesUp = 0;
  std::uint64_t messagesDown = 0;  // service -> device
  std::uint64_t bytesDown = 0;
};

class Harness : public engine::Simulation {
 public:
  Harness(std::shared_ptr<const engine::AppContent> content, HarnessOptions options = {});
  ~Harness();

  // A device whose client connects through a new in-process link (a late joiner when the
  // others already play). Device i gets the seed `simulation.seed * 1000003 + i`.
  int AddDevice(engine::DeviceSettings settings = {});
  void AddDevices(int count);
  // Link conditions of device `index` from now on (its current and later links).
  void SetLink(int index, netservice::LinkConditions up, netservice::LinkConditions down);
  // The device vanishes without a goodbye; the service notices after the disconnect timeout.
  void KillDevice(int index);
  // The service shuts down (every client is told ServerShutdown) and a fresh one starts,
  // its clock from 0 and with no rooms.
  void RestartService();

  using Simulation::RunUntil;
  // Steps until `done` holds (checked before each step), at most `maxSeconds` of simulated
  // time from now.
  RunResult RunUntil(const std::function<bool()>& done, double maxSeconds);

  netservice::Service& service() { return *service_; }
  netservice::InProcNetwork& network() { return network_; }
  TrafficCounters counters(int index) const;
  std::uint64_t traceHash() const { return trace_.value; }
  std::uint64_t tracePackets() const { return packets_; }
  const std::vector<std::string>& traceLines() const { return lines_; }

 protected:
  void BeforeDevices(double now) override;
  void AfterDevices(double now) override;

 private:
  class TracingHost;
  class ServiceStep;
  class NetworkStep;
  void Trace(bool up, netservice::PeerId peer, netservice::Channel channel, const netservice::Bytes& data);

  std::shared_ptr<const engine::AppContent> content_;
  HarnessOptions options_;
  netservice::InProcNetwork network_;
  std::unique_ptr<TracingHost> host_;
  std::unique_ptr<netservice::HostOutput> output_;
  std::unique_ptr<netservice::Service> service_;
  std::unique_ptr<ServiceStep> serviceStep_;
  std::unique_ptr<NetworkStep> networkStep_;
  struct DeviceLink {
    netservice::LinkConditions up;
    netservice::LinkConditions down;
    int sender = -1;  // the network's sender of the device's links
  };
  std::map<int, DeviceLink> links_;
  std::vector<int> senderDevice_;  // device index of each sender
  std::map<int, TrafficCounters> counters_;
  engine::Fnv1a trace_;
  std::uint64_t packets_ = 0;
  std::vector<std::string> lines_;
};

}  // namespace sim

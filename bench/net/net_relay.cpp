// Relay throughput of the service.
//  ServiceCore: the service in process, 125 rooms of 8 clients, each streaming at 10/s and
//    calling twice a second; one iteration is 100 ms of simulated play. Reports messages
//    relayed per second of CPU and bytes per second sent down to each player.
//  EnetRawEcho / EnetServiceRelay: ENet on loopback, one thread: a bare echo host as the
//    baseline, then the service relaying one client's call to 7 others. Reports deliveries per
//    second and the p50/p99 latency of each; the service's added latency is the difference.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "netservice/protocol/codec.h"
#include "netservice/service/service.h"
#include "netservice/transport/enet.h"

namespace {

using namespace netservice;
using Clock = std::chrono::steady_clock;

// Stands in for a transport: it counts what the service sends and drops it. The bytes are those of
// the encoded messages, without any network headers.
struct CountingOutput : ServiceOutput {
  std::uint64_t bytes = 0;
  std::uint64_t messages = 0;
  void Send(PeerId, Channel, const Bytes& data) override {
    bytes += data.size();
    messages += 1;
  }
  void Close(PeerId) override {}
};

// Only the loop over the state is timed; signing in, filling the rooms and creating the objects
// happen before it.
void ServiceCore(benchmark::State& state) {
  constexpr int kRooms = 125;
  constexpr int kPerRoom = 8;
  CountingOutput out;
  Service service(out);
  double now = 0;
  std::vector<PeerId> peers;
  for (int r = 0; r < kRooms; ++r) {
    for (int i = 0; i < kPerRoom; ++i) {
      const PeerId peer = static_cast<PeerId>(peers.size() + 1);
      service.OnConnected(peer, now);
      service.Receive(peer, Authenticate{1, "bench", "1", "eu", "", "p"}, now);
      if (i == 0) {
        // The creator comes first in each room, so the room exists when the other seven join.
        service.Receive(peer, CreateRoom{2, "room-" + std::to_string(r), {}, {}, {}}, now);
      } else {
        service.Receive(peer, JoinRoom{2, "room-" + std::to_string(r), "", {}}, now);
      }
      // Actor numbers are taken to follow the order of entry, from 1. The object number is built
      // from them: actor 3 owns 300001.
      const std::int32_t actor = i + 1;
      service.Receive(peer, CreateObject{{actor * 100000 + 1}, "Player", {}, {}, 0, {}, false, now}, now);
      peers.push_back(peer);
    }
  }
  // What each player sends: a 40-byte state stream and an occasional call.
  std::vector<Bytes> streams, calls;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    // Has to give the same number as the setup: peer index 10 is the third of its room, so actor
    // 3. Otherwise the messages would name objects their sender did not create.
    const std::int32_t actor = static_cast<std::int32_t>(i % kPerRoom) + 1;
    // Encoded once in advance, so the clients' encoding is not timed, while the service still gets
    // raw bytes in each iteration.
    streams.push_back(Encode(ClientMessage(StreamPacket{actor * 100000 + 1, 1, 0, Bytes(40, 7)})));
    calls.push_back(Encode(ClientMessage(Call{actor * 100000 + 1, "RpcFire", CallTarget::Others, 0, false, 0,
                                              {engine::Value(engine::Vector3{1, 2, 3}), engine::Value(std::uint8_t{2})}})));
  }
  // The counters already hold the traffic of the setup, which is subtracted in the results.
  const std::uint64_t bytesBefore = out.bytes;
  const std::uint64_t messagesBefore = out.messages;
  std::int64_t ticks = 0;
  for (auto _ : state) {
    now += 0.1;
    for (std::size_t i = 0; i < peers.size(); ++i) {
      service.OnReceived(peers[i], streams[i], now);
      // Each peer calls on every fifth tick, staggered by index: tick 0 takes peers 0, 5, 10 and
      // so on. That is 200 of the 1000 calls per tick, an even load instead of a burst.
      if ((static_cast<std::int64_t>(i) + ticks) % 5 == 0) service.OnReceived(peers[i], calls[i], now);
    }
    service.Update(now);
    ++ticks;
  }
  const double simulated = static_cast<double>(ticks) * 0.1;
  state.counters["relayed/s"] = benchmark::Counter(static_cast<double>(out.messages - messagesBefore),
                                                   benchmark::Counter::kIsRate);
  // Divided by simulated time, not by measured time, so the figure does not depend on the speed of
  // the machine.
  state.counters["down_bytes/s/player"] =
      static_cast<double>(out.bytes - bytesBefore) / (simulated * static_cast<double>(peers.size()));
}
BENCHMARK(ServiceCore)->Unit(benchmark::kMillisecond);

// Sorts the caller's samples in place, so their order of arrival is lost. With 5000 samples the
// indexes read are 2500 and 4950; without samples no counter is set.
void Percentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["p50_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}

double Micros(Clock::time_point from) {
  return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

// A host on a free loopback port, or null (the benchmark is skipped).
std::unique_ptr<EnetHost> LoopbackHost(benchmark::State& state) {
  EnetHostSettings settings;
  // Port 0 lets the system pick a free one; callers ask the host for the port it got.
  settings.port = 0;
  auto host = std::make_unique<EnetHost>(settings);
  if (host->ok()) return host;
  state.SkipWithError("no loopback host");
  return nullptr;
}

// Client and host share this thread, so each wait has to drive both ends in turn.
void EnetRawEcho(benchmark::State& state) {
  const auto echoHost = LoopbackHost(state);
  if (!echoHost) return;
  EnetHost& echo = *echoHost;
  EnetLink link("127.0.0.1", echo.port());
  bool up = false;
  for (int i = 0; i < 2000 && !up; ++i) {
    // The host must be served as well, or the handshake would not complete. Its events are
    // dropped, as only the client's side decides that the link is up.
    while (auto e = echo.Wait(1)) {}
    while (auto e = link.Poll()) up |= e->kind == LinkEventKind::Connected;
  }
  if (!up) {
    state.SkipWithError("no connection");
    return;
  }
  // The echo host returns these bytes without decoding them, so the baseline holds no service
  // work.
  const Bytes payload = Encode(ClientMessage(Call{1001, "RpcFire", CallTarget::Others, 0, false, 0, {}}));
  std::vector<double> micros;
  for (auto _ : state) {
    const auto sent = Clock::now();
    link.Send(Channel::Reliable, payload);
    link.Flush();
    bool back = false;
    // Spins without sleeping, so no pause adds to the latency. There is no time limit; the loop
    // counts on the reliable channel to bring the message back.
    while (!back) {
      while (auto e = echo.Poll()) {
        if (e->kind == LinkEventKind::Received) echo.Send(e->peer, e->channel, e->data);
      }
      echo.Flush();
      while (auto e = link.Poll()) back |= e->kind == LinkEventKind::Received;
    }
    micros.push_back(Micros(sent));
  }
  state.SetItemsProcessed(state.iterations());
  Percentiles(state, micros);
}
BENCHMARK(EnetRawEcho)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// One thread runs the host, the service and all eight clients, so the latency includes polling
// every link.
void EnetServiceRelay(benchmark::State& state) {
  const auto relayHost = LoopbackHost(state);
  if (!relayHost) return;
  EnetHost& host = *relayHost;
  HostOutput output(host);
  const auto start = Clock::now();
  auto now = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // One client sends as fast as the loop runs: lift the per-client rate limit.
  ServiceSettings unlimited;
  unlimited.messagesPerSecond = 1e9;
  unlimited.messageBurst = 1e9;
  Service service(output, unlimited);
  std::vector<std::unique_ptr<EnetLink>> links;
  for (int i = 0; i < 8; ++i) links.push_back(std::make_unique<EnetLink>("127.0.0.1", host.port()));
  // Counts what each link received since the last reset.
  std::vector<int> got(links.size(), 0);
  // One turn of the whole system: the service handles what has arrived, then each link is drained.
  // Every received message counts, including answers to the setup, so the counts mean relayed
  // calls only after a reset.
  auto pump = [&] {
    service.Pump(host, now());
    for (std::size_t i = 0; i < links.size(); ++i) {
      while (auto e = links[i]->Poll()) got[i] += e->kind == LinkEventKind::Received;
    }
  };
  auto send = [&](std::size_t i, const ClientMessage& m) {
    links[i]->Send(ChannelFor(m), Encode(m));
    links[i]->Flush();
  };
  // Pumps for a fixed time without checking the outcome. The order of the steps below matters:
  // signed in before entering a room, and the room created before it is joined.
  auto settle = [&](int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) pump();
  };
  settle(200);
  for (std::size_t i = 0; i < links.size(); ++i) send(i, Authenticate{1, "bench", "1", "eu", "", "p"});
  settle(100);
  send(0, CreateRoom{2, "relay", {}, {}, {}});
  settle(100);
  for (std::size_t i = 1; i < links.size(); ++i) send(i, JoinRoom{2, "relay", "", {}});
  settle(300);
  const ClientMessage call = Call{1001, "RpcFire", CallTarget::Others, 0, false, 0, {engine::Value(1)}};
  std::vector<double> micros;
  for (auto _ : state) {
    std::fill(got.begin(), got.end(), 0);
    const auto sent = Clock::now();
    send(0, call);
    bool all = false;
    const auto giveUp = Clock::now() + std::chrono::seconds(2);
    while (!all && Clock::now() < giveUp) {
      pump();
      // Skips link 0, the sender, since the call goes to the others only. The sample therefore
      // ends when the last of the seven has its copy.
      all = std::all_of(got.begin() + 1, got.end(), [](int n) { return n > 0; });
    }
    // A call that does not reach everyone within two seconds ends the run, and no sample is stored
    // for it.
    if (!all) {
      state.SkipWithError("relay lost a call");
      break;
    }
    micros.push_back(Micros(sent));
  }
  // Each iteration makes seven deliveries, so 5000 iterations count as 35000 items.
  state.SetItemsProcessed(state.iterations() * 7);
  Percentiles(state, micros);
}
BENCHMARK(EnetServiceRelay)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace

BENCHMARK_MAIN();

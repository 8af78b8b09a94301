// Load of the realtime service over UDP: launches bustcity-server on a free loopback port,
// connects N clients that meet in rooms of M, and has each raise reliable events to the others
// of its room at a rate for a while. Prints what was delivered, lost and reordered, the p50 and
// p99 latency from raise to delivery, the server's CPU share and its resident memory.
//
//   net_load [--clients 1000] [--room-size 8] [--rate 10] [--seconds 60] [--threads 4]
//
// Every client sends from 127.0.0.1, so the server is started with its per-address limits
// lifted; everything else is the server as it ships. Bounded: at most 4000 clients, 600 s.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "netservice/protocol/codec.h"
#include "netservice/transport/enet.h"
#include "tests/support/server_process.h"


namespace {

using namespace netservice;
using Clock = std::chrono::steady_clock;

// Seconds on the steady clock. Raise and delivery are both stamped with it in this one process, so
// their difference is a latency that needs no clock matching and that a change of the wall clock
// cannot disturb.
double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

using test_support::FreeUdpPort;

// The server process; its output is drained by a thread so it never blocks on a full pipe.
struct Server {
  pid_t pid = -1;
  int output = -1;
  std::thread reader;
  std::atomic<bool> listening{false};

  // Returns false when nothing could be spawned, and then no reader thread exists. The reader
  // captures this object and runs until read() gives 0 or an error, so the Server has to stay in
  // place until the thread is joined.
  bool Start(const std::string& path, const std::vector<std::string>& args) {
    output = test_support::SpawnWithOutput(path, args, pid);
    if (output < 0) return false;
    reader = std::thread([this] {
      std::string seen;
      char buffer[4096];
      ssize_t n;
      while ((n = read(output, buffer, sizeof buffer)) > 0) {
        if (listening) continue;
        // Output is collected across reads, because the phrase may be split between two of them.
        // Once it is found, later output is read and dropped, so this string stops growing.
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find("listening on") != std::string::npos) listening = true;
      }
    });
    return true;
  }
  // Seconds of CPU the server has used, user and system.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses and may itself hold spaces or brackets,
    // so counting starts after the last ')' and the space behind it.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double user = 0, system = 0;
    fields >> user >> system;
    // The kernel reports both times in clock ticks. At 100 ticks per second, 250 user and 50
    // system ticks give 3.0 seconds.
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  long StatusKb(const std::string& key) const { return test_support::ProcessStatusKb(pid, key); }
  // Asks the server to end and returns its exit code, or -1 if it was not running or a signal
  // ended it. The wait has no time limit.
  int Stop() {
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Clearing the pid keeps the destructor from signalling a process that was already reaped. The
    // reader is joined after the wait because its read() ends only when the server's side of the
    // pipe closes.
    pid = -1;
    if (reader.joinable()) reader.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Covers the early returns of main(), where Stop() was not called: the server is killed and
  // reaped, which lets the reader finish. The descriptor is closed last, so the reader never reads
  // from a closed one.
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (reader.joinable()) reader.join();
    if (output >= 0) close(output);
  }
};

// State of one simulated client. Each belongs to a single thread's share, and Drive() sets its
// flags from the messages it receives; main() waits on those flags to move from one stage to the
// next.
struct LoadClient {
  int index = 0;
  std::unique_ptr<EnetLink> link;
  bool up = false;
  bool down = false;
  bool signedIn = false;
  bool inRoom = false;
  std::int32_t sequence = 0;  // events raised
  double nextSend = 0;
  // Keyed by the sender's index. A sender not seen before starts at 0, which matches the first
  // sequence number a client raises.
  std::unordered_map<std::int32_t, std::int32_t> expected;  // next sequence from each sender
  std::uint64_t refusals = 0;

  // Called by main() between phases, when no worker runs, and by Drive() on the worker that owns
  // the client.
  void Send(const ClientMessage& m) { link->Send(ChannelFor(m), Encode(m)); }
};

// Each worker writes its own tally, so counting needs no lock; main() adds them up after the
// workers are joined.
struct Tally {
  std::uint64_t delivered = 0;
  std::uint64_t reordered = 0;  // arrived after a later one of the same sender
  std::uint64_t gaps = 0;       // arrived with earlier ones missing
  std::vector<float> micros;
};

// One thread's share of the clients: polls them all, and raises their events when due.
void Drive(std::vector<LoadClient*>& clients, Tally& tally, bool sending, double rate, bool record) {
  // One clock reading serves the whole pass: it is the delivery time of every event polled in it
  // and decides which clients are due to send.
  const double now = Now();
  for (LoadClient* c : clients) {
    if (!c->link) continue;  // not made yet
    while (auto e = c->link->Poll()) {
      if (e->kind == LinkEventKind::Connected) c->up = true;
      if (e->kind == LinkEventKind::Disconnected) c->down = true;
      if (e->kind != LinkEventKind::Received) continue;
      auto m = DecodeServiceMessage(e->data);
      if (!m) continue;
      if (std::get_if<Authenticated>(&*m)) c->signedIn = true;
      if (std::get_if<RoomJoined>(&*m)) c->inRoom = true;
      if (std::get_if<Refused>(&*m) || std::get_if<JoinFailed>(&*m) || std::get_if<Disconnecting>(&*m)) {
        c->refusals += 1;
      }
      const auto* event = std::get_if<EventRelayed>(&*m);
      // Only code 7, the code raised at the end of this function, counts as load.
      if (event == nullptr || event->code != 7) continue;
      if (event == nullptr || !event->content.Is<engine::ValueArray>()) continue;
      const engine::ValueArray* content = &event->content.Get<engine::ValueArray>();
      // The content is sender index, sequence number and send time, in the order built below.
      // Anything of another shape is skipped and not counted.
      if (content->size() != 3) continue;
      std::int32_t from = 0, seq = 0;
      double sent = 0;
      if (!(*content)[0].TryGet(from) || !(*content)[1].TryGet(seq) || !(*content)[2].TryGet(sent)) continue;
      // With 3 expected, an arriving 5 counts one gap and moves the expectation to 6; a 3 and a 4
      // after it count as two reordered. A jump is one gap however many events it skips, and a
      // repeated event counts as reordered.
      std::int32_t& next = c->expected[from];
      if (seq < next) {
        tally.reordered += 1;
      } else {
        if (seq > next) tally.gaps += 1;
        next = seq + 1;
      }
      tally.delivered += 1;
      if (record) tally.micros.push_back(static_cast<float>((now - sent) * 1e6));
    }
    if (sending && c->inRoom && now >= c->nextSend) {
      // The due time moves by a fixed step, not from the current time, so a late pass does not
      // lower the rate. At 10 events per second the step is 0.1 s, and a client that fell behind
      // raises one event per pass until it has caught up.
      c->nextSend += 1.0 / rate;
      // Numbering starts at 0, so after the increment the field equals the number of events
      // raised. The time is read afresh here, so the work done earlier in the pass is not counted
      // as latency.
      const engine::ValueArray content = {engine::Value(c->index), engine::Value(c->sequence++), engine::Value(Now())};
      c->Send(RaiseEvent{7, engine::Value(content), EventReceivers::Others, {}, EventCache::None, true, 0});
    }
    // Flushed on every pass, sending or not, so requests that main() sent between phases also go
    // out.
    c->link->Flush();
  }
}

}  // namespace

// Takes the clients through connect, sign-in, room creation and joining, then load and a drain,
// and prints the totals. Returns 1 when the setup fails, 2 when the server ends badly or events
// were lost or reordered, and 0 otherwise.
int main(int argc, char** argv) {
  CLI::App app{"net_load: the realtime service's capacity over UDP on loopback"};
  int clients = 1000;
  int roomSize = 8;
  double rate = 10;
  double seconds = 60;
  int threads = 4;
  std::string server = BC_SERVER_PATH;
  app.add_option("--clients", clients, "clients")->check(CLI::Range(2, 4000))->capture_default_str();
  app.add_option("--room-size", roomSize, "clients per room")->check(CLI::Range(2, 64))->capture_default_str();
  app.add_option("--rate", rate, "events per second each client raises")->check(CLI::Range(0.1, 100.0))->capture_default_str();
  app.add_option("--seconds", seconds, "seconds of load")->check(CLI::Range(1.0, 600.0))->capture_default_str();
  app.add_option("--threads", threads, "client threads")->check(CLI::Range(1, 16))->capture_default_str();
  app.add_option("--server", server, "the bustcity-server binary")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  // One socket per client: raise the descriptor limit as far as the hard limit allows.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // The limit is read again, because raising it may have failed. The 64 on top leave room for
  // descriptors other than the client sockets: 1000 clients need a limit of at least 1064.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < static_cast<rlim_t>(clients) + 64) {
    std::fprintf(stderr, "net_load: %d clients need more descriptors than the limit %lu\n", clients,
                 static_cast<unsigned long>(files.rlim_cur));
    return 1;
  }

  const std::uint16_t port = FreeUdpPort();
  // Twice the client count, so that the probes below, which come from the same address, fit in
  // beside the clients.
  const std::string many = std::to_string(clients * 2);
  Server process;
  if (!process.Start(server, {"--bind", "127.0.0.1", "--port", std::to_string(port), "--log-level", "warn",
                              "--max-clients", std::to_string(clients + 16), "--peers-per-address", many,
                              "--connect-burst", many, "--connects-per-second", many})) {
    std::fprintf(stderr, "net_load: cannot start %s\n", server.c_str());
    return 1;
  }
  // "listening" is logged at info; at warn the first connect tells the server is up.
  std::vector<LoadClient> all(static_cast<std::size_t>(clients));
  std::vector<std::vector<LoadClient*>> shares(static_cast<std::size_t>(threads));
  for (int i = 0; i < clients; ++i) {
    all[static_cast<std::size_t>(i)].index = i;
    // Clients are dealt out in turn: with 4 threads, thread 0 gets 0, 4, 8 and so on. The shares
    // point into the vector, so it must not be resized while they are in use.
    shares[static_cast<std::size_t>(i % threads)].push_back(&all[static_cast<std::size_t>(i)]);
  }
  std::vector<Tally> tallies(static_cast<std::size_t>(threads));

  // Runs every thread's share until `done` holds or `limit` seconds pass; false on the limit.
  std::atomic<bool> sending{false};
  std::atomic<bool> recording{false};
  // Workers live for one phase only. Once it returns they are joined, and main() may send through
  // the clients or change their fields. A condition that is always false makes it simply run for
  // the given time.
  auto phase = [&](double limit, auto done) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        while (!stop) {
          Drive(shares[static_cast<std::size_t>(t)], tallies[static_cast<std::size_t>(t)], sending, rate, recording);
          // Keeps a worker from spinning. An event that arrives during this pause is timed at the
          // start of the next pass.
          std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
      });
    }
    const double until = Now() + limit;
    bool ok = false;
    while (Now() < until && !(ok = done())) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The workers hold references to locals of this call, so they must be stopped and joined
    // before it returns.
    stop = true;
    for (auto& w : workers) w.join();
    return ok;
  };
  auto count = [&](auto pred) { return std::count_if(all.begin(), all.end(), pred); };

  // Connect in waves, so the handshakes do not all land in one instant.
  const auto waitStart = Clock::now();
  while (Clock::now() - waitStart < std::chrono::seconds(5) && kill(process.pid, 0) == 0) {
    // Every try uses a new link, so one begun before the server was ready does not hold up the
    // next. If no probe gets through in time, the code goes on and the connect phase below reports
    // the failure.
    EnetLink probe("127.0.0.1", port, 1.0);
    bool up = false;
    for (int i = 0; i < 50 && !up; ++i) {
      while (auto e = probe.Wait(2)) up |= e->kind == LinkEventKind::Connected;
    }
    if (up) break;
  }
  for (int i = 0; i < clients; ++i) {
    all[static_cast<std::size_t>(i)].link = std::make_unique<EnetLink>("127.0.0.1", port, 10.0);
    // After each hundredth client the links made so far are driven for 50 ms; clients still
    // without a link are skipped by Drive().
    if (i % 100 == 99) phase(0.05, [] { return false; });
  }
  if (!phase(30, [&] { return count([](const LoadClient& c) { return c.up; }) == clients; })) {
    std::fprintf(stderr, "net_load: %ld of %d clients connected\n", count([](const LoadClient& c) { return c.up; }),
                 clients);
    return 1;
  }
  for (auto& c : all) c.Send(Authenticate{1, "load", "1", "eu", "", "p" + std::to_string(c.index)});
  // The result is not checked here: a client that failed to sign in shows up in the room check
  // further down.
  phase(30, [&] { return count([](const LoadClient& c) { return c.signedIn; }) == clients; });
  for (auto& c : all) {
    // The first client of each room creates it: with rooms of 8, clients 0, 8 and 16 make load-0,
    // load-1 and load-2.
    if (c.index % roomSize == 0) c.Send(CreateRoom{2, "load-" + std::to_string(c.index / roomSize), {}, {}, {}});
  }
  // Clients that create nothing count as finished. The joins wait for this phase, because a room
  // has to exist before others can enter it by name.
  phase(30, [&] { return count([&](const LoadClient& c) { return c.inRoom || c.index % roomSize != 0; }) == clients; });
  for (auto& c : all) {
    if (c.index % roomSize != 0) c.Send(JoinRoom{3, "load-" + std::to_string(c.index / roomSize), "", {}});
  }
  if (!phase(30, [&] { return count([](const LoadClient& c) { return c.inRoom; }) == clients; })) {
    std::fprintf(stderr, "net_load: %ld of %d clients in rooms\n", count([](const LoadClient& c) { return c.inRoom; }),
                 clients);
    return 1;
  }

  // The load: every client raises its events, spread over the interval.
  const double begin = Now();
  // Start times fall into 97 slots of one interval. At 10 events per second client 0 starts at
  // once, client 48 about 49 ms later, and client 97 shares the slot of client 0.
  for (auto& c : all) c.nextSend = begin + (c.index % 97) / 97.0 / rate;
  // Taken after the setup, so the difference leaves out the cost of connecting and joining.
  const double cpuBefore = process.CpuSeconds();
  sending = true;
  recording = true;
  phase(seconds, [] { return false; });
  const double wall = Now() - begin;
  const double cpu = process.CpuSeconds() - cpuBefore;
  // Memory is read while the clients are still in their rooms, so it shows the server under load.
  const long rss = process.StatusKb("VmRSS:");
  const long peak = process.StatusKb("VmHWM:");
  // Recording stays on, so events that arrive during the drain still enter the latencies.
  sending = false;
  phase(3, [] { return false; });  // what is still on its way

  std::uint64_t sent = 0, expected = 0, refusals = 0, down = 0;
  for (const auto& c : all) {
    sent += static_cast<std::uint64_t>(c.sequence);
    // The last room may be short. With 20 clients in rooms of 8, client 17 is in the room that
    // starts at 16, which holds 4, so each of its events is due 3 times.
    const int inRoom = std::min(roomSize, clients - c.index / roomSize * roomSize);
    expected += static_cast<std::uint64_t>(c.sequence) * static_cast<std::uint64_t>(inRoom - 1);
    refusals += c.refusals;
    down += c.down ? 1 : 0;
  }
  Tally total;
  for (auto& t : tallies) {
    total.delivered += t.delivered;
    total.reordered += t.reordered;
    total.gaps += t.gaps;
    total.micros.insert(total.micros.end(), t.micros.begin(), t.micros.end());
  }
  std::sort(total.micros.begin(), total.micros.end());
  auto percentile = [&](double p) {
    if (total.micros.empty()) return 0.0;
    // The index is capped at the last sample; with 200 samples p99 reads index 198.
    return static_cast<double>(total.micros[std::min(total.micros.size() - 1,
                                                     static_cast<std::size_t>(p * static_cast<double>(total.micros.size())))]);
  };
  // Unsigned subtraction would wrap if more arrived than was due, so that case gives 0.
  const std::uint64_t lost = expected > total.delivered ? expected - total.delivered : 0;
  std::printf("clients %d in %d rooms of %d, %.1f events/s each, %.1f s\n", clients, (clients + roomSize - 1) / roomSize,
              roomSize, rate, wall);
  std::printf("events raised      %llu\n", static_cast<unsigned long long>(sent));
  std::printf("deliveries due     %llu\n", static_cast<unsigned long long>(expected));
  std::printf("delivered          %llu\n", static_cast<unsigned long long>(total.delivered));
  std::printf("lost               %llu\n", static_cast<unsigned long long>(lost));
  std::printf("reordered          %llu (gaps %llu)\n", static_cast<unsigned long long>(total.reordered),
              static_cast<unsigned long long>(total.gaps));
  std::printf("latency p50        %.0f us\n", percentile(0.50));
  std::printf("latency p99        %.0f us\n", percentile(0.99));
  // May exceed 100: 90 s of CPU time in 60 s is 150 %.
  std::printf("server cpu         %.1f %% of one core\n", 100.0 * cpu / wall);
  std::printf("server rss         %.1f MiB (peak %.1f MiB)\n", static_cast<double>(rss) / 1024.0,
              static_cast<double>(peak) / 1024.0);
  std::printf("refusals           %llu, disconnected clients %llu\n", static_cast<unsigned long long>(refusals),
              static_cast<unsigned long long>(down));
  // The links go before the server is stopped, after the disconnects were counted.
  all.clear();
  const int rc = process.Stop();
  return rc == 0 && lost == 0 && total.reordered == 0 ? 0 : 2;
}

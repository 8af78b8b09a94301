// bustcity-server: the realtime networking service over UDP (ENet). One thread: the loop polls
// the host, gives the service the monotonic clock, and stops cleanly on SIGINT or SIGTERM,
// telling every client ServerShutdown. Nothing is kept across restarts.

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "netservice/service/service.h"
#include "netservice/transport/enet.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock's epoch is arbitrary, so a value means something just in relation to others
// from this function. It never runs backwards when the wall clock is set, which keeps the
// service's timeouts sound.
double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// Service traffic onto the ENet host; its log lines onto the server's logger.
class ServerOutput final : public netservice::HostOutput {
 public:
  // Keeps references to the host and the logger; both must outlive this object.
  ServerOutput(netservice::Host& host, spdlog::logger& log) : HostOutput(host), log_(log) {}
  // The line goes in as an argument of "{}" and not as the format string, so braces inside it are
  // printed as they are.
  void Log(netservice::ServiceLogLevel level, const std::string& line) override {
    switch (level) {
      case netservice::ServiceLogLevel::Debug: log_.debug("{}", line); break;
      case netservice::ServiceLogLevel::Info: log_.info("{}", line); break;
      case netservice::ServiceLogLevel::Warning: log_.warn("{}", line); break;
      case netservice::ServiceLogLevel::Error: log_.error("{}", line); break;
    }
  }

 private:
  spdlog::logger& log_;
};

// SIGINT and SIGTERM arrive on a descriptor the loop polls, so no handler and no global flag.
int StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // The signals have to be blocked before the descriptor is of use: an unblocked SIGTERM would
  // still take its default action and end the process at once.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

// Polls with a zero timeout, so the main loop does its waiting in Host::Wait and not here. The
// read consumes the signal, so a true answer is not repeated unless another signal arrives. A
// negative descriptor, StopSignals' failure value, reads as no request.
bool StopAsked(int fd) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  signalfd_siginfo info;
  return read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"bustcity-server: the realtime networking service of Bust City over UDP"};
  // The defaults of the options bound to this object are its own initial values, which
  // capture_default_str puts in the help text.
  netservice::ServiceSettings settings;
  std::string bind = "127.0.0.1";
  std::uint16_t port = 7350;
  double disconnectTimeout = 10.0;
  double tickRate = 100.0;
  std::string logLevel = "info";
  app.add_option("--bind", bind, "address to listen on")->capture_default_str();
  app.add_option("--port", port, "UDP port")->capture_default_str();
  app.add_option("--max-clients", settings.maxClients, "clients past this are refused with ServerFull")
      ->capture_default_str();
  // The delimiter splits one argument: "a,b" gives two region codes.
  app.add_option("--regions", settings.regions, "region codes clients may connect to")
      ->delimiter(',')
      ->capture_default_str();
  app.add_option("--disconnect-timeout", disconnectTimeout, "seconds before a silent client is dropped")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--max-room-ttl", settings.maxRoomTtl, "seconds: longer room and player times to live are cut to it")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--rooms-per-minute", settings.roomsCreatedPerMinute, "rooms one client may create per minute")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--max-rooms-per-partition", settings.maxRoomsPerPartition, "rooms of one app, version and region")
      ->capture_default_str();
  app.add_option("--partition-cache-bytes", settings.partitionCacheBytes, "bytes the room caches of a partition may hold")
      ->capture_default_str();
  app.add_option("--service-cache-bytes", settings.serviceCacheBytes, "bytes all room caches may hold")
      ->capture_default_str();
  // This and the other options bound to settings.host reach the transport as hostSettings.limits
  // further down.
  app.add_option("--peers-per-address", settings.host.peersPerAddress, "peers of one IP address, handshakes included")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--connects-per-second", settings.host.connectsPerSecond, "connect attempts of one address per second")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  app.add_option("--connect-burst", settings.host.connectBurst, "connect attempts of one address at once")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--handshake-timeout", settings.host.handshakeTimeout, "seconds an unanswered handshake holds its slot")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--max-waiting-bytes", settings.host.maxWaitingBytes, "bytes of one peer received and not yet handled")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--statistics-log-interval", settings.statisticsLogInterval, "seconds between the service's figures in the log")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  app.add_option("--tick-rate", tickRate, "service updates per second")->check(CLI::PositiveNumber)->capture_default_str();
  app.add_option("--log-level", logLevel, "debug, info, warn or error")
      ->check(CLI::IsMember({"debug", "info", "warn", "error"}))
      ->capture_default_str();
  // Returns from main on --help or a bad value, so nothing below runs with unchecked options.
  CLI11_PARSE(app, argc, argv);

  auto sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  spdlog::logger log("bustcity-server", sink);
  // from_str answers "off" for a name it does not know; the IsMember check above keeps such names
  // out.
  log.set_level(spdlog::level::from_str(logLevel));
  // Flushes after each line from debug up, so the log stays current when stdout is a pipe or a
  // file.
  log.flush_on(spdlog::level::debug);

  // Done before the host and service exist: a stop signal that comes during start-up stays pending
  // until the loop's first StopAsked.
  const int stopFd = StopSignals();
  netservice::EnetHostSettings hostSettings;
  hostSettings.bind = bind;
  hostSettings.port = port;
  // 64 peers of headroom over the client limit, capped at 4095, the most an ENet host can hold. A
  // limit of 1000 clients gives 1064 peers; 4040 gives 4095.
  hostSettings.peerLimit = std::min<std::size_t>(settings.maxClients + 64, 4095);
  hostSettings.disconnectTimeout = disconnectTimeout;
  hostSettings.maxPacket = netservice::MaxPacket(settings.wire);
  hostSettings.limits = settings.host;
  netservice::EnetHost host(hostSettings);
  if (!host.ok()) {
    log.error("cannot listen on {}:{}", bind, port);
    return 1;
  }
  ServerOutput output(host, log);
  const double start = Seconds(Clock::now());
  // Declaration order matters: locals go in reverse, so the service is destroyed before the output
  // it writes to, and the output before the host.
  netservice::Service service(output, settings, start);
  log.info("listening on {}:{}", bind, host.port());

  // Whole milliseconds, rounded down, at least 1: 100 updates per second give 10 ms, 60 give 16,
  // and 5000 would give 0 and is raised to 1.
  const int tickMs = std::max(1, static_cast<int>(1000.0 / tickRate));
  while (!StopAsked(stopFd)) {
    // Wait for the first event of the tick, then take what else is waiting.
    if (auto event = host.Wait(tickMs)) service.OnEvent(*event, Seconds(Clock::now()));
    // Runs on each pass, with or without an event, and reads the clock again because Wait may have
    // slept for the whole tick.
    service.Pump(host, Seconds(Clock::now()));
  }

  log.info("stopping: {} clients, {} rooms", service.clientCount(), service.roomCount());
  // The order counts: Shutdown hands over the goodbyes, Flush pushes them out, and the loop below
  // keeps the host working for 300 ms. Events that Wait returns there are dropped, as the service
  // is already shut down.
  service.Shutdown(Seconds(Clock::now()));
  host.Flush();
  // Let the goodbyes go out before the host closes.
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  while (Clock::now() < until) host.Wait(10);
  if (stopFd >= 0) close(stopFd);
  log.info("stopped");
  return 0;
}

// The one-device program against a real server on the loopback address: two phones with the
// pilot find each other in one room, as two people pressing Quick Play a little apart would.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/server_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// A child process with its output on a pipe, ended at the end of the test.
struct Process {
  pid_t pid = -1;
  int output = -1;
  std::string seen;

  bool Start(const std::string& path, const std::vector<std::string>& args) {
    output = test_support::SpawnWithOutput(path, args, pid);
    return output >= 0;
  }
  // Reads what has come, waiting at most `ms`.
  void Read(int ms) {
    pollfd p{output, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buffer[4096];
    const ssize_t n = read(output, buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
  }
  int Stop() {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Process() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output >= 0) close(output);
  }
};

std::filesystem::path FreshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("bustcity-test-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

// The rooms the server's log shows joins to, with their counts.
std::map<std::string, int> Joins(const std::string& log) {
  static const std::regex joined(R"(joined room (Room \d+))");
  std::map<std::string, int> rooms;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), joined); it != std::sregex_iterator(); ++it) {
    ++rooms[(*it)[1]];
  }
  return rooms;
}

TEST(BustcityProgram, TwoPilotedPhonesMeetInOneRoomOnAServer) {
  const std::string port = std::to_string(test_support::FreeUdpPort());
  Process server;
  ASSERT_TRUE(server.Start(BUSTCITY_SERVER, {"--bind", "127.0.0.1", "--port", port, "--log-level", "info"}));
  auto phone = [&](Process& p, const std::string& name) {
    return p.Start(BUSTCITY, {"--autoplay", "--server", "127.0.0.1:" + port, "--seconds", "90", "--log-level", "off",
                              "--out", FreshDir(name).string(), "--seed", name == "a" ? "1" : "2"});
  };
  Process a;
  Process b;
  ASSERT_TRUE(phone(a, "a"));
  const auto start = Clock::now();
  auto until = [&](auto done, double seconds) {
    while (!done()) {
      if (Clock::now() - start > std::chrono::duration<double>(seconds)) return false;
      server.Read(100);
    }
    return true;
  };
  // The first phone makes the room; the second searches once the first has had time to spawn.
  ASSERT_TRUE(until([&] { return Joins(server.seen).size() == 1; }, 40.0)) << server.seen;
  std::this_thread::sleep_for(std::chrono::seconds(6));
  ASSERT_TRUE(phone(b, "b"));
  ASSERT_TRUE(until(
      [&] {
        const auto rooms = Joins(server.seen);
        return rooms.size() == 1 && rooms.begin()->second == 2;
      },
      80.0))
      << server.seen;
  EXPECT_EQ(a.Stop(), 0);
  EXPECT_EQ(b.Stop(), 0);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(BustcityProgram, HelpEndsWellAndABadServerCannotStart) {
  const std::string quiet = " > /dev/null 2>&1";
  EXPECT_EQ(std::system((std::string(BUSTCITY) + " --help" + quiet).c_str()), 0);
  EXPECT_NE(std::system((std::string(BUSTCITY) + " --server nowhere --seconds 1" + quiet).c_str()), 0);
}

}  // namespace

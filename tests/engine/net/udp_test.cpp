// The client over UDP: two devices reach a service on the loopback and trade a call.

#include <unistd.h>

#include "net_fixture.h"
#include "netservice/service/service.h"
#include "netservice/transport/enet.h"

namespace net_test {
namespace {

TEST(UdpClientTest, TwoDevicesMeetThroughTheLoopback) {
  std::unique_ptr<netservice::EnetHost> host;
  std::uint16_t port = 0;
  // The start port comes from the process id, so test processes running side by side tend to begin
  // at different ports, and a taken one moves the search on by 131. Process 1000 tries 47000, then
  // 47131.
  for (int attempt = 0; attempt < 50 && (host == nullptr || !host->ok()); ++attempt) {
    port = static_cast<std::uint16_t>(40000 + (getpid() * 7 + attempt * 131) % 20000);
    host = std::make_unique<netservice::EnetHost>(netservice::EnetHostSettings{"127.0.0.1", port});
  }
  ASSERT_TRUE(host->ok());
  netservice::HostOutput output(*host);
  netservice::Service service(output);

  auto content = MakeNetContent();
  std::vector<std::unique_ptr<Device>> devices;
  for (int i = 0; i < 2; ++i) {
    DeviceSettings s;
    s.index = i;
    devices.push_back(std::make_unique<Device>(s, content));
    Device::Scope scope(*devices.back());
    SceneManager::LoadScene("Level");
    Client::Current().settings().server = "127.0.0.1:" + std::to_string(port);
  }
  double now = 0.0;
  // Runs service and devices in turn on one thread and one made-up clock until the condition holds
  // or 3000 frames, 50 s, have passed. The flush comes before the device frames, so the service's
  // answers are already on their way when the devices run.
  auto run = [&](auto&& done) {
    for (int frame = 0; frame < 3000 && !done(); ++frame) {
      now += 1.0 / 60.0;
      service.Pump(*host, now);
      host->Flush();
      for (auto& d : devices) d->Frame(1.0 / 60.0);
      if (frame % 20 == 19) usleep(1000);  // lets the loopback carry what was sent
    }
    return done();
  };
  Client& a = Client::Of(*devices[0]);
  Client& b = Client::Of(*devices[1]);
  ASSERT_TRUE(a.Connect("eu"));
  ASSERT_TRUE(b.Connect("eu"));
  ASSERT_TRUE(run([&] { return a.IsReady() && b.IsReady() && a.state() == ClientState::Online; }))
      << a.stateText() << " " << b.stateText() << " " << service.clientCount();
  a.CreateRoom("udp");
  ASSERT_TRUE(run([&] { return a.IsInRoom(); }));
  b.JoinRoom("udp");
  // b can see itself in the room before a has heard of it, so both views are awaited; the call to
  // the others below is meant for a.
  ASSERT_TRUE(run([&] { return b.IsInRoom() && a.PlayerList().size() == 2; }));
  {
    Device::Scope scope(*devices[1]);
    NetView::Find(1)->Call("Say", Target::Others, std::string("over udp"));
  }
  ASSERT_TRUE(run([&] { return DeviceLocal<Journal>::Of(*devices[0]).Has("say over udp from 2"); }));
  EXPECT_GT(a.Rtt(), -1);
  // a and b dangle after this, so nothing below may read them.
  devices.clear();
}

// Nobody answers on the port: a failure to connect, told with the address, not a disconnect.
TEST(UdpClientTest, NoServiceOnThePortFailsToConnect) {
  std::uint16_t port = 0;
  for (int attempt = 0; attempt < 50 && port == 0; ++attempt) {
    const auto candidate = static_cast<std::uint16_t>(40000 + (getpid() * 11 + attempt * 137) % 20000);
    if (netservice::EnetHost(netservice::EnetHostSettings{"127.0.0.1", candidate}).ok()) port = candidate;  // free, and freed again
  }
  ASSERT_NE(port, 0);
  Device device(DeviceSettings{}, MakeNetContent());
  Device::Scope scope(device);
  SceneManager::LoadScene("Level");
  const std::string server = "127.0.0.1:" + std::to_string(port);
  Client::Current().settings().server = server;
  Client::Current().settings().disconnectTimeout = 0.5;
  // Connect succeeds here although nobody listens; the failure comes later, as a line in the
  // journal.
  ASSERT_TRUE(Client::Current().Connect("eu"));
  Journal& journal = Notes();
  // 600 frames cover 10 s of device time and at least 3 s of real time, well past the timeout of
  // 0.5 s.
  for (int frame = 0; frame < 600 && journal.lines.empty(); ++frame) {
    device.Frame(1.0 / 60.0);
    usleep(5000);
  }
  EXPECT_EQ(journal.lines, std::vector<std::string>{"failed to connect " + server});
  EXPECT_EQ(Client::Current().state(), ClientState::NotConnected);
}

}  // namespace
}  // namespace net_test

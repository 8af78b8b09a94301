// Match cars in a room of three devices: the master's room car and its creation data reach
// every copy and a late joiner; another device's room creation is refused by its client.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cars_fixture.h"
#include "engine/core/object.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"
#include "engine/net/view.h"
#include "sim/harness.h"

namespace cars_test {
namespace {

using engine::Device;
using engine::Quaternion;
using engine::Value;
using engine::net::Client;
using engine::net::NetView;
using game::CarSettings;
using game::CarState;
using game::Team;

// Builds a simulated room one device at a time and compares what each device holds for the same
// view id. Device 0 has to be added first, because it opens the room the others join, and the test
// makes its car there. Code acts on a device through On and then lets simulated time pass in Until
// or RunFor, since a change made on one device shows up on another only after the harness has run.
// Only the numeric id is carried between devices: each one looks up its own copy with it.
class MatchCarsScenario : public ::testing::Test {
 protected:
  MatchCarsScenario() : harness_(GameContent()) {}

  Device& D(int i) { return *harness_.device(i); }
  Client& C(int i) { return Client::Of(D(i)); }
  template <class F>
  auto On(int i, F&& action) {
    // The scope lasts until the action has returned, so calls that name no device, such as
    // FindAll, work on device i.
    Device::Scope scope(D(i));
    return action();
  }
  void Until(const std::function<bool()>& done, double seconds = 10.0) {
    auto r = harness_.RunUntil(done, seconds);
    // A timeout returns from this helper only; the failure is recorded and the caller carries on.
    ASSERT_TRUE(r) << r.message;
  }
  int AddDevice() {
    const int i = harness_.AddDevice();
    On(i, [&] {
      game::GameData::Init();
      C(i).settings().logLevel = "info";  // the client's own warnings reach the device's log
      EXPECT_TRUE(engine::SceneManager::LoadScene(kTrackScene));
      EXPECT_TRUE(C(i).Connect("eu"));
      C(i).SetNickname("p" + std::to_string(i));
    });
    Until([&] { return C(i).IsReady() && C(i).state() == engine::net::ClientState::Online; });
    if (i == 0) {
      EXPECT_TRUE(On(0, [&] { return C(0).CreateRoom("room"); }));
    } else {
      EXPECT_TRUE(On(i, [&] { return C(i).JoinRoom("room"); }));
    }
    Until([&] { return C(i).IsInRoom(); });
    return i;
  }
  // The copy of the view `id` on device i, or null.
  const NetView* Car(int i, int id) {
    return On(i, [&] { return C(i).FindView(id); });
  }
  void ExpectCarData(int i, int id, std::int32_t owner) {
    const NetView* view = Car(i, id);
    ASSERT_NE(view, nullptr) << "device " << i;
    EXPECT_EQ(view->templateName(), "Car_PoliceSedan");
    EXPECT_TRUE(view->IsRoomObject());  // the master takes it over once it has started
    const engine::ValueArray& data = view->creationData();
    // Size and types are asserted before any Get, so a wrong layout ends the check here. The order
    // is team, then the number passed after the team, then the owner's actor.
    ASSERT_EQ(data.size(), 3u) << "device " << i;
    ASSERT_TRUE(data[0].Is<std::uint8_t>()) << data[0].ToString();
    ASSERT_TRUE(data[1].Is<std::int32_t>()) << data[1].ToString();
    ASSERT_TRUE(data[2].Is<std::int32_t>()) << data[2].ToString();
    EXPECT_EQ(data[0].Get<std::uint8_t>(), 1);
    EXPECT_EQ(data[1].Get<std::int32_t>(), 2);
    EXPECT_EQ(data[2].Get<std::int32_t>(), owner);
  }

  sim::Harness harness_;
};

TEST_F(MatchCarsScenario, TheMastersRoomCarCarriesItsDataToEveryCopyAndALateJoiner) {
  for (int i = 0; i < 3; ++i) AddDevice();
  // The owner is device 2's actor although device 0 makes the car, so a copy that reported its
  // maker instead would fail.
  const std::int32_t owner = On(2, [&] { return static_cast<std::int32_t>(C(2).localActor()); });
  const int id = On(0, [&] {
    const CarState* car = CarSettings::FindCarById("police_sedan");
    EXPECT_NE(car, nullptr);
    engine::GameObject* made =
        car->InstantiateMultiplayerModelInScene({0.0f, 0.1f, 0.0f}, Quaternion::identity, Team::Police, 2, owner, 0);
    EXPECT_NE(made, nullptr);
    return made != nullptr ? NetView::Of(*made)->id() : 0;
  });
  // Zero stands for a failed creation, and waiting for copies of it would be pointless.
  ASSERT_NE(id, 0);
  Until([&] { return Car(1, id) != nullptr && Car(2, id) != nullptr; });
  for (int i = 0; i < 3; ++i) ExpectCarData(i, id, owner);

  // Device 2 is no master: its client refuses, and nothing is made anywhere.
  On(2, [&] {
    const CarState* car = CarSettings::FindCarById("police_sedan");
    EXPECT_EQ(car->InstantiateMultiplayerModelInScene({8.0f, 0.1f, 0.0f}, Quaternion::identity, Team::Police, 0,
                                                      owner, 0),
              nullptr);
    EXPECT_TRUE(D(2).log().Contains(engine::LogLevel::Warning, "network: only the master creates room objects"));
  });

  const int late = AddDevice();
  Until([&] { return Car(late, id) != nullptr; });
  ExpectCarData(late, id, owner);
  // The extra second gives a stray or repeated creation time to arrive before the views are
  // counted.
  harness_.RunFor(1.0);
  for (int i = 0; i <= late; ++i) {
    EXPECT_TRUE(On(i, [&] { return C(i).IsInRoom(); })) << "device " << i;
    // No players are created in this fixture, so the car is the one view expected. Two would mean
    // a duplicate for the late joiner or a car from the refused creation.
    EXPECT_EQ(On(i, [] { return engine::FindAll<NetView>().size(); }), 1u) << "device " << i;
  }
}

}  // namespace
}  // namespace cars_test

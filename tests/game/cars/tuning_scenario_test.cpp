// Match cars of both sides in a room of three devices and a late joiner: every copy shows the
// look its creation data names, and a skin that is no option of the car shows the default.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "cars_fixture.h"
#include "engine/core/object.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/render/renderer.h"
#include "game/cars/tuning_controller.h"
#include "game/cars/tuning_targets.h"
#include "sim/harness.h"

namespace cars_test {
namespace {

using engine::Device;
using engine::Quaternion;
using engine::net::Client;
using engine::net::NetView;
using game::CarSettings;
using game::CarState;
using game::Team;
using game::TuningController;

// Runs several simulated devices in one harness, lets device 0 create three cars in a network
// room, and reads on each device the chassis material and add-ons its copy shows. AddDevice has to
// start with device 0, which creates the room the others join. Cars are passed between devices by
// view id, and LookOf finds the local copy from that id. Until drives the simulation until the
// copies have a readable look.
class TuningScenario : public ::testing::Test {
 protected:
  TuningScenario() : harness_(GameContent()) {}

  Device& D(int i) { return *harness_.device(i); }
  Client& C(int i) { return Client::Of(D(i)); }
  // Makes device i the current one while the action runs; the scope ends on return, so calls for
  // different devices do not mix.
  template <class F>
  auto On(int i, F&& action) {
    Device::Scope scope(D(i));
    return action();
  }
  // The ASSERT leaves just this helper. A timeout is recorded as a failure, but the calling test
  // goes on.
  void Until(const std::function<bool()>& done, double seconds = 10.0) {
    auto r = harness_.RunUntil(done, seconds);
    ASSERT_TRUE(r) << r.message;
  }
  int AddDevice() {
    const int i = harness_.AddDevice();
    On(i, [&] {
      game::GameData::Init();
      EXPECT_TRUE(engine::SceneManager::LoadScene(kTrackScene));
      EXPECT_TRUE(C(i).Connect("eu"));
    });
    // Creating or joining a room comes after the client is ready and online, so the wait separates
    // the two steps.
    Until([&] { return C(i).IsReady() && C(i).state() == engine::net::ClientState::Online; });
    EXPECT_TRUE(On(i, [&] { return i == 0 ? C(0).CreateRoom("room") : C(i).JoinRoom("room"); }));
    Until([&] { return C(i).IsInRoom(); });
    return i;
  }
  // The chassis material name and the number of add-ons shown by the car `id` on device i.
  struct Look {
    std::string material;
    // Minus one means that no look could be read yet, while 0 is a finished look without add-ons;
    // the waits below rely on that difference.
    int addOns = -1;
  };
  Look LookOf(int i, int id) {
    return On(i, [&] {
      Look look;
      const NetView* view = C(i).FindView(id);
      if (view == nullptr) return look;
      const auto* tuning = view->gameObject().GetComponent<TuningController>();
      // A copy whose tuning parts are still absent keeps the minus one instead of being read.
      if (tuning == nullptr || tuning->chasisRenderers.empty() || !tuning->improvementsContainer) return look;
      const game::CarChasisRenderer* holder = tuning->chasisRenderers[0].get();
      look.material = holder->Renderer()->sharedMaterials().at(0)->name;
      look.addOns = 0;
      const engine::Transform& container = tuning->improvementsContainer->transform();
      // The bool adds 1 for an active child and 0 for an inactive one, so hidden children do not
      // count.
      for (int c = 0; c < container.childCount(); ++c) look.addOns += container.GetChild(c)->gameObject().activeSelf();
      return look;
    });
  }
  void ExpectLook(int id, const std::string& material, int addOns, int devices) {
    for (int i = 0; i < devices; ++i) {
      const Look look = LookOf(i, id);
      EXPECT_EQ(look.material, material) << "device " << i << ", car " << id;
      EXPECT_EQ(look.addOns, addOns) << "device " << i << ", car " << id;
    }
  }

  sim::Harness harness_;
};

TEST_F(TuningScenario, EveryCopyShowsTheTeamLookOfANeverSavedCar) {
  for (int i = 0; i < 3; ++i) AddDevice();
  struct Made {
    int police = 0;
    int gangBot = 0;
    int forged = 0;
  };
  // Returns ids instead of pointers, because the objects made here are device 0's own copies.
  const Made made = On(0, [&] {
    Made m;
    const CarState* police = CarSettings::FindCarById("police_sedan");
    const CarState* gang = CarSettings::FindCarById("gang_hatch");
    EXPECT_TRUE(police != nullptr && gang != nullptr);
    // The skins the spawn manager sends: the saved look's Police material, the bot's team option.
    const std::int32_t policeSkin = TuningController::GetTuningState(police).chasisMaterialPolice;
    const std::int32_t botSkin = TuningController::GetTeamMaterial(Team::Gang, *gang->config.get());
    EXPECT_EQ(policeSkin, 1);
    EXPECT_EQ(botSkin, 2);
    // A car that was not created becomes id 0, which the ASSERT_NE checks below catch.
    const auto id = [](engine::GameObject* car) { return car != nullptr ? NetView::Of(*car)->id() : 0; };
    m.police = id(police->InstantiateMultiplayerModelInScene({0.0f, 0.1f, 0.0f}, Quaternion::identity, Team::Police,
                                                             policeSkin, C(0).localActor(), 0));
    m.gangBot = id(gang->InstantiateMultiplayerAIModelInScene({8.0f, 0.1f, 0.0f}, Quaternion::identity, Team::Gang,
                                                              botSkin, 0));
    // Skin 99 goes into the creation data unchecked by the sender, so the receiving copies have to
    // deal with it.
    m.forged = id(police->InstantiateMultiplayerModelInScene({16.0f, 0.1f, 0.0f}, Quaternion::identity, Team::Gang,
                                                             99, C(0).localActor(), 0));
    return m;
  });
  ASSERT_NE(made.police, 0);
  ASSERT_NE(made.gangBot, 0);
  ASSERT_NE(made.forged, 0);
  Until([&] {
    for (int i = 1; i < 3; ++i) {
      if (LookOf(i, made.forged).addOns < 0 || LookOf(i, made.gangBot).addOns < 0) return false;
    }
    return true;
  });
  // The fourth device, index 3, joins after the cars exist and must build their looks from the
  // room's data; late + 1 then makes the checks cover devices 0 to 3.
  const int late = AddDevice();
  Until([&] { return LookOf(late, made.forged).addOns >= 0 && LookOf(late, made.police).addOns >= 0; });
  harness_.RunFor(0.5);

  ExpectLook(made.police, "Car_PoliceLivery", 1, late + 1);
  ExpectLook(made.gangBot, "Car_GangLivery", 0, late + 1);
  // The unusable skin falls back to the paint, and the Gang team brings no light bar although the
  // model is the police car.
  ExpectLook(made.forged, "Car_Paint", 0, late + 1);
  // Looked up on the late joiner, which shows that it judged the skin itself.
  EXPECT_TRUE(D(late).log().Contains(engine::LogLevel::Warning, "skin 99 is no chassis option"));
}

}  // namespace
}  // namespace cars_test

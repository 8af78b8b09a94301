/*
 * Creates, registers, destroys and spawns cars on the track scene and reads the outcome from
 * registry(), the scene's registry. The fixture stores a car template, restarts and loads the
 * scene; each test then makes cars with Car(n) or from the template and moves time on with Frames
 * or Seconds. A car made by Car() joins allVehicles only once a frame has run. The active player
 * is a separate slot that reads as null after its car is destroyed. The last two tests reach the
 * same registry through the static functions of Tyx.
 */
#include <gtest/gtest.h>

#include <vector>

#include "car_fixture.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "game/vehicles/tyx.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::Tyx;
using game::Tyx_CarControllerV3;
using game::Tyx_Settings;

constexpr const char* kCarTemplate = "TestCar";

class CarRegistryTest : public CarTest {
 protected:
  CarRegistryTest() {
    content_->AddTemplate(kCarTemplate, [] {
      GameObject* root = GameObject::Create(kCarTemplate);
      const game::CarBodyTuning* tuning = content::LoadCarBodyTuning("TestBody");
      // The template is built with active = false, yet the spawn test expects its copy active in
      // the hierarchy, so switching the copy on is part of SpawnTyx.
      content::BuildCarBody(*root, tuning != nullptr ? *tuning : game::CarBodyTuning{}, {.active = false});
      return root;
    });
    Restart();
    EXPECT_TRUE(engine::SceneManager::LoadScene(kTrackScene));
    Frames(1);
  }
  // Compares addresses, so an entry whose car has been destroyed reads as null and matches no live
  // car.
  bool Listed(const Tyx_CarControllerV3* car) {
    for (const auto& listed : registry().allVehicles) {
      if (listed.get() == car) return true;
    }
    return false;
  }
};

TEST_F(CarRegistryTest, ACarAnnouncesItselfAtTheEndOfItsFirstFrame) {
  EXPECT_FALSE(registry().registerFirstVehicleAsPlayer);  // the track's own registry
  std::vector<Tyx_CarControllerV3*> heard;
  Tyx_CarControllerV3::OnTyxPlayerSpawned().Subscribe([&heard](Tyx_CarControllerV3* car) { heard.push_back(car); });
  Tyx_CarControllerV3* car = Car(0);
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(Listed(car));
  Frames(1);
  EXPECT_EQ(heard, std::vector<Tyx_CarControllerV3*>{car});
  EXPECT_TRUE(Listed(car));
  EXPECT_EQ(registry().activePlayerVehicle.get(), nullptr);

  // Inputs from outside: not announced.
  Tyx_CarControllerV3* external = Car(1, false);
  // Set before SetActive so that the flag already holds in the first active frame, when an
  // ordinary car would announce itself.
  external->externalController = true;
  external->gameObject().SetActive(true);
  Frames(2);
  EXPECT_FALSE(Listed(external));
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(CarRegistryTest, WithFirstVehicleAsPlayerTheLastAnnouncedWins) {
  registry().registerFirstVehicleAsPlayer = true;
  Car(0);
  Car(1);
  Tyx_CarControllerV3* third = Car(2);
  Frames(1);
  // Each announcement takes the player slot in turn while the option is on, so the third of three
  // cars keeps it.
  EXPECT_EQ(registry().activePlayerVehicle.get(), third);
  EXPECT_EQ(registry().allVehicles.size(), 3u);
}

TEST_F(CarRegistryTest, ADestroyedCarLeavesTheListAndReadsAsNone) {
  Tyx_CarControllerV3* car = Car(0);
  Tyx_CarControllerV3* other = Car(1);
  Frames(1);
  registry().RegisterPlayer(car);
  ASSERT_EQ(registry().activePlayerVehicle.get(), car);
  engine::Destroy(car->gameObject());
  Frames(1);
  EXPECT_EQ(registry().allVehicles.size(), 1u);
  EXPECT_TRUE(Listed(other));
  EXPECT_EQ(registry().activePlayerVehicle.get(), nullptr);
  registry().DeRegisterPlayer();  // nothing left to clear
  EXPECT_EQ(registry().activePlayerVehicle.get(), nullptr);
}

TEST_F(CarRegistryTest, RegisterPlayerFormsSetControlThenEngine) {
  Tyx_CarControllerV3* car = Car(0);
  registry().RegisterPlayer(car, false);
  EXPECT_EQ(registry().activePlayerVehicle.get(), car);
  EXPECT_FALSE(car->canControl);
  registry().RegisterPlayer(car, true, true);
  EXPECT_TRUE(car->canControl);
  // The start has a delay, so engineRunning is read after 1.1 s; the stop further down is read
  // without any wait.
  Seconds(1.1);
  EXPECT_TRUE(car->engineRunning);
  registry().RegisterPlayer(car, true, false);
  EXPECT_FALSE(car->engineRunning);
  registry().DeRegisterPlayer();
  EXPECT_EQ(registry().activePlayerVehicle.get(), nullptr);
}

TEST_F(CarRegistryTest, SpawnTyxPlacesRegistersAndSetsTheEngine) {
  const engine::TemplateRef carTemplate = engine::Templates::Get(kCarTemplate);
  const Vector3 at{10.0f, 0.05f, 20.0f};
  const Quaternion facing = Quaternion::Euler(0.0f, 90.0f, 0.0f);
  // The three flags are register as player, controllable and engine running. The second spawn
  // below inverts each of them, so both values of every flag are covered.
  Tyx_CarControllerV3* car = Tyx::SpawnTyx(carTemplate, at, facing, true, false, true);
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(car->gameObject().activeInHierarchy());
  EXPECT_TRUE(car->enabled());
  EXPECT_EQ(car->transform().position(), at);
  EXPECT_LT(Quaternion::Angle(car->transform().rotation(), facing), 0.01f);
  EXPECT_EQ(registry().activePlayerVehicle.get(), car);
  EXPECT_FALSE(car->canControl);
  // Read with no step in between: a spawned car's engine runs at once, unlike the delayed start
  // through RegisterPlayer.
  EXPECT_TRUE(car->engineRunning);
  EXPECT_FLOAT_EQ(car->fuelInput, 1.0f);
  // The copy has wheels of its own.
  EXPECT_TRUE(car->FrontLeftWheelCollider->transform().IsChildOf(car->transform()));

  Tyx_CarControllerV3* parked = Tyx::SpawnTyx(carTemplate, at + Vector3{8.0f, 0.0f, 0.0f}, facing, false, true, false);
  ASSERT_NE(parked, nullptr);
  EXPECT_EQ(registry().activePlayerVehicle.get(), car);
  EXPECT_TRUE(parked->canControl);
  EXPECT_FALSE(parked->engineRunning);
  EXPECT_FLOAT_EQ(parked->fuelInput, 0.0f);
}

TEST_F(CarRegistryTest, TheFacadeForwards) {
  Tyx_CarControllerV3* car = Car(0);
  Tyx::RegisterPlayerVehicle(car, false, true);
  EXPECT_EQ(registry().activePlayerVehicle.get(), car);
  EXPECT_FALSE(car->canControl);
  Tyx::SetControl(car, true);
  EXPECT_TRUE(car->canControl);
  Seconds(0.5);
  Tyx::SetEngine(car, false);  // stops the start that is still waiting
  // With the 0.5 s before, 1.5 s have passed since the start was asked for, longer than a start
  // needs, so a start that had not been cancelled would show here.
  Seconds(1.0);
  EXPECT_FALSE(car->engineRunning);
  Tyx::SetEngine(car, true);
  Seconds(1.1);
  EXPECT_TRUE(car->engineRunning);
  Tyx::DeRegisterPlayerVehicle();
  EXPECT_EQ(registry().activePlayerVehicle.get(), nullptr);
  Tyx::RegisterPlayerVehicle(car);
  EXPECT_EQ(registry().activePlayerVehicle.get(), car);
  Tyx::RegisterPlayerVehicle(car, false);
  EXPECT_FALSE(car->canControl);
  Tyx::SetMobileController(Tyx_Settings::MobileController::Gyro);
  EXPECT_EQ(settings().mobileController, Tyx_Settings::MobileController::Gyro);
}

}  // namespace
}  // namespace vehicles_test

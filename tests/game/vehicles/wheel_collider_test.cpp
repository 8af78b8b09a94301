/*
 * Checks the wheel component of the test cars: drive and brake torque, the anti-lock and traction
 * rules, the ground row under a wheel, the presets' friction curves, particles, skid sound and the
 * wheel model. A typical test builds a car with DrivenCar, lets it settle on its suspension for
 * some frames, writes the controller's inputs or flags, runs a frame and reads the result back
 * from the engine's wheel or the component's own fields. Shared settings and ground rows are what
 * the wheels consult, so values used while a car is set up must be written before it is built or
 * activated. Two aid rules are checked as plain functions without a car.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "engine/core/curve.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "game/vehicles/tyx_ground_materials.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::Tyx_CarControllerV3;
using game::Tyx_GroundMaterials;
using game::Tyx_Settings;
using game::Tyx_WheelCollider;
using WheelType = Tyx_CarControllerV3::WheelType;
using Behavior = Tyx_Settings::BehaviorType;

class WheelColliderTest : public CarTest {
 protected:
  // The shared ground table, returned by reference: a row edited here is the row the wheels look
  // up next.
  Tyx_GroundMaterials& ground() { return *Tyx_GroundMaterials::Instance(); }

  // A running car whose inputs the test writes: flat torque curve of 1, clutch in, forward.
  // Out of control, so its own gearbox and clutch leave what the test writes.
  Tyx_CarControllerV3* DrivenCar(const content::TrackPose& pose) {
    Tyx_CarControllerV3* car = BuildTestCar(pose);
    // EXPECT with an explicit return, because gtest's ASSERT macros work only in functions
    // returning void. Callers therefore assert on the pointer again before using it.
    EXPECT_NE(car, nullptr);
    if (car == nullptr) return nullptr;
    car->externalController = true;
    car->canControl = false;
    car->StartEngine(true);
    // One curve for each gear, each with a single key of value 1, so the torque does not vary with
    // engine speed or gear.
    car->engineTorqueCurve.assign(static_cast<std::size_t>(car->totalGears), engine::Curve{{0.0f, 1.0f}});
    car->clutchInput = 0.0f;
    car->direction = 1;
    return car;
  }
  Tyx_CarControllerV3* DrivenCar(int spawn = 0) { return DrivenCar(content::VehicleTestTrackSpawn(spawn)); }

  // The order is front left, front right, rear left, rear right. Tests index by it, and the
  // expected arrays are written in the same order.
  static std::array<Tyx_WheelCollider*, 4> Wheels(Tyx_CarControllerV3& car) {
    return {car.FrontLeftWheelCollider.get(), car.FrontRightWheelCollider.get(), car.RearLeftWheelCollider.get(),
            car.RearRightWheelCollider.get()};
  }
  // Steps from the game's component to the engine's wheel, where motor torque, brake torque,
  // friction and ground contact are read.
  static engine::physics::WheelCollider& Engine(Tyx_WheelCollider* wheel) { return *wheel->wheelCollider(); }
  // The car rolls straight ahead at `speed` m/s, its wheels turning with it.
  void Roll(Tyx_CarControllerV3& car, float speed, int frames) {
    for (int i = 0; i < frames; ++i) {
      // The velocity is written again before every frame, so drive, brakes and drag cannot build
      // up a change in speed over the run. It replaces the whole vector, sideways and vertical
      // parts included.
      car.rigid->SetVelocity(car.transform().forward() * speed);
      Frames(1);
    }
  }
};

// --- Drive and brakes ----------------------------------------------------------------------------

struct DriveCase {
  const char* name;
  WheelType type;
  // The rear axle's percentage for BIASED: 30 gives each rear wheel 0.3 of the engine torque and
  // each front wheel 0.7. In the other drivetrains' rows it has no effect on the expected share.
  float biased;
  int direction;
  bool extraRearLeft;  // the rear-left wheel listed as an extra rear wheel
  // Whether wheels in the extra rear list receive torque. It matters only in the rows that put a
  // wheel in that list.
  bool extraDriven;
  float speed;  // km/h; above the top speed no torque
  std::array<float, 4> share;  // of engineTorque: FL, FR, RL, RR
};

// Each share is per wheel and not a split: with AWD all four wheels get the full engine torque.
TEST_F(WheelColliderTest, DriveGivesEachDrivetrainItsWheelsShare) {
  const std::vector<DriveCase> cases = {
      {"FWD", WheelType::FWD, 100, 1, false, true, 0, {1, 1, 0, 0}},
      {"RWD", WheelType::RWD, 100, 1, false, true, 0, {0, 0, 1, 1}},
      {"AWD", WheelType::AWD, 100, 1, false, true, 0, {1, 1, 1, 1}},
      {"BIASED 100", WheelType::BIASED, 100, 1, false, true, 0, {0, 0, 1, 1}},
      {"BIASED 30", WheelType::BIASED, 30, 1, false, true, 0, {0.7f, 0.7f, 0.3f, 0.3f}},
      {"extra rear driven", WheelType::FWD, 100, 1, true, true, 0, {1, 1, 1, 0}},
      {"extra rear not driven", WheelType::FWD, 100, 1, true, false, 0, {1, 1, 0, 0}},
      {"reverse", WheelType::RWD, 100, -1, false, true, 0, {0, 0, -1, -1}},
      {"over top speed", WheelType::RWD, 100, 1, false, true, 300, {0, 0, 0, 0}},
  };
  // Earlier cars stay in the scene, so each case takes the next spawn place.
  int spawn = 0;
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tyx_CarControllerV3* car = DrivenCar(spawn++);
    ASSERT_NE(car, nullptr);
    Frames(10);
    // Traction control could cut the torque of a spinning wheel and hide the drivetrain's share.
    car->TCS = false;
    car->semiAutomaticGear = true;  // gas is gas in reverse too
    car->_wheelTypeChoise = c.type;
    car->biasedWheelTorque = c.biased;
    car->direction = c.direction;
    // Converts km/h to m/s: 300 / 3.6 is about 83.3 m/s.
    car->rigid->SetVelocity(car->transform().forward() * (c.speed / 3.6f));  // the step reads its speed here
    // The wheel keeps its place as the rear left one and is listed as an extra as well. With FWD
    // the rear axle gets nothing, so torque on it can only come through the extra list.
    if (c.extraRearLeft) car->ExtraRearWheelsCollider = {car->RearLeftWheelCollider};
    car->applyEngineTorqueToExtraRearWheelColliders = c.extraDriven;
    car->gasInput = 1.0f;
    Frames(1);
    const auto wheels = Wheels(*car);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      // The engine torque is read after the frame rather than fixed in the table, so the check
      // covers the share and not the engine's output. The reverse row expects the same size with a
      // minus sign.
      EXPECT_NEAR(Engine(wheels[i]).motorTorque(), car->engineTorque * c.share[static_cast<std::size_t>(i)], 0.5f);
    }
  }
}

TEST_F(WheelColliderTest, AStoppedEngineDrivesNothing) {
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  car->TCS = false;
  car->gasInput = 1.0f;
  Frames(1);
  // Shows that the car does drive with this input, so the zero further down is the result of the
  // stopped engine.
  EXPECT_GT(Engine(car->RearLeftWheelCollider.get()).motorTorque(), 0.0f);
  car->KillEngine();
  car->fuelInput = 1.0f;  // gas still reaches the wheels: the engine-off rule alone stops them
  Frames(1);
  EXPECT_FLOAT_EQ(Engine(car->RearLeftWheelCollider.get()).motorTorque(), 0.0f);
}

TEST_F(WheelColliderTest, BrakesHandbrakeAndStabilityBrakingPickTheirWheels) {
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  Frames(25);
  car->steerInput = 0.05f;  // awake: a car at rest without input sleeps and keeps its brakes
  car->ABS = false;
  // Both aids write or release brakes themselves. They are off so the first two checks see the
  // pedal and handbrake alone.
  car->ESP = false;
  const float torque = car->brakeTorque;
  const auto wheels = Wheels(*car);
  const auto brakes = [&] {
    return std::array<float, 4>{Engine(wheels[0]).brakeTorque(), Engine(wheels[1]).brakeTorque(),
                                Engine(wheels[2]).brakeTorque(), Engine(wheels[3]).brakeTorque()};
  };

  car->brakeInput = 1.0f;
  car->handbrakeInput = 0.4f;
  Frames(1);
  // The pedal gives the front wheels the full torque and the rear wheels half. A handbrake of 0.4
  // lies below the half-way mark and adds nothing.
  EXPECT_EQ(brakes(), (std::array<float, 4>{torque, torque, torque * 0.5f, torque * 0.5f}));

  // Above half the handbrake holds the rear axle alone; the fronts keep last step's brake.
  car->brakeInput = 0.0f;
  car->handbrakeInput = 0.6f;
  Frames(1);
  // The rear torque now comes from the handbrake value itself, 0.6 of the brake torque, no longer
  // from the pedal's half.
  EXPECT_EQ(brakes(), (std::array<float, 4>{torque, torque, torque * 0.6f, torque * 0.6f}));

  // Stability braking replaces the brake on the wheels it touches, by the slip's sign.
  car->handbrakeInput = 0.0f;
  car->ESP = true;
  // Both flags are set together so one step shows both axles. The two slips have opposite signs
  // and different sizes, which makes each result traceable to its source.
  car->underSteering = true;
  car->overSteering = true;
  car->rearSlip = 0.4f;
  car->frontSlip = -0.2f;
  // The wheels' own step on these flags: the controller's step would measure its own.
  for (Tyx_WheelCollider* wheel : wheels) wheel->PhysicsStep();
  // The rear slip of 0.4 lands on the front right wheel and the front slip of -0.2 on the rear
  // left, by its size. The other two wheels get zero, which also clears the brake left from the
  // earlier steps.
  const float k = torque * car->ESPStrength;
  const auto got = brakes();
  EXPECT_FLOAT_EQ(got[0], 0.0f);
  EXPECT_FLOAT_EQ(got[1], k * 0.4f);
  EXPECT_FLOAT_EQ(got[2], k * 0.2f);
  EXPECT_FLOAT_EQ(got[3], 0.0f);
}

// --- Aids ----------------------------------------------------------------------------------------

TEST(WheelAidRules, AntiLockReleasesAWheelSlidingUnderTheBrake) {
  // The cases fit a product of the slip's size and the brake torque, with the brake capped at 1,
  // compared with the 0.35 limit. A slip of 0.8 under a brake of 0.5 gives 0.4 and releases; 0.5 x
  // 0.5 = 0.25 does not. Reaching the limit exactly is enough. A handbrake up to 0.1 still allows
  // the release, 0.11 forbids it.
  struct Case {
    float slip, brake, handbrake;
    bool releases;
  };
  const std::vector<Case> cases = {
      {-0.35f, 2000, 0, true},   {-0.34f, 2000, 0, false}, {0.5f, 2000, 0, true},
      {-0.5f, 0.5f, 0, false},  // 0.25 of a light brake
      {-0.8f, 0.5f, 0, true},    {-0.5f, 2000, 0.1f, true}, {-0.5f, 2000, 0.11f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.slip) + " " + std::to_string(c.brake) + " " + std::to_string(c.handbrake));
    EXPECT_EQ(Tyx_WheelCollider::AntiLockReleases(c.slip, c.brake, c.handbrake, 0.35f), c.releases);
  }
}

// The wheel speed is judged by its size, so -150 rpm counts as fast enough. For slip 0.5 the cut
// is 1000 x 0.5 = 500, leaving 500. For slip 0.9 it would be 900, is limited to the engine's 800
// and leaves 200.
TEST(WheelAidRules, TractionControlCutsASpinningWheel) {
  struct Case {
    float rpm, slip;
    float torque;
    // Reports a cut for spinning only: the rows with negative slip also lower the torque, yet
    // leave this false.
    bool active;
  };
  // Torque 1000, skid slip 0.25, strength 1, engine torque 800.
  const std::vector<Case> cases = {
      {99, 0.9f, 1000, false},   // too slow to judge
      {-150, 0.5f, 500, true},   // cut by torque x slip
      {500, 0.9f, 200, true},    // the cut is at most the engine torque
      {500, 0.25f, 1000, false}, // at the threshold nothing changes
      {500, -0.2f, 800, false},  // negative slip adds torque x slip
      {500, -2.0f, 200, false},  // ... no more than the engine torque
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rpm) + " " + std::to_string(c.slip));
    const auto result = Tyx_WheelCollider::TractionControl(1000, c.rpm, c.slip, 0.25f, 1.0f, 800);
    EXPECT_FLOAT_EQ(result.torque, c.torque);
    EXPECT_EQ(result.active, c.active);
  }
}

// The run without ABS is the control: it shows that this brake does slide the wheel, without which
// the short runs with ABS would prove nothing.
TEST_F(WheelColliderTest, AntiLockKeepsTheFrontWheelsTurningInAFullStop) {
  for (const bool abs : {true, false}) {
    SCOPED_TRACE(abs ? "ABS" : "no ABS");
    Tyx_CarControllerV3* car = DrivenCar(abs ? 0 : 1);
    ASSERT_NE(car, nullptr);
    Frames(25);
    Roll(*car, 20.0f, 25);  // 72 km/h
    car->ABS = abs;
    car->ESP = false;
    car->brakeInput = 1.0f;
    int run = 0;
    int longest = 0;
    float lowest = 0.0f;
    // Ends after 100 frames or once the car is below 1 m/s, so slip at walking pace and standstill
    // is not counted.
    for (int i = 0; i < 100 && car->rigid->velocity().magnitude() > 1.0f; ++i) {
      Frames(1);
      engine::physics::WheelHit hit;
      Engine(car->FrontLeftWheelCollider.get()).GetGroundHit(hit);
      lowest = std::min(lowest, hit.forwardSlip);
      // Counts frames in a row beyond the limit; one frame back under it starts the count again.
      // Slides of one or two frames are allowed, since the release can only answer a slip that has
      // already happened.
      run = hit.forwardSlip < -0.35f ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (abs) {
      EXPECT_LE(longest, 2);
    } else {
      EXPECT_LT(lowest, -0.35f);
    }
  }
}

TEST_F(WheelColliderTest, TractionControlHoldsBackTheRearWheelsAtLaunch) {
  // Slot 0 holds the mean slip with traction control, slot 1 without.
  std::array<float, 2> slip{};
  for (const bool tcs : {true, false}) {
    Tyx_CarControllerV3* car = DrivenCar(tcs ? 0 : 1);
    ASSERT_NE(car, nullptr);
    Frames(25);
    car->TCS = tcs;
    car->gasInput = 1.0f;
    float sum = 0.0f;
    for (int i = 0; i < 50; ++i) {
      Frames(1);
      engine::physics::WheelHit hit;
      Engine(car->RearLeftWheelCollider.get()).GetGroundHit(hit);
      sum += hit.forwardSlip;
    }
    slip[tcs ? 0 : 1] = sum / 50.0f;
  }
  // Compares the two launches with each other instead of a fixed number, so changes to the car's
  // tuning need not break it.
  EXPECT_LT(slip[0], slip[1]);
}

// --- Ground --------------------------------------------------------------------------------------

// A 20 x 20 m terrain at x -500..-480 with four splat layers over 4 x 4 cells: the last layer
// with weight is 2 in the first three columns and 1 in the edge column. Beyond its +x edge a
// slab of the terrain's material reaches past the map.
void BuildTerrainFixture() {
  GameObject* object = GameObject::Create("Terrain");
  // The position is the terrain's corner, not its centre: with a size of 20 it covers x -500 to
  // -480 and z -10 to 10.
  object->transform().SetPosition({-500.0f, 0.0f, -10.0f});
  auto* terrain = object->AddComponent<engine::physics::Terrain>();
  terrain->SetSize({20.0f, 10.0f, 20.0f});
  terrain->SetHeights(2, {0.0f, 0.0f, 0.0f, 0.0f});
  std::vector<float> weights;
  // Weights are laid out row by row along z, then x, with the four layers of a cell side by side.
  for (int z = 0; z < 4; ++z) {
    for (int x = 0; x < 4; ++x) {
      // Layer 0 has the greatest weight in every cell, so picking the heaviest layer would give 0
      // everywhere and fail the test. The rule is the last layer with any weight.
      const std::array<float, 4> cell = x < 3 ? std::array<float, 4>{1, 0, 0.5f, 0} : std::array<float, 4>{1, 0.3f, 0, 0};
      weights.insert(weights.end(), cell.begin(), cell.end());
    }
  }
  terrain->SetAlphamaps(4, 4, 4, weights);
  auto* collider = object->AddComponent<engine::physics::TerrainCollider>();
  collider->SetSharedMaterial(engine::Resources::Load<engine::physics::PhysicMaterial>("Terrain"));
  GameObject* beyond = GameObject::Create("Beyond the terrain");
  // A 20 m box centred at x -470 starts at -480, right where the terrain ends. Its centre is half
  // its 1 m height below zero, so its top is level with the flat terrain.
  beyond->transform().SetPosition({-470.0f, -0.5f, 0.0f});
  auto* box = beyond->AddComponent<engine::physics::BoxCollider>();
  box->SetSize({20.0f, 1.0f, 20.0f});
  // The shared material sends a wheel standing here to the splat map although it is outside it, so
  // the lookup has to settle on the nearest cell.
  box->SetSharedMaterial(engine::Resources::Load<engine::physics::PhysicMaterial>("Terrain"));
}

TEST_F(WheelColliderTest, TheGroundRowFollowsTheSurfaceUnderTheWheel) {
  struct Case {
    const char* name;
    Vector3 position;
    int row;
  };
  // Row 0 is both asphalt and the answer for no contact, so the first two cases reach the same
  // number by different ways.
  const std::vector<Case> cases = {
      {"airborne", {0.0f, 30.0f, 0.0f}, 0},
      {"asphalt", {0.0f, 0.05f, 0.0f}, 0},
      {"grass", {120.0f, 0.05f, 0.0f}, 2},
      {"dirt", {160.0f, 0.05f, 0.0f}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tyx_CarControllerV3* car = DrivenCar({c.position, Quaternion::identity});
    ASSERT_NE(car, nullptr);
    // In the air one frame will do. On the ground the car first needs time to drop onto its
    // wheels, or there is no contact to read.
    Frames(c.position.y > 1.0f ? 1 : 25);
    EXPECT_EQ(car->FrontLeftWheelCollider->GetGroundMaterialIndex(), c.row);
  }
}

TEST_F(WheelColliderTest, OfTwoRowsWithOneMaterialTheLastWinsAndAnUnknownOneGivesTheFirst) {
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  Frames(25);
  Tyx_WheelCollider& wheel = *car->FrontLeftWheelCollider;
  // Rows 0 and 2 now both name the material under the wheel. The lookup runs at each call, so no
  // frame is needed between the edits.
  ground().frictions[2].groundMaterial = ground().frictions[0].groundMaterial;
  EXPECT_EQ(wheel.GetGroundMaterialIndex(), 2);
  // With rows 0 and 2 both moved to row 1's material, the wheel's surface matches no row and the
  // result falls back to 0.
  ground().frictions[0].groundMaterial = ground().frictions[1].groundMaterial;
  ground().frictions[2].groundMaterial = ground().frictions[1].groundMaterial;
  EXPECT_EQ(wheel.GetGroundMaterialIndex(), 0);  // nothing names asphalt now
}

TEST_F(WheelColliderTest, OnATerrainTheLastWeightedLayerIsTheRow) {
  BuildTerrainFixture();
  ground().useTerrainSplatMapForGroundFrictions = true;
  Tyx_CarControllerV3* onMap = DrivenCar({{-490.0f, 0.05f, 0.0f}, Quaternion::identity});
  Tyx_CarControllerV3* offMap = DrivenCar({{-470.0f, 0.05f, 0.0f}, Quaternion::identity});
  ASSERT_NE(onMap, nullptr);
  ASSERT_NE(offMap, nullptr);
  Frames(25);
  // Without contact the lookup gives 0, so both wheels must be on the ground before the rows mean
  // anything.
  ASSERT_TRUE(Engine(onMap->FrontLeftWheelCollider.get()).isGrounded());
  ASSERT_TRUE(Engine(offMap->FrontLeftWheelCollider.get()).isGrounded());
  EXPECT_EQ(onMap->FrontLeftWheelCollider->GetGroundMaterialIndex(), 2);
  EXPECT_EQ(offMap->FrontLeftWheelCollider->GetGroundMaterialIndex(), 1);  // the edge cell
  // A layer without a row of its own reads as the first row.
  ground().frictions.resize(2);
  EXPECT_EQ(onMap->FrontLeftWheelCollider->GetGroundMaterialIndex(), 0);
  EXPECT_EQ(offMap->FrontLeftWheelCollider->GetGroundMaterialIndex(), 1);
}

TEST_F(WheelColliderTest, TheRowsGripDampingAndSoundReachTheWheel) {
  Tyx_CarControllerV3* car = DrivenCar({{160.0f, 0.05f, 0.0f}, Quaternion::identity});  // dirt
  ASSERT_NE(car, nullptr);
  Frames(25);
  const auto& dirt = ground().frictions[3];
  // The two values straddle the limit: at exactly 0.75 the grip is whole, and only above it is it
  // reduced.
  for (const float handbrake : {0.75f, 0.8f}) {
    SCOPED_TRACE(handbrake);
    car->handbrakeInput = handbrake;
    Frames(1);
    // The 0.75 here is a grip factor that happens to equal the handbrake limit. It applies to the
    // rear wheels' sideways grip alone; forward grip and damping stay as the row gives them.
    const float factor = handbrake > 0.75f ? 0.75f : 1.0f;
    for (Tyx_WheelCollider* wheel : Wheels(*car)) {
      const bool rear = wheel == car->RearLeftWheelCollider.get() || wheel == car->RearRightWheelCollider.get();
      EXPECT_FLOAT_EQ(Engine(wheel).forwardFriction().stiffness, dirt.forwardStiffness);
      EXPECT_FLOAT_EQ(Engine(wheel).sidewaysFriction().stiffness, dirt.sidewaysStiffness * (rear ? factor : 1.0f));
      EXPECT_FLOAT_EQ(Engine(wheel).wheelDampingRate(), dirt.damp);
      EXPECT_EQ(wheel->audioClip, dirt.groundSound.get());
    }
  }
}

// --- Presets -------------------------------------------------------------------------------------

TEST_F(WheelColliderTest, ThePresetSetsTheCurvesAndClampsTheForcePoint) {
  struct Case {
    Behavior preset;
    // Each array holds extremum slip, extremum value, asymptote slip and asymptote value.
    std::array<float, 4> forward, sideways;
    float low, high;  // the force point of 0.05 and of 2 after the clamp
  };
  // The fifth number is the stiffness, which no preset may change. For Custom the other four must
  // come through untouched as well, so its expected row is built from these curves.
  const engine::physics::WheelFrictionCurve made{0.3f, 1.0f, 0.8f, 0.6f, 1.5f};  // the wheel helper's
  const engine::physics::WheelFrictionCurve madeSide{0.3f, 1.0f, 0.5f, 0.8f, 1.5f};
  const std::vector<Case> cases = {
      {Behavior::Simulator, {0.2f, 1, 0.8f, 0.75f}, {0.25f, 1, 0.5f, 0.75f}, 0.05f, 1},
      {Behavior::Racing, {0.2f, 1, 0.8f, 0.75f}, {0.3f, 1, 0.25f, 0.75f}, 0.25f, 1},
      {Behavior::SemiArcade, {0.2f, 2, 2, 2}, {0.25f, 2, 2, 2}, 0.35f, 1},
      {Behavior::Drift, {0.3f, 1, 0.8f, 1}, {0.3f, 1, 0.5f, 1}, 0.1f, 1},
      {Behavior::Fun, {0.2f, 2, 2, 2}, {0.25f, 2, 2, 2}, 0.35f, 1},
      {Behavior::Custom, {made.extremumSlip, made.extremumValue, made.asymptoteSlip, made.asymptoteValue},
       {madeSide.extremumSlip, madeSide.extremumValue, madeSide.asymptoteSlip, madeSide.asymptoteValue}, 0.05f, 2},
  };
  int spawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.preset));
    settings().behaviorType = c.preset;
    // Built inactive: the preset is applied when the car is activated, so the curves and force
    // points must be in place before that.
    Tyx_CarControllerV3* car = BuildTestCar(content::VehicleTestTrackSpawn(spawn++), false);
    ASSERT_NE(car, nullptr);
    // Already rear driven, so the Drift case has no drivetrain to correct.
    car->_wheelTypeChoise = WheelType::RWD;
    for (Tyx_WheelCollider* wheel : Wheels(*car)) {
      Engine(wheel).SetForwardFriction(made);
      Engine(wheel).SetSidewaysFriction(madeSide);
    }
    // One car tests both ends of the clamp. With Racing the front left goes from 0.05 up to 0.25
    // and the rear left from 2 down to 1; with Custom both stay as set.
    Engine(car->FrontLeftWheelCollider.get()).SetForceAppPointDistance(0.05f);
    Engine(car->RearLeftWheelCollider.get()).SetForceAppPointDistance(2.0f);
    car->gameObject().SetActive(true);
    const auto f = Engine(car->FrontLeftWheelCollider.get()).forwardFriction();
    const auto s = Engine(car->FrontLeftWheelCollider.get()).sidewaysFriction();
    EXPECT_EQ((std::array<float, 4>{f.extremumSlip, f.extremumValue, f.asymptoteSlip, f.asymptoteValue}), c.forward);
    EXPECT_EQ((std::array<float, 4>{s.extremumSlip, s.extremumValue, s.asymptoteSlip, s.asymptoteValue}), c.sideways);
    EXPECT_FLOAT_EQ(f.stiffness, made.stiffness);
    EXPECT_FLOAT_EQ(Engine(car->FrontLeftWheelCollider.get()).forceAppPointDistance(), c.low);
    EXPECT_FLOAT_EQ(Engine(car->RearLeftWheelCollider.get()).forceAppPointDistance(), c.high);
  }
}

TEST_F(WheelColliderTest, DriftMakesAFrontDrivenCarRearDriven) {
  settings().behaviorType = Behavior::Drift;
  // The name appears in the expected warning, and the car stays inactive so the drivetrain can be
  // set before the preset looks at it.
  Tyx_CarControllerV3* car = BuildTestCar(content::VehicleTestTrackSpawn(0), false, "Drifter");
  ASSERT_NE(car, nullptr);
  car->_wheelTypeChoise = WheelType::FWD;
  car->gameObject().SetActive(true);
  EXPECT_EQ(car->_wheelTypeChoise, WheelType::RWD);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                             "Current behavior mode is ''Drift'', but your vehicle named Drifter was FWD. You have to "
                             "use RWD, AWD, or BIASED to rear wheels. Setting it to *RWD* now. "));
}

// More drift lowers the curves down to a floor: 0.1 for the front wheels' forward grip and 0.5 for
// sideways grip on both axles. The rear wheels' forward values stay at 1 and 1.2 for every amount,
// which keeps their drive. The amount of 2 is there to reach the floors.
TEST_F(WheelColliderTest, DriftFrictionFollowsTheDriftAmount) {
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  struct Case {
    float d;
    bool rear;
    std::array<float, 4> values;  // forward extremum, forward asymptote, sideways extremum, asymptote
  };
  const std::vector<Case> cases = {
      {0.0f, false, {1, 0.75f, 1, 0.75f}},   {0.5f, false, {0.5f, 0.5f, 0.5f, 0.5f}},
      {2.0f, false, {0.1f, 0.1f, 0.5f, 0.5f}}, {0.0f, true, {1, 1.2f, 1, 0.75f}},
      {0.5f, true, {1, 1.2f, 0.5f, 0.5f}},   {2.0f, true, {1, 1.2f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.d) + (c.rear ? " rear" : " front"));
    Tyx_WheelCollider& wheel = c.rear ? *car->RearLeftWheelCollider : *car->FrontLeftWheelCollider;
    // Called directly with a chosen amount and read back from the component's curve fields, so no
    // frame may run in between.
    wheel.ApplyDriftFriction(c.d);
    const std::array<float, 4> got{wheel.forwardFrictionCurve.extremumValue, wheel.forwardFrictionCurve.asymptoteValue,
                                   wheel.sidewaysFrictionCurve.extremumValue,
                                   wheel.sidewaysFrictionCurve.asymptoteValue};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], c.values[i]) << i;
  }
}

// --- Particles and skid sound --------------------------------------------------------------------

TEST_F(WheelColliderTest, TheRowUnderASkiddingWheelEmits) {
  // Emptied before the car is built, because the wheels make their particle systems from the rows
  // during setup.
  ground().frictions[1].groundParticles = engine::TemplateRef{};
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  Frames(25);
  Tyx_WheelCollider& skidding = *car->FrontLeftWheelCollider;
  Tyx_WheelCollider& rolling = *car->FrontRightWheelCollider;
  // There is one slot for each row, empty ones included, so a slot's index is also its row number.
  ASSERT_EQ(skidding.allWheelParticles.size(), ground().frictions.size());
  EXPECT_EQ(skidding.allWheelParticles[1].get(), nullptr);  // the row without a template
  EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
  const auto emitting = [](const Tyx_WheelCollider& wheel) {
    std::vector<bool> on;
    // An empty slot counts as not emitting, which keeps the result the same length as the table.
    for (const auto& slot : wheel.allWheelParticles) on.push_back(slot.get() != nullptr && slot->emission().enabled);
    return on;
  };
  // Written by hand on one wheel so that its neighbour on the same ground serves as the control.
  skidding.totalSlip = 5.0f;
  Frames(1);
  EXPECT_EQ(emitting(skidding), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(emitting(rolling), (std::vector<bool>{false, false, false, false}));
  skidding.totalSlip = 0.0f;
  Frames(1);
  EXPECT_EQ(emitting(skidding), (std::vector<bool>{false, false, false, false}));

  car->PreviewSmokeParticle(true);
  // The preview ignores slip and ground and turns on every slot that has a system; row 1 stays off
  // because it has none.
  EXPECT_EQ(emitting(rolling), (std::vector<bool>{true, false, true, true}));
  car->PreviewSmokeParticle(false);
  EXPECT_EQ(emitting(rolling), (std::vector<bool>{false, false, false, false}));
}

TEST_F(WheelColliderTest, WithoutParticleEffectsNoneAreMade) {
  // Set before the car is built, since the effects would otherwise already exist.
  settings().dontUseAnyParticleEffects = true;
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  Frames(2);
  EXPECT_TRUE(car->FrontLeftWheelCollider->allWheelParticles.empty());
  // The switch covers the wheels and exhausts; only the contact sparks remain.
  for (const auto* particles : car->GetComponentsInChildren<engine::render::ParticleSystem>(true)) {
    EXPECT_TRUE(particles->transform().IsChildOf(car->allContactParticles->transform())) << particles->gameObject().name();
  }
}

TEST_F(WheelColliderTest, TheSkidSoundFollowsTheSlip) {
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  Frames(25);
  Tyx_WheelCollider& wheel = *car->FrontLeftWheelCollider;
  engine::audio::AudioSource* source = wheel.audioSource.get();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->transform().IsChildOf(car->transform()));
  wheel.totalSlip = 0.6f;
  Roll(*car, 5.0f, 1);
  // The slip may change during the frame, so it is checked against the start value again before
  // the sound is judged.
  ASSERT_GT(wheel.totalSlip, wheel.startSlipValue);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->clip(), ground().frictions[0].groundSound.get());
  // The volume follows the slip and the pitch sinks as the volume rises: a volume of 0.5 gives a
  // pitch of 0.9.
  EXPECT_FLOAT_EQ(source->volume(), engine::Mathf::Lerp(0.0f, 1.0f, wheel.totalSlip));
  EXPECT_FLOAT_EQ(source->pitch(), engine::Mathf::Lerp(1.0f, 0.8f, source->volume()));
  wheel.totalSlip = 0.0f;
  Roll(*car, 5.0f, 1);
  EXPECT_FLOAT_EQ(source->volume(), 0.0f);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(WheelColliderTest, SharedSkidSoundIsOneSourceLeftAloneWhileAWheelSkids) {
  settings().useSharedAudioSources = true;
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  Frames(25);
  engine::audio::AudioSource* shared = car->FrontLeftWheelCollider->audioSource.get();
  ASSERT_NE(shared, nullptr);
  // All four wheels must hold the very same source, not four alike.
  for (Tyx_WheelCollider* wheel : Wheels(*car)) EXPECT_EQ(wheel->audioSource.get(), shared);
  car->RearRightWheelCollider->totalSlip = 0.6f;
  Roll(*car, 5.0f, 1);
  // With a source of its own this slip would be heard. A shared one stays silent, as no single
  // wheel sets its volume here.
  EXPECT_FALSE(shared->isPlaying());
  EXPECT_FLOAT_EQ(shared->volume(), 0.0f);
}

// --- Wheel model ---------------------------------------------------------------------------------

TEST_F(WheelColliderTest, TheModelFollowsTheWheelsTravelSpinSteerAndCamber) {
  Tyx_CarControllerV3* flying = DrivenCar({{0.0f, 30.0f, 40.0f}, Quaternion::identity});
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(flying, nullptr);
  ASSERT_NE(car, nullptr);
  Frames(2);  // the first step finds the flying car still, asleep
  // As written, an airborne wheel aims at the suspension distance itself.
  EXPECT_FLOAT_EQ(flying->FrontLeftWheelCollider->compression,
                  Engine(flying->FrontLeftWheelCollider.get()).suspensionDistance());

  Frames(50);
  for (Tyx_WheelCollider* wheel : Wheels(*car)) {
    Vector3 centre;
    Quaternion spin;
    Engine(wheel).GetWorldPose(centre, spin);
    EXPECT_LT((wheel->wheelModel->position() - centre).magnitude(), 0.01f);
  }

  GameObject* caliper = GameObject::Create("Caliper");
  Tyx_WheelCollider& front = *car->FrontLeftWheelCollider;
  // Placed beside the model under the same parent, so its local angles can be compared directly
  // with the wheel's steering.
  caliper->transform().SetParent(front.wheelModel->parent(), false);
  front.supportModel = &caliper->transform();
  for (Tyx_WheelCollider* wheel : Wheels(*car)) wheel->camber = 3.0f;
  car->steerInput = 0.5f;
  Roll(*car, 10.0f, 10);
  const engine::physics::WheelCollider& engineWheel = Engine(&front);
  const float before = front.wheelRotation;
  const float rpmBefore = engineWheel.rpm();  // what the next physics step starts from
  Roll(*car, 10.0f, 1);
  // One rpm is 360 / 60 = 6 degrees a second, and a step lasts 0.02 s, so 100 rpm turns the model
  // by 12 degrees. This uses the speed after the step, while the value checked below was taken
  // from the speed before it.
  EXPECT_NEAR(front.wheelRotation - before, engineWheel.rpm() * 6.0f * 0.02f, 1e-3f);
  EXPECT_GT(front.wheelRPMToSpeed, 10.0f);
  EXPECT_NEAR(front.wheelRPMToSpeed, rpmBefore * engineWheel.radius() / 2.9f * car->transform().lossyScale().y, 1e-3f);
  for (Tyx_WheelCollider* wheel : Wheels(*car)) {
    // The side is found from the wheel's x in the car's own space. Camber is mirrored: 3 degrees
    // on the right, -3 on the left.
    const bool positive = car->transform().InverseTransformPoint(wheel->transform().position()).x > 0.0f;
    const Quaternion expected = Quaternion::AngleAxis(positive ? 3.0f : -3.0f, Vector3::forward);
    EXPECT_NEAR(Quaternion::Angle(wheel->transform().localRotation(), expected), 0.0f, 0.01f);
  }
  // The caliper steers with the wheel but does not spin.
  const Vector3 euler = caliper->transform().localEulerAngles();
  // DeltaAngle handles the wrap, so an angle stored as 359.99 counts as 0.01 from zero.
  EXPECT_NEAR(engine::Mathf::DeltaAngle(0.0f, euler.x), 0.0f, 0.01f);
  EXPECT_NEAR(engine::Mathf::DeltaAngle(0.0f, euler.y), engineWheel.steerAngle(), 0.01f);
  // Guards the comparison above: with no steering it would hold for a caliper that never moved.
  EXPECT_GT(engineWheel.steerAngle(), 1.0f);
  EXPECT_LT((caliper->transform().position() - front.wheelModel->position()).magnitude(), 1e-4f);
}

TEST_F(WheelColliderTest, RemoteAndSleepingCarsMoveNothing) {
  for (const bool remote : {true, false}) {
    SCOPED_TRACE(remote ? "remote" : "asleep");
    Tyx_CarControllerV3* car = DrivenCar(remote ? 0 : 1);
    ASSERT_NE(car, nullptr);
    Roll(*car, 10.0f, 25);
    car->gasInput = 1.0f;
    Frames(1);
    Tyx_WheelCollider& wheel = *car->RearLeftWheelCollider;
    const float torque = Engine(&wheel).motorTorque();
    const float rotation = wheel.wheelRotation;
    const Vector3 local = wheel.wheelModel->localPosition();
    // The gas is released after the values were noted. A wheel that still ran its step would drop
    // its torque, so an unchanged torque shows that the step was skipped.
    car->gasInput = 0.0f;
    if (remote) {
      car->remoteControl = true;
      // The body keeps moving at 10 m/s, so a wheel still at work would turn its model.
      Roll(*car, 10.0f, 5);
    } else {
      // Stopped dead without input: the controller's step finds the car asleep.
      for (int i = 0; i < 5; ++i) {
        // Both velocities are cleared before each frame, so nothing left of the roll can wake the
        // car.
        car->rigid->SetVelocity(Vector3::zero);
        car->rigid->SetAngularVelocity(Vector3::zero);
        Frames(1);
        EXPECT_TRUE(car->isSleeping);
      }
    }
    EXPECT_FLOAT_EQ(Engine(&wheel).motorTorque(), torque);
    EXPECT_FLOAT_EQ(wheel.wheelRotation, rotation);
    EXPECT_EQ(wheel.wheelModel->localPosition(), local);
  }
}

TEST_F(WheelColliderTest, AWheelWithoutAModelLogsOnceAndStops) {
  Tyx_CarControllerV3* car = DrivenCar(0);
  ASSERT_NE(car, nullptr);
  Tyx_WheelCollider& wheel = *car->FrontLeftWheelCollider;
  wheel.wheelModel = {};
  // Several frames run so that a wheel still working would log the message again; a count of one
  // shows it switched itself off.
  Frames(5);
  const std::string text = wheel.gameObject().name() + " wheel of the Car is missing wheel model. This wheel is disabled";
  std::size_t count = 0;
  for (const auto& line : log().Recent()) count += line.text.find(text) != std::string::npos ? 1 : 0;
  EXPECT_EQ(count, 1u);
  EXPECT_FALSE(wheel.enabled());
}

TEST_F(WheelColliderTest, FixedWheelsWeighATwentiethOfTheBody) {
  // The rule applies only under this setting, so a changed default is reported here and not as a
  // wrong mass.
  ASSERT_TRUE(settings().useFixedWheelColliders);
  Tyx_CarControllerV3* car = DrivenCar();
  ASSERT_NE(car, nullptr);
  // For example, a body of 1500 kg gives wheels of 75 kg each.
  for (Tyx_WheelCollider* wheel : Wheels(*car)) EXPECT_FLOAT_EQ(Engine(wheel).mass(), car->rigid->mass() / 20.0f);
}

}  // namespace
}  // namespace vehicles_test

// The small parts a car may carry, on cars of the test track: the sprung body rig, calipers
// (placed and the bodies' own), suspension arms, a trailer, a mirror camera, a flat shadow,
// the driver figure's animator and the one-car scene starter.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "content/vehicle_templates.h"
#include "engine/anim/animator.h"
#include "engine/core/template.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "game/vehicles/simple_controller.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_chassis.h"
#include "game/vehicles/tyx_small_parts.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Quaternion;
using engine::Vector3;
using game::Tyx_CarControllerV3;
using game::Tyx_WheelCollider;
namespace physics = engine::physics;

// Tolerance for positions and scales after a few float transforms; the angle checks use bounds of
// their own, in degrees.
constexpr float kEps = 1e-3f;

// The angle between two unit quaternions, in degrees. Their dot product is the cosine of half the
// angle, hence the factor 2. The absolute value makes q and -q, which are the same rotation, give
// 0, and the clamp keeps a dot rounded above 1 from turning acos into NaN. For a quarter turn the
// dot is 0.7071, acos gives 0.7854 and the result is 90.
float AngleBetween(Quaternion a, Quaternion b) {
  const float dot = std::min(1.0f, std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w));
  return 2.0f * std::acos(dot) * 57.29578f;
}

class SmallPartsTest : public CarTest {
 protected:
  // Makes a named child of parent. It is parented first and positioned second, since the local
  // position has a meaning only against its parent.
  static GameObject* Part(GameObject& parent, const char* name, Vector3 local = Vector3::zero) {
    GameObject* part = GameObject::Create(name);
    part->transform().SetParent(&parent.transform(), false);
    part->transform().SetLocalPosition(local);
    return part;
  }
  // A running car whose front wheels the test steers through its input.
  Tyx_CarControllerV3* Steered(float steer, int spawn = 0) {
    // A null from RunningCar is passed on, so callers check the pointer before they use it.
    Tyx_CarControllerV3* car = RunningCar(spawn);
    if (car != nullptr) car->steerInput = steer;
    return car;
  }
};

TEST_F(SmallPartsTest, TheChassisRigCopiesActiveCollidersOntoTheCarAndHangsTheBodyOnAJoint) {
  // Both settings go in before the car is made; with the shipped ones the rig builds nothing, as
  // the next test shows.
  settings().dontUseChassisJoint = false;
  settings().chassisJoint = engine::TemplateRef(content::kChassisJointTemplate);
  // The car is made inactive, so that the parts below are in place when the rig first runs.
  Tyx_CarControllerV3* car = Car(0, false);
  ASSERT_NE(car, nullptr);
  GameObject& chassis = *car->chassis;
  GameObject* bumper = Part(chassis, "Bumper", {0.0f, 0.5f, 2.0f});
  // The uneven scale gives the later scale check its worth: a copy left at unit scale would fail
  // it.
  bumper->transform().SetLocalScale({2.0f, 0.5f, 1.0f});
  bumper->AddComponent<physics::BoxCollider>();
  // The renderer and the badge child are there to be left out of the copy, which may carry the
  // collider alone.
  bumper->AddComponent<engine::render::MeshRenderer>();
  GameObject* badge = Part(*bumper, "Badge", {0.1f, 0.2f, 0.3f});
  GameObject* spare = Part(chassis, "Spare", {0.0f, 1.0f, -2.0f});
  spare->AddComponent<physics::BoxCollider>();
  spare->SetActive(false);

  car->gameObject().SetActive(true);
  // Taken in the car's own space, because the car may move during the frames that follow and a
  // world position would then no longer match.
  const Vector3 badgeOnCar = car->transform().InverseTransformPoint(badge->transform().position());
  const Vector3 bumperScale = bumper->transform().lossyScale();
  // Read before the rig's frames run, as the joint body's centre of mass is derived from this
  // value.
  const Vector3 carMass = car->rigid->centerOfMass();
  ASSERT_NE(chassis.GetComponent<game::Tyx_Chassis>(), nullptr) << "added at creation";
  Frames(2);

  engine::Transform* colliders = car->transform().Find(game::Tyx_Chassis::kCollidersName);
  ASSERT_NE(colliders, nullptr);
  ASSERT_EQ(colliders->childCount(), 1) << "only the active collider object is copied";
  GameObject& copy = colliders->GetChild(0)->gameObject();
  ASSERT_EQ(copy.componentCount(), 2u) << "transform and collider only";
  EXPECT_NE(copy.GetComponent<physics::BoxCollider>(), nullptr);
  EXPECT_LT((copy.transform().localScale() - bumperScale).magnitude(), kEps);

  EXPECT_EQ(badge->transform().parent(), &chassis.transform()) << "the collider object's child moved up";
  EXPECT_LT((car->transform().InverseTransformPoint(badge->transform().position()) - badgeOnCar).magnitude(), 0.01f)
      << "where it was on the car";
  EXPECT_EQ(bumper->GetComponent<physics::BoxCollider>(), nullptr) << "the body's own collider is gone";
  EXPECT_NE(spare->GetComponent<physics::BoxCollider>(), nullptr) << "an inactive one is left alone";

  // The joint is reached as the chassis's new parent: the rig puts it between the two, so the
  // chain is now car, joint, chassis.
  GameObject& joint = chassis.transform().parent()->gameObject();
  auto* configurable = joint.GetComponent<physics::ConfigurableJoint>();
  ASSERT_NE(configurable, nullptr);
  EXPECT_EQ(joint.transform().parent(), &car->transform());
  EXPECT_EQ(configurable->connectedBody().get(), car->rigid.get());
  EXPECT_FALSE(configurable->autoConfigureConnectedAnchor());
  // The joint body's centre is the car's raised by 1 in y: a car centre at y -0.2, for example,
  // would give 0.8.
  EXPECT_LT((joint.GetComponent<physics::Rigidbody>()->centerOfMass() - (carMass + Vector3{0, 1, 0})).magnitude(), kEps);
}

TEST_F(SmallPartsTest, WithTheShippedSettingsTheChassisBuildsNothing) {
  ASSERT_TRUE(settings().dontUseChassisJoint);
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  EXPECT_NE(car->chassis->GetComponent<game::Tyx_Chassis>(), nullptr);
  Frames(2);
  EXPECT_EQ(car->transform().Find(game::Tyx_Chassis::kCollidersName), nullptr);
  // The chassis still hangs directly from the car, so no joint object was put in between.
  EXPECT_EQ(car->chassis->transform().parent(), &car->transform());
}

TEST_F(SmallPartsTest, ACaliperFollowsTravelAndSteeringButNotTheSpin) {
  Tyx_CarControllerV3* car = Steered(1.0f);
  ASSERT_NE(car, nullptr);
  Tyx_WheelCollider& wheel = *car->FrontLeftWheelCollider;
  GameObject* caliper = Part(car->gameObject(), "Caliper", car->FrontLeftWheelTransform->localPosition());
  auto* part = caliper->AddComponent<game::Tyx_Caliper>();
  // Set before a frame runs, since a caliper that finds no wheel collider switches itself off, as
  // the end of this test shows.
  part->wheelCollider = &wheel;
  car->gasInput = 1.0f;
  Seconds(1.0);
  // The caliper makes this pivot itself and becomes its child. The pivot takes the wheel's
  // position and steering, and the caliper rides along.
  ASSERT_NE(part->newPivot.get(), nullptr);
  const engine::Transform& pivot = part->newPivot->transform();
  EXPECT_EQ(part->newPivot->name(), "Pivot_Caliper");
  EXPECT_EQ(caliper->transform().parent(), &pivot);
  const float steer = wheel.wheelCollider()->steerAngle();
  // Without a real steering angle the rotation check below would also pass for a caliper that
  // ignores steering.
  ASSERT_GT(std::abs(steer), 5.0f);
  EXPECT_LT((pivot.position() - car->FrontLeftWheelTransform->position()).magnitude(), kEps);
  // The steering is multiplied on the right of the starting rotation, so it turns about the
  // pivot's own up axis.
  EXPECT_LT(AngleBetween(pivot.localRotation(), part->defLocalRotation * Quaternion::AngleAxis(steer, Vector3::up)), 0.1f);
  // The wheel spins under it; the caliper keeps its place on the pivot.
  const Quaternion onPivot = caliper->transform().localRotation();
  const float spin = wheel.wheelRotation;
  Frames(10);
  // The wheel has to turn visibly in these frames, or a caliper that stayed put would prove
  // nothing.
  EXPECT_GT(std::abs(wheel.wheelRotation - spin), 10.0f);
  EXPECT_LT(AngleBetween(caliper->transform().localRotation(), onPivot), 0.01f);

  GameObject* lost = Part(car->gameObject(), "Lost");
  auto* orphan = lost->AddComponent<game::Tyx_Caliper>();
  Frames(1);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "WheelCollider is not selected for this caliper named Lost"));
  // After the error the caliper is disabled, so it does not go on working without a wheel.
  EXPECT_FALSE(orphan->enabled());
}

TEST_F(SmallPartsTest, EveryBodysWheelsCarryTheirNamedCalipersSteeringAtTheFront) {
  const char* const bodies[] = {"PoliceSedan", "PoliceInterceptor", "PoliceSUV", "PoliceVan",
                                "GangHatch",   "GangMuscle",        "GangPickup", "GangSports"};
  int spawn = 0;
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    // Each body takes the next spawn pose, so the eight cars do not stand inside one another.
    const content::TrackPose pose = content::VehicleTestTrackSpawn(spawn++);
    GameObject* root = GameObject::Create(body);
    root->transform().SetPositionAndRotation(pose.position, pose.rotation);
    Tyx_CarControllerV3* car = content::BuildCarBody(*root, body);
    ASSERT_NE(car, nullptr);
    const std::pair<Tyx_WheelCollider*, const char*> wheels[] = {
        {car->FrontLeftWheelCollider.get(), "BrakeFL"}, {car->FrontRightWheelCollider.get(), "BrakeFR"},
        {car->RearLeftWheelCollider.get(), "BrakeRL"}, {car->RearRightWheelCollider.get(), "BrakeRR"}};
    for (const auto& [wheel, name] : wheels) {
      // The names are checked corner by corner, so brakes swapped between left and right or front
      // and rear would be noticed.
      ASSERT_NE(wheel->supportModel.get(), nullptr) << name;
      EXPECT_EQ(wheel->supportModel->gameObject().name(), name);
    }
    // These cars are built without the fixture's helpers, so the test starts the engine and sets
    // the steering itself.
    car->externalController = true;
    car->StartEngine(true);
    car->steerInput = -1.0f;
  }
  // The cars run through the half second together and are read afterwards, which saves a wait for
  // each body.
  Seconds(0.5);
  for (Tyx_CarControllerV3* car : engine::FindAll<Tyx_CarControllerV3>()) {
    SCOPED_TRACE(car->gameObject().name());
    // One front and one rear wheel stand for the car: the support model has to match its own
    // collider's angle on both axles.
    for (auto* wheel : {car->FrontLeftWheelCollider.get(), car->RearRightWheelCollider.get()}) {
      const float steer = wheel->wheelCollider()->steerAngle();
      const float yaw = wheel->supportModel->localEulerAngles().y;
      // The yaw and the steering angle can differ by a full turn: a yaw of 335 against a steering
      // angle of -25 is 360 apart, and the remainder brings that to 0.
      EXPECT_NEAR(std::remainder(yaw - steer, 360.0f), 0.0f, 0.1f);
      EXPECT_LT((wheel->supportModel->position() - wheel->wheelModel->position()).magnitude(), kEps);
    }
    // Makes sure that the front wheels really steer; with both angles at 0 the comparison above
    // would pass without showing anything.
    EXPECT_LT(car->FrontLeftWheelCollider->wheelCollider()->steerAngle(), -5.0f);
  }
}

TEST_F(SmallPartsTest, SuspensionArmsFollowTheWheelHeight) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  // The arms measure travel from the height they find at their start, so the car has to settle on
  // its springs first, or the settling would count as travel.
  Seconds(1.0);  // resting
  Tyx_WheelCollider& wheel = *car->FrontLeftWheelCollider;
  using Arm = game::Tyx_SuspensionArm;
  struct Case {
    const char* name;
    Arm::SuspensionType type;
    Arm::Axis axis;
  };
  // One arm of each kind hangs on the same wheel, each with its own axis, so a single wheel
  // movement tests both.
  const Case cases[] = {{"turning about x", Arm::SuspensionType::Rotation, Arm::Axis::X},
                        {"sliding along y", Arm::SuspensionType::Position, Arm::Axis::Y}};
  std::vector<Arm*> arms;
  for (const Case& c : cases) {
    GameObject* object = Part(car->gameObject(), c.name, {-0.4f, 0.4f, 1.3f});
    Arm* arm = object->AddComponent<Arm>();
    arm->wheelcollider = &wheel;
    arm->suspensionType = c.type;
    arm->axis = c.axis;
    arms.push_back(arm);
  }
  // The first frame lets the arms record their starting pose and height, which the checks compare
  // against.
  Frames(1);
  const Quaternion rest = Quaternion::Euler(arms[0]->orgRot);
  // With no travel the angle is 0 * 150 - 30 = -30 degrees. At 150 degrees per metre, the
  // tolerance of 0.5 leaves room for about 3 mm of movement in the springs.
  EXPECT_LT(AngleBetween(arms[0]->transform().localRotation(), rest * Quaternion::AngleAxis(-30.0f, Vector3::right)), 0.5f)
      << "at its start height the arm sits at minus the offset angle";
  EXPECT_LT((arms[1]->transform().localPosition() - arms[1]->orgPos).magnitude(), kEps);

  // The wheel pushed up 0.1 m: its object sinks under the resting wheel.
  engine::Transform& object = wheel.transform();
  object.SetLocalPosition(object.localPosition() - Vector3{0.0f, 0.1f, 0.0f});
  Frames(1);
  // The travel is read back from the arm instead of being taken as 0.1, because the wheel may
  // shift a little; that permits the tight bounds below. At exactly 0.1 m the arm would stand at
  // 0.1 * 150 - 30 = -15 degrees and the sliding one 0.1 m higher.
  const float diff = arms[0]->GetWheelHeight() - arms[0]->totalSuspensionDistance;
  EXPECT_NEAR(diff, 0.1f, 0.03f);
  EXPECT_LT(AngleBetween(arms[0]->transform().localRotation(),
                         rest * Quaternion::AngleAxis(diff * 150.0f - 30.0f, Vector3::right)),
            0.05f);
  const Vector3 moved = arms[1]->transform().localPosition() - arms[1]->orgPos;
  EXPECT_NEAR(moved.y, diff, kEps);
}

TEST_F(SmallPartsTest, ATrailerPairsItsWheelsAndDrivesThemWithTheGas) {
  Tyx_CarControllerV3* truck = RunningCar();
  ASSERT_NE(truck, nullptr);
  GameObject* trailer = Part(truck->gameObject(), "Trailer", {0.0f, 0.0f, -6.0f});
  // Kept inactive while it is put together, so that the trailer starts with its wheels and centre
  // of mass already set.
  trailer->SetActive(false);
  trailer->AddComponent<physics::Rigidbody>()->SetMass(800.0f);
  auto* box = trailer->AddComponent<physics::BoxCollider>();
  box->SetSize({1.8f, 1.0f, 4.0f});
  box->SetCenter({0.0f, 1.0f, 0.0f});
  auto* part = trailer->AddComponent<game::Tyx_TruckTrailer>();
  part->COM = &Part(*trailer, "COM", {0.0f, 0.6f, 0.0f})->transform();
  // Three wheels on the left and two on the right leave one without a partner. The springs of
  // 30000 and 12000 let the sides sink unevenly, so that the anti-roll force is not zero.
  const std::pair<Vector3, float> wheels[] = {{{-0.8f, 0.6f, 1.2f}, 30000.0f}, {{-0.8f, 0.6f, 0.0f}, 30000.0f},
                                               {{-0.8f, 0.6f, -1.2f}, 30000.0f}, {{0.8f, 0.6f, 1.2f}, 12000.0f},
                                               {{0.8f, 0.6f, -1.2f}, 12000.0f}};
  for (const auto& [at, spring] : wheels) {
    auto* wheel = Part(*trailer, "Wheel", at)->AddComponent<physics::WheelCollider>();
    wheel->SetRadius(0.4f);
    wheel->SetSuspensionDistance(0.3f);
    wheel->SetSuspensionSpring({spring, 1500.0f, 0.5f});
    part->wheelColliders.emplace_back(wheel);
  }
  trailer->SetActive(true);
  Seconds(1.0);
  ASSERT_TRUE(part->enabled());
  // The wheels are sorted by side: the three at x -0.8 go left and the two at 0.8 go right.
  EXPECT_EQ(part->leftWheelColliders.size(), 3u);
  EXPECT_EQ(part->rightWheelColliders.size(), 2u);
  ASSERT_EQ(part->antiRollForces.size(), 2u) << "two pairs; the third left wheel has no partner";
  // The trailer takes over its truck's front anti-roll value.
  EXPECT_FLOAT_EQ(part->antiRoll, truck->antiRollFrontHorizontal);

  truck->gasInput = 0.6f;
  // Called by hand, so that the forces and torques read below belong to the same suspension state
  // that WheelTravel sees. A whole frame would move the wheels in between.
  part->PhysicsStep();
  bool anyForce = false;
  for (std::size_t i = 0; i < 2; ++i) {
    bool grounded = false;
    const float left = game::Tyx_TruckTrailer::WheelTravel(*part->leftWheelColliders[i], grounded);
    const float right = game::Tyx_TruckTrailer::WheelTravel(*part->rightWheelColliders[i], grounded);
    // The force is the difference in travel times antiRoll: travels of 0.6 and 0.5 with an
    // antiRoll of 1000, for example, would give 100.
    EXPECT_NEAR(part->antiRollForces[i], (left - right) * part->antiRoll, 1e-2f) << i;
    anyForce = anyForce || std::abs(part->antiRollForces[i]) > 1.0f;
  }
  EXPECT_TRUE(anyForce) << "the softer right side sits lower";
  // Each wheel, the unpaired one included, gets the truck's own gas value as its motor torque.
  for (const auto& wheel : part->wheelColliders) EXPECT_FLOAT_EQ(wheel->motorTorque(), truck->_gasInput());
  // Guards the line above: with the gas at 0, wheels that were never driven would pass as well.
  EXPECT_GT(truck->_gasInput(), 0.0f);
}

TEST_F(SmallPartsTest, ATrailerWithoutItsCentreOfMassSwitchesOff) {
  Tyx_CarControllerV3* truck = Car();
  ASSERT_NE(truck, nullptr);
  GameObject* trailer = Part(truck->gameObject(), "Trailer");
  trailer->AddComponent<physics::Rigidbody>();
  auto* part = trailer->AddComponent<game::Tyx_TruckTrailer>();
  Frames(2);
  EXPECT_FALSE(part->enabled());
  // Two frames but one error: the trailer switches off instead of reporting the fault again in the
  // next frame.
  EXPECT_EQ(log().Count(LogLevel::Error), 1u);
}

// Reads the culling flag while the camera on its object renders.
class CullingProbe : public engine::Behaviour {
  BC_COMPONENT(CullingProbe, engine::Behaviour)

 public:
  int renders = 0;
  // Holds the value from the latest render and is overwritten by the next one.
  bool invertedDuring = false;
  // The culling flag is global and is put back after the camera's render, so it has to be sampled
  // here; at the end of a frame it would read false.
  void PreRenderStep() override {
    ++renders;
    invertedDuring = engine::render::GL::invertCulling();
  }
};

TEST_F(SmallPartsTest, AMirrorShowsAMirroredViewOnlyWhileTheCarIsDriven) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  GameObject* object = Part(car->gameObject(), "Mirror", {0.0f, 1.2f, 0.5f});
  auto* camera = object->AddComponent<engine::render::Camera>();
  // Taken before the mirror is added, as the baseline for its flipped matrix.
  const engine::Matrix4x4 plain = camera->projectionMatrix();
  object->AddComponent<game::Tyx_Mirror>();
  auto* probe = object->AddComponent<CullingProbe>();
  // The first argument is what differs between the two calls in this test: with true the mirror's
  // camera runs, with false it goes off.
  car->Activate(true, true, true);
  Frames(2);
  // The horizontal scale changes sign and the vertical one stays, so 1.5 would become -1.5. That
  // flips the winding of triangles on screen, which is why culling is inverted during this render
  // and must be restored before other cameras draw.
  EXPECT_NEAR(camera->projectionMatrix()(0, 0), -plain(0, 0), 1e-5f);
  EXPECT_NEAR(camera->projectionMatrix()(1, 1), plain(1, 1), 1e-5f);
  EXPECT_TRUE(camera->enabled());
  // Without at least one render, the probe's flag would say nothing about the mirror.
  EXPECT_GT(probe->renders, 0);
  EXPECT_TRUE(probe->invertedDuring);
  EXPECT_FALSE(engine::render::GL::invertCulling()) << "restored after its render";

  car->Activate(false, true, true);
  Frames(1);
  EXPECT_FALSE(camera->enabled()) << "parked";
}

TEST_F(SmallPartsTest, TheShadowStaysFlatAndTurnsWithTheCar) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  GameObject* shadow = Part(car->gameObject(), "Shadow");
  shadow->AddComponent<game::Tyx_ShadowRotConst>();
  // A kinematic body is not moved by gravity or contacts, so the car keeps the tilt given below.
  car->rigid->SetIsKinematic(true);
  car->transform().SetRotation(Quaternion::Euler(5.0f, 40.0f, 8.0f));
  Frames(2);
  // The pitch of 5 and the roll of 8 must not reach the shadow. 90 degrees about x lays it flat,
  // and the yaw is read back from the car.
  EXPECT_LT(AngleBetween(shadow->transform().rotation(), Quaternion::Euler(90.0f, car->transform().eulerAngles().y, 0.0f)),
            0.1f);
}

TEST_F(SmallPartsTest, TheDriverFigureFollowsSteeringReversingGearsAndHits) {
  Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  // SetController is given a bare pointer, so the test keeps the owning pointer until its end.
  auto controller = std::make_shared<engine::anim::AnimatorController>();
  controller->AddLayer("Base");
  controller->AddState(0, "Sit");
  using Type = engine::anim::AnimatorControllerParameterType;
  controller->AddParameter("Steer", Type::Float);
  for (const char* flag : {"ShiftGear", "Danger", "Reverse"}) controller->AddParameter(flag, Type::Bool);
  GameObject* figure = Part(car->gameObject(), "Driver", {0.0f, 0.8f, 0.0f});
  auto* animator = figure->AddComponent<engine::anim::Animator>();
  animator->SetController(controller.get());
  auto* driver = car->gameObject().AddComponent<game::Tyx_CharacterController>();
  // The driver addresses the animator by these names, which have to match the parameters added to
  // the controller above.
  driver->driverSteeringParameter = "Steer";
  driver->driverShiftingGearParameter = "ShiftGear";
  driver->driverDangerParameter = "Danger";
  driver->driverReversingParameter = "Reverse";
  Frames(1);
  // The driver sits on the car and the animator on a child object, so the driver has found it by
  // itself in the first frame.
  ASSERT_EQ(driver->animator.get(), animator);

  {
    SCOPED_TRACE("steering smoothed at five times the frame time");
    car->steerInput = 1.0f;
    Frames(1);
    // The input goes from 0 towards 1 by five times a frame of 0.02 s, which is 0.1.
    EXPECT_NEAR(driver->steerInput, 0.1f, 1e-4f);
    EXPECT_NEAR(animator->GetFloat("Steer"), driver->steerInput, 1e-6f);
    car->steerInput = 0.0f;
  }
  {
    SCOPED_TRACE("reversing keeps its state between -1 and -2 m/s");
    // Sets the speed along the car's forward axis, runs one frame and returns the flag. The
    // velocity is given anew each time, so that what carries over from call to call is the flag's
    // earlier state.
    const auto backwards = [&](float speed) {
      car->rigid->SetVelocity(car->transform().forward() * speed);
      Frames(1);
      return animator->GetBool("Reverse");
    };
    // The calls cross the band both ways: -1.5 leaves the flag off, -2.5 sets it, -1.5 keeps it,
    // -0.5 clears it and -1.5 leaves it off. The same speed thus gives two answers, which stops
    // the flag from flickering near a single limit.
    EXPECT_FALSE(backwards(-1.5f));
    EXPECT_TRUE(backwards(-2.5f));
    EXPECT_TRUE(backwards(-1.5f));
    EXPECT_FALSE(backwards(-0.5f));
    EXPECT_FALSE(backwards(-1.5f));
    car->rigid->SetVelocity(Vector3::zero);
  }
  {
    SCOPED_TRACE("a hard hit startles the driver for a tenth of a second");
    engine::physics::Collision hit;
    hit.relativeVelocity = {0.0f, 0.0f, 2.4f};
    driver->CollisionEnterStep(hit);
    // 2.4 m/s does not count as a hit while 2.5 does, so the limit lies between them or at 2.5
    // itself. The collision is passed in directly, which spares a real crash.
    EXPECT_FLOAT_EQ(driver->impactInput, 0.0f);
    hit.relativeVelocity = {0.0f, 0.0f, 2.5f};
    driver->CollisionEnterStep(hit);
    Frames(1);
    EXPECT_TRUE(animator->GetBool("Danger"));
    // At 0.02 s a frame, a tenth of a second is five frames; with the one above, six have passed.
    Frames(5);
    EXPECT_FALSE(animator->GetBool("Danger"));
  }
  {
    SCOPED_TRACE("a gear change raises the gear flag");
    car->changingGear = true;
    Frames(1);
    EXPECT_TRUE(animator->GetBool("ShiftGear"));
    car->changingGear = false;
    // The flag may lag behind changingGear, so some frames pass before it is expected to be down.
    Frames(6);
    EXPECT_FALSE(animator->GetBool("ShiftGear"));
  }
}

TEST_F(SmallPartsTest, TheStarterMakesTheScenesCarThePlayersAndStartsIt) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  game::Tyx_Camera* rig = engine::FindFirst<game::Tyx_Camera>();
  ASSERT_NE(rig, nullptr);
  GameObject::Create("Starter")->AddComponent<game::SimpleController>();
  Frames(2);
  EXPECT_EQ(registry().activePlayerVehicle.get(), car);
  EXPECT_EQ(rig->playerCar.get(), car);
  // The camera takes its following distance from the config the car carries, not from a value of
  // its own.
  EXPECT_FLOAT_EQ(rig->TPSDistance, car->GetComponent<game::Tyx_CameraConfig>()->distance);
  EXPECT_TRUE(car->canControl);
  // Control is granted at once but the engine takes time to start: it is still off after two
  // frames and runs a second later.
  EXPECT_FALSE(car->engineRunning);
  Seconds(1.0);
  EXPECT_TRUE(car->engineRunning);
}

TEST_F(SmallPartsTest, AStarterInASceneWithoutADrivingCameraLogsOnce) {
  // The camera goes before the starter is made, and the frame lets its destruction take effect, so
  // the starter cannot find it.
  engine::Destroy(engine::FindFirst<game::Tyx_Camera>()->gameObject());
  Frames(1);
  ASSERT_EQ(engine::FindFirst<game::Tyx_Camera>(), nullptr);
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  auto* starter = GameObject::Create("Starter")->AddComponent<game::SimpleController>();
  // Several frames are run so that a starter which kept trying would have logged more than one
  // error.
  Frames(3);
  EXPECT_FALSE(starter->enabled());
  EXPECT_EQ(log().Count(LogLevel::Error), 1u);
  // The starter gives up as a whole, so the car is not started either, though it is there to be
  // found.
  EXPECT_FALSE(car->engineRunning);
}

}  // namespace
}  // namespace vehicles_test

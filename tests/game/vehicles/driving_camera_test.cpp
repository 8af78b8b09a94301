// The driving camera on the test track: its mode cycle, the chase view's speed framing and
// orbit, walls, the collision shake, the per-car framing and the rig's life beside the car.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "content/vehicle_templates.h"
#include "engine/core/template.h"
#include "engine/render/effects.h"
#include "engine/ui/event_system.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_hood_camera.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::Tyx_Camera;
using game::Tyx_CameraConfig;
using game::Tyx_CarControllerV3;
using Mode = Tyx_Camera::CameraMode;

constexpr float kMs = 1.0f / 3.6f;  // m/s per km/h

class DrivingCameraTest : public CarTest {
 protected:
  // Looks the rig up in the registry on each call, so a test that swaps rigs gets whichever one is
  // registered at that moment.
  Tyx_Camera& Rig() {
    Tyx_Camera* rig = registry().activePlayerCamera.get();
    EXPECT_NE(rig, nullptr) << "the track's rig registers itself";
    return *rig;
  }
  // A running car registered as the player's, with the rig following it.
  Tyx_CarControllerV3* Driven(int spawn = 0) {
    Tyx_CarControllerV3* car = RunningCar(spawn);
    registry().RegisterPlayer(car);
    // The rig takes up the newly registered car during this frame. Tests may read `playerCar` and
    // the rig's framing only after it.
    Frames(1);
    return car;
  }
  // Frames with the car held at `kmh` along its heading.
  void Hold(Tyx_CarControllerV3& car, float kmh, double seconds) {
    // Counts frames of 0.02 s. The added 0.5 rounds to the nearest whole frame, so 1.8 s gives 90
    // even if the division comes out just under it.
    for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) {
      // Replaces the whole velocity before each frame, so neither drag nor the engine can carry
      // the speed away from `kmh`, and a turn of the car turns the motion with it.
      car.rigid->SetVelocity(car.transform().forward() * (kmh * kMs));
      Frames(1);
    }
  }
  // `size` is the full extent, so a wall 0.2 thick has its faces 0.1 either side of `centre`. The
  // position checks below add that 0.1. The caller destroys the wall if a later pass must not meet
  // it.
  static GameObject* Wall(Vector3 centre, Vector3 size, bool trigger = false) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPosition(centre);
    auto* box = wall->AddComponent<engine::physics::BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return wall;
  }
  // Hands the pointer movement straight to the rig without the event system. Judging by the values
  // checked below, 10 units across turn the orbit 1.5 degrees and 4 units of height turn it 0.4.
  static void Drag(Tyx_Camera& rig, float dx, float dy) {
    engine::ui::PointerEventData data;
    data.delta = {dx, dy};
    rig.OrbitByDrag(data);
  }
  // The camera's own position, which can differ from that of the rig's transform: a wall moves the
  // lens while the rig stays on its chase path.
  static Vector3 Lens(Tyx_Camera& rig) { return rig.thisCam->transform().position(); }
};

TEST_F(DrivingCameraTest, TheCycleOffersEachModeWhoseAnchorIsThere) {
  struct Case {
    const char* name;
    bool hood, top;
    std::vector<Mode> expected;
  };
  const std::vector<Case> cases = {
      {"defaults", true, false, {Mode::FPS, Mode::WHEEL, Mode::TPSALT, Mode::TPS, Mode::FPS}},
      {"no hood anchor", false, false, {Mode::WHEEL, Mode::TPSALT, Mode::TPS, Mode::WHEEL}},
      {"top view offered", true, true, {Mode::FPS, Mode::WHEEL, Mode::TOP, Mode::TPSALT, Mode::TPS}},
  };
  int spawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tyx_CarControllerV3* car = RunningCar(spawn++);
    // The anchor goes before the car is registered, so the rig never has this car as its target
    // with a hood view to offer.
    if (!c.hood) engine::Destroy(car->transform().Find(content::kHoodCameraName)->gameObject());
    Frames(1);
    Tyx_Camera& rig = Rig();
    // Each row starts from the chase view with the switch count cleared, so the first step of the
    // cycle is the first entry of `expected`, whatever the row before left behind.
    rig.ChangeCamera(Mode::TPS);
    rig.cameraSwitchCount = 0;
    rig.useTopCameraMode = c.top;
    registry().RegisterPlayer(car);
    std::vector<Mode> seen;
    // Takes as many steps as the row lists. The first two rows end by repeating their first mode,
    // which shows the wrap after TPS; the top view row stops at TPS.
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      rig.ChangeCamera();
      seen.push_back(rig.cameraMode);
    }
    EXPECT_EQ(seen, c.expected);
  }

  Tyx_Camera& rig = Rig();
  rig.ChangeCamera(Mode::TOP);
  EXPECT_EQ(rig.cameraMode, Mode::TOP) << "a mode set directly";
  rig.SetLastSelectedMode(Mode::WHEEL);
  // The current mode is TOP and the remembered one WHEEL, so the check after enabling can tell a
  // restored mode from one that was merely kept.
  rig.gameObject().SetActive(false);
  rig.gameObject().SetActive(true);
  EXPECT_EQ(rig.cameraMode, Mode::WHEEL) << "enabling restores the last selected mode";
}

TEST_F(DrivingCameraTest, ChaseFramingFollowsSpeed) {
  Tyx_CarControllerV3* car = Driven();
  Tyx_Camera& rig = Rig();
  ASSERT_EQ(rig.cameraMode, Mode::TPS);

  // The 2.5 s let the smoothed field of view settle; the 0.2 tolerance covers what is left of the
  // approach. `index` is the collision wobble and must stay at zero while no hit occurs.
  Hold(*car, 150.0f, 2.5);
  EXPECT_NEAR(rig.index, 0.0f, 1e-6f);
  EXPECT_NEAR(rig.targetFieldOfView, rig.TPSMaximumFOV + 5.0f, 0.2f);

  Hold(*car, 100.0f, 2.5);
  const engine::Transform& body = car->transform();
  const Vector3 offset = rig.targetPosition - body.position();
  // Points the way the rig looks, so the distance behind the car comes out negative along it and
  // is negated below.
  const Vector3 back = rig.currentRotation * Vector3::forward;
  // Drops the vertical part of the offset, then measures along the view. With the rig facing +z,
  // an offset of (0, 1.5, -4.5) gives 4.5, which is 0.75 of a TPSDistance of 6.
  const float behind = -Vector3::Dot(offset - Vector3::up * Vector3::Dot(offset, Vector3::up), back);
  EXPECT_NEAR(behind / rig.TPSDistance, 0.75f, 0.02f);
  EXPECT_NEAR(offset.y / rig.TPSHeight, 0.75f, 0.02f);
}

TEST_F(DrivingCameraTest, ReversingFacesTheCarsFrontAndClearsTheOrbit) {
  Tyx_CarControllerV3* car = Driven();
  Tyx_Camera& rig = Rig();
  rig.useOrbitInTPSCameraMode = true;
  Seconds(1.5);
  // Gives reversing an orbit to clear; without it the zero check further down would pass on a rig
  // that was never turned.
  Drag(rig, 4.0f, 0.0f);
  EXPECT_GT(rig.orbitX, 0.0f);
  car->brakeInput = 1.0f;
  car->StartChangeGear(-1);
  Seconds(3.0);
  // Everything below depends on the car really being in reverse, so the test stops here if the
  // gear change did not happen.
  ASSERT_EQ(car->direction, -1);
  EXPECT_FLOAT_EQ(rig.orbitX, 0.0f);
  const Vector3 fromCar = rig.transform().position() - car->transform().position();
  // A positive dot product with the car's heading means the rig is ahead of it. The second check,
  // below -0.5, puts the view more than 120 degrees away from that heading.
  EXPECT_GT(Vector3::Dot(fromCar, car->transform().forward()), rig.TPSDistance * 0.5f) << "the camera is ahead";
  EXPECT_LT(Vector3::Dot(rig.transform().forward(), car->transform().forward()), -0.5f) << "looking at its front";
}

TEST_F(DrivingCameraTest, AnOrbitSnapsBackAfterTwoSecondsAtSpeed) {
  Tyx_CarControllerV3* car = Driven();
  Tyx_Camera& rig = Rig();
  rig.useOrbitInTPSCameraMode = true;
  Hold(*car, 40.0f, 1.0);
  Drag(rig, 10.0f, -4.0f);  // 1.5 degrees across, 0.4 up
  // 1.8 s after the drag is still inside the two second wait, and the next 0.4 s brings it to 2.2
  // s. Changing either number must keep 2 s between the two checks.
  Hold(*car, 40.0f, 1.8);
  EXPECT_FLOAT_EQ(rig.orbitX, 1.5f) << "not yet";
  Hold(*car, 40.0f, 0.4);
  EXPECT_FLOAT_EQ(rig.orbitX, 0.0f);
  EXPECT_FLOAT_EQ(rig.orbitY, 0.0f);
}

TEST_F(DrivingCameraTest, TheChaseViewPullsInFrontOfWallsOnly) {
  struct Case {
    const char* name;
    bool wall, trigger;
  };
  // The wall must move the lens, while a trigger of the same shape must not. The last row has no
  // wall at all, so only the car's own colliders could pull the lens in.
  for (const Case& c : {Case{"wall", true, false}, Case{"trigger volume", true, true}, Case{"own body", false, false}}) {
    SCOPED_TRACE(c.name);
    Tyx_CarControllerV3* car = Driven();
    Tyx_Camera& rig = Rig();
    Seconds(1.5);
    const Vector3 at = car->transform().position();
    const float carZ = at.z;
    // Stands 3.5 behind the car, between it and the chase position. The offset is along world z,
    // so the test needs a car that faces +z at its spawn.
    GameObject* wall = c.wall ? Wall(Vector3{at.x, 1.5f, carZ - 3.5f}, {10.0f, 6.0f, 0.2f}, c.trigger) : nullptr;
    Frames(1);
    const Vector3 lens = Lens(rig);
    if (c.wall && !c.trigger) {
      // The lens stops in front of the face nearest the car. With the car at z = 0 that face is at
      // -3.4, and the lens sits kOcclusionStandOff closer to the car than that.
      EXPECT_NEAR(lens.z, carZ - 3.5f + 0.1f + Tyx_Camera::kOcclusionStandOff, 0.02f);
    } else {
      EXPECT_NEAR((lens - rig.transform().position()).magnitude(), 0.0f, 0.3f) << "the lens stays on the rig";
      EXPECT_LT(lens.z, carZ - rig.TPSDistance * 0.5f);
    }
    if (wall != nullptr) engine::Destroy(wall);
    // Each pass drives a new car from the same spawn, so the old one must be gone, and a frame
    // passed, before the next is built.
    engine::Destroy(car->gameObject());
    Frames(1);
  }
}

TEST_F(DrivingCameraTest, AWallHidingTheWheelViewFallsBackToTheChase) {
  Tyx_CarControllerV3* car = Driven();
  Tyx_Camera& rig = Rig();
  rig.ChangeCamera(Mode::WHEEL);
  Frames(2);
  ASSERT_EQ(rig.transform().parent(), &car->transform().Find(content::kWheelCameraName)->gameObject().transform());
  EXPECT_EQ(rig.cameraMode, Mode::WHEEL) << "nothing in the way";
  // The anchor moved behind a wall for the test.
  car->transform().Find(content::kWheelCameraName)->SetLocalPosition({0.0f, 1.0f, -10.0f});
  // The wall is 5 behind the car and the anchor 10 behind, so the wall cuts the line between them.
  Wall(car->transform().position() + Vector3{0.0f, 1.5f, -5.0f}, {10.0f, 6.0f, 0.2f});
  Frames(2);
  EXPECT_EQ(rig.cameraMode, Mode::TPS);
  EXPECT_EQ(rig.transform().parent(), nullptr);
}

TEST_F(DrivingCameraTest, AlternativeChasePullsThePivotOnlyToAFarWall) {
  struct Case {
    float share;  // of TPSDistance behind the centre of mass
    bool pulled;
  };
  for (const Case& c : {Case{0.7f, true}, Case{0.3f, false}}) {
    SCOPED_TRACE(c.share);
    Tyx_CarControllerV3* car = Driven();
    Tyx_Camera& rig = Rig();
    // Set after Driven, because a rig given a target carries the distance of that car's config. At
    // 12 the two walls stand 8.4 and 3.6 behind the centre of mass.
    rig.TPSDistance = 12.0f;
    const Vector3 com = car->COM->position();
    GameObject* wall = Wall({com.x, 3.0f, com.z - 12.0f * c.share}, {10.0f, 8.0f, 0.2f});
    rig.ChangeCamera(Mode::TPSALT);
    Seconds(1.0);
    ASSERT_EQ(rig.transform().parent(), &car->transform());
    const engine::Transform& pivot = rig.pivot->transform();
    if (c.pulled) {
      // The pivot rests on the wall's near face: for a share of 0.7 that is 8.4 - 0.1 = 8.3 behind
      // the centre of mass. The nearer wall leaves it at its local origin.
      EXPECT_NEAR(pivot.position().z, com.z - 12.0f * c.share + 0.1f, 0.05f);
    } else {
      EXPECT_EQ(pivot.localPosition(), Vector3::zero);
    }
    engine::Destroy(wall);
    // In TPSALT the rig is a child of the car; going back to TPS takes it off before the car is
    // destroyed.
    rig.ChangeCamera(Mode::TPS);
    Frames(1);
    engine::Destroy(car->gameObject());
    Frames(1);
  }

  Tyx_CarControllerV3* car = Driven();
  Tyx_Camera& rig = Rig();
  rig.ChangeCamera(Mode::TPSALT);
  Frames(1);
  Drag(rig, 20.0f, 0.0f);
  // Stops half a second short of the reset, then the next second passes it by half. The drag of 20
  // units must still read 3 degrees at the first check.
  Seconds(rig.resetCameraTime - 0.5);
  EXPECT_FLOAT_EQ(rig.orbitX, 3.0f);
  Seconds(1.0);
  EXPECT_FLOAT_EQ(rig.orbitX, 0.0f) << "no drag for resetCameraTime";
  (void)car;
}

TEST_F(DrivingCameraTest, HardHitsShakeTheChaseView) {
  Tyx_CarControllerV3* car = Driven();
  Tyx_Camera& rig = Rig();
  Seconds(1.5);
  // Raises the collision event by hand instead of driving into something, so the closing speed is
  // exact. Contact normal and relative velocity both point back at the car, as in a head-on hit.
  const auto hit = [&](float speed) {
    engine::physics::Collision collision;
    engine::physics::ContactPoint contact;
    contact.normal = -car->transform().forward();  // a wall ahead
    collision.contacts.push_back(contact);
    collision.relativeVelocity = -car->transform().forward() * speed;
    Tyx_CarControllerV3::OnTyxPlayerCollision().Raise(car, collision);
  };
  struct Case {
    const char* name;
    Mode mode;
    bool rendering;
    float speed;
    bool shakes;
  };
  const std::vector<Case> cases = {
      {"soft", Mode::TPS, true, 4.0f, false},
      {"hood view", Mode::FPS, true, 15.0f, false},
      {"not rendering", Mode::TPS, false, 15.0f, false},
      {"hard", Mode::TPS, true, 15.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written directly rather than through ChangeCamera, so only the handler's condition changes.
    // The rows that must not shake run no frame, so the rig never updates in these forced states;
    // the shaking row comes last because it does.
    rig.cameraMode = c.mode;
    rig.isRendering = c.rendering;
    rig.index = 0.0f;
    rig.collisionPos = Vector3::zero;
    const float fov = rig.thisCam->fieldOfView();
    const float target = rig.targetFieldOfView;
    hit(c.speed);
    if (!c.shakes) {
      EXPECT_FLOAT_EQ(rig.index, 0.0f);
      EXPECT_EQ(rig.collisionPos, Vector3::zero);
      EXPECT_FLOAT_EQ(rig.targetFieldOfView, target);
      continue;
    }
    // The drop is taken from the camera's current field of view, not from the earlier target.
    EXPECT_FLOAT_EQ(rig.targetFieldOfView, fov - 15.0f);
    EXPECT_FLOAT_EQ(rig.index, 10.0f);
    EXPECT_GT(rig.collisionPos.magnitude(), 1.0f);
    // The hit only stores the wobble and the offset; the pivot moves when the rig next updates.
    Frames(1);
    EXPECT_GT(rig.pivot->transform().localPosition().magnitude(), 0.1f) << "the pivot is thrown";
    Seconds(1.0);
    EXPECT_LT(rig.index, 5.5f) << "the wobble decays";
    Seconds(2.0);
    EXPECT_LT(rig.index, 0.0f + 1e-3f);
    EXPECT_LT(rig.pivot->transform().localPosition().magnitude(), 0.05f);
  }
}

TEST_F(DrivingCameraTest, SmoothApproachGivesTheRigsPlaceWhenItCannotMove) {
  Tyx_CarControllerV3* car = Driven();
  Tyx_Camera& rig = Rig();
  (void)car;
  const Vector3 here = rig.transform().position();
  const Vector3 from{1.0f, 2.0f, 3.0f};
  const Vector3 to{1.0f, 2.0f, 13.0f};
  struct Case {
    const char* name;
    double timeScale;
    float speed;
    Vector3 pastTarget;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"time stopped", 0.0, 5.0f, from, false},
      {"speed not finite", 1.0, std::numeric_limits<float>::quiet_NaN(), from, false},
      {"zero point", 1.0, 5.0f, Vector3::zero, false},
      {"normal", 1.0, 5.0f, from, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device().time().SetTimeScale(c.timeScale);
    // A changed time scale reaches the frame's delta time only once a frame has run.
    Frames(1);
    const Vector3 at = rig.SmoothApproach(from, c.pastTarget, to, c.speed);
    if (!c.moves) {
      // Read after the call, since the frame above may have moved the rig from where the test
      // began.
      EXPECT_EQ(at, rig.transform().position());
      continue;
    }
    EXPECT_NE(at, here);
    EXPECT_NEAR(at.x, 1.0f, 1e-3f);
    EXPECT_GT(at.z, from.z);
    EXPECT_LT(at.z, to.z) << "on the way, not past the target";
  }
}

TEST_F(DrivingCameraTest, TargetsAndAnchors) {
  Tyx_CarControllerV3* car = RunningCar();
  Tyx_CameraConfig* config = car->GetComponent<Tyx_CameraConfig>();
  ASSERT_NE(config, nullptr);
  Tyx_Camera& rig = Rig();
  rig.SetTarget(&car->gameObject());
  EXPECT_EQ(rig.playerCar.get(), car);
  EXPECT_EQ(rig.playerRigid.get(), car->rigid.get());
  EXPECT_EQ(rig.followTransform.get(), car->COM.get());
  EXPECT_FLOAT_EQ(rig.TPSDistance, config->distance);
  EXPECT_FLOAT_EQ(rig.TPSHeight, config->height);
  EXPECT_EQ(&rig.hoodCam->transform(), car->transform().Find(content::kHoodCameraName));
  EXPECT_EQ(&rig.wheelCam->transform(), car->transform().Find(content::kWheelCameraName));

  rig.ChangeCamera(Mode::FPS);
  Frames(2);
  EXPECT_EQ(rig.transform().parent(), &rig.hoodCam->transform());
  rig.RemoveTarget();
  EXPECT_EQ(rig.transform().parent(), nullptr);
  EXPECT_EQ(rig.playerCar.get(), nullptr);
  EXPECT_EQ(rig.playerRigid.get(), nullptr);

  // A car written straight into the rig is taken up by the next frame's retry.
  rig.playerCar = car;
  Frames(1);
  EXPECT_EQ(rig.playerRigid.get(), car->rigid.get());
}

TEST_F(DrivingCameraTest, AutomaticFramingMeasuresTheBodyUnturnedWithoutParticles) {
  GameObject* root = GameObject::Create("Framed");
  root->transform().SetPositionAndRotation({0.0f, 0.5f, 40.0f}, Quaternion::Euler(0.0f, 45.0f, 0.0f));
  const game::CarBodyTuning* tuning = content::LoadCarBodyTuning("TestBody");
  ASSERT_NE(tuning, nullptr);
  // Built inactive so the smoke can be attached before anything is enabled; the framing must meet
  // the particles when it measures the body.
  Tyx_CarControllerV3* car = content::BuildCarBody(*root, *tuning, {.active = false});
  GameObject* smoke = GameObject::Create("Smoke");
  smoke->transform().SetParent(&root->transform(), false);
  // Far enough behind that counting the particle renderer would stretch the extent well beyond the
  // half length expected below.
  smoke->transform().SetLocalPosition({0.0f, 0.0f, -30.0f});
  smoke->AddComponent<engine::render::ParticleSystem>();
  smoke->AddComponent<engine::render::ParticleSystemRenderer>();
  root->SetActive(true);
  const auto* config = car->GetComponent<Tyx_CameraConfig>();
  const float extent = tuning->size.z * 0.5f;  // the chassis' half length is its largest
  // For a body 4 long the half length is 2, giving a distance of 5.5 and a height of 1.2. Below a
  // half length of about 1.67 the height stays at its floor of 1.
  EXPECT_NEAR(config->distance, 2.75f * extent, 1e-3f);
  EXPECT_NEAR(config->height, std::max(0.6f * extent, 1.0f), 1e-3f);
  EXPECT_TRUE(root->transform().rotation() == Quaternion::Euler(0.0f, 45.0f, 0.0f)) << "turned back";

  // Spoils the rig's value first, so the match below can only come from SetCameraSettings pushing
  // the config into the active rig.
  Rig().TPSDistance = 1.0f;
  const_cast<Tyx_CameraConfig*>(config)->SetCameraSettings();
  EXPECT_FLOAT_EQ(Rig().TPSDistance, config->distance);
  EXPECT_FLOAT_EQ(Rig().TPSHeight, config->height);
}

TEST_F(DrivingCameraTest, TheRigOutlivesTheCarItRidesOn) {
  Tyx_Camera& trackRig = Rig();
  GameObject* second = engine::Instantiate(engine::Templates::Get(content::kDrivingCameraTemplate));
  Frames(1);
  EXPECT_EQ(registry().activePlayerCamera.get(), second->GetComponent<Tyx_Camera>()) << "the last enabled rig";
  engine::Destroy(second);
  // Enabling is what registers a rig, so the track's rig is switched off and on to take the place
  // back from the destroyed one.
  trackRig.gameObject().SetActive(false);
  trackRig.gameObject().SetActive(true);
  Frames(1);
  ASSERT_EQ(&Rig(), &trackRig);

  int spawn = 0;
  for (Mode mode : {Mode::FPS, Mode::WHEEL, Mode::TPSALT, Mode::TPS}) {
    SCOPED_TRACE(static_cast<int>(mode));
    Tyx_CarControllerV3* car = Driven(spawn++);
    Tyx_Camera& rig = Rig();
    EXPECT_EQ(rig.playerCar.get(), car) << "the registry points the rig at its player car";
    rig.ChangeCamera(mode);
    Frames(2);
    // In every mode but TPS the rig hangs below the car and would be destroyed with it unless it
    // lets go first.
    EXPECT_EQ(rig.transform().IsChildOf(car->transform()), mode != Mode::TPS);
    const Vector3 placed = rig.transform().position();
    // Checked before `rig` is used again: if the rig had died with the car, the plain reference
    // would dangle, and the assertion on `kept` ends the test first.
    engine::Ref<GameObject> kept = &rig.gameObject();
    engine::Destroy(car->gameObject());
    Frames(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(rig.transform().parent(), nullptr);
    EXPECT_TRUE(rig.isActiveAndEnabled());
    EXPECT_TRUE(rig.thisCam->isActiveAndEnabled());
    EXPECT_EQ(rig.playerCar.get(), nullptr);
    if (mode != Mode::TPS) {
      EXPECT_NEAR((rig.transform().position() - placed).magnitude(), 0.0f, 1e-3f) << "kept its place";
    }
    EXPECT_EQ(registry().activePlayerCamera.get(), &rig);
    Frames(1);
  }
}

}  // namespace
}  // namespace vehicles_test

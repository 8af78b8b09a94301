// The driving camera's scene anchors on the test track (the roadside anchor, the cinematic rig
// and the track's second rig that offers them, with its wall-clip guard) and the menu orbit
// camera.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "car_fixture.h"
#include "engine/core/template.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_other_cameras.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::Tyx_Camera;
using game::Tyx_CarControllerV3;
using Mode = Tyx_Camera::CameraMode;

// Finds the track's roadside anchor, cinematic rig and second rig, places a car or a wall by hand,
// lets frames run and checks where the views end up. The anchors follow
// registry().activePlayerVehicle, which tests set directly or through RegisterPlayer() in
// TrackRig(). Cars that must keep their pose are made kinematic. Walls are placed from the current
// positions of car, lens or pivot, so they stand in the line of sight wherever the view has
// settled. The menu camera needs no car controller, just a transform to circle.
class OtherCamerasTest : public CarTest {
 protected:
  game::Tyx_FixedCamera& Roadside() {
    auto* anchor = engine::FindFirst<game::Tyx_FixedCamera>();
    EXPECT_NE(anchor, nullptr);
    return *anchor;
  }
  game::Tyx_CinematicCamera& Cinematic() {
    auto* rig = engine::FindFirst<game::Tyx_CinematicCamera>();
    EXPECT_NE(rig, nullptr);
    return *rig;
  }
  // The track's second rig switched on and following a parked car at `spawn`.
  Tyx_Camera& TrackRig(Tyx_CarControllerV3& car) {
    // The rig is still switched off at this point, so it is picked by name from the scene's root
    // objects.
    engine::Transform* found = nullptr;
    for (GameObject* object : engine::SceneManager::ActiveScene().roots()) {
      if (object->name() == content::kTrackSecondRigName) found = &object->transform();
    }
    EXPECT_NE(found, nullptr);
    // Switched on before the car is registered, so that it is the registry's active camera by
    // then; the check below confirms that no other rig holds that place.
    found->gameObject().SetActive(true);
    registry().RegisterPlayer(&car);
    Tyx_Camera* rig = registry().activePlayerCamera.get();
    EXPECT_EQ(rig, found->gameObject().GetComponent<Tyx_Camera>());
    return *rig;
  }
  static GameObject* Wall(Vector3 centre, Vector3 size, Quaternion rotation = Quaternion::identity, bool trigger = false) {
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPositionAndRotation(centre, rotation);
    auto* box = wall->AddComponent<engine::physics::BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return wall;
  }
  // The angle between the car's heading and the direction from the car to `point`, flat.
  static float Bearing(const Tyx_CarControllerV3& car, Vector3 point) {
    // Heights are dropped, so a raised anchor does not widen the angle. The result has no sign: a
    // point at (10, 5, 10) from a car facing +z gives 45, and so does its mirror image on the
    // left.
    Vector3 to = point - car.transform().position();
    to.y = 0.0f;
    Vector3 heading = car.transform().forward();
    heading.y = 0.0f;
    return Vector3::Angle(heading, to);
  }
};

// The first half lets the anchor jump by itself because the car is too far off; the second calls
// ChangePosition() with a wall ahead, where the spot can be worked out exactly.
TEST_F(OtherCamerasTest, TheRoadsideAnchorJumpsAheadOfAFarCarOrToAWall) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  registry().activePlayerVehicle = car;
  game::Tyx_FixedCamera& anchor = Roadside();
  anchor.canTrackNow = true;
  // 60 m to the side is beyond the anchor's reach of 50, so one frame is enough to make it jump.
  // The new spot is 0.9 * 50 = 45 m away, within 15 degrees of the heading.
  anchor.transform().SetPosition(car->transform().position() + Vector3{60.0f, 2.0f, 0.0f});
  Frames(1);
  const Vector3 open = anchor.transform().position();
  EXPECT_LE(Bearing(*car, open), 15.0f + 0.01f);
  EXPECT_NEAR(Vector3::Distance(open, car->transform().position()), 45.0f, 5.1f) << "0.9 of its reach ahead";

  // Nose to a wall 20 m away: the anchor stands 5 m in front of it, toward the car.
  car->rigid->SetIsKinematic(true);
  // The car faces +z from z = -120.5, which puts the wall's face, at z = -100.5, 20 m ahead.
  car->transform().SetPositionAndRotation({-60.0f, 0.05f, -120.5f}, Quaternion::identity);
  Frames(1);
  anchor.ChangePosition();
  const Vector3 atWall = anchor.transform().position();
  // Undoes the anchor's offset to find the point on the wall. For a wall hit straight ahead the
  // anchor stands at z = -105.5 looking along -z, and stepping 5 m against its view gives -100.5.
  const Vector3 hit = atWall - anchor.transform().forward() * 5.0f;
  EXPECT_NEAR(hit.z, -100.5f, 0.01f) << "5 m back from the wall's face";
  // Rules out an anchor on the far side of the wall, which would be further from the car than the
  // wall itself.
  EXPECT_LT(Vector3::Distance(atWall, car->transform().position()), Vector3::Distance(hit, car->transform().position()));
  EXPECT_LE(Bearing(*car, hit), 15.0f + 0.01f);
}

TEST_F(OtherCamerasTest, TheRoadsideFieldOfViewNarrowsWithDistance) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  car->rigid->SetIsKinematic(true);
  Frames(1);
  // The rig takes its field of view from the anchor; without a car of its own it writes none.
  Tyx_Camera* rig = registry().activePlayerCamera.get();
  ASSERT_NE(rig, nullptr);
  registry().activePlayerVehicle = car;
  game::Tyx_FixedCamera& anchor = Roadside();
  anchor.canTrackNow = true;
  struct Case {
    float distance, fov;
  };
  // At 3 m the blend is 0.09, giving 70 - 50 * 0.09 = 65.5. At 25 m it is 0.75 from a start of 60,
  // giving 30. At 45 m it would be 1.35, which Lerp holds to 1, so the view stays at 20. All three
  // distances are inside the reach of 50, so the anchor does not jump away.
  const Case cases[] = {{3.0f, engine::Mathf::Lerp(70.0f, 20.0f, 3.0f * 1.5f / 50.0f)},
                        {25.0f, engine::Mathf::Lerp(60.0f, 20.0f, 25.0f * 1.5f / 50.0f)},
                        {45.0f, 20.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    anchor.transform().SetPosition(car->transform().position() + Vector3{c.distance, 0.0f, 0.0f});
    // Two frames leave room for the anchor to measure the distance and the rig to take its value,
    // whichever of them updates first.
    Frames(2);
    EXPECT_NEAR(anchor.distance, c.distance, 0.01f);
    EXPECT_NEAR(rig->targetFieldOfView, c.fov, 0.05f);
  }
}

TEST_F(OtherCamerasTest, TheCinematicRigSwingsBehindTheCarsFront) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  car->rigid->SetIsKinematic(true);
  car->transform().SetRotation(Quaternion::Euler(0.0f, 30.0f, 0.0f));
  registry().activePlayerVehicle = car;
  game::Tyx_CinematicCamera& rig = Cinematic();
  Seconds(3.0);
  EXPECT_NEAR(Vector3::Distance(rig.transform().position(), car->transform().position()), 10.0f, 1e-3f);
  // The car is turned to 30, so the rig must face 30 + 180 = 210. The remainder folds full turns
  // away, so a yaw read as -150 would count as the same direction.
  EXPECT_NEAR(std::remainder(rig.transform().eulerAngles().y - 210.0f, 360.0f), 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(rig.targetFOV, 30.0f) << "from its child";
  ASSERT_TRUE(rig.pivot);
  EXPECT_EQ(rig.pivot->transform().parent(), &rig.transform());
}

TEST_F(OtherCamerasTest, TheTrackRigCyclesThroughTheSceneViewsAndLeavesThemWhenHidden) {
  Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  Tyx_Camera& rig = TrackRig(*car);
  Frames(1);
  EXPECT_EQ(rig.fixedCam.get(), &Roadside());
  EXPECT_EQ(rig.cinematicCam.get(), &Cinematic());
  // Starts the round from a known view and count, so the first ChangeCamera() gives FPS and the
  // sixth comes back to TPS. TOP, which can be chosen by name, is not part of the round.
  rig.ChangeCamera(Mode::TPS);
  rig.cameraSwitchCount = 0;
  std::vector<Mode> seen;
  for (int i = 0; i < 6; ++i) {
    rig.ChangeCamera();
    seen.push_back(rig.cameraMode);
  }
  EXPECT_EQ(seen, (std::vector<Mode>{Mode::FPS, Mode::WHEEL, Mode::FIXED, Mode::CINEMATIC, Mode::TPSALT, Mode::TPS}));

  {
    SCOPED_TRACE("roadside");
    game::Tyx_FixedCamera& anchor = Roadside();
    // 15 m is well inside the anchor's reach, so it has no reason to jump until the wall goes up,
    // and the move checked below is the wall's doing.
    anchor.transform().SetPosition(car->transform().position() + Vector3{15.0f, 2.0f, 0.0f});
    rig.ChangeCamera(Mode::FIXED);
    Frames(2);
    EXPECT_TRUE(anchor.canTrackNow);
    EXPECT_EQ(rig.transform().parent(), &anchor.transform());
    const Vector3 before = anchor.transform().position();
    // A wall between the car and the view.
    const Vector3 lens = rig.thisCam->transform().position();
    const Vector3 middle = Vector3::Lerp(car->transform().position(), lens, 0.5f);
    // This wall is thin along its local x. LookRotation lays z along the line of sight, and the
    // extra quarter turn puts x there instead, so the broad face blocks the view. The cinematic
    // wall below is thin along z and needs no such turn.
    GameObject* wall = Wall(middle, {0.5f, 20.0f, 20.0f}, Quaternion::LookRotation(lens - car->transform().position()) *
                                                             Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Frames(1);
    EXPECT_GT(Vector3::Distance(anchor.transform().position(), before), 1.0f) << "the anchor moved";
    // Taken away again so that it cannot block the cinematic view tested next.
    engine::Destroy(*wall);
    Frames(1);
  }
  {
    SCOPED_TRACE("cinematic");
    rig.ChangeCamera(Mode::CINEMATIC);
    Frames(2);
    EXPECT_EQ(rig.cameraMode, Mode::CINEMATIC);
    EXPECT_EQ(rig.transform().parent(), &Cinematic().pivot->transform());
    // Leaving the roadside view must also stop its anchor, or it would go on jumping after the car
    // unseen.
    EXPECT_FALSE(Roadside().canTrackNow);
    const Vector3 lens = rig.thisCam->transform().position();
    Wall(Vector3::Lerp(car->transform().position(), lens, 0.5f), {20.0f, 20.0f, 0.5f},
         Quaternion::LookRotation(lens - car->transform().position()));
    Frames(1);
    EXPECT_EQ(rig.cameraMode, Mode::TPS) << "a hidden car ends the cinematic view";
  }
}

TEST_F(OtherCamerasTest, TheWallClipGuardPullsTheCameraInFrontOfWallsOnly) {
  Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  Tyx_Camera& rig = TrackRig(*car);
  auto* guard = rig.pivot->GetComponent<game::Tyx_ProtectCameraFromWallClip>();
  ASSERT_NE(guard, nullptr);
  // The lens's resting distance, 6 m behind the pivot, on which the later numbers rest.
  EXPECT_FLOAT_EQ(guard->m_OriginalDist, 6.0f);
  engine::Transform& lens = rig.thisCam->transform();
  Seconds(1.5);
  EXPECT_NEAR(lens.localPosition().z, -6.0f, 1e-3f) << "nothing in the way";
  EXPECT_FALSE(guard->protecting());

  // These views put the lens right at the pivot, so the guard must not push it back to its 6 m.
  // The comparison with zero is exact.
  for (Mode mode : {Mode::FPS, Mode::WHEEL, Mode::TOP}) {
    SCOPED_TRACE(static_cast<int>(mode));
    rig.ChangeCamera(mode);
    Frames(2);
    EXPECT_EQ(lens.localPosition(), Vector3::zero);
  }
  rig.ChangeCamera(Mode::TPS);
  Seconds(1.0);

  // A wall across the view, its near face 3 m behind the pivot.
  const engine::Transform& pivot = rig.pivot->transform();
  // The wall is 0.5 thick and centred 3.25 m behind the pivot, so its near face is at 3.25 - 0.25
  // = 3.0 m.
  const auto wallAt = [&](bool trigger) {
    return Wall(pivot.position() - pivot.forward() * 3.25f, {20.0f, 20.0f, 0.5f}, pivot.rotation(), trigger);
  };
  {
    SCOPED_TRACE("a trigger volume");
    // The same box as the wall below, but as a trigger, so the later result is due to its being
    // solid and not to its place.
    GameObject* volume = wallAt(true);
    Seconds(0.3);
    EXPECT_NEAR(guard->currentDistance, 6.0f, 1e-3f);
    EXPECT_FALSE(guard->protecting());
    engine::Destroy(*volume);
    Frames(1);
  }
  GameObject* wall = wallAt(false);
  // The guard reports a hit in the first frame, while the distance needs the following 0.3 s to
  // close in.
  Frames(1);
  EXPECT_TRUE(guard->protecting());
  Seconds(0.3);
  EXPECT_NEAR(guard->currentDistance, 3.0f, 0.15f) << "closed in within clipMoveTime";
  EXPECT_NEAR(lens.localPosition().z, -guard->currentDistance, 1e-4f);
  engine::Destroy(*wall);
  // A short wait catches the return halfway: between 3.5 and 5.9 m the lens has left the wall's
  // distance but has not jumped back to 6. By now protecting() is already false, so it tells of an
  // obstacle and not of the lens being at rest.
  Seconds(0.2);
  EXPECT_FALSE(guard->protecting());
  EXPECT_GT(guard->currentDistance, 3.5f);
  EXPECT_LT(guard->currentDistance, 5.9f) << "still on its way back";
  Seconds(2.0);
  EXPECT_NEAR(guard->currentDistance, 6.0f, 0.05f);
}

TEST_F(OtherCamerasTest, TheMenuCameraTurnsByItselfUntilDraggedAndAgainASecondLater) {
  GameObject* car = GameObject::Create("Shown Car");
  car->transform().SetPosition({0.0f, 1.0f, 0.0f});
  GameObject* object = GameObject::Create("Menu Camera");
  auto* orbit = object->AddComponent<game::Tyx_CameraCarSelection>();
  orbit->target = &car->transform();
  // The first frame gets any start-up change of x out of the way, so the turn is measured from a
  // settled value.
  Frames(1);
  const float x = orbit->x;
  Frames(10);
  // Ten frames of 250 * 0.5 * 0.02 = 2.5 each turn the view by 25.
  EXPECT_NEAR(orbit->x - x, 10 * 250.0f * 0.5f * 0.02f, 1e-3f);
  EXPECT_NEAR(Vector3::Distance(object->transform().position(), car->transform().position()), 10.0f, 1e-3f);

  engine::ui::PointerEventData drag;
  // The 2 across moves x by 2 * 250 * 0.02 = 10. The -100 is far more than the height allows and
  // drives y up against its limit of 80.
  drag.delta = {2.0f, -100.0f};
  const float before = orbit->x;
  orbit->OnDrag(drag);
  EXPECT_NEAR(orbit->x, before + 2.0f * 250.0f * 0.02f, 1e-3f);
  EXPECT_FLOAT_EQ(orbit->y, 80.0f) << "held to the upper limit";
  EXPECT_FALSE(orbit->selfTurn);
  // 48 frames of 0.02 s are 0.96 s, just short of the second the camera waits after a drag; three
  // more make 1.02 s and the turn is back on.
  Frames(48);
  EXPECT_FALSE(orbit->selfTurn);
  EXPECT_NEAR(orbit->x, before + 10.0f, 1e-3f) << "no turn of its own meanwhile";
  Frames(3);
  EXPECT_TRUE(orbit->selfTurn);
}

}  // namespace
}  // namespace vehicles_test

// The camera transition between poses across scene loads, and the shake's snap back.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/render_content.h"
#include "game/hud/camera_shake.h"
#include "game/hud/camera_transaction.h"
#include "tests/game/foundation/foundation_fixture.h"

namespace hud_camera_services_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using engine::render::Camera;
using game::CameraTransaction;

// Flies a camera to a target, shakes a stage object, and checks frame by frame what each leaves
// behind. The fixture builds a rig, a camera under it and a target; the flight tests call
// CameraTransaction::Start, step frames until no transaction is current, then look at the camera's
// parent, pose and field of view. The service and its completion event are reached through
// statics, so the tests also look for a leftover second service or listener. Two empty scenes are
// registered so that one can replace the other in mid flight.
std::shared_ptr<engine::AppContent> Content() {
  auto content = std::make_shared<engine::AppContent>();
  engine::render::RegisterRenderContent(*content);
  content->AddScene("First", [] {});
  content->AddScene("Second", [] {});
  return content;
}

// A camera under a rig at (0, 2, 0) with local offset (0, 1, -3); a target 20 m ahead.
class TransitionTest : public foundation_test::DeviceTest {
 protected:
  TransitionTest() : DeviceTest(Content()) {
    EXPECT_TRUE(engine::SceneManager::LoadScene("First"));
    Frames(1);
    rig_ = GameObject::Create("Rig");
    rig_->transform().SetPosition(Vector3(0, 2, 0));
    camera_ = GameObject::Create("Camera")->AddComponent<Camera>();
    camera_->transform().SetParent(&rig_->transform(), false);
    camera_->transform().SetLocalPosition(Vector3(0, 1, -3));
    camera_->SetFieldOfView(60.0f);
    target_ = GameObject::Create("Target");
    target_->transform().SetPosition(Vector3(0, 5, 20));
    // The quarter turn makes the flight rotate the camera as well, so the identity rotation
    // checked in ExpectCameraHome has to be restored and is not there by chance.
    target_->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  }

  // A missing service counts as not running, so this can be asked at any point of a test.
  bool Running() const {
    const CameraTransaction* service = CameraTransaction::Instance();
    return service != nullptr && service->CurrentTransaction().has_value();
  }
  // Compares with the parent and local pose set in the constructor. The field of view is left out
  // because a flight does not give it back.
  void ExpectCameraHome() const {
    EXPECT_EQ(camera_->transform().parent(), &rig_->transform());
    EXPECT_LT(Vector3::Distance(camera_->transform().localPosition(), Vector3(0, 1, -3)), 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(camera_->transform().localRotation(), Quaternion::identity), 0.0f, 1e-2f);
  }

  GameObject* rig_ = nullptr;
  Camera* camera_ = nullptr;
  GameObject* target_ = nullptr;
};

TEST_F(TransitionTest, ArrivesAcrossASceneLoadAndPutsTheCameraBack) {
  int calls = 0;
  CameraTransaction::Start(*camera_, target_->transform(), 30.0f, [&] { ++calls; });
  ASSERT_TRUE(Running());
  // In flight the camera hangs under the service's own object, which does the moving; that is why
  // the arrival point is read from the service below.
  EXPECT_EQ(camera_->transform().parent(), &CameraTransaction::Instance()->transform());
  Frames(5);
  // The camera and its rig must come along for the test to see the return home.
  engine::KeepAcrossLoads(*rig_);
  // The target has to survive the load too, because a flight whose target is gone ends early and
  // without its callback.
  engine::KeepAcrossLoads(*target_);
  ASSERT_TRUE(engine::SceneManager::LoadScene("Second"));
  Frames(1);
  ASSERT_TRUE(Running());
  Vector3 last;
  ASSERT_TRUE(FramesUntil([&] {
    // Taken before Running() is asked, so it ends up holding the service's position at the poll
    // that finds the flight over. The camera cannot supply it, being back under its rig by then.
    last = CameraTransaction::Instance()->transform().position();
    return !Running();
  }));
  EXPECT_LT(Vector3::Distance(last, target_->transform().position()), CameraTransaction::TRANSACION_TRESSHOLD);
  ExpectCameraHome();
  EXPECT_NEAR(camera_->fieldOfView(), 30.0f, 0.05f);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(CameraTransaction::onTransactionComplete().HasListeners());
  // A second service removes itself.
  GameObject::Create("Extra")->AddComponent<CameraTransaction>();
  Frames(1);
  EXPECT_EQ(engine::FindAll<CameraTransaction>().size(), 1u);
}

TEST_F(TransitionTest, ASecondStartRestoresTheFirstCameraAndDropsItsCallback) {
  GameObject* otherRig = GameObject::Create("Other rig");
  Camera* other = GameObject::Create("Other camera")->AddComponent<Camera>();
  other->transform().SetParent(&otherRig->transform(), false);
  int first = 0;
  int second = 0;
  CameraTransaction::Start(*camera_, target_->transform(), 30.0f, [&] { ++first; });
  Frames(5);
  CameraTransaction::Start(*other, target_->transform(), 30.0f, [&] { ++second; });
  // No frame runs in between: the second Start itself puts the first camera back.
  ExpectCameraHome();
  EXPECT_GT(camera_->fieldOfView(), 30.0f);  // keeps what it had reached
  EXPECT_LT(camera_->fieldOfView(), 60.0f);
  ASSERT_TRUE(FramesUntil([&] { return !Running(); }));
  EXPECT_EQ(other->transform().parent(), &otherRig->transform());
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // Started without a callback, so a listener left from either earlier flight would show up as a
  // raised count.
  CameraTransaction::Start(*camera_, target_->transform(), 40.0f);
  ASSERT_TRUE(FramesUntil([&] { return !Running(); }));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// The two losses end differently. Without its target the flight stops, the camera goes home and
// the callback is dropped; without its old parent the flight still reaches (10, 0, 0) and leaves
// the camera there as a root object.
TEST_F(TransitionTest, AGoneTargetOrParentEndsTheFlight) {
  int calls = 0;
  CameraTransaction::Start(*camera_, target_->transform(), 30.0f, [&] { ++calls; });
  Frames(3);
  engine::Destroy(target_);
  Frames(2);
  EXPECT_FALSE(Running());
  ExpectCameraHome();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(CameraTransaction::onTransactionComplete().HasListeners());

  GameObject* target = GameObject::Create("Target 2");
  target->transform().SetPosition(Vector3(10, 0, 0));
  CameraTransaction::Start(*camera_, target->transform(), 30.0f);
  Frames(3);
  engine::Destroy(rig_);
  ASSERT_TRUE(FramesUntil([&] { return !Running(); }));
  const Vector3 world = camera_->transform().position();
  EXPECT_EQ(camera_->transform().parent(), nullptr);
  // The service outlives scene loads, so a camera with no parent to return to must be handed to
  // the active scene.
  EXPECT_EQ(camera_->gameObject().scene(), &engine::SceneManager::ActiveScene());
  EXPECT_LT(Vector3::Distance(world, target->transform().position()), CameraTransaction::TRANSACION_TRESSHOLD);
}

TEST_F(TransitionTest, TheShakeMovesItsObjectForItsDurationThenSnapsBack) {
  GameObject* stage = GameObject::Create("LootboxStage");
  stage->transform().SetPosition(Vector3(1, 2, 3));
  game::CameraShake* shake = stage->AddComponent<game::CameraShake>();
  EXPECT_EQ(game::CameraShake::myCameraShake(), shake);
  shake->ShakeCamera(game::CameraShake::kLootboxPower, game::CameraShake::kLootboxDuration);
  int moved = 0;
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    if (Vector3::Distance(stage->transform().position(), Vector3(1, 2, 3)) > 1e-6f) ++moved;
  }
  EXPECT_GE(moved, 4);  // 0.1 s of 0.02 s frames
  Frames(2);
  // An exact comparison, because the end of the shake must restore the stored position with
  // nothing left of the last offset.
  EXPECT_EQ(stage->transform().position(), Vector3(1, 2, 3));
}

}  // namespace
}  // namespace hud_camera_services_test

// The death camera in an empty scene: the still view of each mode, the glide toward the body,
// the floor height, a camera on its target, and the start from the driving camera.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/render_content.h"
#include "engine/render/renderer.h"
#include "game/foundation/foundation_calls.h"
#include "game/hud/death_camera.h"
#include "game/players/human_player.h"
#include "game/vehicles/tyx_camera.h"
#include "tests/game/foundation/foundation_fixture.h"

namespace hud_death_camera_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::DeathCamera;
using Mode = DeathCamera::DeathMode;

std::shared_ptr<engine::AppContent> Content() {
  auto content = std::make_shared<engine::AppContent>();
  engine::render::RegisterRenderContent(*content);
  content->AddScene("Level", [] {});
  return content;
}

bool SameRotation(Quaternion a, Quaternion b) { return std::abs(Quaternion::Dot(a, b)) > 0.99999f; }

// The camera at (0, 2, 0) facing +z, the start pose at (3, 4, -5) facing +x, the body 6 m
// away at (0, 2, 6); 50 frames a second.
class DeathCameraTest : public foundation_test::DeviceTest {
 protected:
  DeathCameraTest() : DeviceTest(Content()) {
    EXPECT_TRUE(engine::SceneManager::LoadScene("Level"));
    Frames(1);
    GameObject* go = GameObject::Create("DeathCamera");
    go->transform().SetPosition({0, 2, 0});
    camera_ = go->AddComponent<DeathCamera>();
    start_ = &GameObject::Create("Start")->transform();
    start_->SetPositionAndRotation({3, 4, -5}, Quaternion::Euler(0, 90, 0));
    body_ = &GameObject::Create("Body")->transform();
    body_->SetPosition({0, 2, 6});
  }

  engine::Transform& view() { return camera_->transform(); }
  float ToBody() const { return Vector3::Distance(camera_->transform().position(), body_->position()); }

  DeathCamera* camera_ = nullptr;
  engine::Transform* start_ = nullptr;
  engine::Transform* body_ = nullptr;
};

TEST_F(DeathCameraTest, HoldsTheViewOfTheDeathThenSettlesByTheBody) {
  struct Row {
    Mode mode;
    Vector3 stillPosition;
  };
  for (const Row& row : {Row{Mode::FP, {0, 2, 0}}, Row{Mode::CarTP, {3, 4, -5}}, Row{Mode::CarFP, {0, 2, 0}}}) {
    SCOPED_TRACE(static_cast<int>(row.mode));
    view().SetPositionAndRotation({0, 2, 0}, Quaternion::identity);
    camera_->Init(body_, 2.0f, *start_, row.mode);
    EXPECT_FALSE(camera_->enabled());
    Frames(95);  // 1.9 s
    EXPECT_EQ(view().position(), row.stillPosition);
    EXPECT_TRUE(SameRotation(view().rotation(), start_->rotation()));

    Frames(10);  // past 2 s: following
    EXPECT_TRUE(camera_->enabled());
    Frames(1000);
    EXPECT_NEAR(ToBody(), 2.0f, 0.01f);
    const Vector3 toBody = (body_->position() - view().position()).normalized();
    EXPECT_NEAR(Vector3::Dot(view().forward(), toBody), 1.0f, 1e-4f);
    EXPECT_GE(view().position().y, DeathCamera::MinHight);
  }
}

TEST_F(DeathCameraTest, ShowsTheDriversBodyAfterTheStillViewInFirstPersonCar) {
  GameObject* driver = GameObject::Create("Player");
  auto* player = driver->AddComponent<game::HumanPlayer>();  // no network view: the local one
  GameObject* model = GameObject::Create("Model");
  model->transform().SetParent(&driver->transform(), false);
  auto* renderer = model->AddComponent<engine::render::MeshRenderer>();
  renderer->SetEnabled(false);
  player->renderers.emplace_back(renderer);
  camera_->player = player;

  camera_->Init(body_, 6.0f, *start_, Mode::CarFP);
  Frames(95);
  EXPECT_FALSE(renderer->enabled());
  Frames(10);
  EXPECT_TRUE(renderer->enabled());
}

TEST_F(DeathCameraTest, KeepsAboveTheFloorAndStillOnItsTarget) {
  // A body in a pit: the camera stops at 1.5 m whatever the distance says.
  body_->SetPosition({0, -3, 6});
  camera_->Init(body_, 2.0f, *start_, Mode::FP);
  Frames(1200);
  EXPECT_FLOAT_EQ(view().position().y, DeathCamera::MinHight);

  // Exactly on the target: no direction, so the view stays as it was and nothing is NaN.
  body_->SetPosition(view().position());
  const Quaternion before = view().rotation();
  Frames(1);
  EXPECT_EQ(view().rotation(), before);
  const Vector3 at = view().position();
  EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));

  // A body that goes stops the following; the camera stays.
  engine::Destroy(&body_->gameObject());
  Frames(10);
  EXPECT_EQ(view().position(), at);
}

TEST_F(DeathCameraTest, StartsFromTheDrivingCameraInItsView) {
  GameObject* rigObject = GameObject::Create("Rig");
  rigObject->SetActive(false);  // its pose and fields are all that is read
  rigObject->transform().SetPositionAndRotation({-4, 5, 1}, Quaternion::Euler(10, 45, 0));
  auto* rig = rigObject->AddComponent<game::Tyx_Camera>();
  rig->TPSDistance = 8.0f;

  rig->cameraMode = game::Tyx_Camera::CameraMode::FPS;
  camera_->InitFromDrivingCamera(body_, *rig);
  EXPECT_EQ(view().position(), Vector3(0, 2, 0));
  EXPECT_TRUE(SameRotation(view().rotation(), rigObject->transform().rotation()));
  EXPECT_TRUE(camera_->IsInvoking(game::foundation_calls::kShow));
  EXPECT_FLOAT_EQ(camera_->distance, 8.0f);
  EXPECT_EQ(camera_->target.get(), body_);

  camera_->CancelInvoke();
  rig->cameraMode = game::Tyx_Camera::CameraMode::TPS;
  camera_->InitFromDrivingCamera(body_, *rig);
  EXPECT_EQ(view().position(), Vector3(-4, 5, 1));
  EXPECT_TRUE(SameRotation(view().rotation(), rigObject->transform().rotation()));
  EXPECT_FALSE(camera_->IsInvoking(game::foundation_calls::kShow));
}

}  // namespace
}  // namespace hud_death_camera_test

/*
 * Checks which camera the static accessor picks and how long it keeps it. The choice is cached and
 * made again only once the cached camera is no longer active, so the test builds cameras of
 * several depths and deactivates them one by one. With no camera left, the accessors return
 * neutral values.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "foundation_fixture.h"
#include "game/foundation/static_camera.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using engine::render::Camera;
using game::StaticCamera;

using StaticCameraTest = DeviceTest;

// The position differs per camera, so a position read through the accessor also shows which camera
// was chosen.
Camera* MakeCamera(const char* name, float depth, engine::Vector3 position) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(position);
  Camera* camera = go->AddComponent<Camera>();
  camera->SetDepth(depth);
  return camera;
}

TEST_F(StaticCameraTest, KeepsItsCameraWhileActiveThenTakesTheOneDrawnLast) {
  EXPECT_EQ(StaticCamera::Camera(), nullptr);
  EXPECT_EQ(StaticCamera::Position(), engine::Vector3::zero);
  // With no camera the distance is the largest float, so a test for being near enough fails by
  // itself.
  EXPECT_EQ(StaticCamera::DistanceFromCamera({1, 0, 0}), std::numeric_limits<float>::max());

  Camera* low = MakeCamera("low", -1.0f, {1, 0, 0});
  Camera* first = MakeCamera("first", 2.0f, {2, 0, 0});
  Camera* second = MakeCamera("second", 2.0f, {3, 0, 0});
  Camera* disabled = MakeCamera("disabled", 9.0f, {4, 0, 0});
  disabled->SetEnabled(false);
  EXPECT_EQ(StaticCamera::Camera(), first);  // highest depth, the earlier of a tie
  EXPECT_EQ(StaticCamera::Object(), &first->gameObject());
  EXPECT_EQ(StaticCamera::Transform(), &first->transform());
  EXPECT_EQ(StaticCamera::Position(), engine::Vector3(2, 0, 0));
  // From (2, 0, 0) to (2, 3, 4) the offset is (0, 3, 4), whose length is 5.
  EXPECT_FLOAT_EQ(StaticCamera::DistanceFromCamera({2, 3, 4}), 5.0f);

  // A deeper camera does not take over while the cached one stays active.
  Camera* top = MakeCamera("top", 5.0f, {5, 0, 0});
  EXPECT_EQ(StaticCamera::Camera(), first);

  // Each step removes the current choice, and the deepest camera left follows: 5, then 2, then -1.
  // The disabled camera at depth 9 is passed over to the end, where the answer is null.
  const struct {
    GameObject* deactivate;
    Camera* next;
  } steps[] = {{&first->gameObject(), top}, {&top->gameObject(), second}, {&second->gameObject(), low},
               {&low->gameObject(), nullptr}};
  for (const auto& step : steps) {
    step.deactivate->SetActive(false);
    EXPECT_EQ(StaticCamera::Camera(), step.next) << step.deactivate->name();
  }
  EXPECT_EQ(StaticCamera::Position(), engine::Vector3::zero);
  EXPECT_EQ(StaticCamera::Rotation(), engine::Quaternion::identity);
}

}  // namespace
}  // namespace foundation_test

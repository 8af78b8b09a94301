/*
 * Checks two scene helpers against a running device: the projection of a world point onto a
 * canvas, and a physics force that is delayed by a frame. The first test works out its expected
 * points from the camera's view angle; the second steps frames and watches both the body's
 * velocity and the helper component that carries the force.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "foundation_fixture.h"
#include "game/foundation/canvas_extensions.h"
#include "game/foundation/rigidbody_extensions.h"

namespace foundation_test {
namespace {

using engine::GameObject;

using SceneExtensionsTest = DeviceTest;

TEST_F(SceneExtensionsTest, WorldToCanvasIsRelativeToTheCanvasCentre) {
  GameObject* eye = GameObject::Create("Eye");
  eye->SetTag("MainCamera");
  engine::render::Camera* camera = eye->AddComponent<engine::render::Camera>();
  GameObject* hud = GameObject::Create("Hud");
  engine::ui::RectTransform* rect = hud->AddComponent<engine::ui::RectTransform>();
  rect->SetSizeDelta({800, 600});
  engine::ui::Canvas* canvas = hud->AddComponent<engine::ui::Canvas>();
  // Read back instead of assumed to be 800 by 600, so the expected points follow the size the rect
  // has once the canvas is there.
  const float w = rect->rect().width;
  const float h = rect->rect().height;
  ASSERT_GT(w, 0.0f);

  const float top = std::tan(30.0f * engine::Mathf::Deg2Rad) * 10.0f;  // the top edge at 10 m (60° view)
  // The x and y are offsets from the canvas centre and z is the distance ahead. At 20 m the
  // visible half height doubles from about 5.77 to 11.55, so a point 5.77 down lies halfway to the
  // edge, at -h/4.
  const struct {
    engine::Vector3 world;
    engine::Vector3 canvas;
  } cases[] = {{{0, 0, 10}, {0, 0, 10}}, {{0, top, 10}, {0, h / 2, 10}}, {{0, -top, 20}, {0, -h / 4, 20}}};
  for (const auto& c : cases) {
    // A null camera must give the same result as passing the one tagged MainCamera.
    for (const engine::render::Camera* through : {static_cast<const engine::render::Camera*>(nullptr),
                                                  static_cast<const engine::render::Camera*>(camera)}) {
      const engine::Vector3 got = game::CanvasExtensions::WorldToCanvas(*canvas, c.world, through);
      EXPECT_NEAR(got.x, c.canvas.x, 0.01f);
      EXPECT_NEAR(got.y, c.canvas.y, 0.01f);
      EXPECT_NEAR(got.z, c.canvas.z, 0.01f);
    }
  }
}

TEST_F(SceneExtensionsTest, AForceNextFrameArrivesOnceAndTheHelperGoes) {
  GameObject* crate = GameObject::Create("Crate");
  engine::physics::Rigidbody* body = crate->AddComponent<engine::physics::Rigidbody>();
  // With gravity off, the velocity can only come from the force.
  body->SetUseGravity(false);
  game::RigidbodyExtensions::AddForceNextFrame(*body, {0, 0, 50});
  EXPECT_NE(crate->GetComponent<game::RigidbodyCoroutineHelper>(), nullptr);
  // The call only attaches the helper; the body must not move before a frame runs.
  EXPECT_EQ(body->velocity(), engine::Vector3::zero);
  Frames(3);
  EXPECT_EQ(crate->GetComponent<game::RigidbodyCoroutineHelper>(), nullptr);
  EXPECT_GT(body->velocity().z, 0.0f);
  const float speed = body->velocity().z;
  Frames(3);
  EXPECT_FLOAT_EQ(body->velocity().z, speed);  // a force of one step, not a lasting one
}

}  // namespace
}  // namespace foundation_test

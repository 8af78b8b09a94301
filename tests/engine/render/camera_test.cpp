// Camera projection, lookups, the render pass's culling and visibility.

#include <cmath>

#include "engine/render/render_system.h"
#include "engine/render/screen.h"
#include "tests/engine/render/render_fixture.h"

namespace render_test {
namespace {

// The tolerance holds for each axis on its own, not for the distance between the points.
void ExpectNear(Vector3 a, Vector3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

using CameraTest = RenderTest;

// The viewport is given in fractions of the target. The divisor shrinks 1920x1080 into a texture
// size: 15 gives 128x72.
struct ProjectionCase {
  const char* label;
  bool orthographic;
  Rect viewport;
  int textureDivisor;  // 0: the screen
};

// Takes each kind of camera through screen, viewport and world coordinates in both directions. The
// eye is off the origin and turned on two axes, so a mistake in the view matrix cannot hide behind
// zeros.
TEST_F(CameraTest, ProjectionRoundTripsAndMapsTheForwardAxisToTheViewportCentre) {
  const ProjectionCase cases[] = {
      {"perspective", false, {0, 0, 1, 1}, 0},
      {"orthographic", true, {0, 0, 1, 1}, 0},
      {"perspective right half", false, {0.5f, 0, 0.5f, 1}, 0},
      {"orthographic right half", true, {0.5f, 0, 0.5f, 1}, 0},
      {"perspective 1/15 texture", false, {0, 0, 1, 1}, 15},
      {"orthographic 1/15 texture", true, {0, 0, 1, 1}, 15},
  };
  const Vector3 eye{3, 2, -5};
  const Vector3 euler{10, 30, 0};
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(c.label);
    Camera* cam = MakeCamera(c.label, eye, euler);
    cam->SetOrthographic(c.orthographic);
    cam->SetRect(c.viewport);
    if (c.textureDivisor > 0) {
      cam->SetTargetTexture(std::make_shared<RenderTexture>(1920 / c.textureDivisor, 1080 / c.textureDivisor, 0));
      EXPECT_EQ(cam->pixelWidth(), 128);
      EXPECT_EQ(cam->pixelHeight(), 72);
    }
    const Rect px = cam->pixelRect();
    const Vector3 ahead = eye + cam->transform().forward() * 10.0f;
    // The right-half camera's rectangle starts at x 960 and is 960 wide, so the point ahead must
    // land at (1440, 540) with depth 10.
    ExpectNear(cam->WorldToScreenPoint(ahead), {px.x + px.width / 2, px.y + px.height / 2, 10.0f}, 1e-2f);
    // Viewport coordinates are relative to the camera's own rectangle, so the centre is 0.5 in all
    // cases.
    ExpectNear(cam->WorldToViewportPoint(ahead), {0.5f, 0.5f, 10.0f}, 1e-4f);

    for (Vector3 world : {Vector3{4, 3, 10}, Vector3{-20, 5, 40}, Vector3{2, -1, 1}}) {
      // Float error grows with the size of the coordinates, so the tolerance does too: (-20, 5,
      // 40) has length 45 and is allowed about 0.092.
      ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(world)), world, 2e-3f * (1 + world.magnitude()));
      ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(world)), world, 2e-3f * (1 + world.magnitude()));
    }
    // The opposite round trip, from a pixel and a depth. The offset of 100 by 50 is inside even
    // the 128x72 texture.
    const Vector3 screen{px.x + 100, px.y + 50, 25};
    ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(screen)), screen, 2e-2f);

    // The ray through a screen point passes through the world point it projects from.
    const Vector3 target{4, 3, 10};
    const Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint(target));
    // With a unit direction, the dot product is the distance along the ray to the point nearest
    // the target. If the ray missed, that point would lie off the target.
    const Vector3 along = ray.GetPoint(Vector3::Dot(target - ray.origin, ray.direction));
    ExpectNear(along, target, 1e-2f);
    GameObject* go = &cam->gameObject();
    Destroy(go);
  }
}

// Points behind the camera are still projected, and z is their signed distance along the view
// axis, here -7 in both modes. Only that sign tells them from points in front.
TEST_F(CameraTest, PointsBehindTheCameraHaveNegativeDepth) {
  Camera* cam = MakeCamera("cam");
  EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, -7}).z, -7.0f, 1e-4f);
  cam->SetOrthographic(true);
  EXPECT_NEAR(cam->WorldToScreenPoint({1, 0, -7}).z, -7.0f, 1e-4f);
}

// No frame runs in this test: a camera without a target texture must report the new size right
// after SetResolution.
TEST_F(CameraTest, ScreenResolutionChangesAtOnceAndSizesTheCameras) {
  Camera* cam = MakeCamera("cam");
  EXPECT_EQ(cam->pixelWidth(), 1920);
  Screen::Current().SetResolution(1280, 720, true);
  EXPECT_EQ(Screen::Current().width(), 1280);
  EXPECT_EQ(cam->pixelHeight(), 720);
  Screen::Current().SetResolution(0, 720, true);  // refused
  EXPECT_EQ(Screen::Current().width(), 1280);
}

TEST_F(CameraTest, CullingHonoursMaskLayerDistancesAndTheFrustum) {
  Camera* cam = MakeCamera("cam");
  cam->SetFarClipPlane(500);
  // Clears bit 8 alone, which hides layer 8 and keeps the other layers.
  cam->SetCullingMask(~(1 << 8));
  // A zero entry sets no limit of its own: layer 0 keeps 0 here and its box at 20 is still seen,
  // up to the far plane at 500.
  Camera::LayerDistances distances{};
  distances[9] = 50;
  cam->SetLayerCullDistances(distances);
  struct Case {
    const char* name;
    Vector3 position;
    int layer;
    bool visible;
  };
  // The cases work in pairs: the boxes at 20 on layers 0 and 8 differ only in layer, and the two
  // on layer 9 lie on either side of its limit of 50.
  const Case cases[] = {
      {"ahead", {0, 0, 20}, 0, true},
      {"masked layer", {0, 0, 20}, 8, false},
      {"within layer distance", {0, 0, 45}, 9, true},
      {"past layer distance", {0, 0, 60}, 9, false},
      {"past far plane", {0, 0, 510}, 0, false},
      {"behind", {0, 0, -20}, 0, false},
      {"outside on the side", {100, 0, 20}, 0, false},
      {"large box reaching into view", {10, 0, 20}, 0, true},
  };
  std::vector<MeshRenderer*> boxes;
  for (const Case& c : cases) {
    // rfind from position 0 is a starts-with test, so only the "large" case gets the box 18 units
    // wide.
    boxes.push_back(MakeBox(c.name, c.position, std::string(c.name).rfind("large", 0) == 0 ? Vector3{18, 1, 1} : Vector3::one, c.layer));
  }
  Frame();
  // Visibility is settled by the render pass, so a frame must run between placing the boxes and
  // asking.
  for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i]->isVisible(), cases[i].visible) << cases[i].name;

  // Spherical culling measures the straight distance: 40 ahead and 30 aside is 50.
  cam->SetLayerCullSpherical(true);
  // At z 41 the centre is 50.8 away in a straight line, just past the limit of 50, while its depth
  // of 41 is within it. Spherical culling hides the box and culling by depth shows it.
  MeshRenderer* aside = MakeBox("aside", {30, 0, 41}, Vector3::one, 9);
  Frame();
  EXPECT_FALSE(aside->isVisible());
  cam->SetLayerCullSpherical(false);
  Frame();
  EXPECT_TRUE(aside->isVisible());
}

// Each move is followed by two frames: the first fires the hook and the second must not fire it
// again.
TEST_F(CameraTest, VisibilityHooksFireOncePerChange) {
  MakeCamera("cam");
  MeshRenderer* box = MakeBox("box", {0, 0, 10});
  auto* probe = box->gameObject().AddComponent<RenderProbe>();
  Frame();
  Frame();
  EXPECT_EQ(probe->visible, 1);
  box->transform().SetPosition({0, 0, -10});
  Frame();
  Frame();
  EXPECT_EQ(probe->invisible, 1);
  EXPECT_FALSE(box->isVisible());
  box->transform().SetPosition({0, 0, 10});
  Frame();
  EXPECT_EQ(probe->visible, 2);
  // A disabled renderer is no longer seen.
  box->SetEnabled(false);
  Frame();
  EXPECT_EQ(probe->invisible, 2);
  EXPECT_FALSE(box->isVisible());
}

// Moves its object in LateStep, as a follow camera or a late pose would.
class MoveLate : public Behaviour {
  BC_COMPONENT(MoveLate, Behaviour)

 public:
  Vector3 to;
  void LateStep() override { transform().SetPosition(to); }
};

// The box starts behind the camera and comes in front only in LateStep, so culling done before the
// late steps would miss it.
TEST_F(CameraTest, TheRenderPassSeesWhatLateStepsMoved) {
  MakeCamera("cam");
  MeshRenderer* box = MakeBox("box", {0, 0, -10});
  box->gameObject().AddComponent<MoveLate>()->to = {0, 0, 10};
  Frame();
  EXPECT_TRUE(box->isVisible());
}

// Cameras render from the lowest depth to the highest, whatever their order of creation: back at
// -1, front at 5, mirror at 10.
TEST_F(CameraTest, RendersByDepthAndReportsTheCurrentCamera) {
  std::vector<std::string> journal;
  Camera* front = MakeCamera("front");
  front->SetDepth(5);
  Camera* back = MakeCamera("back");
  back->SetDepth(-1);
  Camera* mirror = MakeCamera("mirror");
  mirror->SetDepth(10);
  mirror->SetTargetTexture(std::make_shared<RenderTexture>(64, 64, 16));
  for (Camera* c : {front, back, mirror}) {
    auto* p = c->gameObject().AddComponent<RenderProbe>();
    p->journal = &journal;
    p->label = c->name();
  }
  Camera::onPostRender().Subscribe([&journal](Camera& c) { journal.push_back("after " + c.name()); });
  // No pass has run yet, so there is no last camera to report.
  EXPECT_EQ(Camera::current(), nullptr);
  Frame();
  // For each camera, the hooks on its own object run before the global onPostRender event.
  EXPECT_EQ(journal, (std::vector<std::string>{"back:pre:back", "back:post:back", "after back", "front:pre:front",
                                               "front:post:front", "after front", "mirror:pre:mirror",
                                               "mirror:post:mirror", "after mirror"}));
  // Outside the pass: the last camera the previous pass rendered.
  EXPECT_EQ(Camera::current(), mirror);
  // Rendering creates the texture without an explicit call and stamps it with the same frame as
  // its camera.
  EXPECT_EQ(mirror->targetTexture()->renderedFrame(), mirror->renderedFrame());
  EXPECT_TRUE(mirror->targetTexture()->IsCreated());
  // The screenshot has the screen's width, not the 64 of the texture that was rendered last.
  EXPECT_EQ(CaptureScreenshotAsTexture()->width(), 1920);

  // Screen cameras first, higher depth first, then texture cameras.
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{front, back, mirror}));
  EXPECT_EQ(Camera::main(), nullptr);
  back->gameObject().SetTag("MainCamera");
  mirror->gameObject().SetTag("MainCamera");
  // Both tagged cameras qualify, and back wins although mirror has the higher depth, as screen
  // cameras come before texture cameras. A disabled camera, or one on an inactive object, drops
  // out.
  EXPECT_EQ(Camera::main(), back);
  back->SetEnabled(false);
  EXPECT_EQ(Camera::main(), mirror);
  mirror->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, MirroredProjectionSwapsLeftAndRightAndResets) {
  Camera* cam = MakeCamera("mirror");
  const Vector3 right{5, 0, 10};
  const float normal = cam->WorldToViewportPoint(right).x;
  cam->ResetWorldToCameraMatrix();
  cam->ResetProjectionMatrix();
  // Multiplied on the right, the scale flips x in view space before the projection. A point at
  // viewport x 0.5 + d therefore lands at 0.5 - d, which is 1 - normal.
  cam->SetProjectionMatrix(cam->projectionMatrix() * Matrix4x4::Scale({-1, 1, 1}));
  EXPECT_NEAR(cam->WorldToViewportPoint(right).x, 1.0f - normal, 1e-5f);
  // Mirroring reverses the winding of triangles on screen, which is why inverted culling goes with
  // such a projection.
  GL::SetInvertCulling(true);
  EXPECT_TRUE(GL::invertCulling());
  cam->ResetProjectionMatrix();
  EXPECT_NEAR(cam->WorldToViewportPoint(right).x, normal, 1e-5f);
}

}  // namespace
}  // namespace render_test

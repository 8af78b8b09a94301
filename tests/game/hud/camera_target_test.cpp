// On-screen target markers on a 1920 x 1080 screen, seen from a fixed camera at the origin
// looking along +z: distance texts, placement on and off screen, fading near the camera, the
// preview's timeline and the manager's pool of markers.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "game/hud/camera_target_manager.h"
#include "game/hud/camera_target_v2.h"
#include "tests/game/hud/canvas_content.h"

namespace hud_camera_target_test {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using game::CameraTargetManager;
using game::CameraTargetV2;

// Shows markers through CameraTargetManager and compares their screen position, parts and fader
// with values worked out from the camera. The fixture sets the screen size and makes a camera and
// a target but no manager, so a test calls AddManager before Show. Show moves the shared target
// and asks the manager for a marker; the marker places itself during the frames that follow, so
// positions are read only after stepping. The expected fades and preview times are counted in
// steps of this length.
constexpr double kFrame = 1.0 / 60.0;

// Adds the marker's two resource files to the temporary folder that already holds the controls'
// sprite. The source paths are relative, so the tests must run from the directory that contains
// content/; copy_file throws if a file is not found.
fs::path MarkerResources() {
  const fs::path dir = hud_test::CanvasResources("hud-camera-target");
  for (const char* name : {"marker_target", "marker_arrow"}) {
    fs::copy_file(fs::path("content/resources") / (std::string(name) + ".json"),
                  dir / "resources" / (std::string(name) + ".json"));
  }
  return dir;
}

class CameraTargetTest : public foundation_test::DeviceTest {
 protected:
  CameraTargetTest() : DeviceTest(hud_test::CanvasContent(), MarkerResources()) {
    engine::render::Screen::Current().SetResolution(1920, 1080, true);
    camera_ = GameObject::Create("Camera")->AddComponent<engine::render::Camera>();
    target_ = GameObject::Create("Target");
  }
  ~CameraTargetTest() override { fs::remove_all(contentDir_); }

  // The ASSERT macros need a function returning void, and a failure leaves only this function, not
  // the test that called it.
  void AddManager() {
    GameObject* root = engine::Instantiate(engine::TemplateRef("CameraTargetManager"));
    ASSERT_NE(root, nullptr);
    manager_ = CameraTargetManager::Instance();
    ASSERT_NE(manager_, nullptr);
  }
  // Moves the one shared target_, so a marker already following it moves as well. Needs AddManager
  // first, since ShowTarget gives null without a manager.
  CameraTargetV2* Show(Vector3 at) {
    target_->transform().SetPosition(at);
    CameraTargetV2* marker = CameraTargetManager::ShowTarget(target_->transform());
    EXPECT_NE(marker, nullptr);
    return marker;
  }
  // An unset part counts as inactive, so expecting false also passes for a part that does not
  // exist.
  static bool Active(const auto& part) { return part && part->gameObject().activeSelf(); }
  static Vector2 At(const CameraTargetV2& marker) {
    const Vector3 p = marker.transform().position();
    return {p.x, p.y};
  }

  engine::render::Camera* camera_ = nullptr;
  GameObject* target_ = nullptr;
  CameraTargetManager* manager_ = nullptr;
};

// Metres are cut, not rounded: 150.7 reads 150m and 0.4 reads 0m. Kilometres start above 200, not
// at it: 200.0 is still 200m while 200.5 becomes 0.2km, with one decimal.
TEST(CameraTargetText, DistanceTexts) {
  const struct {
    float metres;
    const char* text;
  } cases[] = {{150.7f, "150m"}, {200.0f, "200m"}, {200.5f, "0.2km"}, {1234.0f, "1.2km"}, {0.4f, "0m"}};
  for (const auto& c : cases) EXPECT_EQ(CameraTargetV2::DistanceText(c.metres), c.text) << c.metres;
}

TEST_F(CameraTargetTest, TheDistanceTextIsEmptyWhenSwitchedOffOrPreviewing) {
  AddManager();
  CameraTargetV2* marker = Show({0, 0, 150.7f});
  Frames(1, kFrame);
  EXPECT_EQ(marker->distance->text(), "150m");
  marker->DisplayDistance = false;
  Frames(1, kFrame);
  EXPECT_EQ(marker->distance->text(), "");
  // Switched on again first, so that only the preview can be the reason for the empty text.
  marker->DisplayDistance = true;
  marker->ShowPreview(false);
  Frames(1, kFrame);
  EXPECT_EQ(marker->distance->text(), "");
}

TEST_F(CameraTargetTest, PlacementOnAndOffTheScreen) {
  AddManager();
  CameraTargetV2* marker = Show({0, 0, 10});
  const Vector2 size = marker->size;
  // The edge checks below use this size as their margin: a marker pushed to the left edge sits at
  // x = 64.
  ASSERT_EQ(size, Vector2(64, 64));

  {
    SCOPED_TRACE("on screen");
    Frames(2, kFrame);  // the interface lays a new marker out once after its first late step
    const Vector3 projected = camera_->WorldToScreenPoint(target_->transform().position());
    EXPECT_LT(Vector2::Distance(At(*marker), {projected.x, projected.y}), 0.01f);
    EXPECT_FALSE(Active(marker->arrow));
    EXPECT_TRUE(Active(marker->text));
    EXPECT_TRUE(Active(marker->distance));
  }
  {
    SCOPED_TRACE("off screen to the left, ahead");
    // Far to the left but level with the camera, so x is held at the margin while y stays at half
    // the height, 540.
    target_->transform().SetPosition({-100, 0, 10});
    Frames(1, kFrame);
    EXPECT_NEAR(At(*marker).x, size.x, 0.01f);
    EXPECT_NEAR(At(*marker).y, 540.0f, 0.5f);
    EXPECT_TRUE(Active(marker->arrow));
    EXPECT_FALSE(Active(marker->text));
    EXPECT_LT(marker->directionAngleHorizontal, 0.0f);  // to the left of forward
    // By this formula a target at -90 degrees, straight to the left, leaves the arrow unturned,
    // and one at -60 turns it by -30.
    const engine::Quaternion turn = engine::Quaternion::Euler(0, 0, -90.0f - marker->directionAngleHorizontal);
    EXPECT_NEAR(engine::Quaternion::Angle(marker->arrow->transform().localRotation(), turn), 0.0f, 0.05f);
  }
  {
    SCOPED_TRACE("behind the camera");
    target_->transform().SetPosition({5, 0, -10});
    Frames(1, kFrame);
    const Vector3 projected = camera_->WorldToScreenPoint(target_->transform().position());
    // Behind the camera the projected x is clamped first and then mirrored, and y goes to the
    // lower margin. A projection at x = 500 puts the marker at 1420.
    const float clamped = std::clamp(projected.x, size.x, 1920.0f - size.x);
    EXPECT_NEAR(At(*marker).x, 1920.0f - clamped, 0.01f);
    EXPECT_NEAR(At(*marker).y, size.y, 0.01f);
  }
  {
    SCOPED_TRACE("behind, inside a target rect from (400, 200) to (1400, 900)");
    GameObject* area = GameObject::Create("Area");
    engine::ui::RectOf(*area).SetSizeDelta({1000, 700});
    area->transform().SetPosition({900, 550, 0});
    manager_->targetRect = &engine::ui::RectOf(*area);
    // Right, far left and close behind: in each case x must stay between 464 and 1336, the rect
    // less the 64 margin, and y must be 264.
    for (const Vector3 at : {Vector3(5, 0, -10), Vector3(-300, 40, -10), Vector3(300, -40, -1)}) {
      target_->transform().SetPosition(at);
      Frames(1, kFrame);
      const Vector2 p = At(*marker);
      EXPECT_GE(p.x, 400.0f + size.x) << at.x;
      EXPECT_LE(p.x, 1400.0f - size.x) << at.x;
      EXPECT_NEAR(p.y, 200.0f + size.y, 0.01f) << at.x;
    }
    // Back to the whole screen for the block that follows, which uses the same manager and marker.
    manager_->targetRect = nullptr;
  }
  {
    SCOPED_TRACE("not always on screen");
    marker->alwaysInScreen = false;
    target_->transform().SetPosition({-100, 0, 10});
    Frames(1, kFrame);
    // Twice the screen size in both directions: the marker is parked out of sight, not held at the
    // edge.
    EXPECT_EQ(At(*marker), Vector2(3840, 2160));
  }
}

TEST_F(CameraTargetTest, AMarkerAtTheCameraFadesOutAndComesBack) {
  AddManager();
  CameraTargetV2* marker = Show({0, 0, 1.0f});
  ASSERT_TRUE(marker->fader);
  Frames(1, kFrame);
  // Each step covers 5 * dt of what is left to the goal, so the first frame takes alpha from 1 to
  // 11/12, about 0.917. After 60 frames (11/12)^60 is about 0.005, under the limit below.
  EXPECT_NEAR(marker->fader->alpha(), 1.0f - 5.0f * kFrame, 1e-4f);
  Frames(59, kFrame);
  EXPECT_LT(marker->fader->alpha(), 0.01f);
  target_->transform().SetPosition({0, 0, 2.0f});
  const float before = marker->fader->alpha();
  Frames(1, kFrame);
  // The same step toward 1: from about 0.005 one frame reaches about 0.088.
  EXPECT_NEAR(marker->fader->alpha(), before + (1.0f - before) * 5.0f * kFrame, 1e-4f);
}

TEST_F(CameraTargetTest, PreviewTimeline) {
  AddManager();
  CameraTargetV2* marker = Show({0, 0, 10});
  Frames(2, kFrame);
  const Vector2 home = At(*marker);
  const Vector3 spotWorld = CameraTargetV2::PreviewPosition();
  const Vector2 spot{spotWorld.x, spotWorld.y};
  // Keeps the half-way checks meaningful: with the two places close together, being away from both
  // would prove nothing.
  ASSERT_GT(Vector2::Distance(home, spot), 100.0f);
  marker->ShowPreview(false);

  Frames(9, kFrame);  // half way in
  EXPECT_GT(Vector2::Distance(At(*marker), home), 1.0f);
  EXPECT_GT(Vector2::Distance(At(*marker), spot), 1.0f);
  // Twenty frames in all are 0.33 s, just past the 0.3 s flight in.
  Frames(11, kFrame);
  EXPECT_LT(Vector2::Distance(At(*marker), spot), 0.01f);
  EXPECT_NEAR(marker->transform().localScale().x, 1.2f, 1e-4f);
  // Now 190 frames, or 3.17 s, short of the 3.3 s at which the hold ends.
  Frames(170, kFrame);  // still holding before 0.3 s + 3 s
  EXPECT_TRUE(marker->DisplayPreview);
  EXPECT_LT(Vector2::Distance(At(*marker), spot), 0.01f);
  Frames(30, kFrame);  // flown back
  Frames(2, kFrame);
  EXPECT_FALSE(marker->DisplayPreview);
  // Both timers are back at their full values, so another preview can start from the beginning.
  EXPECT_FLOAT_EQ(marker->previewTimer, CameraTargetV2::PREVIEW_TIME);
  EXPECT_FLOAT_EQ(marker->previewFadeTimer, CameraTargetV2::PREVIEW_FADE_TIME);
  Frames(1, kFrame);
  EXPECT_LT(Vector2::Distance(At(*marker), home), 0.01f);
  EXPECT_NEAR(marker->transform().localScale().x, 1.0f, 1e-4f);

  // Started by the manager: at the spot in the first frame.
  CameraTargetManager::HideTarget(*marker);
  CameraTargetV2* second = CameraTargetManager::ShowTarget(target_->transform(), "Car", true, false, true);
  ASSERT_NE(second, nullptr);
  Frames(1, kFrame);
  EXPECT_LT(Vector2::Distance(At(*second), spot), 0.01f);
  EXPECT_EQ(second->Text(), "Car");
  EXPECT_EQ(second->Image(), manager_->defaultTarget);
}

TEST_F(CameraTargetTest, TheManagerPoolsAndFindsMarkers) {
  // With no manager in the scene the static calls answer null and false.
  EXPECT_EQ(CameraTargetManager::ShowTarget(target_->transform()), nullptr);
  EXPECT_FALSE(CameraTargetManager::HideTarget(target_->transform()));
  AddManager();
  CameraTargetV2* marker = Show({0, 0, 10});
  EXPECT_EQ(CameraTargetManager::FindTarget(target_->transform()), marker);
  EXPECT_EQ(marker->transform().parent(), &manager_->transform());
  GameObject* other = GameObject::Create("Other");
  EXPECT_EQ(CameraTargetManager::FindTarget(other->transform()), nullptr);
  EXPECT_TRUE(CameraTargetManager::HideTarget(target_->transform()));
  // Hiding only deactivates the marker, so the pointer stays valid and the next ShowTarget can
  // hand out the same object for another target.
  EXPECT_FALSE(marker->gameObject().activeSelf());
  EXPECT_FALSE(CameraTargetManager::HideTarget(*marker));
  EXPECT_EQ(CameraTargetManager::ShowTarget(other->transform()), marker);  // the same object again
  EXPECT_TRUE(marker->gameObject().activeSelf());
  manager_->SetEnabled(false);
  // A disabled manager counts as none, although its object still exists.
  EXPECT_EQ(CameraTargetManager::Instance(), nullptr);
}

}  // namespace
}  // namespace hud_camera_target_test

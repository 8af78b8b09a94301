// The spawn picker on one device with a known map camera: icons at the projected points and
// larger while hovered, a press that flies the camera to the point, and a press while a spawn
// runs.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/net/settings.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "game/match/kz_spawn_point.h"
#include "game/match/kz_spawn_points_selector.h"
#include "game/match/spawn_manager.h"
#include "tests/support/device_fixture.h"

namespace match_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using engine::ui::GUIDrawItem;
using game::kz_SpawnPointsSelector;

std::shared_ptr<engine::AppContent> PickerContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::net::RegisterNetContent(*content);
  content->AddScene("Picker", [] {
    GameObject::Create("SpawnManager")->AddComponent<game::SpawnManager>();
    // The points lie 40 m apart on one line, A at x = -20 and B at x = 20.
    for (float x : {-20.0f, 20.0f}) {
      GameObject* point = GameObject::Create(x < 0.0f ? "PointA" : "PointB");
      point->transform().SetPosition({x, 0.0f, 10.0f});
      point->AddComponent<game::kz_SpawnPoint>()->team = game::Team::Police;
    }
    GameObject* cameraObject = GameObject::Create("MapCamera");
    cameraObject->transform().SetPosition({0.0f, 60.0f, 0.0f});
    // The camera looks at the middle between the two points, which puts A on the left of the
    // picture and B on the right. The tests tell the icons apart by that.
    cameraObject->transform().LookAt(Vector3{0.0f, 0.0f, 10.0f});
    cameraObject->AddComponent<engine::render::Camera>();
    auto* picker = cameraObject->AddComponent<kz_SpawnPointsSelector>();
    picker->SpawnPointIcon = std::make_shared<engine::render::Texture>("Icon", 16, 16);
    // Differs from the 16-pixel texture on purpose: the drawn width must follow IconSize and not
    // the image.
    picker->IconSize = 10.0f;
    picker->IconSelectColor = {1.0f, 1.0f, 0.0f, 1.0f};
    picker->TransitionDuration = 1.5f;
  });
  return content;
}

class SpawnPicker : public test_support::DeviceFixture {
 protected:
  SpawnPicker() {
    Start({}, PickerContent());
    engine::SceneManager::LoadScene("Picker");
    Frames(2);
    picker_ = engine::FindFirst<kz_SpawnPointsSelector>();
    pointA_ = engine::GameObject::Find("PointA")->GetComponent<game::kz_SpawnPoint>();
  }
  std::vector<GUIDrawItem> Icons() {
    std::vector<GUIDrawItem> icons;
    // The draw data can hold other kinds of item, so the texture items are picked out. The picker
    // draws one for each point.
    for (const auto& item : engine::ui::GUI::drawData(device())) {
      if (item.kind == GUIDrawItem::Kind::Texture) icons.push_back(item);
    }
    return icons;
  }
  // Moves the pointer onto point A's icon.
  void Hover() {
    // Asks for the rectangle of the icon at its normal size. The larger one covers the same spot,
    // so the pointer stays on the icon once it grows.
    const engine::Rect rect = picker_->IconRect(*pointA_, false);
    // Icon rectangles are in GUI coordinates and the injected mouse takes screen coordinates, so
    // the centre has to be converted.
    engine::input::DeviceInput::Of(device()).InjectMouseMove(
        engine::ui::GUIUtility::GUIToScreenPoint(rect.center()));
    Frames(1);
  }
  // The frame between down and up lets the picker see the button held. Nothing runs after the
  // release, so a test reads the state straight after the press was handled.
  void Press() {
    engine::input::DeviceInput::Of(device()).InjectMouseButtonDown(0);
    Frames(1);
    engine::input::DeviceInput::Of(device()).InjectMouseButtonUp(0);
  }

  kz_SpawnPointsSelector* picker_ = nullptr;
  game::kz_SpawnPoint* pointA_ = nullptr;
};

TEST_F(SpawnPicker, IconsStandOnTheProjectedPointsAndGrowWhileHovered) {
  const std::vector<GUIDrawItem> icons = Icons();
  ASSERT_EQ(icons.size(), 2u);
  const engine::Vector2 projected = engine::ui::GUIUtility::ScreenToGUIPoint(
      engine::ui::RectTransformUtility::WorldToScreenPoint(picker_->m_Camera.get(), pointA_->transform().position()));
  // The order of the draw items is not relied on. The icon further left belongs to point A.
  const GUIDrawItem& a = icons[0].rect.x < icons[1].rect.x ? icons[0] : icons[1];
  EXPECT_NEAR(a.rect.x + a.rect.width / 2.0f, projected.x, 0.01f);
  // GUI y grows downwards, so y plus height is the lower edge: the icon stands on its point like a
  // pin and is centred only sideways.
  EXPECT_NEAR(a.rect.y + a.rect.height, projected.y, 0.01f);
  EXPECT_FLOAT_EQ(a.rect.width, 10.0f);
  EXPECT_EQ(a.tint, engine::Color::white);

  Hover();
  Frames(1);
  const std::vector<GUIDrawItem> hovered = Icons();
  const GUIDrawItem& big = hovered[0].rect.x < hovered[1].rect.x ? hovered[0] : hovered[1];
  // Hovering enlarges the icon by a quarter, from 10 to 12.5, and gives it IconSelectColor.
  EXPECT_FLOAT_EQ(big.rect.width, 12.5f);
  EXPECT_EQ(big.tint, (engine::Color{1.0f, 1.0f, 0.0f, 1.0f}));
}

TEST_F(SpawnPicker, APressFliesTheCameraToThePointAndEndsThePicker) {
  Hover();
  Press();
  // The icons are switched off by the press itself, not at the end of the flight.
  EXPECT_FALSE(picker_->DrawSpawns);
  Frames(2);
  EXPECT_TRUE(Icons().empty());
  // With the press and the two frames before, about 0.86 s of the 1.5 s flight have passed. The
  // next 40 frames bring it to about 1.66 s, so the flight is over and the picker has switched off
  // its object.
  Frames(40);  // 0.8 s: on the way
  EXPECT_TRUE(picker_->gameObject().activeSelf());
  Frames(40);
  EXPECT_FALSE(picker_->gameObject().activeSelf());
  const Vector3 at = picker_->transform().position();
  EXPECT_NEAR(at.x, -20.0f, 1e-3f);
  // Point A lies at y = 0, so the camera's final height equals the constant itself.
  EXPECT_NEAR(at.y, game::kz_SpawnPointsSelector::kHeightAbovePoint, 1e-3f);
  EXPECT_NEAR(at.z, 10.0f, 1e-3f);
}

TEST_F(SpawnPicker, APressWhileASpawnRunsDoesNothing) {
  auto* manager = engine::FindFirst<game::SpawnManager>();
  // Starts a spawn without choosing a point. The check that follows makes sure it is really
  // running, or the press would prove nothing.
  manager->SpawnPlayer(nullptr);
  ASSERT_TRUE(manager->IsSpawning());
  Hover();
  // The same hover and press start the flight in the test above, so the running spawn is the one
  // thing that holds it back here.
  Press();
  EXPECT_TRUE(manager->IsSpawning());
  Frames(10);
  EXPECT_TRUE(picker_->DrawSpawns);
  EXPECT_TRUE(picker_->gameObject().activeSelf());
}

}  // namespace
}  // namespace match_test

// The on-screen stick on an overlay canvas (one canvas unit is one pixel), driven by injected
// touches through the event system, and the player's touch-input holder fed by it.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_state.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "game/players/character_motor.h"
#include "game/players/fps_input_controller.h"
#include "game/players/virtual_joistick_v2.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using engine::Vector2;
using engine::ui::RectTransform;
using game::VirtualJoistickV2;
using Axis = VirtualJoistickV2::ControlMovementDirection;
namespace ui = engine::ui;

// The base and the knob rest here (anchored, which is also the screen point).
const Vector2 kRest{200.0f, 200.0f};

// Builds a child rectangle anchored to its parent's lower left corner. Both anchors are zero, so
// the anchored position is a plain offset from that corner and the size delta is the full size.
RectTransform& Rect(const char* name, engine::Transform& parent, Vector2 at, Vector2 size) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetParent(&parent, false);
  RectTransform& r = ui::RectOf(*go);
  r.SetAnchorMin(Vector2::zero);
  r.SetAnchorMax(Vector2::zero);
  r.SetSizeDelta(size);
  r.SetAnchoredPosition(at);
  return r;
}

// An overlay canvas that takes pointers, an event system, and the stick in a touch area over
// the lower left of the screen; `configure` sets the stick's fields before it is created.
VirtualJoistickV2& BuildStick(const std::function<void(VirtualJoistickV2&)>& configure = {}) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<ui::Canvas>();
  ui::RectOf(*canvas);
  canvas->AddComponent<ui::GraphicRaycaster>();
  GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
  RectTransform& area = Rect("StickArea", canvas->transform(), Vector2::zero, {600, 600});
  // With its pivot in the corner the area covers 0 to 600 on both axes, so positions inside it
  // equal screen points.
  area.SetPivot(Vector2::zero);
  // The area stays inactive while it is put together, so the stick is created only after its base,
  // knob and configured fields are set.
  area.gameObject().SetActive(false);
  // The raycaster finds graphics only, so the area needs an image to receive touches at all.
  area.gameObject().AddComponent<ui::Image>();
  auto* stick = area.gameObject().AddComponent<VirtualJoistickV2>();
  stick->JoystickBase = &Rect("Base", area.transform(), kRest, {120, 120});
  stick->Stick = &Rect("Knob", area.transform(), kRest, {60, 60});
  if (configure) configure(*stick);
  area.gameObject().SetActive(true);
  // The layout is brought up to date now, so the first touch meets final rectangles.
  ui::Canvas::ForceUpdateCanvases();
  return *stick;
}

class StickTest : public test_support::DeviceFixture {
 protected:
  StickTest() { Start({}, YardContent()); }

  VirtualJoistickV2& Make(const std::function<void(VirtualJoistickV2&)>& configure = {}) {
    VirtualJoistickV2& stick = BuildStick(configure);
    // The listener is added after the stick has been created and collects whatever it publishes
    // from then on.
    stick.onMove.AddListener([this](float x, float y, float z) { published.emplace_back(x, y, z); });
    Frames(1);
    return stick;
  }
  engine::input::InputState& input() { return engine::input::DeviceInput::Of(device()); }
  // Each touch helper injects one event for finger 0 and runs one frame, so a press, a drag and a
  // release are never handled in the same frame.
  void Press(Vector2 at) {
    input().InjectTouchBegin(0, at);
    Frames(1);
  }
  void DragTo(Vector2 at) {
    input().InjectTouchMove(0, at);
    Frames(1);
  }
  void Release(Vector2 at) {
    input().InjectTouchEnd(0, at);
    Frames(1);
  }

  // Values in the order published. Frames do not empty the list; a test that counts from a certain
  // point clears it first.
  std::vector<Vector3> published;
};

void ExpectNear(Vector2 actual, Vector2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
}

TEST_F(StickTest, APressSnapsBaseAndKnobUnderTheFingerAndPublishesNothing) {
  VirtualJoistickV2& stick = Make();
  // The press is off the rest point by (10, 10), so base, knob and centre must all move to (210,
  // 210). The finger is then exactly at the centre, and there is no movement to publish.
  const Vector2 press = kRest + Vector2{10, 10};
  Press(press);
  EXPECT_TRUE(published.empty());
  ExpectNear(stick.JoystickBase->anchoredPosition(), press, "base");
  ExpectNear(stick.Stick->anchoredPosition(), press, "knob");
  ExpectNear(stick.interminatedStickPosition, press, "centre");
}

// Each case presses at kRest + (10, 10) (the new centre when snapping) and drags once.
TEST_F(StickTest, DragsTable) {
  struct Case {
    const char* name;
    bool moveBase;
    bool snaps;
    Axis axis;
    Vector2 drag;  // from the centre
    Vector3 out;
    Vector2 base;  // from the centre
    Vector2 knob;  // from the centre
  };
  // The numbers follow from a range of 50. A drag of 25 gives 25 / 50 = 0.5, and one of 100 is
  // held at 1, with a trailing base moving the extra 50. The vertical case drops the 30 and keeps
  // 40 / 50 = 0.8.
  const Case cases[] = {
      {"linear", true, true, Axis::Both, {25, 0}, {0.5f, 0, 0}, {0, 0}, {25, 0}},
      {"the base trails the finger", true, true, Axis::Both, {100, 0}, {1, 0, 0}, {50, 0}, {100, 0}},
      {"the knob stops at the rim", false, true, Axis::Both, {100, 0}, {1, 0, 0}, {0, 0}, {50, 0}},
      {"vertical axis only", true, true, Axis::Vertical, {30, 40}, {0, 0.8f, 0}, {0, 0}, {0, 40}},
      {"diagonal at the rim", true, true, Axis::Both, {35.36f, 35.36f}, {0.707f, 0.707f, 0}, {0, 0}, {35.36f, 35.36f}},
  };
  for (const Case& c : cases) {
    // Each case starts the device afresh, so no stick or held touch is left from the one before.
    // The list belongs to the fixture and outlives the restart, so it is cleared separately.
    Start({}, YardContent());
    published.clear();
    VirtualJoistickV2& stick = Make([&](VirtualJoistickV2& s) {
      s.MoveBase = c.moveBase;
      s.SnapsToFinger = c.snaps;
      s.JoystickMoveAxis = c.axis;
    });
    const Vector2 centre = kRest + Vector2{10, 10};
    Press(centre);
    DragTo(centre + c.drag);
    ASSERT_FALSE(published.empty()) << c.name;
    EXPECT_NEAR(published.back().x, c.out.x, 0.001f) << c.name;
    EXPECT_NEAR(published.back().y, c.out.y, 0.001f) << c.name;
    EXPECT_EQ(published.back().z, 0.0f) << c.name;
    // The length is checked as well, because the limit is a circle: the diagonal drag gives about
    // 0.707 on each axis and a length of 1, not 1 on both axes.
    EXPECT_NEAR(Vector3(published.back().x, published.back().y, 0).magnitude(), Vector3(c.out).magnitude(), 0.001f)
        << c.name;
    ExpectNear(stick.JoystickBase->anchoredPosition(), centre + c.base, std::string(c.name) + ": base");
    ExpectNear(stick.Stick->anchoredPosition(), centre + c.knob, std::string(c.name) + ": knob");
  }
}

TEST_F(StickTest, ReleaseReturnsToRestAndPublishesZeroOnce) {
  VirtualJoistickV2& stick = Make();
  const Vector2 centre = kRest + Vector2{10, 10};
  Press(centre);
  DragTo(centre + Vector2{100, 0});
  // Drops what the drag published, so that only the release is counted.
  published.clear();
  Release(centre + Vector2{100, 0});
  // The extra frames would reveal a stick that keeps publishing zero while at rest.
  Frames(3);
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0], Vector3::zero);
  // The base had trailed to x = 210 + 50 = 260. It must go back to the rest point at 200, not to
  // the pressed centre at 210.
  ExpectNear(stick.JoystickBase->anchoredPosition(), kRest, "base");
  ExpectNear(stick.Stick->anchoredPosition(), kRest, "knob");
  ExpectNear(stick.interminatedStickPosition, kRest, "centre");
}

TEST_F(StickTest, WithoutSnappingAPressIsADragFromTheRestCentre) {
  VirtualJoistickV2& stick = Make([](VirtualJoistickV2& s) { s.SnapsToFinger = false; });
  Press(kRest + Vector2{10, 10});
  // The centre stays at rest, so the press itself is an offset of 10 on each axis and publishes 10
  // / 50 = 0.2.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_NEAR(published[0].x, 0.2f, 1e-4f);
  EXPECT_NEAR(published[0].y, 0.2f, 1e-4f);
  ExpectNear(stick.JoystickBase->anchoredPosition(), kRest, "base");
}

TEST_F(StickTest, ARangeOfZeroReadsAtRestWithOneLogLine) {
  Make([](VirtualJoistickV2& s) { s.MovementRange = 0.0f; });
  // Counted after the stick is built, so only warnings raised by the touches matter.
  const std::size_t before = log().Count(engine::LogLevel::Warning);
  Press(kRest);
  DragTo(kRest + Vector2{30, 0});
  DragTo(kRest + Vector2{60, 0});
  // The press snaps and publishes nothing; the two drags publish one zero each, although a range
  // of zero leaves nothing to divide by. The warning appears for the first of them only.
  ASSERT_EQ(published.size(), 2u);
  for (const Vector3& v : published) EXPECT_EQ(v, Vector3::zero);
  EXPECT_EQ(log().Count(engine::LogLevel::Warning) - before, 1u);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "MovementRange"));
}

// --- The player's touch-input holder ------------------------------------------------------

class InputHolderTest : public OfflineYardTest {
 protected:
  InputHolderTest() {
    player = CreatePlayer(Vector3::zero, 0);
    // The new player gets a few frames before the tests use his components.
    Frames(5);
    holder = player->GetComponent<game::FPSInputController>();
  }
  // Gives the live record, not a copy, so a value needed for a later comparison has to be copied
  // out first.
  const game::Qek_PlayerInput& record() const { return *player->components.behaviour->input.get(); }

  game::HumanPlayer* player = nullptr;
  game::FPSInputController* holder = nullptr;
};

TEST_F(InputHolderTest, TheStickReachesTheInputRecordThroughTheHolder) {
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(player->components.behaviour->input.get(), nullptr);
  holder->OnMove(0.3f, -1.0f, 0.0f);
  EXPECT_EQ(holder->MoveDirection(), Vector3(0.3f, -1.0f, 0.0f));
  // OnMove changes the holder at once, but the record is read only after a frame, with x as hor
  // and y as ver.
  Frames(1);
  EXPECT_FLOAT_EQ(record().hor, 0.3f);
  EXPECT_FLOAT_EQ(record().ver, -1.0f);

  // A stick in the level bound to the holder by name, as the scene binds it.
  VirtualJoistickV2& stick = BuildStick();
  // The listener is bound by the method's name as text, so the string has to match the name the
  // holder offers.
  stick.onMove.AddPersistentListener(*holder, "OnMove");
  Frames(1);
  engine::input::InputState& in = engine::input::DeviceInput::Of(device());
  in.InjectTouchBegin(0, kRest);
  Frames(1);
  // A drag of 25 upwards is half the range of 50, hence the 0.5 expected in ver.
  in.InjectTouchMove(0, kRest + Vector2{0, 25});
  Frames(2);
  EXPECT_NEAR(record().ver, 0.5f, 1e-5f);
  in.InjectTouchEnd(0, kRest + Vector2{0, 25});
  // After the release, the stick's zero has to travel through the holder to the record, so two
  // frames pass before the check.
  Frames(1);
  Frames(1);
  EXPECT_EQ(record().hor, 0.0f);
  EXPECT_EQ(record().ver, 0.0f);
}

TEST_F(InputHolderTest, LookDragsAddATenthOfAPixelToTheDesiredRotation) {
  // Taken by value, as the drag below changes the record itself. A delta of 20 pixels then adds 20
  // x 0.1 = 2.
  const engine::Vector2 before = record().desiredRotation;
  ui::PointerEventData drag;
  drag.delta = {20.0f, 0.0f};
  holder->OnDrag(drag);
  EXPECT_NEAR(record().desiredRotation.x - before.x, 2.0f, 1e-5f);
  EXPECT_NEAR(record().desiredRotation.y - before.y, 0.0f, 1e-5f);
  EXPECT_NEAR(player->GetComponent<game::FPSController>()->mouseDirection.x, 2.0f, 1e-5f);
}

TEST_F(InputHolderTest, DisablingTheHolderClearsTheStickAndTheMotorsBoost) {
  auto* motor = player->GetComponent<game::CharacterMotor>();
  ASSERT_NE(motor, nullptr);
  // Stick and boost are first moved off their neutral values, so the reset can be seen. The boost
  // returns to 1, not 0.
  holder->OnMove(1.0f, 1.0f, 0.0f);
  motor->boostMults = 2.0f;
  holder->SetEnabled(false);
  EXPECT_EQ(holder->moveDirection, Vector3::zero);
  EXPECT_EQ(motor->boostMults, 1.0f);
}

TEST_F(InputHolderTest, TheFirstPersonFrontPlacesItsStepPointAtTheFeet) {
  auto* front = player->GetComponent<game::FPSController>();
  ASSERT_NE(front, nullptr);
  ASSERT_TRUE(front->stepPoint);
  EXPECT_EQ(front->stepPoint->gameObject().name(), "Step point");
  EXPECT_EQ(front->stepPoint->parent(), &player->transform());
  EXPECT_EQ(front->stepPoint->localPosition(), Vector3(0, -1.8f, 0));
  struct Clamp {
    float angle, expected;
  };
  // Whole turns are removed before the limits apply: -400 + 360 = -40 lies within -60 to 60 and
  // stays, where a plain clamp would give -60. Likewise 420 - 360 = 60, which is just on the
  // limit.
  for (const Clamp c : {Clamp{-400, -40}, Clamp{420, 60}, Clamp{30, 30}}) {
    EXPECT_FLOAT_EQ(game::FPSController::ClampAngle(c.angle, -60, 60), c.expected) << c.angle;
  }
}

}  // namespace
}  // namespace players_test

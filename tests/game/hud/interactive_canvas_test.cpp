/*
 * Checks how thumbs, anchors in the world that get a control on an InteractiveCanvas, show, place,
 * fade, press and lose those controls. The fixture builds a camera, an overlay HUD with the
 * canvas, and an event system; Thumb and Object make the anchors and the objects they act on. A
 * touch sent by Tap has to find the control on screen and go through the thumb to its objects,
 * whose starts are logged in events_ in order. Controls are placed during frames, so a test shows
 * a thumb, runs a frame and only then taps it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/thumb_templates.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_content.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_system.h"
#include "game/foundation/foundation_content.h"
#include "game/hud/interactive_canvas.h"
#include "game/hud/interactive_object.h"
#include "game/hud/thumbs.h"
#include "tests/game/foundation/foundation_fixture.h"
#include "tests/game/hud/canvas_content.h"

namespace hud_canvas_test {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using game::InteractiveCanvas;
using game::InteractiveObject;
namespace ui = engine::ui;

// Frame counts in the tests are times in disguise: Run(30) is half a second and Run(90) one and a
// half.
constexpr double kFrame = 1.0 / 60.0;
// A fade stops at its first step past its time, so its last value may be one step short.
constexpr float kFadeSlack = 0.03f;

// A button thumb that counts how often its control was forgotten.
class CountingButtonThumb : public game::InteractiveButtonThumb {
  BC_COMPONENT(CountingButtonThumb, game::InteractiveButtonThumb)

 public:
  int destroyed = 0;
  // Counts first and then calls the base, so the base's own handling of the lost control still
  // runs.
  void OnThumbDestroyed() override {
    ++destroyed;
    InteractiveButtonThumb::OnThumbDestroyed();
  }
};

// A 1920 x 1080 screen, a camera at the origin looking along +z, an overlay HUD that takes
// pointers with the interactive canvas in it, and an event system.
class InteractiveCanvasTest : public foundation_test::DeviceTest {
 public:  // the table's cases take the fixture
  InteractiveCanvasTest() : DeviceTest(hud_test::CanvasContent(), hud_test::CanvasResources("hud-canvas")) {
    BuildScene();
  }
  // The app is stopped before its folder is deleted and while events_ still exists, which the
  // listeners made by Object reach through this.
  ~InteractiveCanvasTest() override {
    Stop();
    fs::remove_all(contentDir_);
  }

  // Also called by Reset, so it assigns camera_ and canvas_ anew; pointers taken before a restart
  // must not be used after it.
  void BuildScene() {
    engine::render::Screen::Current().SetResolution(1920, 1080, true);
    camera_ = GameObject::Create("Camera")->AddComponent<engine::render::Camera>();
    GameObject* hud = GameObject::Create("HUD");
    ui::RectOf(*hud);
    hud->AddComponent<ui::Canvas>()->SetRenderMode(ui::RenderMode::ScreenSpaceOverlay);
    // Lets touches find the controls under this canvas; without it Tap would reach nothing.
    hud->AddComponent<ui::GraphicRaycaster>();
    canvas_ = content::AddInteractiveCanvas(*hud)->GetComponent<InteractiveCanvas>();
    GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
    // The overlay's root rect takes its screen place in the first frame.
    Run(1);
  }
  // Gives a table case a new scene. It does not clear events_, so a case that reads the log after
  // a Reset would still see older entries.
  void Reset() {
    Restart();
    BuildScene();
  }

  // A thumb at `at`, set up while its object is inactive so its creation sees the settings.
  template <class T>
  T* Thumb(const std::string& name, Vector3 at, const std::function<void(T&)>& set = {},
           float sphereRadius = 0.0f) {
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    go->transform().SetPosition(at);
    // Added before the thumb, so that the thumb finds the sphere when it is created. A radius of 0
    // adds none, which is the other case the trigger sphere test needs.
    if (sphereRadius > 0.0f) go->AddComponent<engine::physics::SphereCollider>()->SetRadius(sphereRadius);
    T* thumb = go->AddComponent<T>();
    if (set) set(*thumb);
    go->SetActive(true);
    return thumb;
  }
  // An object that logs "start NAME" (with " online" for a replay) into events_.
  InteractiveObject* Object(const std::string& name) {
    auto* object = GameObject::Create(name)->AddComponent<InteractiveObject>();
    // Only starts are logged; the end of an interaction adds nothing. The name is captured by copy
    // because the listener outlives this call.
    object->onInteractionStateChanged.Subscribe([this, name](bool on, bool online) {
      if (on) events_.push_back("start " + name + (online ? " online" : ""));
    });
    return object;
  }
  // Gives null while the thumb has no control.
  ui::Image* ImageOf(const game::InteractiveThumb& thumb) {
    return thumb.thumbObject ? thumb.thumbObject->GetComponent<ui::Image>() : nullptr;
  }
  // Projects the anchor, not the control, so a tap at this point hits only if the control has
  // really followed its anchor.
  Vector2 ScreenPoint(const game::InteractiveThumb& thumb) {
    const Vector3 p = camera_->WorldToScreenPoint(thumb.transform().position());
    return {p.x, p.y};
  }
  engine::Logger& Log() { return log(); }
  // Frames at 60 a second.
  void Run(int n) { Frames(n, kFrame); }
  // Press and release get a frame each, so the interface sees them as two separate steps.
  void Tap(Vector2 at) {
    engine::input::InputState& input = engine::input::DeviceInput::Of(device());
    input.InjectTouchBegin(0, at);
    Run(1);
    input.InjectTouchEnd(0, at);
    Run(1);
  }

  engine::render::Camera* camera_ = nullptr;
  InteractiveCanvas* canvas_ = nullptr;
  std::vector<std::string> events_;
};

TEST_F(InteractiveCanvasTest, ShowAndHideKeepOneControlPerThumb) {
  struct Case {
    const char* name;
    std::function<void(InteractiveCanvasTest&)> run;
  };
  const std::vector<Case> cases = {
      {"a second Show does nothing",
       [](InteractiveCanvasTest& t) {
         auto* thumb = t.Thumb<CountingButtonThumb>("door", {0, 0, 5});
         thumb->Show();
         // Held as a Ref so that it can be compared with the control after the second Show: an
         // equal handle means nothing was created anew.
         const engine::Ref<GameObject> first = thumb->thumbObject;
         thumb->Show();
         EXPECT_EQ(thumb->thumbObject, first);
         EXPECT_EQ(t.canvas_->objects.size(), 1u);
         EXPECT_EQ(t.canvas_->container->childCount(), 1);
       }},
      {"Hide without a control forgets nothing; with one it forgets once and destroys it",
       [](InteractiveCanvasTest& t) {
         auto* thumb = t.Thumb<CountingButtonThumb>("door", {0, 0, 5});
         thumb->Hide();
         EXPECT_EQ(thumb->destroyed, 0);
         thumb->Show();
         const engine::Ref<GameObject> control = thumb->thumbObject;
         thumb->Hide();
         thumb->Hide();
         EXPECT_EQ(thumb->destroyed, 1);
         EXPECT_FALSE(t.canvas_->IsThumbShown(*thumb));
         // The control goes at the end of a frame, not inside Hide, so the handle is tested only
         // after one has run.
         t.Run(1);
         EXPECT_FALSE(control);
         thumb->SetVisible(false);  // the stale control: nothing to do
       }},
      {"a toggle keeps its value across hide and show without raising it",
       [](InteractiveCanvasTest& t) {
         int raised = 0;
         // The template has to be named here, because a thumb otherwise gets ThumbButton, which
         // has no toggle to bind.
         auto* thumb = t.Thumb<game::InteractiveToggleThumb>("radio", {0, 0, 5}, [&](game::InteractiveToggleThumb& th) {
           th.prefab = engine::TemplateRef("ThumbToggle");
           th.onValueChanged.AddListener([&raised](bool) { ++raised; });
         });
         thumb->Show();
         ASSERT_TRUE(thumb->toggle);
         // Changed through the control, as a user would: this raises the event once and is stored
         // in the thumb's currentValue.
         thumb->toggle->toggle()->SetIsOn(true);
         EXPECT_EQ(raised, 1);
         thumb->Hide();
         t.Run(1);
         EXPECT_TRUE(thumb->currentValue);
         thumb->Show();
         ASSERT_TRUE(thumb->toggle);
         EXPECT_TRUE(thumb->toggle->toggle()->isOn());
         // Still 1: the new control takes over the stored value without raising the event, so
         // listeners do not mistake a re-show for a change.
         EXPECT_EQ(raised, 1);
         thumb->Hide();
       }},
      {"SetVisible(false) deactivates a shown control, and a later Show creates it inactive",
       [](InteractiveCanvasTest& t) {
         auto* thumb = t.Thumb<CountingButtonThumb>("door", {0, 0, 5});
         thumb->Show();
         thumb->SetVisible(false);
         EXPECT_FALSE(thumb->thumbObject->activeSelf());
         thumb->Hide();
         thumb->Show();
         // Visibility belongs to the thumb, not to the control, so it holds for the control
         // created by the second Show.
         EXPECT_FALSE(thumb->thumbObject->activeSelf());
         thumb->SetVisible(true);
         EXPECT_TRUE(thumb->thumbObject->activeSelf());
       }},
      {"a template without the expected part warns once and stays unbound",
       [](InteractiveCanvasTest& t) {
         auto* thumb = t.Thumb<game::InteractiveToggleThumb>("radio", {0, 0, 5});  // gets "ThumbButton"
         // Compared as a difference, since building the scene may already have logged warnings.
         const std::size_t before = t.Log().Count(engine::LogLevel::Warning);
         thumb->Show();
         EXPECT_EQ(t.Log().Count(engine::LogLevel::Warning), before + 1);
         EXPECT_FALSE(thumb->toggle);
         // Fading and hiding must work for a control whose expected part was never bound.
         thumb->SetAlpha(0.5f);
         thumb->Hide();
         t.Run(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts the canvas's controls or the log from its own start, so none may inherit
    // thumbs from the case before.
    Reset();
    c.run(*this);
  }
}

TEST_F(InteractiveCanvasTest, ControlsShareTheCanvasFade) {
  Run(15);  // half-way through the enable fade
  const float halfWay = canvas_->interactiveUIAlpha;
  EXPECT_GT(halfWay, 0.2f);
  EXPECT_LT(halfWay, 0.6f);
  auto* shared = Thumb<game::InteractiveButtonThumb>("door", {0, 0, 5});
  auto* own = Thumb<game::InteractiveButtonThumb>("horn", {1, 0, 5},
                                                  [](game::InteractiveButtonThumb& th) { th.ignoreCanvasAlpha = true; });
  shared->Show();
  own->Show();
  // Read with no frame in between: the control takes the canvas's current alpha as soon as it is
  // shown, and follows it from then on.
  EXPECT_FLOAT_EQ(ImageOf(*shared)->color().a, halfWay);
  Run(5);
  EXPECT_GT(canvas_->interactiveUIAlpha, halfWay);
  EXPECT_FLOAT_EQ(ImageOf(*shared)->color().a, canvas_->interactiveUIAlpha);
  Run(40);
  EXPECT_NEAR(canvas_->interactiveUIAlpha, InteractiveCanvas::MAX_ALPHA, kFadeSlack);
  // With ignoreCanvasAlpha set, the control stays fully opaque whatever the canvas fade does.
  EXPECT_FLOAT_EQ(ImageOf(*own)->color().a, 1.0f);

  // Highlight: a frame's wait, a fade up from the faint value, 7 s held, a fade down.
  canvas_->HighlightInteractiveElements();
  EXPECT_TRUE(canvas_->highlighted);
  Run(2);
  EXPECT_LT(canvas_->interactiveUIAlpha, 0.1f);
  Run(60);
  EXPECT_NEAR(canvas_->interactiveUIAlpha, InteractiveCanvas::MAX_ALPHA, kFadeSlack);
  canvas_->HighlightInteractiveElements();  // ignored while one runs: no new fade from the faint value
  Run(2);
  EXPECT_NEAR(canvas_->interactiveUIAlpha, InteractiveCanvas::MAX_ALPHA, kFadeSlack);
  // Together with the 64 frames since the highlight began this makes 364, about 6.1 s, which is
  // still within the 7 s hold.
  Run(300);
  EXPECT_TRUE(canvas_->highlighted);
  // Now 544 frames, about 9.1 s, enough for the hold and the fade down to be over.
  Run(180);
  EXPECT_FALSE(canvas_->highlighted);
  EXPECT_NEAR(canvas_->interactiveUIAlpha, InteractiveCanvas::MIN_ALPHA, kFadeSlack);
  EXPECT_FLOAT_EQ(ImageOf(*shared)->color().a, canvas_->interactiveUIAlpha);
}

TEST_F(InteractiveCanvasTest, ControlsFollowTheirAnchorsOnScreen) {
  const struct {
    const char* name;
    Vector3 at;
  } inFront[] = {{"centre", {0, 0, 5}}, {"right", {1.5f, -0.5f, 8}}, {"far", {-3, 2, 20}}};
  std::vector<game::InteractiveThumb*> thumbs;
  for (const auto& anchor : inFront) {
    thumbs.push_back(Thumb<game::InteractiveButtonThumb>(anchor.name, anchor.at));
    thumbs.back()->Show();
  }
  auto* behind = Thumb<game::InteractiveButtonThumb>("behind", {1, 1, -5});
  behind->Show();
  Run(1);
  for (game::InteractiveThumb* thumb : thumbs) {
    SCOPED_TRACE(thumb->gameObject().name());
    const Vector3 expected = camera_->WorldToScreenPoint(thumb->transform().position());
    const Vector3 placed = thumb->thumbObject->transform().position();
    EXPECT_NEAR(placed.x, expected.x, 1e-3f);
    EXPECT_NEAR(placed.y, expected.y, 1e-3f);
  }
  // An anchor behind the camera has no usable place on screen, so its control is parked at twice
  // the screen height, out of view.
  EXPECT_FLOAT_EQ(behind->thumbObject->transform().position().y, 2.0f * 1080.0f);

  // The anchor moves: the control follows in the next late step.
  thumbs[0]->transform().SetPosition({2, 1, 5});
  Run(1);
  // ScreenPoint is worked out again here, from the anchor's new position.
  EXPECT_NEAR(thumbs[0]->thumbObject->transform().position().x, ScreenPoint(*thumbs[0]).x, 1e-3f);
}

// A sphere already on the object is taken over with its radius, 0.4 here, and not doubled; an
// object without one gets a sphere of 0.1. The thumb knows the radius at once, while the collider
// is looked at only after some frames.
TEST_F(InteractiveCanvasTest, AnchorsGetOneTriggerSphereAfterThePhysicsStep) {
  const struct {
    float built;
    float expected;
  } cases[] = {{0.4f, 0.4f}, {0.0f, 0.1f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.built);
    // The overlap query below expects exactly one hit, so the sphere of the previous case must be
    // gone.
    Reset();
    auto* thumb = Thumb<game::InteractiveButtonThumb>("door", {3, 0, 3}, {}, c.built);
    EXPECT_FLOAT_EQ(thumb->colliderRadius, c.expected);
    Run(4);
    const auto spheres = thumb->gameObject().GetComponents<engine::physics::SphereCollider>();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_FLOAT_EQ(spheres[0]->radius(), c.expected);
    EXPECT_TRUE(spheres[0]->isTrigger());
    // A tiny query at the anchor's centre shows that the sphere is known to the physics world, not
    // merely attached to the object.
    const auto found = engine::physics::Physics::OverlapSphere({3, 0, 3}, 0.01f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], spheres[0]);
  }
}

// Fixes the order: attachedObject first, then attachedObjects as listed, and onClick last, so
// click listeners run after every object has started.
TEST_F(InteractiveCanvasTest, ATapInteractsEveryAttachedObjectThenClicks) {
  InteractiveObject* door = Object("door");
  InteractiveObject* hood = Object("hood");
  InteractiveObject* trunk = Object("trunk");
  auto* thumb = Thumb<game::InteractiveButtonThumb>("thumb", {0, 0, 5}, [&](game::InteractiveButtonThumb& th) {
    th.attachedObject = door;
    th.attachedObjects = {hood, trunk};
    th.onClick.AddListener([this] { events_.push_back("click"); });
  });
  thumb->Show();
  Run(1);
  Tap(ScreenPoint(*thumb));
  EXPECT_EQ(events_, (std::vector<std::string>{"start door", "start hood", "start trunk", "click"}));
  // The link goes both ways: the object also lists the thumb that is attached to it.
  EXPECT_EQ(door->attachedThumbs.size(), 1u);
}

TEST_F(InteractiveCanvasTest, AButtonThumbGreysOutWhileItsObjectWorks) {
  InteractiveObject* door = Object("door");
  auto* thumb = Thumb<game::ButtonThumb>("thumb", {0, 0, 5}, [&](game::ButtonThumb& th) { th.attachedObject = door; });
  thumb->Show();
  Run(1);
  ui::Button* button = thumb->button->button();
  EXPECT_TRUE(button->interactable());
  door->Interact(false);
  // Checked without a frame: the button greys out as part of Interact itself, which leaves no gap
  // for a second press.
  EXPECT_FALSE(button->interactable());
  Run(2);
  EXPECT_TRUE(button->interactable());
  Tap(ScreenPoint(*thumb));
  // One start comes from the direct Interact and one from the tap, which shows that the button
  // takes presses again.
  EXPECT_EQ(events_, (std::vector<std::string>{"start door", "start door"}));
}

TEST_F(InteractiveCanvasTest, TheHoldCircleFiresOnceAHoldReachesItsTime) {
  int clicks = 0;
  InteractiveObject* nozzle = Object("nozzle");
  auto* thumb = Thumb<game::CircleThumb>("thumb", {0, 0, 5}, [&](game::CircleThumb& th) {
    th.prefab = engine::TemplateRef("ThumbCircle");
    th.attachedObject = nozzle;
    th.onClick.AddListener([&clicks] { ++clicks; });
  });
  thumb->Show();
  Run(1);
  game::InteractiveThumbCircleButton* circle = thumb->interactiveCircle.get();
  ASSERT_NE(circle, nullptr);
  engine::input::InputState& input = engine::input::DeviceInput::Of(device());
  const Vector2 at = ScreenPoint(*thumb);

  // Released after half the time: the fill empties and nothing fires.
  input.InjectTouchBegin(0, at);
  // Half a second of a one second hold puts the fill near 0.5; the limit of 0.4 leaves room for
  // the frames in which the press is noticed.
  Run(30);
  EXPECT_TRUE(circle->IsPressed());
  EXPECT_GT(circle->fillImage->fillAmount(), 0.4f);
  EXPECT_LT(circle->image->color().r, 0.5f);  // toward green
  EXPECT_GT(circle->transform().localScale().x, 1.1f);
  input.InjectTouchEnd(0, at);
  Run(2);
  EXPECT_FLOAT_EQ(circle->fillImage->fillAmount(), 0.0f);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(events_.empty());

  // Held for one and a half times the time: one click, one interaction.
  input.InjectTouchBegin(0, at);
  // Holding on past the full time must not fire again, hence one click and one start for 1.5 s.
  Run(90);
  input.InjectTouchEnd(0, at);
  Run(2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(events_, (std::vector<std::string>{"start nozzle"}));
  Run(30);
  // The colour eases back over several frames, unlike the fill, which was already empty two frames
  // after the early release.
  EXPECT_GT(circle->image->color().r, 0.85f);  // back toward white
}

TEST_F(InteractiveCanvasTest, AThumbDestroyedWhileShownTakesItsControlAlong) {
  InteractiveObject* door = Object("door");
  auto* thumb = Thumb<game::InteractiveButtonThumb>("thumb", {0, 0, 5}, [&](game::InteractiveButtonThumb& th) {
    th.attachedObject = door;
  });
  thumb->Show();
  Run(1);
  // Taken while the thumb still exists, since ScreenPoint reads its transform; the later tap needs
  // the place where the control was.
  const Vector2 at = ScreenPoint(*thumb);
  const engine::Ref<GameObject> control = thumb->thumbObject;
  engine::Destroy(&thumb->gameObject());
  Run(1);
  EXPECT_FALSE(control);
  EXPECT_TRUE(canvas_->objects.empty());
  Tap(at);
  Run(2);
  EXPECT_TRUE(events_.empty());
  // The object keeps its entry for the destroyed thumb, now an empty handle, so code that walks
  // attachedThumbs has to test each entry.
  EXPECT_TRUE(door->attachedThumbs.size() == 1 && !door->attachedThumbs[0]);
}

}  // namespace
}  // namespace hud_canvas_test

// Pointer routing: press, drag and release through the event system.

#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// The joystick covers 100 to 300 on both axes and the button x 1500 to 1700, y 100 to 300, so
// presses at 200, 200 and 1600, 200 land in their middles, and x 1000 misses both.
class PointerTest : public UiTest {
 protected:
  // A joystick area on the left and a button on the right, as on the touch HUD.
  PointerTest() {
    joystick_ = &ImageBox("Joystick", {100, 100}, {200, 200}).gameObject();
    Record(*joystick_, "stick");
    button_ = ImageBox("Fire", {1500, 100}, {200, 200}).gameObject().AddComponent<Button>();
    Record(button_->gameObject(), "fire");
    // The click goes into the list the recorders write to, so its order against down and up can be
    // compared.
    button_->onClick.AddListener([this] { events_.push_back("fire:click"); });
  }
  GameObject* joystick_ = nullptr;
  Button* button_ = nullptr;
};

TEST_F(PointerTest, PressMoveReleaseDragsOnlyPastTheThreshold) {
  Touch({200, 200});
  EXPECT_EQ(Take(), (std::vector<std::string>{"stick:down"}));
  Move({205, 200});
  Move({209, 203});  // still within 10 px of the press
  EXPECT_TRUE(Take().empty());
  // The last move ended about 9.5 px from the press (9 across, 3 up), this one ends 15 px away.
  // Begin and the first drag come in the same frame, and the delta counts from the last position,
  // not from the press: 215 - 209 and 200 - 203 give 6,-3.
  Move({215, 200});
  Move({230, 210});
  Move({230, 210});  // no movement, no drag
  // The pointer keeps its press target off the rect.
  Move({600, 210});
  Release({600, 210});
  EXPECT_EQ(Take(), (std::vector<std::string>{"stick:begin", "stick:drag 6,-3", "stick:drag 15,10",
                                              "stick:drag 370,0", "stick:up", "stick:end"}));
}

TEST_F(PointerTest, ReleaseOffTheButtonGivesUpWithoutClick) {
  // The up comes before the click it leads to.
  Tap({1600, 200});
  EXPECT_EQ(Take(), (std::vector<std::string>{"fire:down", "fire:up", "fire:click"}));
  Touch({1600, 200});
  // The press target still gets its up, but a click also needs the release to be over it. The jump
  // of 600 px comes with the release itself, without a move, so no begin or drag is expected.
  Release({1000, 200});
  EXPECT_EQ(Take(), (std::vector<std::string>{"fire:down", "fire:up"}));
  // Two fingers at once: each pointer has its own target.
  Touch({200, 200}, 0);
  Touch({1600, 200}, 1);
  // The second finger lifts first. Its up and click go to the button while the first finger still
  // holds the joystick.
  Release({1600, 200}, 1);
  Release({200, 200}, 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{"stick:down", "fire:down", "fire:up", "fire:click", "stick:up"}));
}

TEST_F(PointerTest, TopHitAndPassThrough) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture.
    void (*setUp)(Image& top);
    const char* target;
  };
  const Case cases[] = {
      {"later sibling on top", [](Image&) {}, "top"},
      {"not a raycast target", [](Image& top) { top.SetRaycastTarget(false); }, "bottom"},
      {"group not blocking", [](Image& top) { top.gameObject().AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); },
       "bottom"},
      {"transparent still hits", [](Image& top) { top.SetColor(Color::clear); }, "top"},
      {"disabled graphic", [](Image& top) { top.SetEnabled(false); }, "bottom"},
      {"flat z scale still hits", [](Image& top) { top.transform().SetLocalScale({1, 1, 0}); }, "top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both images fill the same rect, so what differs between the cases is what setUp does to the
    // later, upper one.
    Image& bottom = ImageBox("Bottom", {700, 600}, {100, 100});
    Record(bottom.gameObject(), "bottom");
    Image& top = ImageBox("Top", {700, 600}, {100, 100});
    Record(top.gameObject(), "top");
    c.setUp(top);
    Tap({750, 650});
    const std::vector<std::string> got = Take();
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), std::string(c.target) + ":down");
    Destroy(&bottom.gameObject());
    Destroy(&top.gameObject());
    // Runs the destroys through a frame, so that one case's rects don't take the tap of the next,
    // which puts its own in the same place.
    Frame();
  }
}

TEST_F(PointerTest, ADraggedItemDropsOnTheSlotUnderTheRelease) {
  GameObject& slot = ImageBox("Slot", {700, 600}, {100, 100}).gameObject();
  // The slot listens for the drop alone and has no recorder. The name it writes shows that
  // pointerDrag still holds the dragged object when the drop arrives.
  slot.AddComponent<EventTrigger>()->Add(EventTriggerType::Drop, [this](PointerEventData* d) {
    events_.push_back("slot:drop from " + d->pointerDrag->name());
  });
  Touch({200, 200});
  Move({400, 400});
  Move({750, 650});
  // The drop falls between up and end: the pressed object hears of the release first, then the
  // slot under the finger, and the drag is closed last.
  Release({750, 650});
  EXPECT_EQ(Take(), (std::vector<std::string>{"stick:down", "stick:begin", "stick:drag 200,200", "stick:drag 350,250",
                                              "stick:up", "slot:drop from Joystick", "stick:end"}));
}

TEST_F(PointerTest, AParentHandlerTakesAChildsEvent) {
  GameObject& panel = Box("Panel", {700, 600}, {300, 300}).gameObject();
  Record(panel, "panel");
  // The panel has no graphic, so the icon's image is what the pointer hits, at 710 to 760 by 610
  // to 660 on the screen. The icon has no handler, and the event climbs to the panel's recorder.
  ImageBox("Icon", {10, 10}, {50, 50}, &panel);
  Tap({720, 620});
  EXPECT_EQ(Take(), (std::vector<std::string>{"panel:down", "panel:up"}));
}

TEST_F(PointerTest, NothingIsDeliveredWithoutEventSystemOrRaycaster) {
  EventSystem* system = EventSystem::current();
  ASSERT_NE(system, nullptr);
  // Each half switches off one part and leaves the other on. The tap point is the button's middle,
  // which gives down, up and click in the ordinary setup.
  system->SetEnabled(false);
  Tap({1600, 200});
  EXPECT_TRUE(Take().empty());
  system->SetEnabled(true);
  canvasObject_->GetComponent<GraphicRaycaster>()->SetEnabled(false);
  Tap({1600, 200});
  EXPECT_TRUE(Take().empty());
}

TEST_F(PointerTest, AGoneTargetGetsNothingMore) {
  Touch({1600, 200});
  // The button goes inactive between press and release, so neither an up nor a click may follow.
  button_->gameObject().SetActive(false);
  Release({1600, 200});
  Touch({200, 200});
  // Destroyed while pressed: the pointer must let go of its target. The next move is about 141 px
  // long and would otherwise begin a drag. joystick_ is not used after this.
  Destroy(joystick_);
  Move({300, 300});
  Release({300, 300});
  EXPECT_EQ(Take(), (std::vector<std::string>{"fire:down", "stick:down"}));
}

TEST_F(PointerTest, ANonInteractableButtonDoesNotClick) {
  // The flag holds back the click alone. The recorder on the same object still gets down and up.
  button_->SetInteractable(false);
  Tap({1600, 200});
  EXPECT_EQ(Take(), (std::vector<std::string>{"fire:down", "fire:up"}));
  // Switched on again first, so that the group added next is the one thing that can block the
  // click.
  button_->SetInteractable(true);
  button_->gameObject().AddComponent<CanvasGroup>()->SetInteractable(false);
  Tap({1600, 200});
  EXPECT_EQ(Take(), (std::vector<std::string>{"fire:down", "fire:up"}));
}

TEST_F(PointerTest, EventTriggersTakeOnlyTheirKindsAndMousePointersHover) {
  GameObject& panel = Box("Panel", {700, 600}, {300, 300}).gameObject();
  Record(panel, "panel");
  // The icon lies inside the recorded panel. A down that the trigger failed to take would climb
  // and show up as "panel:down".
  GameObject& icon = ImageBox("Icon", {10, 10}, {50, 50}, &panel).gameObject();
  auto* trigger = icon.AddComponent<EventTrigger>();
  trigger->Add(EventTriggerType::PointerDown, [this](PointerEventData*) { events_.push_back("trigger:down"); });
  trigger->Add(EventTriggerType::PointerEnter, [this](PointerEventData*) { events_.push_back("trigger:enter"); });
  trigger->Add(EventTriggerType::PointerExit, [this](PointerEventData*) { events_.push_back("trigger:exit"); });
  input().InjectMouseMove({720, 620});
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"trigger:enter"}));
  input().InjectMouseButtonDown(0);
  Frame();
  input().InjectMouseButtonUp(0);
  Frame();
  // The trigger takes the down; the up goes to the press target only, which has none.
  EXPECT_EQ(Take(), (std::vector<std::string>{"trigger:down"}));
  // Outside both the icon and the panel, which ends at 1000, 900.
  input().InjectMouseMove({1200, 900});
  Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"trigger:exit"}));
}

TEST_F(PointerTest, PressDataHasNoCameraOnOverlaysAndCountsQuickRepeats) {
  auto* probe = joystick_->AddComponent<EventTrigger>();
  // Starts as a made-up non-null address, so the later null check proves that the handler ran and
  // wrote to it. It is compared, never dereferenced.
  const render::Camera* seen = reinterpret_cast<const render::Camera*>(1);
  Vector2 press;
  std::vector<int> counts;
  // Captures locals by reference, so the handler must not run after the test body has ended.
  probe->Add(EventTriggerType::PointerDown, [&](PointerEventData* d) {
    seen = d->pressEventCamera();
    press = d->pressPosition;
    counts.push_back(d->clickCount);
  });
  Tap({150, 160});
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(press, (Vector2{150, 160}));
  Tap({150, 160});  // the same finger again at once
  // Twenty frames of 1/60 s are a third of a second, long enough for the click count to start
  // again at 1, while the tap made at once counted 2.
  for (int i = 0; i < 20; ++i) Frame();
  Tap({150, 160});
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(EventSystem::current()->IsPointerOverGameObject(0), false);  // the finger is up
}

TEST_F(PointerTest, CameraCanvasesTakePointersThroughTheirCameraBelowOverlays) {
  auto* camera = GameObject::Create("Camera")->AddComponent<render::Camera>();
  GameObject* world = GameObject::Create("CameraCanvas");
  Canvas* onCamera = world->AddComponent<Canvas>();
  onCamera->SetRenderMode(RenderMode::ScreenSpaceCamera);
  onCamera->SetWorldCamera(camera);
  onCamera->SetPlaneDistance(10);
  onCamera->SetSortingOrder(50);  // still below every overlay canvas
  world->AddComponent<GraphicRaycaster>();
  Canvas::ForceUpdateCanvases();
  // The marker covers 150 to 350 and the overlay joystick 100 to 300, so 320, 320 is on the marker
  // alone and 200, 200 is on both.
  Image& marker = ImageBox("Marker", {150, 150}, {200, 200}, world);
  auto* trigger = marker.gameObject().AddComponent<EventTrigger>();
  const render::Camera* seen = nullptr;
  trigger->Add(EventTriggerType::PointerDown, [&](PointerEventData* d) {
    seen = d->pressEventCamera();
    events_.push_back("marker:down");
  });
  Tap({320, 320});  // the camera canvas's rect is the screen: pixels are its units
  EXPECT_EQ(Take(), (std::vector<std::string>{"marker:down"}));
  EXPECT_EQ(seen, camera);
  Tap({200, 200});  // the overlay joystick covers the marker here
  EXPECT_EQ(Take(), (std::vector<std::string>{"stick:down", "stick:up"}));
}

TEST_F(PointerTest, WorldCanvasesTakePointersThroughTheMainCamera) {
  GameObject* camObject = GameObject::Create("Main");
  // The canvas is given no camera of its own here. The tag marks the one its pointers go through.
  camObject->SetTag("MainCamera");
  camObject->AddComponent<render::Camera>();
  GameObject* world = GameObject::Create("WorldCanvas");
  world->AddComponent<Canvas>()->SetRenderMode(RenderMode::WorldSpace);
  world->AddComponent<GraphicRaycaster>();
  RectTransform& root = RectOf(*world);
  root.SetSizeDelta({2, 2});
  world->transform().SetPosition({0, 0, 5});  // 2 m square, 5 m ahead, centred on the view
  // Fills the whole canvas, from its bottom-left corner up.
  GameObject& sign = Box("Sign", {0, 0}, {2, 2}, world).gameObject();
  sign.AddComponent<Image>();
  Record(sign, "sign");
  Tap({960, 540});
  Tap({1900, 1000});  // beside the sign (on no overlay graphic either)
  EXPECT_EQ(Take(), (std::vector<std::string>{"sign:down", "sign:up"}));
}

}  // namespace
}  // namespace ui_test

// Widgets: value changes and their events, groups, dropdown lists, input fields.

#include "engine/ui/widgets.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using WidgetsTest = UiTest;

// Opens an input line on Return, as the match chat does.
class Opener : public Behaviour {
  BC_COMPONENT(Opener, Behaviour)

 public:
  Ref<InputField> field;
  void FrameStep() override {
    // Opens on the frame in which Return goes down, and leaves a field alone that already has the
    // focus.
    if (Input::GetKeyDown(KeyCode::Return) && field && !field->isFocused()) field->ActivateInputField();
  }
};

TEST_F(WidgetsTest, ToggleFiresOnceOnChangeAndNeverWhenSilent) {
  Toggle* toggle = ImageBox("Toggle", {0, 0}, {50, 50}).gameObject().AddComponent<Toggle>();
  Image& check = ImageBox("Check", {0, 0}, {50, 50}, &toggle->gameObject());
  toggle->graphic = &check;
  std::vector<bool> fired;
  toggle->onValueChanged.AddListener([&](bool on) { fired.push_back(on); });
  toggle->SetIsOn(true);  // already on
  toggle->SetIsOn(false);
  toggle->SetIsOn(false);
  // Turns the toggle on again without an event, so of these four calls the second alone is heard.
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_EQ(fired, (std::vector<bool>{false}));
  EXPECT_TRUE(toggle->isOn());
  EXPECT_FLOAT_EQ(check.drawnColor().a, 1.0f);
  // The check image covers the toggle and takes the hit. The click climbs to its parent, which
  // switches off, and the check fades to alpha 0.
  Tap({25, 25});
  EXPECT_EQ(fired, (std::vector<bool>{false, false}));
  EXPECT_FLOAT_EQ(check.drawnColor().a, 0.0f);
}

TEST_F(WidgetsTest, AGroupKeepsExactlyOneOn) {
  auto* group = Box("Group", {0, 0}, {300, 50}).gameObject().AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<std::string> fired;
  for (int i = 0; i < 3; ++i) {
    Toggle* t = ImageBox('T' + std::to_string(i), {100.0f * i, 0}, {50, 50}, &group->gameObject())
                    .gameObject()
                    .AddComponent<Toggle>();
    // Set silently and before joining, so the group starts with exactly one toggle on.
    t->SetIsOnWithoutNotify(i == 0);
    t->SetGroup(group);
    // i is copied because the loop variable is gone by the time the listener runs.
    t->onValueChanged.AddListener([&fired, i](bool on) { fired.push_back(std::to_string(i) + (on ? "+" : "-")); });
    toggles.push_back(t);
  }
  // x 125 lies in the second toggle, which spans 100 to 150. The old one reports off before the
  // new one reports on.
  Tap({125, 25});
  EXPECT_EQ(fired, (std::vector<std::string>{"0-", "1+"}));
  fired.clear();
  Tap({125, 25});  // the one that is on stays on
  // The group refuses this in code as well as by tap: no event is sent and the toggle stays on.
  toggles[1]->SetIsOn(false);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[1]}));
  // Unlike SetIsOn, this may leave the group with none on. With false the toggles send no events.
  group->SetAllTogglesOff(false);
  EXPECT_FALSE(group->AnyTogglesOn());
  EXPECT_TRUE(fired.empty());
}

TEST_F(WidgetsTest, SliderRoundsWholeNumbersAndFiresOncePerChange) {
  Slider* slider = ImageBox("Slider", {100, 100}, {200, 20}).gameObject().AddComponent<Slider>();
  slider->SetMinValue(1);
  slider->SetMaxValue(100);
  slider->SetWholeNumbers(true);
  std::vector<float> fired;
  // Added after the range is set, so a value moved by the new limits would not be counted.
  slider->onValueChanged.AddListener([&](float v) { fired.push_back(v); });
  slider->SetNormalizedValue(0.25f);  // 25.75
  // Rounds to 26 again, which is no change, so no second event.
  slider->SetNormalizedValue(0.25f);
  EXPECT_EQ(fired, (std::vector<float>{26}));
  // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. Values outside 1 to 100 are held at
  // the nearer end.
  const std::pair<float, float> rounding[] = {{2.5f, 2}, {3.5f, 4}, {-7, 1}, {250, 100}};
  for (auto [set, read] : rounding) {
    slider->SetValueWithoutNotify(set);
    EXPECT_EQ(slider->value(), read) << set;
  }
  EXPECT_EQ(fired.size(), 1u);
  // Dragging along the bar sets the value from the pointer.
  Touch({150, 110});
  EXPECT_EQ(slider->value(), 26);  // 50 of 200 px: 1 + 0.25 x 99
  // The bar runs from x 100 to 300, so this is its right end and gives the maximum.
  Move({300, 110});
  Release({300, 110});
  EXPECT_EQ(slider->value(), 100);
}

TEST_F(WidgetsTest, DropdownClampsRefreshesAndOpensTappableItems) {
  Dropdown* dropdown = ImageBox("Quality", {500, 500}, {200, 30}).gameObject().AddComponent<Dropdown>();
  Text* caption = Box("Label", {0, 0}, {200, 30}, &dropdown->gameObject()).gameObject().AddComponent<Text>();
  caption->SetRaycastTarget(false);
  dropdown->captionText = caption;
  dropdown->AddOptions(std::vector<std::string>{"Low", "Medium", "High"});
  std::vector<int> fired;
  dropdown->onValueChanged.AddListener([&](int v) { fired.push_back(v); });
  // Held to the last index, 2, and the event carries that value, not the 7 asked for.
  dropdown->SetValue(7);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(caption->text(), "High");
  // Held to 0. The caption follows even though no event is sent.
  dropdown->SetValueWithoutNotify(-1);
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(caption->text(), "Low");
  EXPECT_EQ(fired, (std::vector<int>{2}));

  Tap({600, 515});
  ASSERT_TRUE(dropdown->isExpanded());
  ASSERT_EQ(dropdown->items().size(), 3u);
  // The items have just been made, so they need a layout before their corners are read.
  Canvas::ForceUpdateCanvases();
  const auto corners = RectOf(*dropdown->items()[1]).GetWorldCorners();
  // Corners 0 and 2 lie opposite each other, so their average is the item's centre. On the overlay
  // canvas these units are pixels.
  Tap({(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_EQ(caption->text(), "Medium");
  EXPECT_EQ(fired, (std::vector<int>{2, 1}));
  EXPECT_FALSE(dropdown->isExpanded());

  // With no options left the value falls to 0 and the caption is emptied, so it doesn't keep
  // showing "Medium".
  dropdown->ClearOptions();
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(caption->text(), "");
}

TEST_F(WidgetsTest, AFocusedInputFieldTakesTypedTextAndShowsTheKeyboard) {
  InputField* field = ImageBox("Name", {100, 800}, {300, 40}).gameObject().AddComponent<InputField>();
  Text* label = Box("Text", {0, 0}, {300, 40}, &field->gameObject()).gameObject().AddComponent<Text>();
  Text* hint = Box("Hint", {0, 0}, {300, 40}, &field->gameObject()).gameObject().AddComponent<Text>();
  // Neither text takes pointers, so the tap lands on the field's own image.
  label->SetRaycastTarget(false);
  hint->SetRaycastTarget(false);
  field->textComponent = label;
  field->placeholder = hint;
  std::vector<std::string> changed, ended;
  field->onValueChanged.AddListener([&](std::string t) { changed.push_back(t); });
  field->onEndEdit.AddListener([&](std::string t) { ended.push_back(t); });

  TouchScreenKeyboard::InjectText(*device_, "ignored");  // not focused yet
  Frame();
  EXPECT_FALSE(TouchScreenKeyboard::visible());
  Tap({150, 820});
  EXPECT_TRUE(field->isFocused());
  EXPECT_TRUE(TouchScreenKeyboard::visible());
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), &field->gameObject());
  TouchScreenKeyboard::InjectText(*device_, "Bob");
  Frame();
  // Typed after "Bob": b and y are added, then the backspace removes the y, leaving "Bobb". One
  // injected text gives one change event, not one for each character.
  TouchScreenKeyboard::InjectText(*device_, "by\b");
  Frame();
  EXPECT_EQ(field->text(), "Bobb");
  EXPECT_EQ(label->text(), "Bobb");
  EXPECT_FALSE(hint->enabled());
  EXPECT_EQ(changed, (std::vector<std::string>{"Bob", "Bobb"}));
  // Ends the edit, hides the keyboard and sends the final text. The key stays down until it is
  // lifted further on.
  input().InjectKeyDown(KeyCode::Return);
  Frame();
  EXPECT_FALSE(field->isFocused());
  EXPECT_FALSE(TouchScreenKeyboard::visible());
  EXPECT_EQ(ended, (std::vector<std::string>{"Bobb"}));
  // A tap elsewhere deselects without a second end of edit.
  Tap({1000, 100});
  EXPECT_EQ(ended.size(), 1u);

  // Focused by code in a frame whose Return opened it: that Return is not the field's.
  GameObject::Create("Opener")->AddComponent<Opener>()->field = field;
  // Return is still held from the first edit. It has to come up before it can count as newly
  // pressed.
  input().InjectKeyUp(KeyCode::Return);
  Frame();
  input().InjectKeyDown(KeyCode::Return);
  Frame();
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(ended.size(), 1u);
  // Ending by code also sends the end event. The text is still the old one, as opening the field
  // again did not clear it.
  field->DeactivateInputField();
  EXPECT_EQ(ended, (std::vector<std::string>{"Bobb", "Bobb"}));
}

TEST_F(WidgetsTest, InputFieldContentTypesAndLimit) {
  struct Case {
    InputField::ContentType type;
    // 0 means no limit.
    int limit;
    const char* typed;
    const char* text;
  };
  // Characters that don't fit are dropped one by one and the rest kept: the integer type takes a
  // minus only in front, so "-12a-3" becomes "-123", and the decimal type takes only the first
  // point.
  const Case cases[] = {
      {InputField::ContentType::Standard, 0, "a b!", "a b!"},
      {InputField::ContentType::Standard, 3, "abcdef", "abc"},
      {InputField::ContentType::IntegerNumber, 0, "-12a-3", "-123"},
      {InputField::ContentType::DecimalNumber, 0, "1.5.2", "1.52"},
      {InputField::ContentType::Pin, 0, "12-34", "1234"},
      {InputField::ContentType::Alphanumeric, 0, "ab_1 2", "ab12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    InputField* field = ImageBox("Field", {100, 800}, {300, 40}).gameObject().AddComponent<InputField>();
    field->contentType = c.type;
    field->SetCharacterLimit(c.limit);
    // Focus comes first, since text typed into a field without it is ignored.
    field->ActivateInputField();
    TouchScreenKeyboard::InjectText(*device_, c.typed);
    Frame();
    EXPECT_EQ(field->text(), c.text);
    Destroy(&field->gameObject());
    Frame();
  }
}

TEST_F(WidgetsTest, ScrollViewNormalisedPositionsRunFromTheBottom) {
  RectTransform& view = ImageBox("View", {100, 100}, {200, 300}).rectTransform();
  // The content is 900 high in a view of 300, which leaves 600 to scroll. Hung from the top, its y
  // is 600 x (1 - position): 0 at the top, 600 at the bottom, 300 halfway.
  RectTransform& content = Box("Content", {0, 0}, {200, 900}, &view.gameObject());
  content.SetAnchorMin({0, 1});
  content.SetAnchorMax({0, 1});
  content.SetPivot({0, 1});
  content.SetAnchoredPosition({0, 0});  // top at the view's top
  auto* scroll = view.gameObject().AddComponent<ScrollRect>();
  scroll->content = &content;
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f);
  scroll->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(content.anchoredPosition().y, 600.0f, 1e-3f);
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(content.anchoredPosition().y, 300.0f, 1e-3f);
  // Dragging down by 150 px moves the content down; it stops at the top.
  Touch({200, 200});
  Move({200, 190});  // the drag starts here
  // Only the way since the drag began counts: 190 to 40 is 150 px, which takes y from 300 to 150.
  // The first 10 px are not made up for.
  Move({200, 40});
  Release({200, 40});
  EXPECT_NEAR(content.anchoredPosition().y, 150.0f, 1e-3f);
  Touch({200, 120});
  Move({200, 100});
  // 500 px down would take y from 150 to -350. Clamped movement stops it at 0, which is position
  // 1. The drag goes on though the finger has left the view.
  Move({200, -400});
  Release({200, -400});
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-5f);

  // A linked scrollbar shows the position and sets it: 0 brings the last line into view.
  Scrollbar* bar = ImageBox("Bar", {300, 100}, {20, 300}).gameObject().AddComponent<Scrollbar>();
  bar->direction = SliderDirection::BottomToTop;
  // Linking brings the bar to the present scroll position, which is 1 after the last drag.
  scroll->SetVerticalScrollbar(bar);
  EXPECT_NEAR(bar->value(), 1.0f, 1e-5f);
  std::vector<Vector2> moved;
  scroll->onValueChanged.AddListener([&](Vector2 v) { moved.push_back(v); });
  // The bar moves the content and the view reports it once. The two update each other, so a second
  // entry would mean the change had come back round.
  bar->SetValue(0);
  EXPECT_NEAR(content.anchoredPosition().y, 600.0f, 1e-3f);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_NEAR(moved[0].y, 0.0f, 1e-5f);
}

TEST_F(WidgetsTest, ScrollbarStepsAndDrag) {
  Scrollbar* bar = ImageBox("Bar", {0, 0}, {200, 20}).gameObject().AddComponent<Scrollbar>();
  RectTransform& handle = Box("Handle", {0, 0}, {0, 0}, &bar->gameObject());
  bar->handleRect = &handle;
  bar->SetSize(0.5f);
  std::vector<float> fired;
  bar->onValueChanged.AddListener([&](float v) { fired.push_back(v); });
  bar->SetNumberOfSteps(3);
  // 0.7 is 0.2 from 0.5 and 0.3 from 1, so it snaps to 0.5. The 0.6 that follows snaps there too
  // and sends nothing.
  bar->SetValue(0.7f);  // nearest of 0, 0.5, 1
  bar->SetValue(0.6f);
  EXPECT_EQ(fired, (std::vector<float>{0.5f}));
  // The handle takes half the bar and the value shares out the other half: it starts at 0.5 x (1 -
  // 0.5) = 0.25 and ends at 0.75.
  EXPECT_NEAR(handle.anchorMin().x, 0.25f, 1e-6f);
  EXPECT_NEAR(handle.anchorMax().x, 0.75f, 1e-6f);
  // 0 steps turns snapping off.
  bar->SetNumberOfSteps(0);
  // The press is at 175 of 200 px, or 0.875, outside the handle. The sum gives 1.25, which is held
  // to 1.
  Touch({175, 10});  // the handle's centre follows the pointer: (0.875 - 0.25) / 0.5
  Release({175, 10});
  EXPECT_NEAR(bar->value(), 1.0f, 1e-6f);
}

TEST_F(WidgetsTest, AnimatedPropertiesAreCallableByName) {
  GameObject& go = Box("Panel", {0, 0}, {10, 10}).gameObject();
  auto* group = go.AddComponent<CanvasGroup>();
  Image* image = go.AddComponent<Image>();
  RectTransform& rect = RectOf(go);
  Text* text = Box("Label", {0, 0}, {10, 10}, &go).gameObject().AddComponent<Text>();
  // The methods are looked up by string, so a renamed one would still compile and fail only when
  // called.
  EXPECT_TRUE(CallMethod(*group, "SetAlpha", {Value(0.25f)}));
  EXPECT_TRUE(CallMethod(*image, "SetColor", {Value(Color::red)}));
  EXPECT_TRUE(CallMethod(*text, "SetColor", {Value(Color::blue)}));
  EXPECT_TRUE(CallMethod(rect, "SetAnchoredPosition", {Value(Vector2{3, 4})}));
  EXPECT_TRUE(CallMethod(rect, "SetSizeDelta", {Value(Vector2{30, 40})}));
  EXPECT_FLOAT_EQ(group->alpha(), 0.25f);
  EXPECT_EQ(image->color(), Color::red);
  EXPECT_EQ(text->color(), Color::blue);
  // Blue has alpha 1 and the text sits below the group's object, so the group's 0.25 is what
  // remains.
  EXPECT_FLOAT_EQ(text->drawnColor().a, 0.25f);  // through the group
  EXPECT_EQ(rect.anchoredPosition(), (Vector2{3, 4}));
  EXPECT_EQ(rect.sizeDelta(), (Vector2{30, 40}));
}

TEST_F(WidgetsTest, StateTintsLeaveTheGraphicsOwnColour) {
  Image& image = ImageBox("Tile", {0, 0}, {50, 50});
  Button* button = image.gameObject().AddComponent<Button>();
  button->SetTargetGraphic(&image);
  image.SetColor(Color::red);  // the game colours the tile; the states tint it
  Color pressed;
  button->gameObject().AddComponent<EventTrigger>()->Add(EventTriggerType::PointerDown, [&](PointerEventData*) {
    // Read during the down event, because the release in the same tap takes the pressed tint away
    // again.
    pressed = image.drawnColor();
  });
  button->SetInteractable(false);
  EXPECT_EQ(image.color(), Color::red);
  // The tint is multiplied into what is drawn, while color() still returns the red that was set.
  EXPECT_EQ(image.drawnColor(), Color::red * button->colors.disabledColor);
  button->SetInteractable(true);
  EXPECT_EQ(image.drawnColor(), Color::red);
  Tap({25, 25});
  EXPECT_EQ(pressed, Color::red * button->colors.pressedColor);
  EXPECT_EQ(image.color(), Color::red);
}

TEST_F(WidgetsTest, CursorStateIsKeptPerDevice) {
  Cursor::SetLockState(CursorLockMode::Locked);
  Cursor::SetVisible(false);
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::Locked);
  EXPECT_TRUE(Input::cursorLocked());
  Cursor::SetLockState(CursorLockMode::Confined);
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::Confined);
  // Confined is not locked, so the input side reports false again.
  EXPECT_FALSE(Input::cursorLocked());
  auto other = MakeDevice(1);
  // Declared after the device it makes current, so it ends first.
  Device::Scope scope(*other);
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
  EXPECT_TRUE(Cursor::visible());
}

TEST_F(WidgetsTest, SelectionIsPerDevice) {
  GameObject* chosen = &ImageBox("Chosen", {0, 0}, {10, 10}).gameObject();
  EventSystem::current()->SetSelectedGameObject(chosen);
  auto other = MakeDevice(1);
  {
    Device::Scope scope(*other);
    // The second device needs its own event system, as current() looks at the device in scope.
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    ASSERT_NE(EventSystem::current(), nullptr);
    EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), nullptr);
  }
  // The scope has ended, so this asks the first device again, whose selection must be untouched.
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), chosen);
}

}  // namespace
}  // namespace ui_test

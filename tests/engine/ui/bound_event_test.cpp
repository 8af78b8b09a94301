// Bound events: persistent listeners from builders, run-time listeners from code.

#include "engine/core/bound_event.h"

#include "engine/core/template.h"
#include "engine/ui/widgets.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using BoundEventTest = UiTest;

TEST_F(BoundEventTest, PersistentFirstThenRunTimeInAddOrderOverASnapshot) {
  BoundEvent<> event;
  Recorder& target = Record(*GameObject::Create("Target"), "t");
  // This listener adds another on each raise. The second Invoke adds a second "late", which only a
  // third raise would run, so the last check expects one.
  event.AddListener([&] {
    events_.push_back("first");
    // Added during the raise: runs from the next raise on.
    event.AddListener([&] { events_.push_back("late"); });
  });
  // It is added after "first" but still runs before it: persistent listeners form a group of their
  // own ahead of the run-time ones.
  event.AddPersistentListener(target, "Note", Value(3));
  event.AddListener([&] { events_.push_back("second"); });
  event.Invoke();
  EXPECT_EQ(Take(), (std::vector<std::string>{"t:note 3", "first", "second"}));
  event.Invoke();
  EXPECT_EQ(Take(), (std::vector<std::string>{"t:note 3", "first", "second", "late"}));
}

TEST_F(BoundEventTest, RemoveAllListenersKeepsThePersistentOneAndItsArgument) {
  BoundEvent<> event;
  Recorder& target = Record(*GameObject::Create("Target"), "t");
  event.AddPersistentListener(target, "Note", Value(5));
  // The token names this one listener, so RemoveListener drops it and leaves "cleared" in place.
  const EventToken removed = event.AddListener([&] { events_.push_back("removed"); });
  event.AddListener([&] { events_.push_back("cleared"); });
  event.RemoveListener(removed);
  event.Invoke();
  EXPECT_EQ(Take(), (std::vector<std::string>{"t:note 5", "cleared"}));
  event.RemoveAllListeners();
  event.Invoke();
  EXPECT_EQ(Take(), (std::vector<std::string>{"t:note 5"}));
}

TEST_F(BoundEventTest, APersistentTargetIsHeldWeaklyAndEventArgumentsPassThrough) {
  BoundEvent<int> event;
  GameObject* go = GameObject::Create("Target");
  Recorder& target = Record(*go, "t");
  event.AddPersistentListener(target, "Note");  // no constant: the raised value is passed
  event.Invoke(7);
  EXPECT_EQ(Take(), (std::vector<std::string>{"t:note 7"}));
  Destroy(go);
  // The next raise comes a whole frame after Destroy, when the target is gone. It must then reach
  // nobody.
  Frame();
  event.Invoke(8);
  EXPECT_TRUE(Take().empty());
  // Nobody removed the listener. One whose target is gone simply no longer counts.
  EXPECT_FALSE(event.HasListeners());
}

TEST_F(BoundEventTest, ACopiedButtonCallsTheCopiesOfItsTargets) {
  Image& image = ImageBox("Button", {0, 0}, {10, 10});
  Button* button = image.gameObject().AddComponent<Button>();
  button->SetTargetGraphic(&image);
  Recorder& inside = Record(image.gameObject(), "inside");
  Recorder& outside = Record(*GameObject::Create("Outside"), "outside");
  button->onClick.AddPersistentListener(inside, "Mark");
  button->onClick.AddPersistentListener(outside, "Note", Value(1));
  // References into the copied object must move to the copy, while those to objects outside it
  // stay as they are.
  GameObject* copy = Instantiate(image.gameObject());
  Recorder* copied = copy->GetComponent<Recorder>();
  // The new label tells the copy's output from that of the original, which would write
  // "inside:mark" if the listener still pointed at it.
  copied->label = "copy";
  copy->GetComponent<Button>()->onClick.Invoke();
  EXPECT_EQ(Take(), (std::vector<std::string>{"copy:mark", "outside:note 1"}));
  EXPECT_EQ(copy->GetComponent<Button>()->targetGraphic(), copy->GetComponent<Image>());
}

}  // namespace
}  // namespace ui_test

#pragma once
// Small builders the scene builders share for interface objects.

#include <string>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace content {

// A new object named `name` under `parent` (at the top of the scene when null), keeping its
// local pose.
inline engine::GameObject* Child(const std::string& name, engine::GameObject* parent) {
  engine::GameObject* go = engine::GameObject::Create(name);
  if (parent != nullptr) go->transform().SetParent(&parent->transform(), false);
  return go;
}

// A rectangle stretched over its parent.
inline engine::ui::RectTransform& Stretch(engine::GameObject& go) {
  engine::ui::RectTransform& rect = engine::ui::RectOf(go);
  rect.SetAnchorMin({0.0f, 0.0f});
  rect.SetAnchorMax({1.0f, 1.0f});
  rect.SetSizeDelta({0.0f, 0.0f});
  return rect;
}

// A rectangle of `size` at `position` from the anchor point `anchor` of its parent.
inline engine::ui::RectTransform& Place(engine::GameObject& go, engine::Vector2 anchor, engine::Vector2 position,
                                        engine::Vector2 size) {
  engine::ui::RectTransform& rect = engine::ui::RectOf(go);
  rect.SetAnchorMin(anchor);
  rect.SetAnchorMax(anchor);
  rect.SetPivot(anchor);
  rect.SetAnchoredPosition(position);
  rect.SetSizeDelta(size);
  return rect;
}

// A caption "Text" stretched over `parent`, taking no pointers.
inline engine::ui::Text* Caption(engine::GameObject& parent, const std::string& text) {
  engine::GameObject* go = Child("Text", &parent);
  Stretch(*go);
  engine::ui::Text* caption = go->AddComponent<engine::ui::Text>();
  caption->SetText(text);
  caption->SetRaycastTarget(false);
  return caption;
}

// A captioned 320 x 90 button at `position` from the anchor point `anchor` of its parent.
inline engine::ui::Button* Button(const std::string& name, engine::GameObject* parent, engine::Vector2 anchor,
                                  engine::Vector2 position, const std::string& text) {
  engine::GameObject* go = Child(name, parent);
  Place(*go, anchor, position, {320.0f, 90.0f});
  go->AddComponent<engine::ui::Image>();
  engine::ui::Button* button = go->AddComponent<engine::ui::Button>();
  Caption(*go, text);
  return button;
}

}  // namespace content

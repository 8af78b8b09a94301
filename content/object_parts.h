#pragma once
// Small builders the template builders share for plain objects.

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace content {

// A new object named `name` under `parent` at `localPosition`, on the parent's layer.
inline engine::GameObject* Child(engine::GameObject& parent, const char* name,
                                 engine::Vector3 localPosition = engine::Vector3::zero) {
  engine::GameObject* child = engine::GameObject::Create(name);
  child->transform().SetParent(&parent.transform(), false);
  child->transform().SetLocalPosition(localPosition);
  child->SetLayer(parent.layer());
  return child;
}

}  // namespace content

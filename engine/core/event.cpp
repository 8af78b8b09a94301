/*
 * Stores the calls scene data attaches to an event and makes them by method name, in the order
 * added.
 */
#include "engine/core/event.h"

#include "engine/core/methods.h"
#include "engine/core/object.h"

namespace engine::detail {

void AddSceneBinding(std::vector<SceneBinding>& bindings, Component& target, std::string method,
                     Value argument) {
  bindings.push_back(SceneBinding{Ref<Component>(&target), std::move(method), std::move(argument)});
}

void RunSceneBindings(const std::vector<SceneBinding>& bindings, const ValueList& eventArgs) {
  // A called method may add bindings to the same event, so SceneEvent::Raise passes a copy.
  for (const SceneBinding& b : bindings) {
    Component* target = b.target.get();
    if (target == nullptr) continue;  // gone with its scene or destroyed
    if (b.argument.isNull()) {
      CallMethod(*target, b.method, eventArgs);
    } else {
      // The constant replaces all event arguments: raised with (3, 4) and constant 7, the method
      // gets only 7.
      CallMethod(*target, b.method, ValueList{b.argument});
    }
  }
}

bool AnySceneBindingLive(const std::vector<SceneBinding>& bindings) {
  for (const SceneBinding& b : bindings) {
    if (b.target) return true;
  }
  return false;
}

void RemapSceneBindings(std::vector<SceneBinding>& bindings, const CloneMap& map) {
  // Only the target is rewritten; method name and constant stay.
  for (SceneBinding& b : bindings) b.target = map.Map(b.target);
}

}  // namespace engine::detail

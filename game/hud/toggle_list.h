#pragma once
// The toggle lists of the settings items whose toggle i stands for choice i (quality level,
// control type): collecting them, finding the toggle of a saved choice, listening to them.

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game::toggle_list {

using Toggles = std::vector<engine::Ref<engine::ui::Toggle>>;

// Every toggle among `owner`'s children, inactive ones included, in hierarchy order.
inline Toggles Collect(const engine::Component& owner) {
  Toggles toggles;
  for (engine::ui::Toggle* t : owner.GetComponentsInChildren<engine::ui::Toggle>(true)) toggles.emplace_back(t);
  return toggles;
}

// The toggle that shows `choice`: a choice beyond the list shows on the last toggle, one
// below 0 on the first; none with an empty list.
inline engine::ui::Toggle* ForChoice(const Toggles& toggles, int choice) {
  if (toggles.empty()) return nullptr;
  const int last = static_cast<int>(toggles.size()) - 1;
  return toggles[static_cast<std::size_t>(std::clamp(choice, 0, last))].get();
}

// Shows `choice` (as ForChoice) as the one toggle on, without notice, whatever the toggles
// showed when the item was last open; returns that toggle.
inline engine::ui::Toggle* ShowOnly(const Toggles& toggles, int choice) {
  engine::ui::Toggle* shown = ForChoice(toggles, choice);
  if (shown == nullptr) return nullptr;
  // On first: a group that allows no switching off keeps its last toggle on.
  shown->SetIsOnWithoutNotify(true);
  for (const engine::Ref<engine::ui::Toggle>& ref : toggles) {
    if (engine::ui::Toggle* t = ref.get(); t != nullptr && t != shown) t->SetIsOnWithoutNotify(false);
  }
  return shown;
}

// Calls `chosen(i)` whenever toggle i turns on, as a run-time listener of each toggle.
inline void ListenWhenOn(const Toggles& toggles, const std::function<void(int)>& chosen) {
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    engine::ui::Toggle* t = toggles[i].get();
    if (t == nullptr) continue;
    const int choice = static_cast<int>(i);
    t->onValueChanged.AddListener([chosen, choice](bool on) {
      if (on) chosen(choice);
    });
  }
}

// Drops the run-time listeners of every toggle; the scene's bindings stay.
inline void StopListening(const Toggles& toggles) {
  for (const engine::Ref<engine::ui::Toggle>& ref : toggles) {
    if (engine::ui::Toggle* t = ref.get()) t->onValueChanged.RemoveAllListeners();
  }
}

// The same toggles in a copied hierarchy.
inline void Remap(Toggles& toggles, const engine::CloneMap& map) {
  for (engine::Ref<engine::ui::Toggle>& ref : toggles) ref = map.Map(ref);
}

}  // namespace game::toggle_list

#pragma once
// BoundEvent<Args...>: the event a widget or component exposes to scene data and to code
// (a button's onClick, a slider's onValueChanged).
//
//   button.onClick.AddPersistentListener(loader, "LoadScene", 2);  // scene builder, constant argument
//   EventToken t = button.onClick.AddListener([] { ... });           // run-time listener
//   button.onClick.RemoveAllListeners();                             // the scene's bindings stay
//   button.onClick.Invoke();
//
// Persistent listeners hold their target weakly and call it by method name; a gone target is
// skipped. A raise calls the persistent listeners first, then the run-time ones in the order
// they were added, as the lists stood when the raise began.

#include <utility>

#include "engine/core/event.h"

namespace engine {

template <class... Args>
class BoundEvent : public SceneEvent<Args...> {
 public:
  using Listener = typename Event<Args...>::Listener;

  EventToken AddListener(Listener listener) { return this->Subscribe(std::move(listener)); }
  template <class C, class M>
  EventToken AddListener(C* component, M member) {
    return this->Subscribe(component, member);
  }
  void RemoveListener(EventToken token) { this->Unsubscribe(token); }
  template <class C, class M>
  void RemoveListener(C* component, M member) {
    this->Unsubscribe(component, member);
  }
  void Invoke(Args... args) { this->Raise(std::move(args)...); }
};

}  // namespace engine

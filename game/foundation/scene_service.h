#pragma once
// SceneService<T, Policy>: the device's one instance of a scene-wide service (the pool, the
// audio service, the pause controller, the popup, ...), held as a Ref in the device's local
// state, so devices never share it and a destroyed instance reads as none. An instance whose
// object is being destroyed already counts as gone, so a lookup in the same frame finds or
// makes its successor.
//
//   class GamePause : public MobileBehaviour {
//     using Service = SceneService<GamePause, ServicePolicy::FoundOnly>;
//     static GamePause* Instance() { return Service::Instance(); }
//     void CreationStep() override { Service::Claim(*this); ... }
//   };
//
// The policy says where the instance comes from and what a second one does:
//   FoundOnly        the instance a hook claimed (or the lookup found); none otherwise. A later
//                    claim replaces the current instance.
//   FindOrCreate     the claimed or cached instance, else the first live one in the open
//                    scenes, else a new object named after the type with the component.
//   KeptAcrossLoads  the instance that claimed first; its object survives scene loads. A claim
//                    while another instance lives destroys the claimant's own object.
//
// A service that picks its instance by a rule of its own gives a Lookup with
// `static bool Usable(const T&)` (the cached instance still serves) and `static T* Find()`
// (a new instance from the open scenes, or null).

#include <type_traits>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

enum class ServicePolicy { FoundOnly, FindOrCreate, KeptAcrossLoads };

// Finds nothing: the instance is only ever the claimed one.
template <class T>
struct ClaimedOnly {
  static bool Usable(const T&) { return true; }
  static T* Find() { return nullptr; }
};

// The first live instance in the open scenes.
template <class T>
struct FirstInScenes {
  static bool Usable(const T&) { return true; }
  static T* Find() { return engine::FindFirst<T>(); }
};

template <class T, ServicePolicy P>
using DefaultLookup = std::conditional_t<P == ServicePolicy::FindOrCreate, FirstInScenes<T>, ClaimedOnly<T>>;

template <class T, ServicePolicy P, class Lookup = DefaultLookup<T, P>>
class SceneService {
 public:
  // The device's instance as the policy gives it, or null.
  static T* Instance() {
    Slot& slot = State();
    T* current = slot.instance.get();
    if (Live(current) && Lookup::Usable(*current)) return current;
    T* found = Lookup::Find();
    if constexpr (P == ServicePolicy::FindOrCreate) {
      if (found == nullptr) found = Create();
    }
    slot.instance = found;
    return found;
  }

  // A hook of `service` (creation or enable) makes it the instance. Under KeptAcrossLoads a
  // second live instance gives way: its object is destroyed and the claim answers false.
  static bool Claim(T& service) {
    Slot& slot = State();
    if constexpr (P == ServicePolicy::KeptAcrossLoads) {
      T* current = slot.instance.get();
      if (Live(current) && current != &service) {
        engine::Destroy(service.gameObject());
        return false;
      }
      engine::KeepAcrossLoads(service.gameObject());
    }
    slot.instance = &service;
    return true;
  }

  // A hook of `service` (disable) gives the place up; another instance's claim stays.
  static void Release(const T& service) {
    Slot& slot = State();
    if (slot.instance.get() == &service) slot.instance = {};
  }

  // No instance until the next claim or lookup.
  static void Clear() { State().instance = {}; }

  // A new object named after the type with the component; it becomes the instance unless a
  // live one is already registered (an inactive object runs no creation hook to claim).
  static T* Create() {
    T* made = engine::GameObject::Create(T::StaticType().name)->template AddComponent<T>();
    if (!Live(State().instance.get())) Claim(*made);
    return made;
  }

 private:
  struct Slot {
    engine::Ref<T> instance;
  };

  static Slot& State() { return engine::DeviceLocal<Slot>::Current(); }
  static bool Live(const T* service) { return service != nullptr && !service->pendingDestroy(); }
};

}  // namespace game

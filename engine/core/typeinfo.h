#pragma once
// Run-time type records of component classes. Each class names itself with
//
//   class Gun : public Behaviour {
//     BC_COMPONENT(Gun, Behaviour)
//     ...
//   };
//
// which gives it a TypeInfo (name, base, factory, copier, the hooks it overrides, its named
// methods) and the virtual GetType(). The records are built once, on first use, and are
// read-only afterwards, so devices may share them.

#include <cstdint>
#include <memory>

#include "engine/core/routine.h"

namespace engine {

class Component;
struct MethodTable;

// The Behaviour hooks a type overrides; the frame loop keeps one dispatch list per hook and
// lists only the types that override it.
enum HookBit : std::uint32_t {
  kHookCreation = 1u << 0,
  kHookEnable = 1u << 1,
  kHookDisable = 1u << 2,
  kHookStart = 1u << 3,
  kHookFrame = 1u << 4,
  kHookLate = 1u << 5,
  kHookPhysics = 1u << 6,
  kHookGui = 1u << 7,
  kHookDestroy = 1u << 8,
  kHookAppPause = 1u << 9,
  kHookAppFocus = 1u << 10,
  kHookAppQuit = 1u << 11,
  // Hooks sent to the behaviours of one object by the engine's other areas (SendHook).
  kHookTrigger = 1u << 12,        // TriggerEnterStep, TriggerStayStep, TriggerExitStep
  kHookCollision = 1u << 13,      // CollisionEnterStep, CollisionStayStep, CollisionExitStep
  kHookControllerHit = 1u << 14,  // ControllerHitStep
  kHookAnimatorIK = 1u << 15,     // AnimatorIKStep
  kHookRender = 1u << 16,         // PreRenderStep, PostRenderStep
  kHookVisibility = 1u << 17,     // BecameVisibleStep, BecameInvisibleStep
};

struct TypeInfo {
  const char* name;                                       // "Rigidbody", "HumanPlayer": log names, ToString
  const TypeInfo* base;                                   // null for Component itself
  std::unique_ptr<Component> (*create)();                 // null if not default-constructible
  std::unique_ptr<Component> (*clone)(const Component&);  // null if not copy-constructible
  std::uint32_t hooks;                                    // HookBit set the type overrides
  const MethodTable* methods;                             // from MakeMethodTable<T>()

  // True when this type is `other` or derives from it.
  bool IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base) {
      if (t == &other) return true;
    }
    return false;
  }
};

// Builds the record of T (defined in object.h, where Behaviour's hooks are known).
template <class T, class Base>
TypeInfo MakeTypeInfo(const char* name);

}  // namespace engine

// First line of a component class body. Leaves the access at public.
#define BC_COMPONENT(Type, Base)                                                 \
 public:                                                                         \
  using ThisComponentType = Type;                                                \
  static const ::engine::TypeInfo& StaticType() {                                \
    static const ::engine::TypeInfo info = ::engine::MakeTypeInfo<Type, Base>(#Type); \
    return info;                                                                 \
  }                                                                              \
  const ::engine::TypeInfo& GetType() const override { return StaticType(); }    \
                                                                                 \
 public:

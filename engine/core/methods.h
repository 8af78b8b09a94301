#pragma once
// Named methods. Each component type registers the members that may be called by name
// (delayed calls, messages, scene events, remote calls) with their parameter kinds:
//
//   static void RegisterMethods(MethodBuilder<Gun>& m) {
//     m.Method("Fire", &Gun::Fire);          // void Fire(int shots, const std::string& who)
//     m.Method("Reload", &Gun::Reload);      // Routine Reload(): a routine method
//     m.Method(kAim, &Gun::Aim);             // a CallName<Vector3>: Aim must take (Vector3)
//   }
//
// A call by name runs only on an exact match of argument kinds (an int does not call a float
// parameter): remote peers send these values, so a silent conversion would hide a bad call.
// Tables are built once, before any device exists, and only read afterwards.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/call_name.h"
#include "engine/core/value.h"

namespace engine {

class Component;
class Routine;
struct TypeInfo;

// One registered signature of a named method.
struct MethodOverload {
  // Runs the member on `self`, which is of the registering type. `result` (may be null)
  // receives a returned value; `routine` (may be null) receives a returned routine.
  using Invoker = std::function<void(Component& self, const ValueList& args, Value* result,
                                     Routine* routine)>;

  std::vector<ValueKind> parameters;
  bool routine = false;  // returns engine::Routine: started on the target as a routine
  Invoker invoke;

  // True when `args` has exactly these kinds, in order.
  bool Accepts(const ValueList& args) const;
};

// The methods one type registers itself (its bases have their own tables).
struct MethodTable {
  std::map<std::string, std::vector<MethodOverload>, std::less<>> methods;

  const std::vector<MethodOverload>* Find(std::string_view name) const {
    auto it = methods.find(name);
    return it == methods.end() ? nullptr : &it->second;
  }
  bool empty() const { return methods.empty(); }
};

namespace detail {

template <class P>
using MethodParam = std::remove_cvref_t<P>;

template <class P>
constexpr bool kByValueOrConstRef =
    !std::is_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>;

// The member's parameters, without const&, are exactly the kinds `Kinds` (a std::tuple).
template <class Kinds, class... P>
concept ParametersAre = std::is_same_v<std::tuple<MethodParam<P>...>, Kinds>;

template <class R>
constexpr bool kReturnable = std::is_void_v<R> || std::is_same_v<R, Routine> ||
                             std::is_same_v<R, Value> || ValueType<R>;

}  // namespace detail

template <class T>
class MethodBuilder {
 public:
  explicit MethodBuilder(MethodTable& table) : table_(table) {}

  // Registers `fn` under `name`; another signature under the same name is an overload, the
  // same signature again replaces the earlier one.
  template <class C, class R, class... P>
    requires std::is_base_of_v<C, T>
  MethodBuilder& Method(std::string name, R (C::*fn)(P...)) {
    return Add<R, P...>(std::move(name), [fn](T& self, const auto&... a) -> R { return (self.*fn)(a...); });
  }
  template <class C, class R, class... P>
    requires std::is_base_of_v<C, T>
  MethodBuilder& Method(std::string name, R (C::*fn)(P...) const) {
    return Add<R, P...>(std::move(name), [fn](T& self, const auto&... a) -> R { return (self.*fn)(a...); });
  }
  // Registers `fn` under a typed name; it does not compile unless the member's parameters
  // are exactly the name's kinds.
  template <class... N, class C, class R, class... P>
    requires std::is_base_of_v<C, T> && detail::ParametersAre<std::tuple<N...>, P...>
  MethodBuilder& Method(const CallName<N...>& name, R (C::*fn)(P...)) {
    return Method(std::string(name.text()), fn);
  }
  template <class... N, class C, class R, class... P>
    requires std::is_base_of_v<C, T> && detail::ParametersAre<std::tuple<N...>, P...>
  MethodBuilder& Method(const CallName<N...>& name, R (C::*fn)(P...) const) {
    return Method(std::string(name.text()), fn);
  }

 private:
  template <class R, class... P, class F>
  MethodBuilder& Add(std::string name, F call) {
    static_assert((ValueType<P> && ...), "named method parameters must be engine::Value kinds");
    static_assert((detail::kByValueOrConstRef<P> && ...), "take named method parameters by value or const&");
    static_assert(detail::kReturnable<R>, "a named method returns void, a Value kind or engine::Routine");
    MethodOverload overload;
    overload.parameters = {ValueKindOf<detail::MethodParam<P>>::value...};
    overload.routine = std::is_same_v<R, Routine>;
    overload.invoke = [call](Component& self, const ValueList& args, Value* result, Routine* routine) {
      Invoke<R, P...>(call, static_cast<T&>(self), args, result, routine,
                      std::index_sequence_for<P...>{});
    };
    auto& list = table_.methods[std::move(name)];
    for (auto& existing : list) {
      if (existing.parameters == overload.parameters) {
        existing = std::move(overload);
        return *this;
      }
    }
    list.push_back(std::move(overload));
    return *this;
  }

  template <class R, class... P, class F, std::size_t... I>
  static void Invoke(const F& call, T& self, const ValueList& args, Value* result, Routine* routine,
                     std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      call(self, args[I].template Get<detail::MethodParam<P>>()...);
    } else if constexpr (std::is_same_v<R, Routine>) {
      if (routine != nullptr) {
        *routine = call(self, args[I].template Get<detail::MethodParam<P>>()...);
      } else {
        call(self, args[I].template Get<detail::MethodParam<P>>()...);
      }
    } else {
      Value out(call(self, args[I].template Get<detail::MethodParam<P>>()...));
      if (result != nullptr) *result = std::move(out);
    }
    (void)args;
  }

  MethodTable& table_;
};

namespace detail {
// True when T declares RegisterMethods itself; a base's version takes the base's builder.
template <class T>
concept DeclaresOwnMethods = requires(MethodBuilder<T>& b) {
  static_cast<void (*)(MethodBuilder<T>&)>(&T::RegisterMethods);
};
}  // namespace detail

// T's own table: filled by T::RegisterMethods when T declares one, else empty.
template <class T>
const MethodTable* MakeMethodTable() {
  // Built once on first use (type registration, before any device), read-only after.
  static const MethodTable table = [] {
    MethodTable t;
    if constexpr (detail::DeclaresOwnMethods<T>) {
      MethodBuilder<T> builder(t);
      T::RegisterMethods(builder);
    }
    return t;
  }();
  return &table;
}

namespace detail {
// Logs a call that found no overload: `named` when the name exists with other kinds.
void LogBadCall(const Component& target, std::string_view name, const ValueList& args, bool named);
}  // namespace detail

// The overload `name` with exactly the kinds of `args` on the target's type or its bases
// (the most derived first), or null.
const MethodOverload* FindMethod(const Component& target, std::string_view name, const ValueList& args);

// True when the target's type or a base registers a method called `name`.
bool HasMethod(const Component& target, std::string_view name);

// Calls `name` with `args` on the target. An unknown name (when `logMissing`) or a kind
// mismatch logs once and returns false. A routine method is started on the target.
bool CallMethod(Component& target, std::string_view name, const ValueList& args, bool logMissing = true);

}  // namespace engine

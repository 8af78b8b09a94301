#pragma once
// engine::CallName<Args...>: the name of a method that is called by name (delayed and
// repeating calls, messages, routines started by name, scene-event bindings, remote calls)
// together with the kinds of its arguments. One constant serves both sides:
//
//   inline constexpr engine::CallName<int, std::string> kFire{"Fire"};
//   m.Method(kFire, &Gun::Fire);         // does not compile unless Fire takes (int, text)
//   gun.Invoke(kFire, 1.5, 3, "Jack");   // does not compile unless the arguments are (int, text)
//
// The text is the name in the method tables and on the wire, so a typed call and a call by
// the plain string reach the same method, and a peer that sends the string still gets through.
// Arguments match the kinds exactly, as a call by name does at run time: an int does not pass
// for a float nor a double for a float; text takes anything that reads as a string.

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/value.h"

namespace engine {

template <class... Args>
class CallName {
  static_assert(((ValueType<Args> && std::is_same_v<Args, std::remove_cvref_t<Args>>) && ...),
                "a call name lists plain engine::Value kinds (int, float, std::string, Vector3...)");

 public:
  using Arguments = std::tuple<Args...>;

  constexpr explicit CallName(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

namespace detail {

// One caller argument `A` for a parameter of kind `P`.
template <class A, class P>
concept CallArgumentFor =
    std::same_as<std::remove_cvref_t<A>, P> ||
    (std::same_as<P, std::string> && !std::is_null_pointer_v<std::remove_cvref_t<A>> &&
     std::convertible_to<A, std::string_view>);

template <class Params, class... A>
struct CallArgumentsMatch : std::false_type {};
template <class... P, class... A>
  requires(sizeof...(P) == sizeof...(A))
struct CallArgumentsMatch<std::tuple<P...>, A...> : std::bool_constant<(CallArgumentFor<A, P> && ...)> {};

}  // namespace detail

// True when `A...` may be passed to a call named by `Name` (a CallName<...>).
template <class Name, class... A>
concept CallableWith = detail::CallArgumentsMatch<typename Name::Arguments, A...>::value;

// The arguments of a typed call as the Values a call by name carries, each of the named kind.
template <class... P, class... A>
  requires CallableWith<CallName<P...>, A...>
ValueList CallArguments(const CallName<P...>&, A&&... args) {
  return ValueList{Value(static_cast<P>(std::forward<A>(args)))...};
}

}  // namespace engine

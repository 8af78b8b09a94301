#pragma once
// How a record lists its fields. A record is a plain class that declares its fields once, in
// order, in a template member; its constructor gives the defaults:
//
//   struct SpawnPoint {
//     std::string name;
//     Vector3 position;
//     int team = 0;
//     template <class V> void Fields(V& v) { v("name", name); v("position", position); v("team", team); }
//   };
//
// Every visitor (the JSON writer and reader, resource loaders, tools) walks that one list, so
// saves and settings assets never disagree about names or order. A derived record calls its
// base first: `template <class V> void Fields(V& v) { Base::Fields(v); v("extra", extra); }`.
// Fields() only hands references to the visitor and must not change the record itself:
// writers call it on a const record through a cast.
//
// This header knows nothing of any file format.

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

namespace record_detail {
// Stands for any visitor when testing whether a type declares Fields.
struct AnyFieldVisitor {
  template <class F>
  void operator()(std::string_view, F&) {}
};
}  // namespace record_detail

// A class that lists its fields with `template <class V> void Fields(V& v)`.
template <class T>
concept Record = std::is_class_v<T> && requires(T& record, record_detail::AnyFieldVisitor& visitor) {
  record.Fields(visitor);
};

// A reference to an asset or template, kept as its name (an empty name is no reference).
template <class T>
concept NamedReference = requires(const T& ref, T& target, std::string name) {
  { ref.refName() } -> std::convertible_to<const std::string&>;
  target.SetRefName(std::move(name));
};

// Calls `visitor(key, field)` for every field of `record`, in declared order.
template <Record T, class V>
void VisitFields(T& record, V& visitor) {
  record.Fields(visitor);
}

// The same on a const record, for visitors that only read.
template <Record T, class V>
void VisitFields(const T& record, V& visitor) {
  const_cast<T&>(record).Fields(visitor);
}

}  // namespace engine

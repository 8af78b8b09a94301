#pragma once
// A cast from a component to an interface it may implement (a layout element, an event
// handler), for the hot paths that ask it of every component they pass. The answer depends only
// on the component's dynamic type, so dynamic_cast runs once per type and thread, and later casts
// apply the offset it found; the result is always dynamic_cast's own.

#include <cstddef>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

template <class I, class C>
I* InterfaceCast(C& object) {
  using Byte = std::conditional_t<std::is_const_v<C>, const char, char>;
  struct Known {
    const std::type_info* type;
    std::ptrdiff_t offset;  // from the object to its I, when it is one
    bool implements;
  };
  // Per thread, so devices stepped on several threads share nothing; a type seen for the first
  // time is the only case that allocates.
  thread_local std::vector<Known> known;
  const std::type_info* type = &typeid(object);
  Byte* bytes = reinterpret_cast<Byte*>(&object);
  for (const Known& k : known) {
    if (k.type == type) return k.implements ? reinterpret_cast<I*>(bytes + k.offset) : nullptr;
  }
  I* cast = dynamic_cast<I*>(&object);
  const std::ptrdiff_t offset =
      cast == nullptr ? 0 : reinterpret_cast<const char*>(cast) - reinterpret_cast<const char*>(bytes);
  known.push_back(Known{type, offset, cast != nullptr});
  return cast;
}

}  // namespace engine

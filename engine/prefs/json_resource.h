#pragma once
// A resource type whose files are JSON records: every engine area and the game register their
// settings assets with it, e.g.
//
//   app.AddResourceType("PhysicsSettings", engine::prefs::JsonResourceType<PhysicsSettings>());
//
// T is an engine::Asset with a `Fields(V&)` member. A file that cannot be read fails the load
// with the byte position and message; members it lacks keep T's defaults. Header-only: the
// user links engine_core (resources) and engine_prefs (the serialiser).

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/resources.h"
#include "engine/prefs/json.h"

namespace engine::prefs {

template <class T>
ResourceType JsonResourceType() {
  static_assert(std::is_base_of_v<Asset, T>, "JsonResourceType<T>: T must be an Asset");
  ResourceType type;
  type.create = [] { return std::unique_ptr<Asset>(std::make_unique<T>()); };
  type.read = [](Asset& asset, std::string_view json, std::string& error) {
    JsonError e;
    if (ReadJsonInto(static_cast<T&>(asset), json, &e)) return true;
    error = "byte " + std::to_string(e.position) + ": " + e.message;
    return false;
  };
  return type;
}

}  // namespace engine::prefs

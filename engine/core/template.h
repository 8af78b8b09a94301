#pragma once
// Templates (named builders of object hierarchies) and Instantiate.
//
// A template's prototype is built once per device, inactive and hook-free, and can be read
// without instantiating. Instantiate copies the prototype (or a live object): every
// component of the copy gets ClonedStep(map) to re-point its handles, then `prepare(root)`
// runs, then the creation batch runs inside the call when the copy is active.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

// A template by name: a stable identity (pools key on it), stored as its name.
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string name) : name_(std::move(name)) {}

  const std::string& refName() const { return name_; }
  void SetRefName(std::string name) { name_ = std::move(name); }
  bool empty() const { return name_.empty(); }
  // Names a template of the current device's content.
  bool valid() const;
  explicit operator bool() const { return valid(); }

  // The prototype on the current device (built on first use), or null.
  GameObject* prototype() const;

  friend bool operator==(const TemplateRef& a, const TemplateRef& b) { return a.name_ == b.name_; }
  std::size_t Hash() const { return std::hash<std::string>{}(name_); }

 private:
  std::string name_;
};

struct Templates {
  // The template called `name`, or an empty ref when the content has none.
  static TemplateRef Get(std::string_view name);
};

struct InstantiateOptions {
  // World pose of the copy's root; unset keeps the original's.
  std::optional<Vector3> position;
  std::optional<Quaternion> rotation;
  Transform* parent = nullptr;
  // With a parent: true keeps the original's world pose, false its local pose.
  bool keepWorld = true;
  // Runs on the copy's root before any hook (network owner and data for CreationStep).
  std::function<void(GameObject& root)> prepare;
};

// Null (with an error) for an unknown template.
GameObject* Instantiate(const TemplateRef& source, const InstantiateOptions& options = {});
GameObject* Instantiate(const GameObject& source, const InstantiateOptions& options = {});
GameObject* Instantiate(const TemplateRef& source, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& source, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);

namespace detail {
// Instantiate of an object that also hands back the original-to-copy map.
GameObject* InstantiateCopy(const GameObject& source, const InstantiateOptions& options, CloneMap& map);
}  // namespace detail

// Copies the component's object and returns the copy's counterpart of the component.
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T& source, const InstantiateOptions& options = {}) {
  CloneMap map;
  if (detail::InstantiateCopy(source.gameObject(), options, map) == nullptr) return nullptr;
  return static_cast<T*>(map.Find(&source));
}

}  // namespace engine

template <>
struct std::hash<engine::TemplateRef> {
  std::size_t operator()(const engine::TemplateRef& t) const { return t.Hash(); }
};

/*
 * Builds each named template once per device into a prototype held in a separate scene, and makes
 * new objects by copying a prototype or a live object. A copy is made in two passes: the hierarchy
 * is duplicated while an original-to-copy map fills up, then every component of the copy gets that
 * map to re-point its handles. The copy stays held and inactive from its creation until Release,
 * with posing, parenting, sequence numbers and the caller's prepare step in between. The public
 * Instantiate overloads all end in InstantiateCopy.
 */
#include "engine/core/template.h"

#include "engine/core/device.h"
#include "engine/core/device_runtime.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"

namespace engine {

// --- Runtime side ------------------------------------------------------------------------

GameObject* DeviceRuntime::Prototype(const std::string& name) {
  // A stored null counts as a hit, so a builder that failed is not run again. A name the content
  // lacks is not stored and is looked up afresh each time.
  auto it = prototypes_.find(name);
  if (it != prototypes_.end()) return it->second;
  const auto& templates = device_.content().templates;
  auto entry = templates.find(name);
  if (entry == templates.end() || !entry->second) return nullptr;
  // Redirects what the builder creates into the holder scene. The previous target is put back
  // because one builder may ask for another prototype while it runs.
  Scene* saved = building_;
  building_ = holder_.get();
  GameObject* root = entry->second();
  building_ = saved;
  if (root == nullptr) {
    Log::Error("Template " + name + " built nothing");
  } else if (root->scene_ != holder_.get() || root->transform_->parent_ != nullptr) {
    Log::Error("Template " + name + " must return the root it built");
    root = nullptr;
  }
  // A failed build is remembered too, so it is reported once.
  prototypes_[name] = root;
  return root;
}

// Fills the map with object, transform and component pairs. The result is still held, so the
// caller must finish it and call Release.
GameObject* DeviceRuntime::CopyHierarchy(const GameObject& source, Scene& scene, CloneMap& map) {
  // Made as a root and parented afterwards, so that copying an object under its own
  // hierarchy does not copy the copy.
  GameObject* copy = NewObject(source.name_, scene);
  // Held until Instantiate has placed and prepared it: no hook may see it half made.
  copy->held_ = true;
  copy->activeInHierarchy_ = false;
  std::vector<std::pair<const GameObject*, GameObject*>> work{{&source, copy}};
  while (!work.empty()) {
    auto [from, to] = work.back();
    work.pop_back();
    to->tag_ = from->tag_;
    to->layer_ = from->layer_;
    // The object's own switch carries over, but it counts as inactive in the hierarchy even when
    // the source is live and active.
    to->activeSelf_ = from->activeSelf_;
    to->activeInHierarchy_ = false;
    Transform& tt = *to->transform_;
    const Transform& ft = *from->transform_;
    tt.localPosition_ = ft.localPosition_;
    tt.localRotation_ = ft.localRotation_;
    tt.localScale_ = ft.localScale_;
    map.Add(from, to);
    map.Add(&ft, &tt);
    // Starts at 1 because the transform is not cloned: NewObject made it, and its pose and map
    // entry are dealt with above.
    for (std::size_t i = 1; i < from->components_.size(); ++i) {
      const Component& c = *from->components_[i];
      if (c.pendingDestroy()) continue;
      const TypeInfo& type = c.GetType();
      if (type.clone == nullptr) {
        Log::Error(c.ToString() + " cannot be copied (its type is not copy-constructible); the copy goes without it");
        continue;
      }
      std::unique_ptr<Component> made = type.clone(c);
      made->gameObject_ = to;
      map.Add(&c, made.get());
      to->components_.push_back(std::move(made));
    }
    // Children in order: pushed in reverse onto the work stack after being made in order.
    std::vector<std::pair<const GameObject*, GameObject*>> kids;
    for (const Transform* child : ft.children_) {
      if (child->gameObject_->pendingDestroy()) continue;
      GameObject* made = NewObject(child->gameObject_->name_, scene, &tt);
      kids.emplace_back(child->gameObject_, made);
    }
    // With children A, B, C the stack receives C, B, A, so A and all its descendants are filled in
    // before B.
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) work.push_back(*k);
  }
  return copy;
}

// --- Templates -------------------------------------------------------------------------

bool TemplateRef::valid() const {
  // Checks the name only and builds nothing, so a valid ref can still give a null prototype when
  // its builder fails.
  Device* device = Device::Current();
  if (device == nullptr || name_.empty()) return false;
  return device->content().templates.count(name_) > 0;
}

GameObject* TemplateRef::prototype() const {
  Device* device = Device::Current();
  if (device == nullptr || name_.empty()) return nullptr;
  return device->runtime().Prototype(name_);
}

TemplateRef Templates::Get(std::string_view name) {
  Device* device = Device::Current();
  if (device == nullptr) return {};
  const auto& templates = device->content().templates;
  if (templates.find(name) == templates.end()) return {};
  return TemplateRef(std::string(name));
}

TemplateRef Resources::LoadTemplate(std::string_view name) { return Templates::Get(name); }

// --- Instantiate -----------------------------------------------------------------------

namespace detail {

GameObject* InstantiateCopy(const GameObject& source, const InstantiateOptions& options, CloneMap& map) {
  Device* device = Device::Current();
  if (device == nullptr) AbortNoDevice("Instantiate");
  DeviceRuntime& rt = device->runtime();
  Transform* parent = options.parent;
  Scene& scene = parent != nullptr ? *parent->gameObject().scene() : rt.creationTarget();
  GameObject* root = rt.CopyHierarchy(source, scene, map);
  Transform& t = root->transform();
  const Transform& from = source.transform();
  // Say the source has local x 2 and world x 5, and the new parent stands unrotated and unscaled
  // at x 10. With keepWorld the copy stays at 5; without it this block is skipped, the copied
  // local 2 remains, and the copy lands at 12.
  if (parent == nullptr || options.keepWorld) {
    // Stands where the original stands (as a root its local pose is its world pose).
    t.SetPosition(from.position());
    t.SetRotation(from.rotation());
    if (parent != nullptr) t.SetLocalScale(from.lossyScale());
  }
  if (parent != nullptr) t.SetParent(parent, options.keepWorld);
  // Applied after parenting, so these are world values that override either keepWorld mode.
  if (options.position) t.SetPosition(*options.position);
  if (options.rotation) t.SetRotation(*options.rotation);

  rt.AssignSequences(*root);
  // Handles inside the copy point at the copy; pre-order, components in order.
  std::vector<GameObject*> stack{root};
  // Needs the finished map, since a handle on the root may point at the deepest child.
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    for (std::size_t i = 0; i < go->componentCount(); ++i) go->componentAt(i).ClonedStep(map);
    Transform& gt = go->transform();
    for (int i = gt.childCount() - 1; i >= 0; --i) stack.push_back(&gt.GetChild(i)->gameObject());
  }
  if (options.prepare) options.prepare(*root);
  // Must come last: prepare has to see re-pointed handles and run before any hook does.
  rt.Release(*root);
  return root;
}

}  // namespace detail

GameObject* Instantiate(const GameObject& source, const InstantiateOptions& options) {
  CloneMap map;
  return detail::InstantiateCopy(source, options, map);
}

GameObject* Instantiate(const TemplateRef& source, const InstantiateOptions& options) {
  Device* device = Device::Current();
  if (device == nullptr) AbortNoDevice("Instantiate");
  // Null here covers an empty name, an unknown one and a builder that failed, all reported with
  // the same message.
  GameObject* prototype = source.empty() ? nullptr : device->runtime().Prototype(source.refName());
  if (prototype == nullptr) {
    Log::Error("Instantiate: there is no template called '" + source.refName() + "'");
    return nullptr;
  }
  return Instantiate(*prototype, options);
}

// The position and rotation are in world space even when a parent is given.
GameObject* Instantiate(const TemplateRef& source, Vector3 position, Quaternion rotation, Transform* parent) {
  InstantiateOptions o;
  o.position = position;
  o.rotation = rotation;
  o.parent = parent;
  return Instantiate(source, o);
}

GameObject* Instantiate(const GameObject& source, Vector3 position, Quaternion rotation, Transform* parent) {
  InstantiateOptions o;
  o.position = position;
  o.rotation = rotation;
  o.parent = parent;
  return Instantiate(source, o);
}

}  // namespace engine

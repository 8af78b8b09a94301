/*
 * Creates and looks up clips through the current device, and applies a clip's curves to an object
 * tree at a given time. Sampling has two passes: SampleClip evaluates every curve and gathers the
 * channels of one property into a Group, then Apply finds the target and writes each group once.
 * Transform and GameObject properties are written directly; other types go through a setter found
 * by name. Failed bindings are skipped and warned about through the caller's set of logged keys.
 */
#include "engine/anim/clip.h"

#include <cctype>

#include "engine/anim/animation.h"
#include "engine/core/inline_list.h"
#include "engine/core/log.h"
#include "engine/core/methods.h"
#include "engine/core/value.h"

namespace engine::anim {

// Path, type and property together identify a binding, so setting the same one again replaces its
// curve in place and keeps its position in the list.
void AnimationClip::SetCurve(std::string path, std::string type, std::string property, Curve curve) {
  for (CurveBinding& b : curves) {
    if (b.path == path && b.type == type && b.property == property) {
      b.curve = std::move(curve);
      return;
    }
  }
  curves.push_back(CurveBinding{std::move(path), std::move(type), std::move(property), std::move(curve)});
}

AnimationClip* AnimationClip::Create(std::string name, float length) {
  Device* device = Device::Current();
  if (device == nullptr) {
    Log::Error("AnimationClip.Create: no device");
    return nullptr;
  }
  return AnimationSystem::Of(*device).CreateClip(std::move(name), length);
}

AnimationClip* AnimationClip::Find(std::string_view name) {
  Device* device = Device::Current();
  if (device == nullptr) return nullptr;
  // Clips held by the animation system win over a resource of the same name.
  if (AnimationClip* made = AnimationSystem::Of(*device).FindClip(name)) return made;
  return Resources::Load<AnimationClip>(*device, name);
}

namespace {

// One animated property: a plain float, or up to four channels of a vector or colour.
struct Group {
  const CurveBinding* first = nullptr;
  // A view into the clip's own string, so the clip's curves must not be changed while its groups
  // are being applied.
  std::string_view base;  // into the first binding's property
  bool plain = true;
  bool color = false;
  float values[4] = {0, 0, 0, 0};
  bool keyed[4] = {false, false, false, false};
};

// Returns -1 for a suffix that is no channel, in which case the caller treats the whole property
// name as one plain float. `color` ends up true only for r, g, b or a.
int ChannelIndex(std::string_view c, bool& color) {
  if (c == "x") return 0;
  if (c == "y") return 1;
  if (c == "z") return 2;
  if (c == "w") return 3;
  color = true;
  if (c == "r") return 0;
  if (c == "g") return 1;
  if (c == "b") return 2;
  if (c == "a") return 3;
  color = false;
  return -1;
}

std::string Capitalised(std::string_view s) {
  std::string out(s);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

Component* FindComponentByTypeName(GameObject& go, std::string_view type) {
  for (std::size_t i = 0; i < go.componentCount(); ++i) {
    Component& c = go.componentAt(i);
    if (c.pendingDestroy()) continue;
    // Walking up the base types lets a binding that names a base class match a derived component;
    // the first match in component order is taken.
    for (const TypeInfo* t = &c.GetType(); t != nullptr; t = t->base) {
      if (type == t->name) return &c;
    }
  }
  return nullptr;
}

// Fills unkeyed channels from the component's "Get" + property, when it has one.
void ReadCurrent(Component& c, std::string_view base, Group& g) {
  const MethodOverload* get = FindMethod(c, "Get" + Capitalised(base), {});
  if (get == nullptr) return;
  Value current;
  get->invoke(c, {}, &current, nullptr);
  float now[4] = {0, 0, 0, 0};
  if (Color col; current.TryGet(col)) {
    now[0] = col.r, now[1] = col.g, now[2] = col.b, now[3] = col.a;
  } else if (Vector2 v2; current.TryGet(v2)) {
    now[0] = v2.x, now[1] = v2.y;
  } else if (Vector3 v3; current.TryGet(v3)) {
    now[0] = v3.x, now[1] = v3.y, now[2] = v3.z;
  } else {
    return;
  }
  // Keyed channels hold the curve's values and must survive; only the gaps are filled from the
  // component.
  for (int i = 0; i < 4; ++i) {
    if (!g.keyed[i]) g.values[i] = now[i];
  }
}

void Report(std::set<std::string>& logged, const CurveBinding& b, std::string_view base, const std::string& what) {
  // The key leaves out the reason, so a property warns once per set even if it later fails in a
  // different way.
  const std::string key = b.path + "|" + b.type + "|" + std::string(base);
  if (!logged.insert(key).second) return;
  Log::Warning("Animation: " + what + " for \"" + b.path + "\" " + b.type + "." + std::string(base));
}

// Keeps the live value of unkeyed axes: (1, 2, 3) with only y keyed at 5 gives (1, 5, 3).
Vector3 Merge(Vector3 now, const Group& g) {
  if (g.keyed[0]) now.x = g.values[0];
  if (g.keyed[1]) now.y = g.values[1];
  if (g.keyed[2]) now.z = g.values[2];
  return now;
}

void Apply(GameObject& root, Group& g, std::set<std::string>& logged) {
  const CurveBinding& b = *g.first;
  GameObject* target = &root;
  if (!b.path.empty()) {
    Transform* t = root.transform().Find(b.path);
    if (t == nullptr) return Report(logged, b, g.base, "no object");
    target = &t->gameObject();
  }
  if (b.type == "Transform") {
    Transform& t = target->transform();
    if (g.base == "localPosition") {
      t.SetLocalPosition(Merge(t.localPosition(), g));
    } else if (g.base == "localEulerAngles") {
      t.SetLocalEulerAngles(Merge(t.localEulerAngles(), g));
    } else if (g.base == "localScale") {
      t.SetLocalScale(Merge(t.localScale(), g));
    } else {
      Report(logged, b, g.base, "no such property");
    }
    return;
  }
  if (b.type == "GameObject") {
    if (g.base != "active") return Report(logged, b, g.base, "no such property");
    const bool on = g.values[0] > 0.5f;
    // Calls SetActive only on a change, so sampling every frame does not repeat it. A value of
    // exactly 0.5 counts as off.
    if (target->activeSelf() != on) target->SetActive(on);
    return;
  }
  Component* c = FindComponentByTypeName(*target, b.type);
  if (c == nullptr) return Report(logged, b, g.base, "no component");
  Value value;
  if (g.plain) {
    value = Value(g.values[0]);
  } else {
    // Unkeyed colour channels start at 1 and ReadCurrent then overwrites them where a getter
    // exists, so this must come first. With only r keyed at 0.2 and no getter, the result is (0.2,
    // 1, 1, 1); vector channels would stay 0.
    if (g.color) {
      for (int i = 0; i < 4; ++i) {
        if (!g.keyed[i]) g.values[i] = 1.0f;
      }
    }
    ReadCurrent(*c, g.base, g);
    if (g.color) {
      value = Value(Color{g.values[0], g.values[1], g.values[2], g.values[3]});
    } else if (g.keyed[2]) {
      value = Value(Vector3(g.values[0], g.values[1], g.values[2]));
    } else {
      value = Value(Vector2(g.values[0], g.values[1]));
    }
  }
  const std::string method = "Set" + Capitalised(g.base);
  // Looked up before the call so that a missing setter is reported once through the logged set.
  if (FindMethod(*c, method, {value}) == nullptr) return Report(logged, b, g.base, "no method " + method);
  CallMethod(*c, method, {value}, false);
}

}  // namespace

void SampleClip(const AnimationClip& clip, float time, GameObject& root, std::set<std::string>& logged) {
  // The properties of one clip, on the stack for a clip of up to 16 of them.
  InlineList<Group, 16> groups;
  auto at = [&](std::size_t i) -> Group& { return groups[i]; };
  for (const CurveBinding& b : clip.curves) {
    std::string_view prop = b.property;
    // Splits at the last dot: "tint.r" gives base "tint" and channel 0, while a name without a
    // channel suffix stays whole.
    const auto dot = prop.rfind('.');
    bool color = false;
    const int channel = dot == std::string_view::npos ? -1 : ChannelIndex(prop.substr(dot + 1), color);
    const std::string_view base = channel < 0 ? prop : prop.substr(0, dot);
    Group* g = nullptr;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      Group& existing = at(i);
      if (existing.base == base && existing.first->path == b.path && existing.first->type == b.type) g = &existing;
    }
    if (g == nullptr) {
      groups.push_back(Group{});
      // Fetched again after the push, since the new group is a different element from any seen in
      // the search.
      g = &at(groups.size() - 1);
      g->first = &b;
      g->base = base;
    }
    const float v = b.curve.Evaluate(time);
    if (channel < 0) {
      g->values[0] = v;
      g->keyed[0] = true;
    } else {
      g->plain = false;
      g->color = g->color || color;
      g->values[channel] = v;
      g->keyed[channel] = true;
    }
  }
  // Runs only after all curves are evaluated, so a setter receives every keyed channel in a single
  // call.
  for (std::size_t i = 0; i < groups.size(); ++i) Apply(root, at(i), logged);
}

}  // namespace engine::anim

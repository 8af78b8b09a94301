#pragma once
// Animation clips: keyed float curves bound to properties of an object's hierarchy, sampled by
// the animator and the legacy clip player. A binding names a child path ("" is the animated
// object itself, "Leaf/Hinge" a descendant), a component type and a property:
//   Transform   "localPosition.x|y|z", "localEulerAngles.x|y|z", "localScale.x|y|z"
//   GameObject  "active" (on when the value is above 0.5)
//   other types the first component whose type (or a base) has that name gets the named
//               method "Set" + Property with one value: a float for a plain property
//               ("alpha" -> "SetAlpha"), a Color for ".r/.g/.b/.a" channels ("color" ->
//               "SetColor"), a Vector2 for ".x/.y" ("anchoredPosition", "sizeDelta").
//               Channels a clip does not key are read through "Get" + Property when the
//               component has it, else they are 0 (colours: 1).
// A binding whose object, component or method is missing logs once per player.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace engine {
struct AppContent;
}

namespace engine::anim {

// Registers "AnimationClip", "AnimatorController" and "Avatar" resource types.
void RegisterAnimContent(AppContent& app);

// What a legacy clip does at its ends. Default defers to the player, then the clip (Once).
enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct CurveBinding {
  std::string path;
  std::string type;
  std::string property;
  Curve curve;
  template <class V>
  void Fields(V& v) {
    v("path", path);
    v("type", type);
    v("property", property);
    v("curve", curve);
  }
};

struct AnimationClip : Asset {
  std::string clipName;  // empty: the asset's name
  float length = 1.0f;   // seconds
  WrapMode wrapMode = WrapMode::Default;
  std::vector<CurveBinding> curves;

  template <class V>
  void Fields(V& v) {
    v("name", clipName);
    v("length", length);
    v("wrapMode", wrapMode);
    v("curves", curves);
  }

  const std::string& name() const { return clipName.empty() ? assetName() : clipName; }
  // Adds or replaces the curve of (path, type, property).
  void SetCurve(std::string path, std::string type, std::string property, Curve curve);
  void ClearCurves() { curves.clear(); }

  // A clip owned by the current device, found by name afterwards before any resource file.
  static AnimationClip* Create(std::string name, float length);
  // A clip made with Create, else the resource `name`, else null.
  static AnimationClip* Find(std::string_view name);
};

// Writes the clip's curves at `time` seconds into the hierarchy under `root`. `logged` keeps
// the bindings already reported missing.
void SampleClip(const AnimationClip& clip, float time, GameObject& root, std::set<std::string>& logged);

}  // namespace engine::anim

/*
 * Runs layered state machines over a shared AnimatorController, which holds the states,
 * transitions and parameter defaults, while each Animator keeps its own parameter values, playing
 * states and fades. Reset builds that per-animator data from the controller, and Update then
 * advances time and transitions, samples the clips and applies the IK goals, in that order. Play,
 * CrossFade and transitions move a layer between its current and next state and tell the state
 * behaviours through Enter and Exit. States, parameters and bones are found by name at run time,
 * and a failed parameter or state lookup is logged once and otherwise ignored.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/anim/animation.h"
#include "engine/core/device.h"
#include "engine/core/log.h"

namespace engine::anim {

namespace {

// Indexed by the value of HumanBodyBones, so the order must follow that enum. Avatars store these
// same strings, and a changed spelling would lose their bones.
const char* const kBoneNames[] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine",
    "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm",
    "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw", "UpperChest",
};

const char* TypeName(AnimatorControllerParameterType type) {
  switch (type) {
    case AnimatorControllerParameterType::Float: return "float";
    case AnimatorControllerParameterType::Int: return "int";
    case AnimatorControllerParameterType::Bool: return "bool";
    case AnimatorControllerParameterType::Trigger: return "trigger";
  }
  return "?";
}

HumanBodyBones GoalBone(int goal) {
  switch (static_cast<AvatarIKGoal>(goal)) {
    case AvatarIKGoal::LeftFoot: return HumanBodyBones::LeftFoot;
    case AvatarIKGoal::RightFoot: return HumanBodyBones::RightFoot;
    case AvatarIKGoal::LeftHand: return HumanBodyBones::LeftHand;
    case AvatarIKGoal::RightHand: return HumanBodyBones::RightHand;
  }
  return HumanBodyBones::LeftHand;
}

// A value outside the four goals falls back to slot 0, which keeps every access to goals_ in
// range.
std::size_t GoalIndex(AvatarIKGoal goal) {
  const auto i = static_cast<std::size_t>(goal);
  return i < 4 ? i : 0;
}

// NaN counts as no weight, because it would pass through a clamp made of comparisons.
float Weight01(float w) { return std::isnan(w) ? 0.0f : Mathf::Clamp01(w); }

}  // namespace

const char* HumanBodyBoneName(HumanBodyBones bone) {
  const auto i = static_cast<std::size_t>(bone);
  return i < std::size(kBoneNames) ? kBoneNames[i] : "";
}

// --- Controller ---------------------------------------------------------------------------

AnimatorState* AnimatorControllerLayer::FindState(std::string_view name) {
  // With duplicate names the first match wins, as in StateIndex, so both name the same state.
  for (AnimatorState& s : states) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

const AnimatorState* AnimatorControllerLayer::FindState(std::string_view name) const {
  // Shares the search above; the cast changes nothing, as the search only reads.
  return const_cast<AnimatorControllerLayer*>(this)->FindState(name);
}

// The order of adding gives the layer its index. The first layer is the base, and Reset runs it at
// full weight whatever is passed here.
AnimatorControllerLayer& AnimatorController::AddLayer(std::string name, float weight, bool ikPass) {
  layers.push_back(AnimatorControllerLayer{});
  layers.back().name = std::move(name);
  layers.back().weight = weight;
  layers.back().ikPass = ikPass;
  return layers.back();
}

namespace {
// The layer at `index`, or (logged) a new one when there is none: a builder never writes
// out of range.
AnimatorControllerLayer& LayerOrNew(AnimatorController& c, int index, const char* op) {
  // The new layer goes at the end, not at the index asked for: index 5 on a controller with two
  // layers adds "Layer 2" at index 2.
  if (index >= 0 && index < static_cast<int>(c.layers.size())) return c.layers[static_cast<std::size_t>(index)];
  Log::Error(std::string("AnimatorController.") + op + ": no layer " + std::to_string(index) + "; added to a new layer");
  return c.AddLayer("Layer " + std::to_string(c.layers.size()));
}
}  // namespace

// A length of 0 leaves the duration to the clip, see StateLength. The first state added to a layer
// is where it starts unless defaultState names another.
AnimatorState& AnimatorController::AddState(int layer, std::string name, float length, bool loop) {
  AnimatorControllerLayer& target = LayerOrNew(*this, layer, "AddState");
  AnimatorState s;
  s.name = std::move(name);
  s.length = length;
  s.loop = loop;
  target.states.push_back(std::move(s));
  return target.states.back();
}

// The state names are looked up only when the transition is tested, so the states may be added
// later. An empty `from` means any state, and a transition given neither a condition nor an exit
// time never fires.
AnimatorTransition& AnimatorController::AddTransition(int layer, std::string from, std::string to, float duration) {
  AnimatorControllerLayer& target = LayerOrNew(*this, layer, "AddTransition");
  AnimatorTransition t;
  t.from = std::move(from);
  t.to = std::move(to);
  t.duration = duration;
  target.transitions.push_back(std::move(t));
  return target.transitions.back();
}

// Animators copy the parameters in Reset, so one added later is unknown to a running animator
// until its next Reset.
AnimatorControllerParameter& AnimatorController::AddParameter(std::string name, AnimatorControllerParameterType type) {
  AnimatorControllerParameter p;
  p.name = std::move(name);
  p.type = type;
  parameters.push_back(std::move(p));
  return parameters.back();
}

// Unlike the other builders this adds nothing when the layer or state is missing. The behaviour
// must not be null, and one instance serves every animator on this controller, so it should keep
// per-animator data apart by the animator passed to its hooks.
bool AnimatorController::AddBehaviour(int layer, std::string_view state, std::shared_ptr<StateMachineBehaviour> behaviour) {
  AnimatorState* s = layer >= 0 && layer < static_cast<int>(layers.size())
                         ? layers[static_cast<std::size_t>(layer)].FindState(state)
                         : nullptr;
  if (s == nullptr) {
    Log::Error("AnimatorController.AddBehaviour: no state \"" + std::string(state) + "\" on layer " + std::to_string(layer));
    return false;
  }
  s->behaviours.push_back(std::move(behaviour));
  return true;
}

// --- Animator: set-up -------------------------------------------------------------------------

Animator::Animator(const Animator& other)
    : Behaviour(other),
      controller_(other.controller_),
      speed_(other.speed_),
      updateMode_(other.updateMode_),
      keepStateOnDisable_(other.keepStateOnDisable_),
      bones_(other.bones_) {}

// Starts over even when given the same controller: parameter values, layer weights and fades are
// lost, and the states left behind get no OnStateExit.
void Animator::SetController(AnimatorController* controller) {
  controller_ = controller;
  Reset();
}

void Animator::Reset() {
  // Set before anything else, because the Enter calls at the end run hooks that may call methods
  // beginning with EnsureInit.
  initialised_ = true;
  needsReset_ = false;
  params_.clear();
  layers_.clear();
  goals_ = {};
  if (controller_ == nullptr) return;
  for (const AnimatorControllerParameter& def : controller_->parameters) {
    Param p;
    p.name = def.name;
    p.type = def.type;
    p.f = def.defaultFloat;
    p.i = def.defaultInt;
    p.b = def.defaultBool;
    params_.push_back(std::move(p));
  }
  for (std::size_t i = 0; i < controller_->layers.size(); ++i) {
    const AnimatorControllerLayer& cl = controller_->layers[i];
    LayerState ls;
    // The base layer always has full weight; the controller's value counts from layer 1 up.
    ls.weight = i == 0 ? 1.0f : Weight01(cl.weight);
    ls.next.state = -1;
    // A layer without states holds -1, which Enter, Exit and the pass skip. Otherwise it starts in
    // state 0, also when defaultState matches no name.
    ls.current.state = cl.states.empty() ? -1 : 0;
    for (std::size_t s = 0; s < cl.states.size(); ++s) {
      if (!cl.defaultState.empty() && cl.states[s].name == cl.defaultState) ls.current.state = static_cast<int>(s);
    }
    layers_.push_back(ls);
  }
  // Runs once all layers and parameters exist, since a hook may read or change any of them.
  for (int i = 0; i < layerCount(); ++i) Enter(i, layers_[static_cast<std::size_t>(i)].current.state);
}

void Animator::CreationStep() { EnsureInit(); }

void Animator::EnableStep() {
  // The reset due after a disable happens here, so state and parameters can still be read while
  // disabled. Values set in that time are lost unless keepStateOnDisable_ is set.
  if (needsReset_ || !initialised_) Reset();
  AnimationSystem::Of(*Device::Current()).Add(*this);
}

void Animator::DisableStep() {
  if (!keepStateOnDisable_) needsReset_ = true;
  if (Device* device = Device::Current()) {
    if (AnimationSystem* system = device->FindLocal<AnimationSystem>()) system->Remove(*this);
  }
}

// The text is the key, so keep changing values such as times out of it, or each call logs anew.
void Animator::LogOnce(const std::string& text) const {
  if (logged_.insert(text).second) Log::Warning(text + " (" + ToString() + ")");
}

// --- Parameters ---------------------------------------------------------------------------------

Animator::Param* Animator::FindParam(std::string_view name, AnimatorControllerParameterType type, const char* op) {
  // Only this overload sets the animator up; the const one cannot, so a getter called before
  // set-up finds no parameter and returns its fallback.
  EnsureInit();
  return const_cast<Param*>(std::as_const(*this).FindParam(name, type, op));
}

const Animator::Param* Animator::FindParam(std::string_view name, AnimatorControllerParameterType type, const char* op) const {
  for (const Param& p : params_) {
    if (p.name != name) continue;
    // The first parameter of that name decides. A wrong type is reported and treated as missing,
    // with no conversion.
    if (p.type == type) return &p;
    LogOnce(std::string("Animator.") + op + ": parameter \"" + std::string(name) + "\" is not of type " + TypeName(type));
    return nullptr;
  }
  // Keyed by the name alone: a missing parameter read and written every frame logs once.
  LogOnce("Animator: no parameter \"" + std::string(name) + "\"");
  return nullptr;
}

bool Animator::HasParameter(std::string_view name) const {
  return std::any_of(params_.begin(), params_.end(), [&](const Param& p) { return p.name == name; });
}

float Animator::GetFloat(std::string_view name) const {
  const Param* p = FindParam(name, AnimatorControllerParameterType::Float, "GetFloat");
  return p == nullptr ? 0.0f : p->f;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Param* p = FindParam(name, AnimatorControllerParameterType::Float, "SetFloat")) {
    p->f = value;
    // Drops the speed left from damped calls, so the next one starts from rest.
    p->velocity = 0.0f;
  }
}

// Moves one step towards the value per call, so it has to be called each frame with that frame's
// time. The damping speed is kept in the parameter between calls.
void Animator::SetFloat(std::string_view name, float value, float dampTime, float dt) {
  Param* p = FindParam(name, AnimatorControllerParameterType::Float, "SetFloat");
  if (p == nullptr) return;
  // Zero, negative and NaN damp times set the value at once.
  if (!(dampTime > 0.0f)) {
    p->f = value;
    p->velocity = 0.0f;
    return;
  }
  p->f = Mathf::SmoothDamp(p->f, value, p->velocity, dampTime, Mathf::Infinity, dt);
}

int Animator::GetInteger(std::string_view name) const {
  const Param* p = FindParam(name, AnimatorControllerParameterType::Int, "GetInteger");
  return p == nullptr ? 0 : p->i;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (Param* p = FindParam(name, AnimatorControllerParameterType::Int, "SetInteger")) p->i = value;
}

bool Animator::GetBool(std::string_view name) const {
  const Param* p = FindParam(name, AnimatorControllerParameterType::Bool, "GetBool");
  return p != nullptr && p->b;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Param* p = FindParam(name, AnimatorControllerParameterType::Bool, "SetBool")) p->b = value;
}

// A trigger is stored in the same flag as a bool and stays set until a transition that tests it
// fires, ResetTrigger clears it or the animator resets.
void Animator::SetTrigger(std::string_view name) {
  if (Param* p = FindParam(name, AnimatorControllerParameterType::Trigger, "SetTrigger")) p->b = true;
}

void Animator::ResetTrigger(std::string_view name) {
  if (Param* p = FindParam(name, AnimatorControllerParameterType::Trigger, "ResetTrigger")) p->b = false;
}

// --- States -------------------------------------------------------------------------------------

int Animator::ResolveLayer(std::string_view state, int layer, const char* op) const {
  if (controller_ == nullptr) {
    LogOnce(std::string("Animator.") + op + ": no controller");
    return -1;
  }
  // The controller can gain or lose layers after Reset, so only those present on both sides are
  // used.
  const int count = std::min(layerCount(), static_cast<int>(controller_->layers.size()));
  if (layer >= count) {
    LogOnce(std::string("Animator.") + op + ": no layer " + std::to_string(layer));
    return -1;
  }
  // A negative layer searches all of them and the first that has the state wins. Layer 2 looks at
  // layer 2 alone.
  for (int i = layer < 0 ? 0 : layer; i < (layer < 0 ? count : layer + 1); ++i) {
    if (controller_->layers[static_cast<std::size_t>(i)].FindState(state) != nullptr) return i;
  }
  LogOnce(std::string("Animator.") + op + ": no state \"" + std::string(state) + "\"");
  return -1;
}

namespace {
int StateIndex(const AnimatorControllerLayer& layer, std::string_view name) {
  for (std::size_t i = 0; i < layer.states.size(); ++i) {
    if (layer.states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

// A clip set directly wins over one given by name. The name is looked up on each call, so a clip
// created later is still picked up.
const AnimationClip* Animator::StateClip(const AnimatorState& s) const {
  if (s.motion != nullptr) return s.motion;
  return s.clip.empty() ? nullptr : AnimationClip::Find(s.clip);
}

// The state's own length comes first, then the clip's, then one second. The result is above 0,
// which Advance needs because it divides by it.
float Animator::StateLength(const AnimatorState& s) const {
  if (s.length > 0.0f) return s.length;
  const AnimationClip* clip = StateClip(s);
  return clip != nullptr && clip->length > 0.0f ? clip->length : 1.0f;
}

float Animator::StateSpeed(const AnimatorState& s) const {
  if (s.speedParameter.empty()) return s.speed;
  const Param* p = FindParam(s.speedParameter, AnimatorControllerParameterType::Float, "speed parameter");
  // A missing parameter counts as 1, so the state plays at its own speed instead of freezing.
  // Speed 2 with a parameter of 0.5 gives 1.
  return s.speed * (p == nullptr ? 1.0f : p->f);
}

// A bad layer or state index gives a default info. The speed reported is the state's own, without
// the speed parameter or the animator's speed.
AnimatorStateInfo Animator::Info(int layer, const Playing& p) const {
  AnimatorStateInfo info;
  if (controller_ == nullptr || layer < 0 || layer >= static_cast<int>(controller_->layers.size())) return info;
  const AnimatorControllerLayer& cl = controller_->layers[static_cast<std::size_t>(layer)];
  if (p.state < 0 || p.state >= static_cast<int>(cl.states.size())) return info;
  const AnimatorState& s = cl.states[static_cast<std::size_t>(p.state)];
  info.shortName = s.name;
  info.fullPath = cl.name + "." + s.name;
  info.normalizedTime = p.normalizedTime;
  info.length = StateLength(s);
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

// Anything below 0 is ignored, but a higher index must be valid, as it is not checked.
void Animator::Enter(int layer, int state) {
  if (state < 0) return;
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
  if (s.behaviours.empty()) return;
  const AnimatorStateInfo info = Info(layer, Playing{state, 0.0f});
  // Iterates over a copy, so a hook may add behaviours to this state without breaking the loop,
  // and those in the copy stay alive until it ends.
  for (const auto& b : std::vector(s.behaviours)) b->OnStateEnter(*this, info, layer);
}

void Animator::Exit(int layer, int state) {
  if (state < 0) return;
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
  if (s.behaviours.empty()) return;
  // The hook is told time 0, not how far the state had played.
  const AnimatorStateInfo info = Info(layer, Playing{state, 0.0f});
  for (const auto& b : std::vector(s.behaviours)) b->OnStateExit(*this, info, layer);
}

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  EnsureInit();
  const int l = ResolveLayer(state, layer, "Play");
  if (l < 0) return;
  LayerState& ls = layers_[static_cast<std::size_t>(l)];
  const int index = StateIndex(controller_->layers[static_cast<std::size_t>(l)], state);
  if (std::isnan(normalizedTime)) normalizedTime = 0.0f;
  // A running fade is resolved first, because its target has already been entered and is owed
  // either a place as current state or an Exit.
  if (ls.next.state >= 0) {
    const int interrupted = ls.next.state;
    ls.next.state = -1;
    if (interrupted == index) {
      // The fade's target (already entered) becomes current at once.
      const int old = ls.current.state;
      ls.current = Playing{index, normalizedTime};
      // Only the old state is left; calling Enter here would enter the target twice.
      Exit(l, old);
      return;
    }
    Exit(l, interrupted);
  }
  if (ls.current.state == index) {
    // Changes the time only, with no hooks, so a caller may set it every frame to drive the pose
    // by hand.
    ls.current.normalizedTime = normalizedTime;  // scrubbing the same state
    return;
  }
  const int old = ls.current.state;
  // Stored before the hooks run, so a hook that asks for the current state sees the new one.
  ls.current = Playing{index, normalizedTime};
  Exit(l, old);
  Enter(l, index);
}

// Takes indices the caller has already checked. With a duration, the old state stays current and
// keeps running until Advance completes the fade, so for that time both states are entered.
void Animator::StartTransition(int layer, int state, float duration, float normalizedTime) {
  LayerState& ls = layers_[static_cast<std::size_t>(layer)];
  // Zero, negative or NaN durations switch at once, leaving the old state before entering the new
  // one.
  if (!(duration > 0.0f)) {
    const int old = ls.current.state;
    if (ls.next.state >= 0 && ls.next.state != state) Exit(layer, ls.next.state);
    ls.next.state = -1;
    ls.current = Playing{state, normalizedTime};
    Exit(layer, old);
    Enter(layer, state);
    return;
  }
  if (ls.next.state >= 0) Exit(layer, ls.next.state);  // an interrupted fade
  ls.next = Playing{state, normalizedTime};
  ls.fadeTime = 0.0f;
  ls.fadeDuration = duration;
  Enter(layer, state);
}

// Can be called every frame with the wanted state: while that state is being faded to or still
// plays, the call does not restart it.
void Animator::CrossFade(std::string_view state, float seconds, int layer, float normalizedTime) {
  EnsureInit();
  const int l = ResolveLayer(state, layer, "CrossFade");
  if (l < 0) return;
  const AnimatorControllerLayer& cl = controller_->layers[static_cast<std::size_t>(l)];
  const int index = StateIndex(cl, state);
  LayerState& ls = layers_[static_cast<std::size_t>(l)];
  if (ls.next.state == index) return;  // already fading there
  if (ls.current.state == index) {
    // Asked for the state that is still playing (a loop, or a one-shot before its end): it goes
    // on, and a fade away from it is dropped. A finished one-shot starts again.
    const AnimatorState& s = cl.states[static_cast<std::size_t>(index)];
    // A one-shot at 0.6 plays on, while one at 1.0 or later falls through and is started again by
    // a fade from itself.
    if (s.loop || ls.current.normalizedTime < 1.0f) {
      if (ls.next.state >= 0) {
        const int dropped = ls.next.state;
        ls.next.state = -1;
        Exit(l, dropped);
      }
      return;
    }
  }
  StartTransition(l, index, seconds, std::isnan(normalizedTime) ? 0.0f : normalizedTime);
}

// During a fade this is still the state being left; the one being entered comes from
// GetNextAnimatorStateInfo.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[static_cast<std::size_t>(layer)].current);
}

// Without a fade the next state is -1, and Info turns that into a default info.
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
  if (layer < 0 || layer >= layerCount()) return {};
  return Info(layer, layers_[static_cast<std::size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].next.state >= 0;
}

// Asks the controller and logs nothing, so it suits a test before Play or CrossFade, which log
// unknown states.
bool Animator::HasState(int layer, std::string_view state) const {
  return controller_ != nullptr && layer >= 0 && layer < static_cast<int>(controller_->layers.size()) &&
         controller_->layers[static_cast<std::size_t>(layer)].FindState(state) != nullptr;
}

int Animator::GetLayerIndex(std::string_view name) const {
  if (controller_ == nullptr) return -1;
  for (std::size_t i = 0; i < controller_->layers.size(); ++i) {
    if (controller_->layers[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string Animator::GetLayerName(int layer) const {
  if (controller_ == nullptr || layer < 0 || layer >= static_cast<int>(controller_->layers.size())) return {};
  return controller_->layers[static_cast<std::size_t>(layer)].name;
}

float Animator::GetLayerWeight(int layer) const {
  return layer >= 0 && layer < layerCount() ? layers_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
  EnsureInit();
  // Layer 0 is left out, so the base layer keeps its weight of 1. Layers out of range are ignored.
  if (layer > 0 && layer < layerCount()) layers_[static_cast<std::size_t>(layer)].weight = Weight01(weight);
}

// --- The pass -----------------------------------------------------------------------------------

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Param* p = nullptr;
    for (const Param& q : params_) {
      if (q.name == c.parameter) p = &q;
    }
    if (p == nullptr) {
      LogOnce("Animator: a transition tests the missing parameter \"" + c.parameter + "\"");
      return false;
    }
    const float v = p->type == AnimatorControllerParameterType::Float ? p->f : static_cast<float>(p->i);
    bool holds = false;
    switch (c.mode) {
      // Covers bools and triggers, as both live in the same flag.
      case AnimatorConditionMode::If: holds = p->b; break;
      case AnimatorConditionMode::IfNot: holds = !p->b; break;
      case AnimatorConditionMode::Greater: holds = v > c.threshold; break;
      case AnimatorConditionMode::Less: holds = v < c.threshold; break;
      // Works on the integer value, with the threshold cut to a whole number: 2.9 tests for 2.
      case AnimatorConditionMode::Equals: holds = p->i == static_cast<int>(c.threshold); break;
      case AnimatorConditionMode::NotEqual: holds = p->i != static_cast<int>(c.threshold); break;
    }
    if (!holds) return false;
  }
  return true;
}

// Starts at most one transition per call, and Advance calls it only for a layer that is not
// fading, so a transition cannot interrupt a running fade.
void Animator::CheckTransitions(int layer) {
  const AnimatorControllerLayer& cl = controller_->layers[static_cast<std::size_t>(layer)];
  LayerState& ls = layers_[static_cast<std::size_t>(layer)];
  if (ls.current.state < 0) return;
  const std::string& current = cl.states[static_cast<std::size_t>(ls.current.state)].name;
  // Any-state transitions first, then the current state's, each in listed order.
  for (int pass = 0; pass < 2; ++pass) {
    for (const AnimatorTransition& t : cl.transitions) {
      const bool any = t.from.empty();
      // The first pass takes the transitions with an empty `from`, the second the others.
      if (any != (pass == 0)) continue;
      if (!any && t.from != current) continue;
      // Without this a bool held true would restart its own state again and again.
      if (any && t.to == current && !t.canTransitionToSelf) continue;
      if (t.conditions.empty() && !t.hasExitTime) continue;
      // The time is not wrapped for loops: an exit time of 0.9 is still met at 1.2, and 2 means
      // after two full rounds.
      if (t.hasExitTime && ls.current.normalizedTime < t.exitTime) continue;
      if (!ConditionsHold(t)) continue;
      const int target = StateIndex(cl, t.to);
      if (target < 0) {
        LogOnce("Animator: a transition leads to the missing state \"" + t.to + "\"");
        continue;
      }
      // Triggers are used up only once the transition is certain to start, so one that failed
      // another condition keeps its trigger. They are cleared before the hooks run, so a hook can
      // set them again.
      for (const AnimatorCondition& c : t.conditions) {
        for (Param& p : params_) {
          if (p.name == c.parameter && p.type == AnimatorControllerParameterType::Trigger) p.b = false;
        }
      }
      StartTransition(layer, target, t.duration, 0.0f);
      return;
    }
  }
}

void Animator::Advance(float dt) {
  const int count = std::min(layerCount(), static_cast<int>(controller_->layers.size()));
  for (int l = 0; l < count; ++l) {
    const AnimatorControllerLayer& cl = controller_->layers[static_cast<std::size_t>(l)];
    LayerState& ls = layers_[static_cast<std::size_t>(l)];
    auto step = [&](Playing& p) {
      // Covers a layer without states, and an index past the end if states were removed from the
      // controller.
      if (p.state < 0 || p.state >= static_cast<int>(cl.states.size())) return;
      const AnimatorState& s = cl.states[static_cast<std::size_t>(p.state)];
      // Time is counted in state lengths: 0.1 seconds at state speed 2 and length 0.5 adds 0.4. It
      // keeps growing past 1; SampleClips wraps or clamps it.
      p.normalizedTime += dt * speed_ * StateSpeed(s) / StateLength(s);
    };
    step(ls.current);
    if (ls.next.state >= 0) {
      step(ls.next);
      // Fades follow the animator's speed but not the state's. The absolute value lets a fade
      // finish in backward play, while speed 0 holds it still.
      ls.fadeTime += dt * Mathf::Abs(speed_);
      if (ls.fadeTime >= ls.fadeDuration) {
        const int old = ls.current.state;
        // The new state keeps the time it gained during the fade. Transitions out of it are first
        // tested on the next step, as this one took the fade branch.
        ls.current = ls.next;
        ls.next.state = -1;
        Exit(l, old);
      }
    } else {
      CheckTransitions(l);
    }
    // Read after the changes above, so a state entered in this step also gets its OnStateUpdate
    // now, and during a fade both states do.
    for (const Playing* p : {&ls.current, &ls.next}) {
      if (p->state < 0 || p->state >= static_cast<int>(cl.states.size())) continue;
      const AnimatorState& s = cl.states[static_cast<std::size_t>(p->state)];
      if (s.behaviours.empty()) continue;
      const AnimatorStateInfo info = Info(l, *p);
      for (const auto& b : std::vector(s.behaviours)) b->OnStateUpdate(*this, info, l);
    }
  }
}

// Samples only the current state, so during a fade the old pose stays until the fade completes.
// Layers are written in order and later ones overwrite earlier ones.
void Animator::SampleClips() {
  const int count = std::min(layerCount(), static_cast<int>(controller_->layers.size()));
  for (int l = 0; l < count; ++l) {
    const LayerState& ls = layers_[static_cast<std::size_t>(l)];
    // The weight only switches an upper layer on or off: 0.2 writes the same pose as 1.
    if (ls.current.state < 0 || (l > 0 && ls.weight <= 0.0f)) continue;
    const AnimatorState& s = controller_->layers[static_cast<std::size_t>(l)].states[static_cast<std::size_t>(ls.current.state)];
    const AnimationClip* clip = StateClip(s);
    if (clip == nullptr || clip->curves.empty()) continue;
    const float nt = ls.current.normalizedTime;
    // A loop at 2.25 is shown at 0.25; a one-shot at 1.4 holds its end.
    const float t = s.loop ? Mathf::Repeat(nt, 1.0f) : Mathf::Clamp01(nt);
    // Scaled by the clip's length, not the state's, so a state of 2 seconds stretches a clip of 1
    // second over its whole time.
    SampleClip(*clip, t * clip->length, gameObject(), logged_);
  }
}

void Animator::IKPass() {
  bool any = false;
  const int count = std::min(layerCount(), static_cast<int>(controller_->layers.size()));
  for (int l = 0; l < count; ++l) {
    if (!controller_->layers[static_cast<std::size_t>(l)].ikPass) continue;
    if (!any) {
      // Cleared once per pass, before the first hook, so the hooks must set their weights every
      // frame. Target positions and rotations are kept.
      for (Goal& g : goals_) g.positionWeight = g.rotationWeight = 0.0f;
      lookAtWeights_[0] = 0.0f;
      any = true;
    }
    // Called for each IK layer before any goal is applied, so when two layers set the same goal
    // the later one wins.
    SendHook(gameObject(), kHookAnimatorIK, [l](Behaviour& b) { b.AnimatorIKStep(l); });
  }
  if (!any) return;
  for (int i = 0; i < 4; ++i) {
    const Goal& g = goals_[static_cast<std::size_t>(i)];
    if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) continue;
    Transform* bone = GetBoneTransform(GoalBone(i));
    if (bone == nullptr) continue;
    // Moves the bone itself and leaves its parents as they were. The blend starts from the present
    // pose, so weight 0.5 goes halfway; if no clip rewrites the bone, each further pass covers
    // half of what is left.
    if (g.positionWeight > 0.0f) bone->SetPosition(Vector3::Lerp(bone->position(), g.position, g.positionWeight));
    if (g.rotationWeight > 0.0f) bone->SetRotation(Quaternion::Slerp(bone->rotation(), g.rotation, g.rotationWeight));
  }
}

// The order matters: clips write the pose of the states just advanced, and IK then corrects that
// pose. The other way round the clips would overwrite the goals.
void Animator::Update(float dt) {
  EnsureInit();
  if (controller_ == nullptr) return;
  if (std::isnan(dt)) dt = 0.0f;
  Advance(dt);
  SampleClips();
  IKPass();
}

// --- Inverse kinematics and avatar --------------------------------------------------------------

void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 position) { goals_[GoalIndex(goal)].position = position; }
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const { return goals_[GoalIndex(goal)].position; }
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion rotation) { goals_[GoalIndex(goal)].rotation = rotation; }
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const { return goals_[GoalIndex(goal)].rotation; }
// Has to be set from AnimatorIKStep to take effect, as IKPass clears it before calling the hooks.
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
  goals_[GoalIndex(goal)].positionWeight = Weight01(weight);
}
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return goals_[GoalIndex(goal)].positionWeight; }
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
  goals_[GoalIndex(goal)].rotationWeight = Weight01(weight);
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return goals_[GoalIndex(goal)].rotationWeight; }

void Animator::SetLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
  // IKPass clears only the first entry, the overall weight; the other four last until the next
  // call.
  lookAtWeights_ = {Weight01(weight), Weight01(body), Weight01(head), Weight01(eyes), Weight01(clamp)};
}

// Copies the bone list, so later MapBone calls change this animator and not the avatar. Earlier
// mappings are dropped, and null leaves none.
void Animator::SetAvatar(const Avatar* avatar) { bones_ = avatar == nullptr ? std::vector<AvatarBone>{} : avatar->bones; }

void Animator::MapBone(HumanBodyBones bone, std::string path) {
  const std::string name = HumanBodyBoneName(bone);
  for (AvatarBone& b : bones_) {
    // Remaps an existing entry instead of adding a second, because GetBoneTransform stops at the
    // first match.
    if (b.bone == name) {
      b.path = std::move(path);
      return;
    }
  }
  bones_.push_back(AvatarBone{name, std::move(path)});
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  const std::string_view name = HumanBodyBoneName(bone);
  for (const AvatarBone& b : bones_) {
    if (b.bone != name) continue;
    // An empty path stands for the animator's own transform; others are searched from it. Callers
    // must expect null for an unmapped bone, as IKPass does.
    return b.path.empty() ? &transform() : transform().Find(b.path);
  }
  return nullptr;
}

}  // namespace engine::anim

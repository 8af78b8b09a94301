#pragma once
// The animation state machine. A controller asset lists layers, each with states and
// transitions, and the parameters with their defaults; an Animator on an object runs one
// controller: its parameters, the current (and, during a cross-fade, the next) state of each
// layer, the clip curves of the current states and the inverse-kinematics pass.
//
// The device's animation pass (the AfterFrame phase, after navigation agents, before
// LateStep) advances every live animator: state time, transitions, state behaviours, clip
// sampling, then for each IK layer AnimatorIKStep(layer) on the animator's object followed by
// placing the avatar's goal bones. No blending, skinning, root motion or IK chains.

#include <array>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace engine::anim {

class Animator;
struct AnimatorStateInfo;

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorConditionMode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };
enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 2 };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("type", type);
    v("defaultFloat", defaultFloat);
    v("defaultInt", defaultInt);
    v("defaultBool", defaultBool);
  }
};

// If / IfNot test a bool or trigger; Greater / Less a float or int; Equals / NotEqual an int.
struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;
  template <class V>
  void Fields(V& v) {
    v("parameter", parameter);
    v("mode", mode);
    v("threshold", threshold);
  }
};

// From a state (or any state when `from` is empty) to `to`, when every condition holds and,
// with an exit time, the source's normalised time has reached it. A transition with neither
// conditions nor exit time never fires. Triggers it tests are consumed when it fires.
struct AnimatorTransition {
  std::string from;
  std::string to;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;    // normalised
  float duration = 0.25f;   // seconds
  bool canTransitionToSelf = false;  // any-state transitions only
  template <class V>
  void Fields(V& v) {
    v("from", from);
    v("to", to);
    v("conditions", conditions);
    v("hasExitTime", hasExitTime);
    v("exitTime", exitTime);
    v("duration", duration);
    v("canTransitionToSelf", canTransitionToSelf);
  }
};

// Code attached to a state: entered when the state starts (also as a fade's target), updated
// every pass while it is current or next, exited when it stops being either.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) {
    (void)animator, (void)state, (void)layer;
  }
  virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) {
    (void)animator, (void)state, (void)layer;
  }
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) {
    (void)animator, (void)state, (void)layer;
  }
};

struct AnimatorState {
  std::string name;
  float length = 0.0f;  // seconds; 0 takes the clip's length, or 1 without a clip
  float speed = 1.0f;
  bool loop = false;
  std::string speedParameter;  // a float parameter multiplying the speed; empty for none
  std::string clip;            // an AnimationClip by name; empty for none
  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("length", length);
    v("speed", speed);
    v("loop", loop);
    v("speedParameter", speedParameter);
    v("clip", clip);
  }
  // Set in code, not read from files.
  const AnimationClip* motion = nullptr;  // takes precedence over `clip`
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
};

struct AnimatorControllerLayer {
  std::string name;
  float weight = 1.0f;  // the first layer always counts as 1
  bool ikPass = false;
  std::string defaultState;  // empty: the first state
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("weight", weight);
    v("ikPass", ikPass);
    v("defaultState", defaultState);
    v("states", states);
    v("transitions", transitions);
  }
  AnimatorState* FindState(std::string_view name);
  const AnimatorState* FindState(std::string_view name) const;
};

// The controller asset ("$type": "AnimatorController"), loaded by name or built in code.
struct AnimatorController : Asset {
  std::vector<AnimatorControllerLayer> layers;
  std::vector<AnimatorControllerParameter> parameters;
  template <class V>
  void Fields(V& v) {
    v("layers", layers);
    v("parameters", parameters);
  }

  // Builders for content code and tests; each returns what it added.
  AnimatorControllerLayer& AddLayer(std::string name, float weight = 1.0f, bool ikPass = false);
  AnimatorState& AddState(int layer, std::string name, float length = 1.0f, bool loop = false);
  AnimatorTransition& AddTransition(int layer, std::string from, std::string to, float duration = 0.25f);
  AnimatorControllerParameter& AddParameter(std::string name, AnimatorControllerParameterType type);
  // Attaches a behaviour to a state; false (logged) when there is no such state.
  bool AddBehaviour(int layer, std::string_view state, std::shared_ptr<StateMachineBehaviour> behaviour);
};

struct AnimatorStateInfo {
  std::string shortName;  // "Reload Rifle"
  std::string fullPath;   // "Upper.Reload Rifle"
  float normalizedTime = 0.0f;
  float length = 0.0f;
  float speed = 1.0f;
  bool loop = false;
  // True for the short name or the "layer.state" path.
  bool IsName(std::string_view name) const { return !shortName.empty() && (name == shortName || name == fullPath); }
  bool valid() const { return !shortName.empty(); }
};

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

enum class HumanBodyBones {
  Hips, LeftUpperLeg, RightUpperLeg, LeftLowerLeg, RightLowerLeg, LeftFoot, RightFoot, Spine,
  Chest, Neck, Head, LeftShoulder, RightShoulder, LeftUpperArm, RightUpperArm, LeftLowerArm,
  RightLowerArm, LeftHand, RightHand, LeftToes, RightToes, LeftEye, RightEye, Jaw, UpperChest,
};
// "Head", "LeftHand"...
const char* HumanBodyBoneName(HumanBodyBones bone);

struct AvatarBone {
  std::string bone;  // a HumanBodyBones name
  std::string path;  // child path from the animator's object; "" for the object itself
  template <class V>
  void Fields(V& v) {
    v("bone", bone);
    v("path", path);
  }
};

// Bone name -> child path ("$type": "Avatar").
struct Avatar : Asset {
  std::vector<AvatarBone> bones;
  template <class V>
  void Fields(V& v) {
    v("bones", bones);
  }
};

// Defaults of a new animator: no controller, speed 1, normal (scaled) update, state not kept
// on disable, no avatar.
class Animator : public Behaviour {
  BC_COMPONENT(Animator, Behaviour)

 public:
  Animator() = default;
  Animator(const Animator& other);

  // --- Set-up --------------------------------------------------------------------------
  AnimatorController* runtimeAnimatorController() const { return controller_; }
  // Restarts every layer at its default state with default parameters.
  void SetController(AnimatorController* controller);
  float speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  AnimatorUpdateMode updateMode() const { return updateMode_; }
  void SetUpdateMode(AnimatorUpdateMode mode) { updateMode_ = mode; }
  bool keepAnimatorStateOnDisable() const { return keepStateOnDisable_; }
  void SetKeepAnimatorStateOnDisable(bool keep) { keepStateOnDisable_ = keep; }

  // --- Parameters (a missing name logs once and changes nothing) ------------------------
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  // Moves towards `value` like a critically damped spring with `dampTime`, over `dt`,
  // never overshooting.
  void SetFloat(std::string_view name, float value, float dampTime, float dt);
  int GetInteger(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  bool GetBool(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool HasParameter(std::string_view name) const;

  // --- States --------------------------------------------------------------------------
  // Both act at once. Layer -1: the first layer holding the state. An unknown state logs
  // once and changes nothing.
  void Play(std::string_view state, int layer = -1, float normalizedTime = 0.0f);
  // The old state stays current and `state` is next until `seconds` have passed. Asked
  // again for the state already being faded to, the fade goes on; asked for the current
  // state while it still plays (looping, or before its end), it goes on and any fade away
  // from it is dropped, so a caller may ask every frame.
  void CrossFade(std::string_view state, float seconds, int layer = -1, float normalizedTime = 0.0f);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // Invalid (empty names) when the layer is not in a transition.
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  bool HasState(int layer, std::string_view state) const;

  int layerCount() const { return static_cast<int>(layers_.size()); }
  // -1 for an unknown name.
  int GetLayerIndex(std::string_view name) const;
  std::string GetLayerName(int layer) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  // Advances by `dt` seconds as the animation pass does (tests, tools).
  void Update(float dt);

  // --- Inverse kinematics (set inside AnimatorIKStep; weights start each pass at 0) ------
  void SetIKPosition(AvatarIKGoal goal, Vector3 position);
  Vector3 GetIKPosition(AvatarIKGoal goal) const;
  void SetIKRotation(AvatarIKGoal goal, Quaternion rotation);
  Quaternion GetIKRotation(AvatarIKGoal goal) const;
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  float GetIKRotationWeight(AvatarIKGoal goal) const;
  void SetLookAtPosition(Vector3 position) { lookAtPosition_ = position; }
  Vector3 lookAtPosition() const { return lookAtPosition_; }
  void SetLookAtWeight(float weight, float body = 0.0f, float head = 1.0f, float eyes = 0.0f, float clamp = 0.5f);
  // {weight, body, head, eyes, clamp}.
  std::array<float, 5> lookAtWeights() const { return lookAtWeights_; }

  // --- Avatar ----------------------------------------------------------------------------
  void SetAvatar(const Avatar* avatar);
  // Maps one bone to a child path.
  void MapBone(HumanBodyBones bone, std::string path);
  // The mapped child, or null when unmapped or missing.
  Transform* GetBoneTransform(HumanBodyBones bone) const;
  bool isHuman() const { return !bones_.empty(); }

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;

 private:
  friend class AnimationSystem;
  struct Param {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float f = 0.0f;
    int i = 0;
    bool b = false;
    float velocity = 0.0f;
  };
  struct Playing {
    int state = -1;  // index into the layer's states
    float normalizedTime = 0.0f;
  };
  struct LayerState {
    Playing current;
    Playing next;  // state -1 when not fading
    float fadeTime = 0.0f;
    float fadeDuration = 0.0f;
    float weight = 1.0f;
  };
  struct Goal {
    Vector3 position;
    Quaternion rotation = Quaternion::identity;
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
  };

  void Reset();
  void EnsureInit() {
    if (!initialised_) Reset();
  }
  Param* FindParam(std::string_view name, AnimatorControllerParameterType type, const char* op);
  const Param* FindParam(std::string_view name, AnimatorControllerParameterType type, const char* op) const;
  void LogOnce(const std::string& text) const;
  int ResolveLayer(std::string_view state, int layer, const char* op) const;
  AnimatorStateInfo Info(int layer, const Playing& p) const;
  float StateLength(const AnimatorState& s) const;
  float StateSpeed(const AnimatorState& s) const;
  void Enter(int layer, int state);
  void Exit(int layer, int state);
  void StartTransition(int layer, int state, float duration, float normalizedTime);
  void CheckTransitions(int layer);
  bool ConditionsHold(const AnimatorTransition& t) const;
  void Advance(float dt);
  void SampleClips();
  void IKPass();
  const AnimationClip* StateClip(const AnimatorState& s) const;

  AnimatorController* controller_ = nullptr;
  float speed_ = 1.0f;
  AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
  bool keepStateOnDisable_ = false;
  std::vector<AvatarBone> bones_;

  // Run-time state: rebuilt by Reset, never copied.
  bool initialised_ = false;
  bool needsReset_ = false;  // disabled without keeping its state
  std::vector<Param> params_;
  std::vector<LayerState> layers_;
  std::array<Goal, 4> goals_{};
  Vector3 lookAtPosition_;
  std::array<float, 5> lookAtWeights_{0.0f, 0.0f, 1.0f, 0.0f, 0.5f};
  mutable std::set<std::string> logged_;
};

}  // namespace engine::anim

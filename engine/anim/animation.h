#pragma once
// The legacy clip player: named clips, each with its own time, speed, weight and wrap mode,
// advanced on scaled time by the device's animation pass (after the animators) and sampled
// into the object's hierarchy, the strongest clip last.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/core/object.h"

namespace engine::anim {

class Animation;

// One clip of a player.
class AnimationState {
 public:
  const std::string& name() const { return name_; }
  const AnimationClip* clip() const { return clip_; }
  float time() const { return time_; }
  void SetTime(float seconds) { time_ = seconds; }
  float length() const { return clip_ == nullptr ? 0.0f : clip_->length; }
  float normalizedTime() const { return length() > 0.0f ? time_ / length() : 0.0f; }
  void SetNormalizedTime(float t) { time_ = t * length(); }
  // Negative plays backwards.
  float speed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }
  float weight() const { return weight_; }
  void SetWeight(float weight) { weight_ = weight; }
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  WrapMode wrapMode() const { return wrapMode_; }
  void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }

 private:
  friend class Animation;
  std::string name_;
  const AnimationClip* clip_ = nullptr;
  float time_ = 0.0f;
  float speed_ = 1.0f;
  float weight_ = 0.0f;
  bool enabled_ = false;
  WrapMode wrapMode_ = WrapMode::Default;
  // A running cross-fade: weight moves towards `fadeTarget` at `fadeRate` per second.
  float fadeTarget_ = 0.0f;
  float fadeRate_ = 0.0f;
};

class Animation : public Behaviour {
  BC_COMPONENT(Animation, Behaviour)

 public:
  Animation() = default;
  Animation(const Animation& other);

  // The clip played on enable with playAutomatically.
  const AnimationClip* clip() const { return clip_; }
  void SetClip(const AnimationClip* clip) { clip_ = clip; }
  bool playAutomatically() const { return playAutomatically_; }
  void SetPlayAutomatically(bool play) { playAutomatically_ = play; }
  // The default wrap mode of its clips.
  WrapMode wrapMode() const { return wrapMode_; }
  void SetWrapMode(WrapMode mode) { wrapMode_ = mode; }

  // Adds (or replaces) the clip under `name` (empty: the clip's name).
  AnimationState* AddClip(const AnimationClip* clip, std::string name = {});
  void RemoveClip(std::string_view name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  // The clip's state, or null.
  AnimationState* operator[](std::string_view name);
  AnimationState* GetState(std::string_view name) { return (*this)[name]; }

  // Plays `name` and stops every other; a clip already playing keeps its time. Unknown
  // names log and return false. Without a name: the default clip.
  bool Play(std::string_view name);
  bool Play();
  // Fades `name` in and every other out over `seconds`; those reaching weight 0 stop.
  bool CrossFade(std::string_view name, float seconds = 0.3f);
  void Rewind(std::string_view name);
  void Rewind();
  void Stop(std::string_view name);
  void Stop();
  bool IsPlaying(std::string_view name) const;
  // Any clip is playing.
  bool isPlaying() const;

  // Advances by `dt` seconds of game time as the animation pass does, then samples.
  void Step(float dt);
  // Writes the enabled clips' curves at their current times.
  void Sample();

  void EnableStep() override;
  void DisableStep() override;

 private:
  AnimationState* FindOrLog(std::string_view name, const char* op);
  WrapMode EffectiveWrap(const AnimationState& s) const;
  static void StopState(AnimationState& s);

  const AnimationClip* clip_ = nullptr;
  bool playAutomatically_ = true;
  WrapMode wrapMode_ = WrapMode::Default;
  std::vector<std::unique_ptr<AnimationState>> states_;
  std::set<std::string> logged_;
};

// The device's animation pass and the clips made in code.
class AnimationSystem {
 public:
  explicit AnimationSystem(Device& device);
  ~AnimationSystem();
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;
  static AnimationSystem& Of(Device& device) { return device.Local<AnimationSystem>(); }

  AnimationClip* CreateClip(std::string name, float length);
  AnimationClip* FindClip(std::string_view name) const;

  // The pass: every live animator (its own time base), then every live clip player.
  void Step(double dt, double unscaledDt);

  void Add(Animator& animator);
  void Remove(Animator& animator);
  void Add(Animation& animation);
  void Remove(Animation& animation);

 private:
  Device& device_;
  int phaseHandler_ = 0;
  std::vector<std::unique_ptr<AnimationClip>> clips_;
  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<Animation>> animations_;
  // Snapshots of the lists for one pass, kept to reuse their storage.
  std::vector<Ref<Animator>> animatorPass_;
  std::vector<Ref<Animation>> animationPass_;
};

}  // namespace engine::anim

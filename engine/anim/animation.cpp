/*
 * Plays named clips on objects and runs the device's animation pass for both clip players and
 * animators. An enabled component adds itself to the AnimationSystem, whose AfterFrame handler
 * steps the animators first and the clip players second. Playing, fading and stopping only change
 * the time, weight and enabled flag of the named states; Step then moves those on and Sample
 * writes the poses. Nothing is blended: where live clips touch the same value, the one with the
 * greatest weight is written last and stays.
 */
#include "engine/anim/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"

namespace engine::anim {

void RegisterAnimContent(AppContent& app) {
  app.AddResourceType("AnimationClip", prefs::JsonResourceType<AnimationClip>());
  app.AddResourceType("AnimatorController", prefs::JsonResourceType<AnimatorController>());
  app.AddResourceType("Avatar", prefs::JsonResourceType<Avatar>());
}

// --- Clip player --------------------------------------------------------------------------------

Animation::Animation(const Animation& other)
    : Behaviour(other), clip_(other.clip_), playAutomatically_(other.playAutomatically_), wrapMode_(other.wrapMode_) {
  // The copy has the same clips, none of them playing.
  for (const auto& s : other.states_) {
    // AddClip refuses null clips and is the only maker of states, so each source state has a clip
    // and the copy here is never null.
    AnimationState* copy = AddClip(s->clip_, s->name_);
    copy->speed_ = s->speed_;
    copy->wrapMode_ = s->wrapMode_;
  }
}

// Replacing the clip under a known name keeps that state's time, weight, speed and enabled flag,
// so a playing state goes on with the new clip. States are held by pointer, so the returned one
// stays valid while others are added, until RemoveClip drops it.
AnimationState* Animation::AddClip(const AnimationClip* clip, std::string name) {
  if (clip == nullptr) {
    Log::Warning("Animation.AddClip: no clip (" + ToString() + ")");
    return nullptr;
  }
  if (name.empty()) name = clip->name();
  for (auto& s : states_) {
    if (s->name_ == name) {
      s->clip_ = clip;
      return s.get();
    }
  }
  auto state = std::make_unique<AnimationState>();
  state->name_ = std::move(name);
  state->clip_ = clip;
  states_.push_back(std::move(state));
  return states_.back().get();
}

void Animation::RemoveClip(std::string_view name) {
  std::erase_if(states_, [&](const auto& s) { return s->name_ == name; });
}

AnimationState* Animation::operator[](std::string_view name) {
  for (auto& s : states_) {
    if (s->name_ == name) return s.get();
  }
  return nullptr;
}

// The set holds the operation and the name, so a missing clip asked for every frame logs once per
// operation on this component.
AnimationState* Animation::FindOrLog(std::string_view name, const char* op) {
  if (AnimationState* s = (*this)[name]) return s;
  const std::string text = std::string("Animation.") + op + ": no clip \"" + std::string(name) + "\"";
  if (logged_.insert(text).second) Log::Warning(text + " (" + ToString() + ")");
  return nullptr;
}

void Animation::StopState(AnimationState& s) {
  s.enabled_ = false;
  s.time_ = 0.0f;
  s.weight_ = 0.0f;
  s.fadeRate_ = 0.0f;
}

// The state's own mode wins, then the component's, then the clip's, then Once. It never returns
// Default.
WrapMode Animation::EffectiveWrap(const AnimationState& s) const {
  if (s.wrapMode_ != WrapMode::Default) return s.wrapMode_;
  if (wrapMode_ != WrapMode::Default) return wrapMode_;
  if (s.clip_ != nullptr && s.clip_->wrapMode != WrapMode::Default) return s.clip_->wrapMode;
  return WrapMode::Once;
}

bool Animation::Play() {
  if (clip_ == nullptr) {
    Log::Warning("Animation.Play: no default clip (" + ToString() + ")");
    return false;
  }
  // The lookup is by name: a clip already added under the default clip's name is the one that
  // plays.
  if ((*this)[clip_->name()] == nullptr) AddClip(clip_);
  return Play(clip_->name());
}

// The time is left alone. A stopped state starts at 0 because StopState rewound it; to play a Once
// clip backwards, set its time first, as at 0 it ends on the first step.
bool Animation::Play(std::string_view name) {
  AnimationState* target = FindOrLog(name, "Play");
  if (target == nullptr) return false;
  for (auto& s : states_) {
    if (s.get() != target) StopState(*s);
  }
  target->enabled_ = true;
  target->weight_ = 1.0f;
  target->fadeRate_ = 0.0f;
  return true;
}

bool Animation::CrossFade(std::string_view name, float seconds) {
  AnimationState* target = FindOrLog(name, "CrossFade");
  if (target == nullptr) return false;
  // Written as a negation so that NaN also takes the instant path and 1 / seconds stays finite.
  if (!(seconds > 0.0f)) return Play(name);
  // The rate covers a full 0 to 1 range: 0.25 seconds gives 4 per second, so a clip at weight 0.5
  // is out after 0.125 seconds.
  const float rate = 1.0f / seconds;
  for (auto& s : states_) {
    if (s.get() == target || !s->enabled_) continue;
    s->fadeTarget_ = 0.0f;
    s->fadeRate_ = rate;
  }
  // A target that is already playing fades up from its present weight, which avoids a jump.
  if (!target->enabled_) target->weight_ = 0.0f;
  target->enabled_ = true;
  target->fadeTarget_ = 1.0f;
  target->fadeRate_ = rate;
  return true;
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = FindOrLog(name, "Rewind")) s->time_ = 0.0f;
}

void Animation::Rewind() {
  for (auto& s : states_) s->time_ = 0.0f;
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = FindOrLog(name, "Stop")) StopState(*s);
}

void Animation::Stop() {
  for (auto& s : states_) StopState(*s);
}

bool Animation::IsPlaying(std::string_view name) const {
  for (const auto& s : states_) {
    if (s->name_ == name) return s->enabled_;
  }
  return false;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled_; });
}

void Animation::Step(float dt) {
  if (std::isnan(dt)) dt = 0.0f;
  for (auto& ptr : states_) {
    AnimationState& s = *ptr;
    if (!s.enabled_) continue;
    const float len = s.length();
    s.time_ += dt * s.speed_;
    switch (EffectiveWrap(s)) {
      case WrapMode::Default:
      case WrapMode::Once:
        // Forward play ends at the length, backward play at 0. A zero-length clip ends on its
        // first forward step.
        if ((s.speed_ >= 0.0f && s.time_ >= len) || (s.speed_ < 0.0f && s.time_ <= 0.0f)) {
          // Shows its last pose, then stops rewound.
          const float end = s.speed_ >= 0.0f ? len : 0.0f;
          // Written before Sample runs, so clips still playing can overwrite this last pose.
          if (s.clip_ != nullptr) SampleClip(*s.clip_, end, gameObject(), logged_);
          StopState(s);
          continue;
        }
        break;
      case WrapMode::Loop:
        // Time 2.3 on a clip of length 2 becomes 0.3. A zero length is skipped, as there is
        // nothing to wrap into.
        if (len > 0.0f) s.time_ = Mathf::Repeat(s.time_, len);
        break;
      // The time runs on unbounded here; Sample folds it, so 2.5 on a length of 2 is shown at 1.5.
      case WrapMode::PingPong:
        break;
      case WrapMode::ClampForever:
        s.time_ = Mathf::Clamp(s.time_, 0.0f, len);
        break;
    }
    if (s.fadeRate_ > 0.0f) {
      s.weight_ = Mathf::MoveTowards(s.weight_, s.fadeTarget_, s.fadeRate_ * dt);
      // Relies on MoveTowards landing exactly on the target. A finished fade-in just ends its
      // fade, while a finished fade-out stops and rewinds the state.
      if (s.weight_ == s.fadeTarget_) {
        s.fadeRate_ = 0.0f;
        if (s.fadeTarget_ <= 0.0f) StopState(s);
      }
    }
  }
  Sample();
}

void Animation::Sample() {
  std::vector<const AnimationState*> live;
  for (const auto& s : states_) {
    if (s->enabled_ && s->weight_ > 0.0f && s->clip_ != nullptr && !s->clip_->curves.empty()) live.push_back(s.get());
  }
  // The strongest clip is written last, so it wins.
  std::stable_sort(live.begin(), live.end(), [](const auto* a, const auto* b) { return a->weight_ < b->weight_; });
  for (const AnimationState* s : live) {
    const float len = s->length();
    float t = s->time_;
    if (EffectiveWrap(*s) == WrapMode::PingPong && len > 0.0f) t = Mathf::PingPong(t, len);
    SampleClip(*s->clip_, Mathf::Clamp(t, 0.0f, len), gameObject(), logged_);
  }
}

void Animation::EnableStep() {
  AnimationSystem::Of(*Device::Current()).Add(*this);
  if (playAutomatically_ && clip_ != nullptr) Play();
}

// The states are not stopped, so they resume from their times when the component is enabled again.
void Animation::DisableStep() {
  if (Device* device = Device::Current()) {
    if (AnimationSystem* system = device->FindLocal<AnimationSystem>()) system->Remove(*this);
  }
}

// --- The pass -----------------------------------------------------------------------------------

AnimationSystem::AnimationSystem(Device& device) : device_(device) {
  phaseHandler_ = device.AddPhaseHandler(
      Phase::AfterFrame, [this](Device& d) { Step(d.time().dt, d.time().unscaledDt); }, 0);
  Resources::SetResolver<AnimationClip>(device, [this](const std::string& name) -> AnimationClip* {
    // Clips made in code come before resources of the same name.
    if (AnimationClip* made = FindClip(name)) return made;
    return Resources::Load<AnimationClip>(device_, name);
  });
}

// The handler captures this object, so it must not outlive it.
AnimationSystem::~AnimationSystem() { device_.RemovePhaseHandler(phaseHandler_); }

// The system owns the clip and keeps it for its own lifetime. A negative or NaN length becomes 0,
// and a name may repeat.
AnimationClip* AnimationSystem::CreateClip(std::string name, float length) {
  auto clip = std::make_unique<AnimationClip>();
  clip->clipName = std::move(name);
  clip->length = std::isnan(length) ? 0.0f : Mathf::Max(0.0f, length);
  clips_.push_back(std::move(clip));
  return clips_.back().get();
}

AnimationClip* AnimationSystem::FindClip(std::string_view name) const {
  // Searched from the newest, so a later clip hides an earlier one of the same name.
  for (auto it = clips_.rbegin(); it != clips_.rend(); ++it) {
    if ((*it)->name() == name) return it->get();
  }
  return nullptr;
}

namespace {
template <class T>
void AddRef(std::vector<Ref<T>>& list, T& item) {
  Ref<T> ref(item);
  // Adding twice keeps one entry; otherwise the component would advance twice per pass.
  if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
}
template <class T>
void RemoveRef(std::vector<Ref<T>>& list, T& item) {
  // Entries whose object is gone are swept out as well.
  std::erase_if(list, [&item](const Ref<T>& r) { return r.get() == &item || !r; });
}
}  // namespace

void AnimationSystem::Add(Animator& animator) { AddRef(animators_, animator); }
void AnimationSystem::Remove(Animator& animator) { RemoveRef(animators_, animator); }
void AnimationSystem::Add(Animation& animation) { AddRef(animations_, animation); }
void AnimationSystem::Remove(Animation& animation) { RemoveRef(animations_, animation); }

void AnimationSystem::Step(double dt, double unscaledDt) {
  // Over snapshots: an IK hook or a clip may enable, disable or destroy others.
  animatorPass_.assign(animators_.begin(), animators_.end());
  for (const Ref<Animator>& r : animatorPass_) {
    Animator* a = r.get();
    // Checked at each turn, as an earlier one in this pass may have destroyed or disabled it.
    if (a == nullptr || !a->isActiveAndEnabled()) continue;
    a->Update(static_cast<float>(a->updateMode() == AnimatorUpdateMode::UnscaledTime ? unscaledDt : dt));
  }
  // Taken after the animators ran, so a clip player enabled by one of their hooks is already
  // stepped in this pass.
  animationPass_.assign(animations_.begin(), animations_.end());
  for (const Ref<Animation>& r : animationPass_) {
    Animation* a = r.get();
    if (a == nullptr || !a->isActiveAndEnabled()) continue;
    a->Step(static_cast<float>(dt));
  }
}

}  // namespace engine::anim

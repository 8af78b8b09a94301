// The interactive objects: the interaction sequence, the animated part and its sound.

#include <algorithm>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "game/foundation/global_audio_system.h"
#include "game/hud/dependable_interactive_object.h"
#include "game/hud/depended_interactive_thumb.h"
#include "game/hud/hud_calls.h"
#include "game/hud/interactive_object.h"
#include "game/hud/interactive_sound.h"
#include "game/hud/interactive_thumb.h"
#include "game/hud/interactive_transform.h"

namespace game {

namespace {

// Adds `item` to `list` unless it is listed; true when added.
template <class T>
bool AddOnce(std::vector<engine::Ref<T>>& list, T* item) {
  if (item == nullptr) return false;
  const engine::Ref<T> ref(item);
  // Compared as references, so the list keeps its order and holds each item once.
  if (std::find(list.begin(), list.end(), ref) != list.end()) return false;
  list.push_back(ref);
  return true;
}

// Removes `item` from `list`; true when it was listed.
template <class T>
bool RemoveFrom(std::vector<engine::Ref<T>>& list, T* item) {
  if (item == nullptr) return false;
  const auto it = std::find(list.begin(), list.end(), engine::Ref<T>(item));
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

template <class T>
void MapAll(std::vector<engine::Ref<T>>& list, const engine::CloneMap& map) {
  for (auto& ref : list) ref = map.Map(ref);
}

}  // namespace

// --- InteractiveObject ----------------------------------------------------------------------

void InteractiveObject::RegisterMethods(engine::MethodBuilder<InteractiveObject>& m) {
  // A call by this name goes straight to the sequence and skips whatever filter an override of
  // Interact applies.
  m.Method(hud_calls::kDoInteraction, &InteractiveObject::DoInteraction);
}

void InteractiveObject::EnableStep() {}

void InteractiveObject::DisableStep() { StopAllRoutines(); }

void InteractiveObject::Interact(bool isOnline) { DoInteraction(isOnline); }

// The handle is not kept, so a single interaction cannot be stopped alone; DisableStep stops them
// all.
void InteractiveObject::DoInteraction(bool isOnline) { StartRoutine(InteractionRoutine(isOnline)); }

engine::Routine InteractiveObject::InteractionRoutine(bool isOnline) {
  if (clip) GlobalAudioSystem::PlayClipAtPoint(clip.get(), transform().position(), volume);
  StartInteraction(isOnline);
  // Raised after StartInteraction, so listeners see the changed state; InteractiveSound relies on
  // this to choose its clip.
  onInteract.Invoke();
  // The finish waits for the whole process, so an override sets the interaction's length by how
  // long it runs.
  co_await InteractionProcess();
  FinishInteraction(isOnline);
}

engine::Routine InteractiveObject::InteractionProcess() { co_await engine::NextFrame{}; }

void InteractiveObject::StartInteraction(bool isOnline) { onInteractionStateChanged.Raise(true, isOnline); }

void InteractiveObject::FinishInteraction(bool isOnline) { onInteractionStateChanged.Raise(false, isOnline); }

bool InteractiveObject::IsAvailable() { return true; }

bool InteractiveObject::AttachThumb(InteractiveThumb* thumb) { return AddOnce(attachedThumbs, thumb); }

bool InteractiveObject::DetachThumb(InteractiveThumb* thumb) { return RemoveFrom(attachedThumbs, thumb); }

void InteractiveObject::ClonedStep(const engine::CloneMap& map) {
  MapAll(attachedThumbs, map);
  onInteract.Remap(map);
}

// --- DependableInteractiveObject ------------------------------------------------------------

bool DependableInteractiveObject::AttachDependedThumb(DependedInteractiveThumb* thumb) {
  return AddOnce(dependedObjects, thumb);
}

bool DependableInteractiveObject::DetachDependedThumb(DependedInteractiveThumb* thumb) {
  return RemoveFrom(dependedObjects, thumb);
}

void DependableInteractiveObject::ClonedStep(const engine::CloneMap& map) {
  // The base repoints the thumbs and the onInteract bindings; an override that left this out would
  // lose both.
  InteractiveObject::ClonedStep(map);
  MapAll(dependedObjects, map);
}

// --- InteractiveTransform -------------------------------------------------------------------

void InteractiveTransform::CreationStep() {
  // The local pose at creation is taken as the closed one, so the part must start closed. Being
  // local, it stays right when the parent object moves.
  initialPosition = transform().localPosition();
  initialRotation = transform().localRotation();
  isOpened_ = false;
}

void InteractiveTransform::EnableStep() {
  InteractiveObject::EnableStep();
  if (!parentInteractiveTransform) return;
  // The subscribed parent is remembered apart from the public field, so DisableStep unsubscribes
  // from the right one even if the field has changed since.
  followed_ = parentInteractiveTransform;
  following_ = followed_->onInteractionStateChanged.Subscribe(this, &InteractiveTransform::OnParentStateChanged);
}

void InteractiveTransform::DisableStep() {
  InteractiveObject::DisableStep();
  // The parent may have been destroyed first; then there is nothing left to unsubscribe from.
  if (followed_) followed_->onInteractionStateChanged.Unsubscribe(following_);
  followed_ = nullptr;
  following_ = {};
}

void InteractiveTransform::OnParentStateChanged(bool isOnInteraction, bool isOnline) {
  (void)isOnline;
  // The parent has not toggled yet: the same state now means the same state after it.
  if (!isOnInteraction || !followed_) return;
  // Parent and part both closed means the parent is about to open, so the part opens with it. If
  // the part is already open, the parent's opening leaves it alone. The part's own interaction
  // counts as a local use, even when the parent's was a replay.
  if (followed_->IsOpened() == IsOpened()) Interact(false);
}

void InteractiveTransform::StartInteraction(bool isOnline) {
  // The base raises the start event before the toggle. In the other order, a following part would
  // compare itself with the parent's new state, and a pair in step would fall out of it.
  InteractiveObject::StartInteraction(isOnline);
  // The state changes at the start of the move, so a part stopped halfway already counts as being
  // in its new state.
  isOpened_ = !isOpened_;
}

bool InteractiveTransform::IsAvailable() { return true; }

engine::Routine InteractiveTransform::InteractionProcess() {
  // The target is a full local pose, not an offset from the initial one.
  const engine::Vector3 openPosition = targetLocalPosition;
  const engine::Quaternion openRotation = engine::Quaternion::Euler(targetLocalRotation);
  // Both ends are fixed before the first wait, so a later toggle does not turn this run around.
  // The start is the opposite rest pose, not the current one: an interaction begun during a move
  // starts from the full open or closed pose.
  const engine::Vector3 toPosition = isOpened_ ? openPosition : initialPosition;
  const engine::Quaternion toRotation = isOpened_ ? openRotation : initialRotation;
  const engine::Vector3 fromPosition = isOpened_ ? initialPosition : openPosition;
  const engine::Quaternion fromRotation = isOpened_ ? initialRotation : openRotation;

  co_await engine::NextFrame{};
  // The animation divides by `time`; without a positive one the first step ends it.
  const bool timed = time > 0.0f;
  if (!timed && !warnedTime_) {
    // Warns once per component, not at every use.
    warnedTime_ = true;
    engine::Log::Warning("InteractiveTransform: '" + gameObject().name() +
                         "' has a time of 0 s or less; its part moves in one step");
  }
  float timer = 0.0f;
  bool first = true;
  // The flag guarantees one step even with a negative time. The loop runs until the timer has
  // passed `time`, so the last step is clamped to the exact end pose. With a time of 1 s and
  // frames of 0.25 s, the fractions are 0.25, 0.5, 0.75, 1 and 1.
  while (first || timer <= time) {
    first = false;
    // The frame's own length, kept as the engine's double so the wait ends in the next frame.
    const double dt = engine::Device::Current()->time().dt;
    timer += static_cast<float>(dt);
    const float fraction = timed ? engine::Mathf::Clamp01(timer / time) : 1.0f;
    if (rotateOnInteract) transform().SetLocalRotation(engine::Quaternion::Lerp(fromRotation, toRotation, fraction));
    if (moveOnInteract) transform().SetLocalPosition(fromPosition + (toPosition - fromPosition) * fraction);
    co_await engine::WaitSeconds(dt);
  }
  co_await engine::NextFrame{};
}

void InteractiveTransform::ClonedStep(const engine::CloneMap& map) {
  InteractiveObject::ClonedStep(map);
  parentInteractiveTransform = map.Map(parentInteractiveTransform);
  // The copy subscribes for itself when enabled; a subscription carried over from the source would
  // make its disable act on one it never made.
  followed_ = nullptr;
  following_ = {};
  warnedTime_ = false;
}

// --- InteractiveSound -----------------------------------------------------------------------

void InteractiveSound::EnableStep() {
  // Looked up at each enable, replacing whatever the field held.
  interactive = GetComponent<InteractiveObject>();
  if (!interactive) {
    engine::Log::Warning("InteractiveSound: '" + gameObject().name() +
                         "' has no interactive object; it plays nothing");
    return;
  }
  // Kept separately from the public field so that the listener is removed from the object it was
  // added to.
  listenedTo_ = interactive;
  listening_ = listenedTo_->onInteract.AddListener(this, &InteractiveSound::OnInteraction);
}

void InteractiveSound::DisableStep() {
  if (listenedTo_) listenedTo_->onInteract.RemoveListener(listening_);
  listenedTo_ = nullptr;
  listening_ = {};
}

void InteractiveSound::OnInteraction() {
  // Only parts with an open state have an open or a close sound.
  const auto* part = dynamic_cast<const InteractiveTransform*>(interactive.get());
  if (part == nullptr) return;
  // The part has already toggled when onInteract is raised, so an open state here means it has
  // just begun to open.
  const engine::AssetRef<engine::audio::AudioClip>& sound = part->IsOpened() ? open : close;
  GlobalAudioSystem::PlayClipAtPoint(sound.get(), transform().position(), volume, nullptr, &transform(), 0.0f);
}

void InteractiveSound::ClonedStep(const engine::CloneMap& map) {
  interactive = map.Map(interactive);
  // The copy has added no listener yet; EnableStep adds its own.
  listenedTo_ = nullptr;
  listening_ = {};
}

}  // namespace game

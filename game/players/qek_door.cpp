/*
 * Turns one number, progress, into a moving door. The copy that controls the view steps progress
 * toward the target state and consults the sensors; the other copies chase the last received value
 * and ignore the sensors. Every copy then derives the clip position or the leaf rotation from
 * progress and the sound from the target state.
 */
#include "game/players/qek_door.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/client.h"
#include "game/players/human_player.h"

namespace game {

namespace {

float FrameTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

bool NotKinematic(const engine::physics::Rigidbody* body) { return body != nullptr && !body->isKinematic(); }

// A player, or a body that the physics moves.
bool Blocks(const engine::physics::Collider& other) {
  // The player test starts at the root, so a collider anywhere below a player's root counts,
  // whatever body it has.
  const engine::GameObject& object = other.gameObject();
  if (other.transform().root().gameObject().GetComponent<Qek_PlayerBehaviour>() != nullptr) return true;
  return NotKinematic(object.GetComponentInParent<engine::physics::Rigidbody>()) ||
         NotKinematic(object.GetComponentInChildren<engine::physics::Rigidbody>());
}

void DropGone(std::vector<engine::Ref<engine::physics::Collider>>& list) {
  std::erase_if(list, [](const engine::Ref<engine::physics::Collider>& c) { return !c; });
}

}  // namespace

// --- Sensor ------------------------------------------------------------------------------------

void Qek_DoorCollider::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  DropGone(collidersInWay);
  // A second enter event for a listed collider adds nothing, so the list holds each collider once.
  if (!other || std::find(collidersInWay.begin(), collidersInWay.end(), other) != collidersInWay.end()) return;
  if (Blocks(*other)) collidersInWay.push_back(other);
}

void Qek_DoorCollider::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  DropGone(collidersInWay);
  std::erase(collidersInWay, other);
}

// --- Door ----------------------------------------------------------------------------------------

void Qek_Door::RegisterMethods(engine::MethodBuilder<Qek_Door>& m) { m.Method(door_calls::kChangeState, &Qek_Door::ChangeState); }

// A door without a network view belongs to whoever has it and moves locally.
bool Qek_Door::RunsHere() const {
  const engine::net::NetView* v = view();
  return v == nullptr || v->IsControlledHere();
}

void Qek_Door::Interact(Qek_PlayerBehaviour* who) {
  (void)who;
  if (engine::net::NetView* v = view()) {
    v->Call(door_calls::kChangeState, engine::net::Target::Master);
  } else {
    ChangeState();
  }
}

void Qek_Door::ChangeState() {
  engine::net::Client& client = engine::net::Client::Current();
  if (view() != nullptr && !client.IsMasterClient()) return;
  isOpen = !isOpen;
}

void Qek_Door::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) {
  (void)info;
  if (stream.isWriting()) {
    stream.Write(isOpen);
    stream.Write(progress);
    stream.Write(animationIsOverSplitTime);
    return;
  }
  // The reads follow the order of the writes above. All three finish before the length check, so a
  // message cut short changes no field.
  const bool open = stream.Read<bool>();
  const float received = stream.Read<float>();
  const bool over = stream.Read<bool>();
  if (stream.Short()) return;
  isOpen = open;
  animationIsOverSplitTime = over;
  // A progress that is not finite is dropped and the copy keeps chasing the previous one.
  if (std::isfinite(received)) syncProgress = received;
}

void Qek_Door::CreationStep() {
  Qek_InteractableObject::CreationStep();
  transform().SetParent(nullptr, true);
}

void Qek_Door::StartStep() {
  Qek_InteractableObject::StartStep();
  // At speed 0 the clip does not run by itself; its position comes from FrameStep alone.
  if (typeOfDoor == DoorType::Animated && anim) anim->SetSpeed(0.0f);
  // FrameStep plays a sound when the clip changes, so presetting the closing clip keeps a closed
  // door silent on its first frame.
  if (doorSoundSource) doorSoundSource->SetClip(doorClosingSound.get());
}

void Qek_Door::FrameStep() {
  const float dt = FrameTime();
  const bool runs = RunsHere();
  if (!runs) {
    // With progress 0.2, a received 0.5, openTime 1 and a frame of 0.1 s the copy moves to 0.3;
    // the clamp stops it at 0.5.
    if (syncProgress > progress) {
      progress = std::clamp(progress + dt / openTime, 0.0f, syncProgress);
    } else {
      progress = std::clamp(progress - dt / closeTime, syncProgress, 1.0f);
    }
  } else if (isOpen) {
    if (!InWay(doorColliderOpening) && progress < 1.0f) progress += dt / openTime;
  } else {
    if (!InWay(doorColliderClosing) && progress > 0.0f) progress -= dt / closeTime;
  }

  if (typeOfDoor == DoorType::Animated && anim) {
    // With a split of 0.5 and progress 0.25, an opening door shows the clip at 0.125 and a closing
    // one at 0.875. Both halves meet at the split when progress is 1.
    const float from = animationIsOverSplitTime ? 1.0f : 0.0f;
    anim->Play(animationName, 0, engine::Mathf::Lerp(from, animationSplitTime, progress));
    // The half changes only at the ends of the travel, so a door reversed midway runs back through
    // the half it was in.
    if (runs) {
      if (isOpen && progress >= 1.0f - 1e-4f) animationIsOverSplitTime = true;
      if (!isOpen && progress <= 1e-4f) animationIsOverSplitTime = false;
    }
  }

  if (doorSoundSource) {
    engine::audio::AudioClip* target = isOpen ? doorOpeningSound.get() : doorClosingSound.get();
    if (doorSoundSource->clip() != target) {
      doorSoundSource->SetClip(target);
      doorSoundSource->Play();
    }
  }

  // The runner's step above can overshoot 0 or 1 by part of a frame.
  progress = std::clamp(progress, 0.0f, 1.0f);
  if (typeOfDoor == DoorType::Rotate && transformToRotate) {
    transformToRotate->SetLocalRotation(engine::Quaternion::Slerp(engine::Quaternion::Euler(rotationClosed),
                                                                  engine::Quaternion::Euler(rotationOpened), progress));
  }
}

void Qek_Door::ClonedStep(const engine::CloneMap& map) {
  Qek_InteractableObject::ClonedStep(map);
  transformToRotate = map.Map(transformToRotate);
  anim = map.Map(anim);
  doorColliderOpening = map.Map(doorColliderOpening);
  doorColliderClosing = map.Map(doorColliderClosing);
  doorSoundSource = map.Map(doorSoundSource);
}

}  // namespace game

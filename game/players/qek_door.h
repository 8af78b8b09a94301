#pragma once
// Networked doors of the on-foot framework. Any player asks the master to toggle a door
// (Interact sends "ChangeState" to the master client); whoever runs the door's scene view (the
// master, also after a master switch) moves it and streams its target, progress and clip half;
// the other copies follow the received progress without passing it. A door pauses while its
// sensor on the side it moves toward holds a player or a body that is not kinematic.
//
//   Qek_DoorCollider       a sensor volume beside the leaf: what stands in the way.
//   Qek_InteractableObject what a player can use: an interaction text and Interact.
//   Qek_Door               rotates a leaf between two local rotations, or scrubs one clip
//                          (opening up to animationSplitTime, closing after it).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/call_name.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"

namespace game {

class Qek_PlayerBehaviour;

namespace door_calls {
// A member asks the master to toggle the door.
inline constexpr engine::CallName<> kChangeState{"ChangeState"};
}  // namespace door_calls

class Qek_DoorCollider : public engine::Behaviour {
  BC_COMPONENT(Qek_DoorCollider, engine::Behaviour)

 public:
  std::vector<engine::Ref<engine::physics::Collider>> collidersInWay;
  bool somethingInWay() const { return !collidersInWay.empty(); }

  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
};

class Qek_InteractableObject : public engine::net::NetComponent {
  BC_COMPONENT(Qek_InteractableObject, engine::net::NetComponent)

 public:
  std::string interactionText;
  virtual void Interact(Qek_PlayerBehaviour* who) = 0;
};

enum class DoorType { Rotate = 0, Animated = 1 };

class Qek_Door : public Qek_InteractableObject {
  BC_COMPONENT(Qek_Door, Qek_InteractableObject)

 public:
  DoorType typeOfDoor = DoorType::Rotate;
  engine::Ref<engine::Transform> transformToRotate;
  // Local Euler rotations of the leaf, degrees.
  engine::Vector3 rotationClosed = engine::Vector3::zero;
  engine::Vector3 rotationOpened = engine::Vector3::zero;
  engine::Ref<engine::anim::Animator> anim;
  // The door's one clip: opening in its first part, closing in the rest.
  std::string animationName;
  float animationSplitTime = 0.5f;
  // Fully open since it was last fully closed.
  bool animationIsOverSplitTime = false;
  float openTime = 1.0f;
  float closeTime = 1.0f;
  // 0 closed, 1 open.
  float progress = 0.0f;
  engine::Ref<Qek_DoorCollider> doorColliderOpening;
  engine::Ref<Qek_DoorCollider> doorColliderClosing;
  engine::Ref<engine::audio::AudioSource> doorSoundSource;
  engine::AssetRef<engine::audio::AudioClip> doorOpeningSound;
  engine::AssetRef<engine::audio::AudioClip> doorClosingSound;
  // The target state.
  bool isOpen = false;
  // The last progress received from the door's runner.
  float syncProgress = 0.0f;

  // Asks the master to toggle the door.
  void Interact(Qek_PlayerBehaviour* who) override;
  // Remote call: on the master the target flips; elsewhere nothing.
  void ChangeState();
  static void RegisterMethods(engine::MethodBuilder<Qek_Door>& m);

  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) override;
  void CreationStep() override;
  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool RunsHere() const;
  static bool InWay(const engine::Ref<Qek_DoorCollider>& sensor) { return sensor && sensor->somethingInWay(); }
};

}  // namespace game

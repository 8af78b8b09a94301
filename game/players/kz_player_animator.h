#pragma once
// kz_PlayerAnimator: the selectable body models of a player object (the bodies shown in a car
// and playing the death), and which of them is in use. The model comes from the owner's
// "ModelNumber" property or from the index his device announces; one chosen before this
// component's creation step stays shown. Every frame it animates the model in use from the
// motion values the position sync hands it ("Speed", "X", "Z", "Jump", "Crouch"), until the
// death animation starts.
//
// kz_HeatLookAnimator sits on a body model and turns its head toward the player's head-look
// target in the model's inverse-kinematics pass on layer 0.

#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/net/types.h"
#include "game/match/kz_player_model.h"
#include "game/players/player_seat_state.h"
#include "game/players/player_state.h"

namespace game {

class kz_PlayerAnimator : public engine::Behaviour {
  BC_COMPONENT(kz_PlayerAnimator, engine::Behaviour)

 public:
  // In character model order.
  std::vector<engine::Ref<kz_PlayerModel>> PlayerModels;
  // The player object's root; directions are measured in its frame.
  engine::Ref<engine::Transform> PlayerRoot;
  // The head-look target on foot and on remote copies.
  engine::Ref<engine::Transform> mTarget;
  engine::Ref<kz_PlayerModel> ActualPlayerModel;
  bool receivedPlayerModel = false;
  // The seat state on PlayerRoot, found at creation; none while the player cannot ride.
  engine::Ref<PlayerSeatState> PlayerCar;
  // Where the walker's body footsteps play; none on the template.
  engine::Ref<engine::audio::AudioSource> FootStepSource;

  // Motion to animate, handed on by the position sync.
  PlayerState m_PlayerState = PlayerState::Stand;
  bool m_Update = true;
  bool grounded = true;
  engine::Vector3 velocity = engine::Vector3::zero;
  // `velocity` in the root's frame, without height.
  engine::Vector3 DirectionalSpeed = engine::Vector3::zero;
  float m_PlayerSpeed = 0.0f;
  // The death animation started: animation stops for good.
  bool isDeath = false;

  // The model of the member's "ModelNumber"; a missing or out-of-range value changes nothing.
  void SetPlayerModel(const engine::net::Player* owner);
  // Shows model `ID` alone. An index outside PlayerModels logs a warning and changes nothing.
  void SetPlayerModel(int ID);
  // The index of ActualPlayerModel in PlayerModels, -1 when none.
  int ModelId() const;
  // The animator of ActualPlayerModel, or null.
  engine::anim::Animator* ModelAnimator() const;
  // Plays "Death" on layer 0 when the model's animator is enabled; animation stops.
  void OnLocalDeath();
  // The same, and the animator's object is destroyed `t` seconds later.
  void OnRemoteDeath(int t);
  // The head-look target: none without a seat state; mTarget on foot and on every copy that
  // is not the owner's.
  engine::Transform* Target() const;

  void CreationStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class kz_HeatLookAnimator : public engine::Behaviour {
  BC_COMPONENT(kz_HeatLookAnimator, engine::Behaviour)

 public:
  // The look-at weights: overall, body, head, eyes, clamp.
  float Weight = 0.95f;
  float Body = 0.8f;
  float Head = 1.0f;
  float Eyes = 1.0f;
  float Clamp = 0.75f;
  engine::Ref<engine::anim::Animator> animator;
  // The smoothed look point.
  engine::Vector3 target = engine::Vector3::zero;
  engine::Ref<kz_PlayerAnimator> PlayerAnim;

  engine::Transform* Target() const { return PlayerAnim ? PlayerAnim->Target() : nullptr; }

  void StartStep() override;
  void AnimatorIKStep(int layer) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

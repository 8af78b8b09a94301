/*
 * Keeps one body model of the list active and drives its animator from motion values that other
 * code writes into the fields. Both ways of choosing a model end in the index overload, which
 * records the choice in ActualPlayerModel; the frame step, the model lookups and the death
 * animation all work from that reference. Once a death sets isDeath, the frame step stops feeding
 * the animator. The head-look component asks its parent animator for a target in each IK pass and
 * eases its look point toward it.
 */
#include "game/players/kz_player_animator.h"

#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/propierties_keys.h"

namespace game {

// A missing property reads as -1. The range is tested here too, so that a bad value is dropped
// silently instead of reaching the overload that logs: with three models 0 to 2 pass, while -1 and
// 3 do nothing.
void kz_PlayerAnimator::SetPlayerModel(const engine::net::Player* owner) {
  const int model = kz_NetExtensions::Get<int>(owner, PropiertiesKeys::ModelNumber, -1);
  if (model >= 0 && model < static_cast<int>(PlayerModels.size())) SetPlayerModel(model);
}

void kz_PlayerAnimator::SetPlayerModel(int ID) {
  if (ID < 0 || ID >= static_cast<int>(PlayerModels.size())) {
    engine::Log::Warning("kz_PlayerAnimator: no model " + std::to_string(ID) + " among " +
                         std::to_string(PlayerModels.size()) + "; the model stays as it is");
    return;
  }
  // Hiding all the models first spares tracking the previous one, and choosing the same model
  // again still leaves it shown.
  for (const auto& model : PlayerModels) {
    if (model) model->gameObject().SetActive(false);
  }
  ActualPlayerModel = PlayerModels[static_cast<std::size_t>(ID)];
  if (ActualPlayerModel) ActualPlayerModel->gameObject().SetActive(true);
  // Tells CreationStep, should it run after this, not to hide the chosen model.
  receivedPlayerModel = true;
}

int kz_PlayerAnimator::ModelId() const {
  if (!ActualPlayerModel) return -1;
  for (std::size_t i = 0; i < PlayerModels.size(); ++i) {
    if (PlayerModels[i] == ActualPlayerModel) return static_cast<int>(i);
  }
  return -1;
}

engine::anim::Animator* kz_PlayerAnimator::ModelAnimator() const {
  return ActualPlayerModel ? ActualPlayerModel->m_Animator.get() : nullptr;
}

// isDeath is set even when no animator can play, so FrameStep stops writing parameters in either
// case. The last argument starts the clip from its beginning.
void kz_PlayerAnimator::OnLocalDeath() {
  isDeath = true;
  engine::anim::Animator* animator = ModelAnimator();
  if (animator != nullptr && animator->enabled()) animator->Play("Death", 0, 0.0f);
}

void kz_PlayerAnimator::OnRemoteDeath(int t) {
  OnLocalDeath();
  engine::Destroy(gameObject(), static_cast<double>(t));
}

// Null makes the head-look pass do nothing, which is the case for the owner's copy while he sits
// in a car.
engine::Transform* kz_PlayerAnimator::Target() const {
  if (!PlayerCar) return nullptr;
  if (!mTarget) return nullptr;
  // The in-car targets of the owner's copy come with the car seat.
  if (!PlayerCar->InCar() || !PlayerCar->isLocal) return mTarget.get();
  return nullptr;
}

void kz_PlayerAnimator::FrameStep() {
  if (!m_Update || isDeath || !ActualPlayerModel) return;
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  const engine::Transform& root = PlayerRoot ? *PlayerRoot : transform();
  DirectionalSpeed = root.InverseTransformDirection(velocity);
  DirectionalSpeed.y = 0.0f;
  // Eases toward the full speed, height included: a 0.02 s frame closes 16% of the gap, so from 0
  // toward 5 the first step gives 0.8.
  m_PlayerSpeed = engine::Mathf::Lerp(m_PlayerSpeed, velocity.magnitude(), dt * 8.0f);
  engine::anim::Animator* animator = ModelAnimator();
  if (animator == nullptr) return;
  animator->SetFloat("Speed", m_PlayerSpeed);
  animator->SetFloat("Z", DirectionalSpeed.z);
  animator->SetFloat("X", DirectionalSpeed.x);
  animator->SetBool("Jump", !grounded);
  // In the air the crouch is suppressed, so a crouched jump sets "Jump" alone.
  animator->SetBool("Crouch", grounded && m_PlayerState == PlayerState::Crouch);
}

void kz_PlayerAnimator::CreationStep() {
  // Looked up before the early return, because Target needs the seat state even when a model was
  // already chosen.
  if (PlayerRoot) PlayerCar = PlayerRoot->gameObject().GetComponent<PlayerSeatState>();
  if (receivedPlayerModel) return;
  for (const auto& model : PlayerModels) {
    if (model) model->gameObject().SetActive(false);
  }
}

void kz_PlayerAnimator::ClonedStep(const engine::CloneMap& map) {
  for (auto& model : PlayerModels) model = map.Map(model);
  PlayerRoot = map.Map(PlayerRoot);
  mTarget = map.Map(mTarget);
  ActualPlayerModel = map.Map(ActualPlayerModel);
  PlayerCar = map.Map(PlayerCar);
  FootStepSource = map.Map(FootStepSource);
}

// --- kz_HeatLookAnimator ---------------------------------------------------------------------

void kz_HeatLookAnimator::StartStep() {
  animator = GetComponent<engine::anim::Animator>();
  PlayerAnim = GetComponentInParent<kz_PlayerAnimator>(true);
}

void kz_HeatLookAnimator::AnimatorIKStep(int layer) {
  if (layer != 0 || !animator) return;
  const engine::Transform* look = Target();
  if (look == nullptr) return;
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  animator->SetLookAtWeight(Weight, Body, Head, Eyes, Clamp);
  target = engine::Vector3::Slerp(target, look->position(), dt * 8.0f);
  // The height is overwritten after the smoothing, so the look point follows the target only
  // horizontally; the flattened point is also where the next pass starts from.
  target.y = transform().position().y;
  animator->SetLookAtPosition(target);
  // The hands go on the steering wheel only while driving, which comes with the car seat.
  animator->SetIKPositionWeight(engine::anim::AvatarIKGoal::RightHand, 0.0f);
  animator->SetIKPositionWeight(engine::anim::AvatarIKGoal::LeftHand, 0.0f);
}

void kz_HeatLookAnimator::ClonedStep(const engine::CloneMap& map) {
  animator = map.Map(animator);
  PlayerAnim = map.Map(PlayerAnim);
}

}  // namespace game

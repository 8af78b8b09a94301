#include "game/players/kz_player_animator.h"

#include <string>

#include "engine/core/log.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/propierties_keys.h"

namespace game {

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
  for (const auto& model : PlayerModels) {
    if (model) model->gameObject().SetActive(false);
  }
  ActualPlayerModel = PlayerModels[static_cast<std::size_t>(ID)];
  if (ActualPlayerModel) ActualPlayerModel->gameObject().SetActive(true);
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

void kz_PlayerAnimator::CreationStep() {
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
}

}  // namespace game

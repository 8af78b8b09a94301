/*
 * Slides the player list panel in or out by running one clip forwards or backwards, and switches
 * the join and respawn buttons. Unassigned buttons are skipped.
 */
#include "game/match/kz_player_list_manager.h"

#include "engine/core/log.h"

namespace game {

namespace {

constexpr float kShowSpeed = 1.3f;
constexpr float kCrossFade = 0.25f;

}  // namespace

void kz_PlayerListManager::ClonedStep(const engine::CloneMap& map) {
  m_Animation = map.Map(m_Animation);
  JoinButton = map.Map(JoinButton);
  RespawnButton = map.Map(RespawnButton);
}

void kz_PlayerListManager::ShowPlayerList(bool forward) {
  if (!m_Animation) {
    engine::Log::Info("kz_PlayerListManager: the panel's animation is not assigned");
    return;
  }
  // The state may be null; the speed and time changes are then left out, but the cross-fade is
  // still requested.
  engine::anim::AnimationState* state = m_Animation->GetState(AnimationName);
  if (!forward) {
    gameObject().SetActive(true);
    if (state != nullptr) state->SetSpeed(kShowSpeed);
  } else if (state != nullptr) {
    // Backward play needs to begin at the clip's end, since at time 0 there is nothing left to
    // rewind. A clip stopped partway reverses from where it stands.
    if (state->time() == 0.0f) state->SetTime(state->length());
    state->SetSpeed(-1.0f);
  }
  m_Animation->CrossFade(AnimationName, kCrossFade);
}

void kz_PlayerListManager::SpawnEvent(bool firstTime) {
  (void)firstTime;
  if (JoinButton) JoinButton->SetActive(false);
  if (RespawnButton) RespawnButton->SetActive(false);
}

void kz_PlayerListManager::HideButton(int hide) {
  if (RespawnButton) RespawnButton->SetActive(hide != 1);
}

}  // namespace game

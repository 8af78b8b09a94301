/*
 * Shows the local player's hurt flash and death panel. Widget references may be unset, and a call
 * for a missing one does nothing. The flash is a routine started by its registered name, which
 * lets a new hit stop the running one first.
 */
#include "game/players/kz_player_ui.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/text.h"
#include "game/players/players_calls.h"

namespace game {

namespace {

float FrameTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

}  // namespace

void kz_PlayerUI::RegisterMethods(engine::MethodBuilder<kz_PlayerUI>& m) {
  m.Method(players_calls::kDamageEffect, &kz_PlayerUI::DamageEffect);
}

void kz_PlayerUI::OnDamage() {
  // Without the stop, an older flash still fading would lower the alpha while the new one raises
  // it.
  StopRoutine(players_calls::kDamageEffect);
  StartRoutine(players_calls::kDamageEffect);
}

void kz_PlayerUI::SetLivesText(int lives) {
  if (!LivesText) return;
  // Lives of 2 end the text with "Respawn in", lives of 0 with "GhostMode in".
  LivesText->SetText(engine::Format(LivesFormat, lives, lives > 0 ? Respawn : GhostMode));
}

void kz_PlayerUI::UpdateRespawnText(float t) {
  if (RespawnCountText) RespawnCountText->SetText(engine::Format("{0:0.0}", t));
}

void kz_PlayerUI::ShowDeathUI(bool show) {
  if (DeathUI) DeathUI->SetActive(show);
}

engine::Routine kz_PlayerUI::DamageEffect() {
  if (!DamageAlpha) co_return;
  // From 0 the rise takes about 1/7 s. The reference is tested again after every wait, since the
  // group can go in between.
  while (DamageAlpha && DamageAlpha->alpha() < 1.0f) {
    DamageAlpha->SetAlpha(std::min(1.0f, DamageAlpha->alpha() + FrameTime() * 7.0f));
    co_await engine::NextFrame{};
  }
  co_await engine::WaitSeconds(2.0);
  while (DamageAlpha && DamageAlpha->alpha() > 0.0f) {
    DamageAlpha->SetAlpha(std::max(0.0f, DamageAlpha->alpha() - FrameTime()));
    co_await engine::NextFrame{};
  }
}

void kz_PlayerUI::ClonedStep(const engine::CloneMap& map) {
  DamageAlpha = map.Map(DamageAlpha);
  DeathUI = map.Map(DeathUI);
  RespawnCountText = map.Map(RespawnCountText);
  LivesText = map.Map(LivesText);
}

}  // namespace game

#pragma once
// kz_PlayerUI: the local player's panel in the match HUD. It flashes the screen red when the
// player is hurt and shows the death panel with his lives and the respawn countdown, which the
// damage component drives.

#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace game {

class kz_PlayerUI : public engine::Behaviour {
  BC_COMPONENT(kz_PlayerUI, engine::Behaviour)

 public:
  static constexpr const char* LivesFormat = "<color=red>BUSTED</color>\n<color=yellow>LIVES {0}</color>\n{1} in";
  static constexpr const char* Respawn = "Respawn";
  static constexpr const char* GhostMode = "GhostMode";

  // The full-screen red flash.
  engine::Ref<engine::ui::CanvasGroup> DamageAlpha;
  // The death panel.
  engine::Ref<engine::GameObject> DeathUI;
  engine::Ref<engine::ui::Text> RespawnCountText;
  engine::Ref<engine::ui::Text> LivesText;

  // Restarts the flash from its present strength.
  void OnDamage();
  // The lives before this death, with the respawn or the spectator wording.
  void SetLivesText(int lives);
  // Seconds left, with one decimal.
  void UpdateRespawnText(float t);
  void ShowDeathUI(bool show);

  // Up 7 per second to full, 2 s at full, down 1 per second.
  engine::Routine DamageEffect();

  static void RegisterMethods(engine::MethodBuilder<kz_PlayerUI>& m);
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

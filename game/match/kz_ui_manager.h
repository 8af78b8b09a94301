#pragma once
// kz_UIManager: the level's match HUD. It holds the screen's panels and widgets and offers
// the small operations the match, the weapons and the cars call to show things: the black
// fades, the team's start message, the time and the result (written by the round clock), the
// team scores (written by the controller), ammunition counts, the sniper scope, the upgrade
// icons, the player list and kill-feed panel, and the pause menu's respawn and leave buttons.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/foundation/gui_group.h"
#include "game/foundation/team.h"

namespace engine::render {
class Sprite;
}

namespace game {

class Car;
class GhostLayer;
class GrenadeButton;
class HumanPlayer;
class kz_GameController;
class kz_PlayerUI;
class kz_VehicleUI;
class Crosshair;

class kz_UIManager : public engine::Behaviour {
  BC_COMPONENT(kz_UIManager, engine::Behaviour)

 public:
  // The HUD of the open level scene, or null where none is open.
  static kz_UIManager* Instance();

  static constexpr engine::Color Active{1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr engine::Color Inactive{0.0f, 0.0f, 0.0f, 1.0f};

  // --- Scene settings ---------------------------------------------------------------------
  engine::Ref<engine::ui::Canvas> WorldCanvas;  // name tags; follows the local player's camera
  engine::Ref<engine::ui::Canvas> MainCanvas;   // the screen canvas
  engine::Ref<engine::ui::Image> BlackBackground;
  engine::Ref<engine::GameObject> PauseMenuUI;
  // Children tagged "Police" are the police message, every other child the gang message.
  engine::Ref<GUIGroup> StartMessage;
  engine::Ref<engine::GameObject> PlayerList;
  engine::Ref<engine::GameObject> LogUIPrefab;
  engine::Ref<engine::Transform> LogWindowPanel;
  engine::Ref<engine::ui::Text> TimeText;
  engine::Ref<engine::GameObject> TimeUI;
  engine::Ref<engine::ui::Text> FinalText;
  engine::Ref<engine::GameObject> FinalUI;
  engine::Ref<engine::ui::Image> Upgrade;
  engine::Ref<engine::GameObject> WeaponUpgrade;  // shown only while the local player drives
  engine::Ref<engine::ui::Image> WeaponUpgradeImage;
  engine::Ref<engine::ui::Text> policeScores;
  engine::Ref<engine::ui::Text> gangScores;
  engine::Ref<engine::ui::Text> currentBullets;
  engine::Ref<engine::ui::Text> reloadBullets;
  engine::Ref<GUIGroup> minimap;
  // The on-foot layer's grenade buttons with their counts.
  engine::Ref<GrenadeButton> fragGrenades;
  engine::Ref<GrenadeButton> smokeGrenades;
  engine::Ref<engine::GameObject> sniperCrosshair;
  // The crosshair the weapons and the look show, spread and move.
  engine::Ref<Crosshair> crosshair;
  engine::Ref<kz_GameController> GameManager;  // taken at creation
  // The local player's damage flash and death panel.
  engine::Ref<kz_PlayerUI> PlayerUI;
  // The spectator overlay: shown with the spectator camera, hidden when it stops.
  engine::Ref<game::GhostLayer> GhostLayer;
  // The vehicle panel: car health, fuel and the player's own health bar.
  engine::Ref<kz_VehicleUI> VehicleUI;

  // Black screen from opaque to clear over `t` seconds (alpha = what is left of t).
  void FadeIn(float t);
  // Black screen from its present alpha up to `t`; it stays shown.
  void FadeOut(float t);
  // The team's start message for 3 s.
  void Message(Team team);
  void DisplayAmmo(int current, int toReload);
  void DisplaySniperScope(bool show);
  // No hit marker is shown.
  void DisplayHitmarker() {}
  // "FragGrenade" or "SmokeGrenade": that button's count; other names change nothing.
  void UpdateGrenade(std::string_view grenadeName, int amount);
  void OnUpgrade(std::shared_ptr<engine::render::Sprite> sprite);
  void OnWeaponCooldown(std::shared_ptr<engine::render::Sprite> sprite);
  // Pause-menu buttons.
  void Respawn();
  void LeaveRoom();
  static engine::Color SetColor(bool active) { return active ? Active : Inactive; }

  static void RegisterMethods(engine::MethodBuilder<kz_UIManager>& m);
  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine FadeInRoutine(float t);
  engine::Routine FadeOutRoutine(float t);
  engine::Routine ShowMessage(Team team);
  void OnLocalEnterCar(Car* car);
  // The name tags' canvas follows the new local player's camera.
  void OnLocalPlayerSpawn(HumanPlayer* player);
  void OnLocalExitCar(engine::Transform* player);

  engine::RoutineHandle fade_;
};

}  // namespace game

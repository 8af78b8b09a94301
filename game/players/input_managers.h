#pragma once
// The player's input managers. ZelInputManager is the game's: buttons from the virtual-button
// registry, movement from the player's stick controller, and fire decided by a timed ray test
// through the screen centre that finds enemy bodies and enemy cars. Qek_MobileInputManager
// (screen halves and buttons) and Qek_DefaultInputManager (nothing) are the alternatives a
// player object may be given.
//
// Layer masks are authored as lists of layer names; unknown names are skipped with a warning.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "game/players/qek_player_settings.h"

namespace game {

class FPSInputController;

class ZelInputManager : public Qek_InputManagerBase {
 public:
  std::vector<std::string> shootLayers;
  float shootDistance = 60.0f;
  float meleeDistance = 2.0f;
  float period = 0.25f;

  // Per-player state of the local player, kept here: only the local player runs an input
  // manager and each device loads its own copy of the asset.
  float lastScan = 0.0f;
  float posX = 0.0f;
  float posY = 0.0f;
  std::vector<std::string> weaponSlotKeys;
  // The local player's stick holder, found at InitializeControls.
  engine::Ref<FPSInputController> FPSInput;

  void InitializeControls(Qek_PlayerBehaviour& pb) override;
  void WriteToPlayerInput(Qek_PlayerBehaviour& pb) override;
  // Adds a look delta to the input record.
  void SetRotation(Qek_PlayerBehaviour& pb, float dx, float dy);
  // The fire ray test through the screen centre.
  bool ScanEnemy(Qek_PlayerBehaviour& pb);
  // An enemy car of the hub's player: the other team's tag on layer "Car".
  static bool CheckCar(const engine::physics::Collider& collider, const Qek_PlayerBehaviour& pb);
  static bool CheckCar(const engine::physics::Collider& collider, const std::string& enemyTag);

  template <class V>
  void Fields(V& v) {
    v("shootLayers", shootLayers);
    v("shootDistance", shootDistance);
    v("meleeDistance", meleeDistance);
    v("period", period);
  }
};

struct DefaultInputData : QekRuntimeData {
  float lastScan = 0.0f;
  std::vector<engine::Ref<Qek_PlayerBehaviour>> enemyPlayersAwareOff;
};

// The spotting scan both alternatives share; it has no visible effect.
struct EnemySpotting {
  float scanFrequency = 1.0f;
  std::vector<std::string> spottingLayer;
  std::vector<std::string> spottingCheckLayers;
  float spottingMaxDistance = 50.0f;
  engine::Vector2 spottingBoxExtents{30.0f, 30.0f};
  engine::Vector3 spottingBoxSize = engine::Vector3::zero;
  float spottingFov = 90.0f;
  float spottingRayDistance = 200.0f;

  // Looks at the hubs in the box ahead of the camera; nothing follows from what it sees.
  void ScanForEnemies(Qek_PlayerBehaviour& pb, DefaultInputData& data);
  bool CanSeePlayer(Qek_PlayerBehaviour& pb, DefaultInputData& data, Qek_PlayerBehaviour& enemy);
  bool isEnemyPlayer(Qek_PlayerBehaviour& pb, DefaultInputData& data, Qek_PlayerBehaviour& enemy);

  template <class V>
  void SpottingFields(V& v) {
    v("scanFrequency", scanFrequency);
    v("spottingLayer", spottingLayer);
    v("spottingCheckLayers", spottingCheckLayers);
    v("spottingMaxDistance", spottingMaxDistance);
    v("spottingBoxExtents", spottingBoxExtents);
    v("spottingFov", spottingFov);
    v("spottingRayDistance", spottingRayDistance);
  }
};

struct MobileInputData : DefaultInputData {
  int lookTouch = -1;
  int moveTouch = -1;
  engine::Vector2 moveStart = engine::Vector2::zero;
  engine::Vector2 moveDelta = engine::Vector2::zero;
  int currentWeaponActive = 0;
};

struct MobileWeaponSelectStates {
  std::vector<bool> boolsToSet;

  template <class V>
  void Fields(V& v) {
    v("boolsToSet", boolsToSet);
  }
};

class Qek_MobileInputManager : public Qek_InputManagerBase, public EnemySpotting {
 public:
  std::vector<MobileWeaponSelectStates> weaponSelectStates;

  void InitializeControls(Qek_PlayerBehaviour& pb) override;
  void WriteToPlayerInput(Qek_PlayerBehaviour& pb) override;

  template <class V>
  void Fields(V& v) {
    SpottingFields(v);
    v("weaponSelectStates", weaponSelectStates);
  }
};

class Qek_DefaultInputManager : public Qek_InputManagerBase, public EnemySpotting {
 public:
  std::vector<std::string> weaponSlotKeys;

  void InitializeControls(Qek_PlayerBehaviour& pb) override { (void)pb; }
  void WriteToPlayerInput(Qek_PlayerBehaviour& pb) override { (void)pb; }

  template <class V>
  void Fields(V& v) {
    SpottingFields(v);
    v("weaponSlotKeys", weaponSlotKeys);
  }
};

}  // namespace game

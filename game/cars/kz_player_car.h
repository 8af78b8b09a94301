#pragma once
// kz_PlayerCar: the seat state of a player object. It switches the player between on foot and
// driving a car: on the owner's copy when he enters or leaves (OnEnterLocal, OnExitLocal), on
// remote copies when the owner says so ("NetworkCarEvent" on the player's view).

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/net/view.h"
#include "engine/render/renderer.h"
#include "game/players/player_seat_state.h"

namespace game {

class HumanPlayer;
class VehicleManager;
class kz_PlayerAnimator;

class kz_PlayerCar : public PlayerSeatState {
  BC_COMPONENT(kz_PlayerCar, PlayerSeatState)

 public:
  // --- Template -------------------------------------------------------------------------------
  engine::Ref<engine::GameObject> LocalObjects;        // the first-person rig
  engine::Ref<engine::GameObject> LocalWeaponObjects;  // holder of the first-person weapons
  engine::Ref<engine::GameObject> RemoteObjects;       // the body shown inside a car
  // Switched off while the player sits in a car.
  std::vector<engine::Ref<engine::Behaviour>> PlayerScripts;
  engine::Ref<HumanPlayer> Player;

  // --- State ----------------------------------------------------------------------------------
  bool IsInVehicle = false;
  engine::Ref<VehicleManager> Vehicle;

  bool IsDriving() const override { return IsInVehicle; }
  bool IsPassenger() const override { return false; }
  // Driving (no passenger seats exist).
  bool IsPlayerInsideVehicle() const { return IsInVehicle; }
  // The player's view is owned here, or there is none.
  bool IsLocalCopy() const;

  // The local driver gets in / out.
  void OnEnterLocal(VehicleManager* vehicle);
  void OnExitLocal(bool visible, bool byDeath);
  // Leaves as the driver; nothing on foot.
  void ExitVehicle();
  // Receiver of "NetworkCarEvent" on a remote copy.
  void NetworkCarEvent(bool enter, std::int32_t vehicleViewId, bool visible);

  static void RegisterMethods(engine::MethodBuilder<kz_PlayerCar>& m);
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void SetVehicleParameter(int value);
  void SetOnFootParts(bool on);

  engine::Ref<engine::physics::CharacterController> characterController_;
  engine::Ref<engine::net::NetView> netView_;
  std::vector<engine::Ref<engine::render::Renderer>> weaponRenderers_;
  bool renderersFound_ = false;
  std::vector<engine::Ref<engine::render::Renderer>> activeRenderers_;
};

}  // namespace game

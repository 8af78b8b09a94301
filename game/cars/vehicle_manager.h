#pragma once
// VehicleManager: who drives one match car on this device. It seats the local human, a bot or
// nobody, switches the vehicle controller between driven here, following the network and
// parked, tells the other devices about entering and leaving ("InAndOutEvent" on the car's
// view, "NetworkCarEvent" on the driver's own view), brings late joiners up to date and frees
// the car when its driver leaves the room.
//
// States on a device: empty (parked), driven here (LocalInVehicle; a bot on the master also
// has RemoteInVehicle) and driven elsewhere (only RemoteInVehicle; a kinematic copy).
//
// Identity is the actor number. Every received call is checked against its stamped sender
// (SenderControlsView); refusals are logged and change nothing.

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/net/types.h"
#include "engine/net/view.h"
#include "game/cars/car.h"
#include "game/match/kz_net_helper.h"
#include "game/players/bot_car.h"
#include "game/players/player.h"

namespace game {

class HumanPlayer;

// The actor whose call is being received, or the local actor for a direct call.
int CallSenderActor();
// Whether `sender` controls `view`: he owns it, or it is room-owned and he is the master.
bool SenderControlsView(const engine::net::NetView& view, int sender);

class VehicleManager : public BotCar {
  BC_COMPONENT(VehicleManager, BotCar)

 public:
  VehicleManager() { ListenToCallbacks(true); }
  VehicleManager(const VehicleManager& other) = default;

  // --- Template -------------------------------------------------------------------------------
  // The driver's third-person body is shown inside the car.
  bool PlayerVisibleInside = true;
  engine::Vector3 DriverPosition = engine::Vector3::zero;  // under PlayerHolder
  engine::Vector3 DriverRotation = engine::Vector3::zero;  // local Euler degrees
  float steeringHandSpace = 0.1f;                          // half the hands' distance, m
  float steeringWheelMaxAngle = 90.0f;                     // at full steering, degrees
  engine::Ref<engine::Transform> ExitPoint;
  engine::Ref<engine::Transform> SteeringWheelPoint;  // may be absent
  engine::Ref<engine::Transform> PlayerHolder;
  game::Car Car;

  // --- State ----------------------------------------------------------------------------------
  // A driver of this device (the local human, or a bot run here) sits in the car.
  bool LocalInVehicle = false;
  // Another device reported a driver in the car.
  bool RemoteInVehicle = false;
  // The local player stands in the car's enter zone.
  bool LocalOnTrigger = false;
  // Steering value of the steering-wheel object; nothing feeds it.
  float horizontal = 0.0f;
  // Actor number of the player the car was made for (-1: none).
  int OriginalOwnerID = -1;

  // The current driver (human or bot), none when this device knows of none.
  Player* player() const { return player_.get(); }
  void SetPlayer(Player* player) { player_ = player; }
  // The player the next OnEnter seats.
  Player* PlayerToSeat() const { return playerToSeat_.get(); }
  void SetPlayerToSeat(Player* player) override { playerToSeat_ = player; }
  engine::net::NetView* LocalPlayerView() const { return localPlayerView_.get(); }

  // This device runs the car's view and has a driver in it.
  bool IsPlayerIn() const;
  // IsPlayerIn with a human driver.
  bool IsHumanPlayerInside() const;
  engine::Vector3 SteeringHandRight() const;
  engine::Vector3 SteeringHandLeft() const;
  // The driver's head-look target; none until the driving camera carries its marker.
  engine::Transform* HeatLook() const { return nullptr; }

  // The enter and exit button: leaves when driving here, else enters from the enter zone
  // unless another device has a driver in it.
  void InOut();
  // Seats PlayerToSeat as the driver.
  void OnEnter() override;
  // The driver leaves; byDeath keeps a dead player's on-foot scripts off.
  void OnExit(bool byDeath) override;
  // The bot's refill of the tank.
  void Refuel(float amount, bool withSound) override;
  // The last accepted announcement said that the driver left.
  bool DriverLeftAnnounced() const override { return lastAnnouncer_ != 0 && !lastAnnouncedIn_; }
  // The car's enter zone saw the local player come in or go out.
  void OnEnterDetector(HumanPlayer* player);
  void OnExitDetector();
  // The player the car was made for died or left.
  void DestroyOnOwnerDeath(int actor);

  // Receiver of "InAndOutEvent".
  void InAndOutEvent(bool getIn, std::uint8_t teamCode);
  // The last accepted "InAndOutEvent": what it said and who sent it (0: none yet).
  bool lastAnnouncedIn() const { return lastAnnouncedIn_; }
  int lastAnnouncer() const { return lastAnnouncer_; }

  // --- Health and the abandoned-car timer ----------------------------------------------------
  // The car's hit points (0 without a health component).
  int MaxHealth() const;
  int Health() const;
  // The car was destroyed where its view is run: a driver of this device is caught, the catch
  // credited to the damager.
  void OnLocalDestroyed(int damager, DamageType type);

  static void RegisterMethods(engine::MethodBuilder<VehicleManager>& m);
  void CreationStep() override;
  void StartStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void PhysicsStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

  void OnPlayerEntered(const engine::net::Player& player) override;
  void OnPlayerLeft(const engine::net::Player& player) override;
  void OnOwnershipChanged(engine::net::NetView& view, int previousOwner) override;

 private:
  // The state change of a received or local "InAndOutEvent".
  void ApplyInAndOut(bool getIn);
  // The service has applied this device's takeover of the car's view.
  void SeatConfirmed();
  void OnLocalPlayerSpawn(HumanPlayer* player);
  void OnLocalPlayerDeath(bool byCar);
  void OnRemotePlayerDeath(Player* player);
  // Sends the kept "InAndOutEvent" after forgetting the earlier ones.
  void Announce(bool getIn, std::uint8_t team, engine::net::Target target);
  void SendCarEvent(bool enter, engine::net::CallOptions options);
  HumanPlayer* LocalHuman() const;
  // The car's bot while it lives: its driver when a bot sits here, else the bot the car
  // carries (it seats itself a second after the start); null for none.
  Player* LivingBot() const;
  // The armour and the abandoned-car timer on entering and leaving, and a late joiner's
  // health and timer state.
  void HealthOnEnter(const Player& driver, bool human);
  void HealthOnExit();
  void HealthOnPlayerEntered(int actor);

  engine::Ref<Player> player_;
  engine::Ref<Player> playerToSeat_;
  engine::Ref<HumanPlayer> localPlayer_;
  engine::Ref<engine::net::NetView> localPlayerView_;
  bool lastAnnouncedIn_ = false;
  int lastAnnouncer_ = 0;
  // This device's own takeover of the car's view was confirmed by the service.
  bool takeoverConfirmed_ = false;
  bool subscribed_ = false;
};

}  // namespace game

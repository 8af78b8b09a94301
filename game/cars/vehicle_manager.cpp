#include "game/cars/vehicle_manager.h"

#include <string>

#include "engine/core/log.h"
#include "engine/net/client.h"
#include "game/cars/car_destroy_timer.h"
#include "game/cars/car_health.h"
#include "game/cars/cars_calls.h"
#include "game/cars/gasoline.h"
#include "game/cars/kz_player_car.h"
#include "game/cars/kz_vehicle_collision.h"
#include "game/cars/tuning_controller.h"
#include "game/cars/tyx_network_sync.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_game_controller.h"
#include "game/players/human_player.h"
#include "game/players/mock_player.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

namespace {

using engine::net::CallOptions;
using engine::net::Client;
using engine::net::NetView;
using engine::net::Target;

std::string Describe(const VehicleManager& car) { return "VehicleManager '" + car.gameObject().name() + "'"; }

}  // namespace

int CallSenderActor() {
  const Client& client = Client::Current();
  const engine::net::MessageInfo* call = client.currentCall();
  return call != nullptr ? call->senderActor : client.localActor();
}

bool SenderControlsView(const NetView& view, int sender) {
  if (view.ownerActor() == sender && !view.IsRoomOwned()) return true;
  if (!view.IsRoomOwned()) return false;
  const engine::net::Player* member = Client::Current().GetPlayer(sender);
  return member != nullptr ? member->isMaster : !Client::Current().IsInRoom();
}

void VehicleManager::RegisterMethods(engine::MethodBuilder<VehicleManager>& m) {
  m.Method(cars_calls::kInAndOutEvent, &VehicleManager::InAndOutEvent);
  m.Method(cars_calls::kSeatConfirmed, &VehicleManager::SeatConfirmed);
}

void VehicleManager::SeatConfirmed() {
  // Only this device's own confirmation counts.
  Client& client = Client::Current();
  if (CallSenderActor() != client.localActor()) return;
  takeoverConfirmed_ = true;
  const NetView* v = view();
  if (v == nullptr || !LocalInVehicle || LocalHuman() == nullptr) return;
  if (v->ownerActor() == client.localActor()) {
    // Drives here: an announcement that reached this device before its takeover does not make
    // the car a follower.
    RemoteInVehicle = false;
    if (Tyx_CarControllerV3* c = Car.controller.get()) c->Activate(true, true, true);
  } else {
    // Another device's takeover came after this one's: it drives.
    OnExit(false);
  }
}

void VehicleManager::ClonedStep(const engine::CloneMap& map) {
  BotCar::ClonedStep(map);
  ExitPoint = map.Map(ExitPoint);
  SteeringWheelPoint = map.Map(SteeringWheelPoint);
  PlayerHolder = map.Map(PlayerHolder);
  Car.Remap(map);
  player_ = map.Map(player_);
  playerToSeat_ = map.Map(playerToSeat_);
}

void Car::Remap(const engine::CloneMap& map) {
  controller = map.Map(controller);
  vehicleManager = map.Map(vehicleManager);
  cameraConfig = map.Map(cameraConfig);
  gasoline = map.Map(gasoline);
  netView = map.Map(netView);
  networkSync = map.Map(networkSync);
  tuning = map.Map(tuning);
  rigidbody = map.Map(rigidbody);
  transform = map.Map(transform);
  gameObject = map.Map(gameObject);
  vehicleCollision = map.Map(vehicleCollision);
  carHealth = map.Map(carHealth);
  carDestroyTimer = map.Map(carDestroyTimer);
}

void VehicleManager::CreationStep() {
  BotCar::CreationStep();
  if (!Car.netView) Car.netView = view();
}

void VehicleManager::StartStep() {
  Client& client = Client::Current();
  NetView* v = view();
  if (client.IsMasterClient() && v != nullptr && v->IsRoomOwned()) v->TakeOwnership();
  // A new car stands parked until someone drives it (a kept announcement may have come first).
  if (!LocalInVehicle && !RemoteInVehicle) {
    if (Tyx_CarControllerV3* c = Car.controller.get()) c->Activate(false, true, true);
  }
}

void VehicleManager::EnableStep() {
  BotCar::EnableStep();
  if (subscribed_) return;
  subscribed_ = true;
  EventManager::onLocalPlayerSpawn().Subscribe(this, &VehicleManager::OnLocalPlayerSpawn);
  EventManager::onLocalPlayerDeath().Subscribe(this, &VehicleManager::OnLocalPlayerDeath);
  EventManager::onRemotePlayerDeath().Subscribe(this, &VehicleManager::OnRemotePlayerDeath);
}

void VehicleManager::DisableStep() {
  StopAllRoutines();
  if (subscribed_) {
    subscribed_ = false;
    EventManager::onLocalPlayerSpawn().Unsubscribe(this, &VehicleManager::OnLocalPlayerSpawn);
    EventManager::onLocalPlayerDeath().Unsubscribe(this, &VehicleManager::OnLocalPlayerDeath);
    EventManager::onRemotePlayerDeath().Unsubscribe(this, &VehicleManager::OnRemotePlayerDeath);
  }
  BotCar::DisableStep();
}

void VehicleManager::PhysicsStep() {
  engine::Transform* wheel = SteeringWheelPoint.get();
  if (wheel == nullptr) return;
  const engine::Vector3 angles = wheel->localEulerAngles();
  wheel->SetLocalEulerAngles({angles.x, angles.y, -horizontal * steeringWheelMaxAngle});
}

// --- Reading ------------------------------------------------------------------------------------

bool VehicleManager::IsPlayerIn() const {
  const NetView* v = view();
  return LocalInVehicle && (v == nullptr || v->IsControlledHere());
}

bool VehicleManager::IsHumanPlayerInside() const {
  return IsPlayerIn() && dynamic_cast<HumanPlayer*>(player_.get()) != nullptr;
}

engine::Vector3 VehicleManager::SteeringHandRight() const {
  const engine::Transform* wheel = SteeringWheelPoint.get();
  return wheel == nullptr ? engine::Vector3::zero : wheel->position() + wheel->right() * steeringHandSpace;
}

engine::Vector3 VehicleManager::SteeringHandLeft() const {
  const engine::Transform* wheel = SteeringWheelPoint.get();
  return wheel == nullptr ? engine::Vector3::zero : wheel->position() - wheel->right() * steeringHandSpace;
}

HumanPlayer* VehicleManager::LocalHuman() const { return dynamic_cast<HumanPlayer*>(player_.get()); }

Player* VehicleManager::LivingBot() const {
  Player* driver = player_.get();
  if (driver != nullptr && dynamic_cast<HumanPlayer*>(driver) == nullptr) return driver->IsDead() ? nullptr : driver;
  MockPlayer* carried = GetComponentInChildren<MockPlayer>(true);
  return carried != nullptr && !carried->IsDead() ? carried : nullptr;
}

// --- Enter zone ---------------------------------------------------------------------------------

void VehicleManager::OnEnterDetector(HumanPlayer* player) {
  if (IsPlayerIn() || RemoteInVehicle || player == nullptr) return;
  if (!localPlayer_ || !localPlayerView_) {
    localPlayer_ = player;
    localPlayerView_ = player->NetView();
  }
  playerToSeat_ = localPlayer_.get();
  LocalOnTrigger = true;
  if (kz_GameController* match = kz_GameController::Instance()) match->VehicleToEnter = this;
}

void VehicleManager::OnExitDetector() {
  // Seating switches the capsule off, and the zone still reports its exit: the driver keeps
  // the car as the one his exit button acts on.
  if (IsPlayerIn()) return;
  LocalOnTrigger = false;
  playerToSeat_ = {};
  kz_GameController* match = kz_GameController::Instance();
  if (match != nullptr && match->VehicleToEnter.get() == this) match->VehicleToEnter = {};
}

void VehicleManager::OnLocalPlayerSpawn(HumanPlayer* player) {
  localPlayer_ = player;
  localPlayerView_ = player != nullptr ? player->NetView() : nullptr;
}

// --- Entering and leaving -----------------------------------------------------------------------

void VehicleManager::InOut() {
  // The button is the local human's: a bot driving here (the master's) is never put out by it,
  // though the button may still name the car from before the bot took its seat.
  if (IsPlayerIn()) {
    if (IsHumanPlayerInside()) OnExit(false);
  } else if (LocalOnTrigger && !RemoteInVehicle) {
    OnEnter();
  }
}

void VehicleManager::OnEnter() {
  Player* driver = playerToSeat_.get();
  if (driver == nullptr) return;
  player_ = driver;
  NetView* v = view();
  Client& client = Client::Current();
  auto* human = dynamic_cast<HumanPlayer*>(driver);
  if (human != nullptr) {
    if (v != nullptr && v->ownerActor() != client.localActor()) {
      takeoverConfirmed_ = false;
      v->TakeOwnership();
      if (client.IsInRoom()) v->Call(cars_calls::kSeatConfirmed, CallOptions::To(client.localActor()));
    } else {
      takeoverConfirmed_ = true;
    }
    if (kz_GameController* match = kz_GameController::Instance()) match->SetCurrentCar(&Car);
    EventManager::OnLocalEnterCar(&Car);
    const kz_GameController* match = kz_GameController::Instance();
    const Tyx_Camera* camera = match != nullptr ? match->CarCamera.get() : nullptr;
    if (Tyx_CameraConfig* config = Car.cameraConfig.get()) config->SetCameraSettings();
    human->Visibility(camera == nullptr || camera->cameraMode != Tyx_Camera::CameraMode::FPS);
    if (kz_PlayerCar* seat = human->components.PlayerCar.get()) seat->OnEnterLocal(this);
    SendCarEvent(true, CallOptions(Target::Others));
    Announce(true, static_cast<std::uint8_t>(driver->team), Target::Others);
  } else if (client.IsMasterClient()) {
    Announce(true, static_cast<std::uint8_t>(driver->team), Target::All);
  }
  if (Tyx_CarControllerV3* c = Car.controller.get()) {
    // After the announcement, whose own copy ran inside the send. The bot's car is run by the
    // master; elsewhere it is a copy that follows the network.
    const bool runHere = human != nullptr || v == nullptr || v->IsControlledHere();
    c->Activate(true, runHere, human != nullptr);
  }
  driver->SetPosition(PlayerHolder.get(), DriverPosition, DriverRotation);
  LocalInVehicle = true;
  LocalOnTrigger = false;
  playerToSeat_ = {};
  HealthOnEnter(*driver, human != nullptr);
}

void VehicleManager::OnExit(bool byDeath) {
  NetView* v = view();
  if (Player* driver = player_.get()) {
    const engine::Vector3 exit = ExitPoint ? ExitPoint->position() : transform().position();
    driver->SetPosition(nullptr, exit, engine::Quaternion::identity);
    if (auto* human = dynamic_cast<HumanPlayer*>(driver)) {
      EventManager::OnLocalExitCar(&human->transform());
      if (kz_PlayerCar* seat = human->components.PlayerCar.get()) seat->OnExitLocal(true, byDeath);
      SendCarEvent(false, CallOptions(Target::Others));
      // A driver who lost the car to another device's takeover has nothing to announce: the
      // new driver's announcement stands.
      if (v == nullptr || v->IsControlledHere()) {
        Announce(false, static_cast<std::uint8_t>(driver->team), Target::Others);
      }
    } else if (!DriverLeftAnnounced()) {
      // A bot busted here, on the master or on a police player's device, tells every other
      // copy; a bot busted by that announcement does not echo it.
      Announce(false, static_cast<std::uint8_t>(driver->team), Target::Others);
    }
  }
  if (Tyx_CarControllerV3* c = Car.controller.get()) c->Activate(false, true, true);
  LocalInVehicle = false;
  RemoteInVehicle = false;
  player_ = {};
  HealthOnExit();
}

void VehicleManager::Announce(bool getIn, std::uint8_t team, Target target) {
  NetView* v = view();
  Client& client = Client::Current();
  if (v == nullptr || !client.IsInRoom()) return;
  // Only the device that runs the view may forget its kept calls; a police player's bust of
  // the bot joins the master's announcement in the cache, and a late joiner hears both in order.
  if (SenderControlsView(*v, client.localActor())) client.ForgetKeptCalls(*v, cars_calls::kInAndOutEvent);
  if (target == Target::Others) {
    // Not heard here: recorded as this device's own announcement.
    lastAnnouncedIn_ = getIn;
    lastAnnouncer_ = client.localActor();
  }
  v->Call(cars_calls::kInAndOutEvent, CallOptions::Kept(target), getIn, team);
}

void VehicleManager::SendCarEvent(bool enter, CallOptions options) {
  NetView* carView = view();
  NetView* playerView = localPlayerView_.get();
  if (carView == nullptr || playerView == nullptr || !Client::Current().IsInRoom()) return;
  playerView->Call(cars_calls::kNetworkCarEvent, options, enter, static_cast<std::int32_t>(carView->id()),
                   PlayerVisibleInside);
}

// --- Received -----------------------------------------------------------------------------------

void VehicleManager::InAndOutEvent(bool getIn, std::uint8_t teamCode) {
  (void)teamCode;
  const int sender = CallSenderActor();
  const NetView* v = view();
  Player* bot = LivingBot();
  // A bot is busted on the device of the police player who caught it: any member may report
  // that its car is empty.
  const bool botBust =
      !getIn && bot != nullptr && LocalHuman() == nullptr && Client::Current().GetPlayer(sender) != nullptr;
  if (v != nullptr && !SenderControlsView(*v, sender) && !botBust) {
    engine::Log::Warning(Describe(*this) + ": \"InAndOutEvent\" from actor " + std::to_string(sender) +
                         " refused: the sender does not run the car");
    return;
  }
  lastAnnouncedIn_ = getIn;
  lastAnnouncer_ = sender;
  ApplyInAndOut(getIn);
  // A bot whose car is reported empty is caught; the device that caught it scored the point.
  if (!getIn && bot != nullptr && bot == player_.get()) {
    if (auto* mock = dynamic_cast<MockPlayer*>(bot)) {
      mock->BustedByAnnouncement();
    } else {
      OnExit(false);
    }
  }
}

void VehicleManager::ApplyInAndOut(bool getIn) {
  RemoteInVehicle = getIn;
  if (Tyx_CarControllerV3* c = Car.controller.get()) c->Activate(RemoteInVehicle, !RemoteInVehicle, true);
}

void VehicleManager::OnOwnershipChanged(NetView& changed, int previousOwner) {
  (void)previousOwner;
  if (&changed != view()) return;
  const int local = Client::Current().localActor();
  if (changed.ownerActor() == local) return;
  // Another device took the car over after this device's takeover: one driver per car.
  if (takeoverConfirmed_ && LocalInVehicle && LocalHuman() != nullptr) {
    takeoverConfirmed_ = false;
    OnExit(false);
  }
}

void VehicleManager::OnPlayerEntered(const engine::net::Player& joiner) {
  NetView* v = view();
  if (v == nullptr) return;
  Client& client = Client::Current();
  if (client.IsMasterClient() && v->IsRoomOwned()) v->TakeOwnership();
  HealthOnPlayerEntered(joiner.actor);
  if (!v->IsControlledHere()) return;
  if (LocalInVehicle && LocalHuman() != nullptr) SendCarEvent(true, CallOptions::To(joiner.actor));
}

void VehicleManager::OnPlayerLeft(const engine::net::Player& leaver) {
  const NetView* v = view();
  if (v == nullptr) return;
  HumanPlayer* human = LocalHuman();
  if (player_ && human == nullptr) {
    // A bot drives. When the master who seated it leaves, the car is freed and the bot goes
    // out of the match: nobody is left to run it, and an occupied car could never be entered.
    if (lastAnnouncedIn_ && lastAnnouncer_ == leaver.actor) {
      if (auto* mock = dynamic_cast<MockPlayer*>(player_.get())) mock->Destroy();
      LocalInVehicle = false;
      lastAnnouncedIn_ = false;
      lastAnnouncer_ = 0;
      player_ = {};
      ApplyInAndOut(false);
    }
    DestroyOnOwnerDeath(leaver.actor);
    return;
  }
  const bool roomOwned = v->IsRoomOwned();
  const NetView* driverView = human != nullptr ? human->NetView() : nullptr;
  const bool leaverDrove = v->ownerActor() == leaver.actor &&
                           (driverView == nullptr || driverView->ownerActor() == leaver.actor);
  const bool leaverAnnounced = RemoteInVehicle && lastAnnouncedIn_ && lastAnnouncer_ == leaver.actor;
  if (roomOwned || leaverDrove || leaverAnnounced) {
    LocalInVehicle = false;
    lastAnnouncedIn_ = false;
    lastAnnouncer_ = 0;
    if (human != nullptr && human->NetView() != nullptr && human->NetView()->ownerActor() == leaver.actor) {
      player_ = {};
    }
    ApplyInAndOut(false);
  }
  DestroyOnOwnerDeath(leaver.actor);
}

void VehicleManager::OnLocalPlayerDeath(bool byCar) {
  (void)byCar;
  DestroyOnOwnerDeath(Client::Current().localActor());
}

void VehicleManager::OnRemotePlayerDeath(Player* dead) {
  auto* human = dynamic_cast<HumanPlayer*>(dead);
  if (human == nullptr || human->NetView() == nullptr) return;
  DestroyOnOwnerDeath(human->NetView()->ownerActor());
}

void VehicleManager::Refuel(float amount, bool withSound) {
  if (Gasoline* fuel = Car.gasoline.get()) fuel->Refuel(amount, withSound);
}

}  // namespace game

#pragma once
// Players and match cars on the vehicle test track: helpers that create the local player and
// a room car as the spawn does, find a device's copies, walk the player into a car's enter
// zone and read what a copy shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "content/vehicle_test_track.h"
#include "engine/core/object.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/cars/kz_player_car.h"
#include "game/cars/vehicle_manager.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_animator.h"
#include "game/players/qek_player_behaviour.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace cars_test {

using engine::Quaternion;
using engine::Vector3;

// A room car of template `name` made by the master on the track's spawn `slot`.
inline game::VehicleManager* CreateRoomCar(const char* name, int slot, engine::ValueArray data) {
  const content::TrackPose pose = content::VehicleTestTrackSpawn(slot);
  engine::GameObject* car =
      engine::net::Client::Current().CreateRoomObject(name, pose.position, pose.rotation, 0, std::move(data));
  return car == nullptr ? nullptr : car->GetComponent<game::VehicleManager>();
}

// A Police car made by the master for `owner` (-1: nobody) on the track's spawn `slot`.
inline game::VehicleManager* CreateMatchCar(int slot, std::int32_t owner = -1) {
  return CreateRoomCar(
      "Car_PoliceSedan", slot,
      engine::ValueArray{engine::Value(std::uint8_t{1}), engine::Value(std::int32_t{0}), engine::Value(owner)});
}

// The gang's bot car as the spawn makes it: team Gang, skin 2, made for nobody.
inline game::VehicleManager* CreateBotCar(int slot) {
  return CreateRoomCar("Car_GangHatch_Bot", slot,
                       engine::ValueArray{engine::Value(std::uint8_t{2}), engine::Value(std::int32_t{2}),
                                          engine::Value(std::int32_t{-1})});
}

// The local player, created 2 m above `point` as the spawn does.
inline game::HumanPlayer* CreateLocalPlayer(Vector3 point) {
  engine::GameObject* go = engine::net::Client::Current().Create(
      "MPlayer3", point + Vector3{0, 2, 0}, Quaternion::identity, 0, engine::ValueArray{engine::Value(0)});
  return go == nullptr ? nullptr : go->GetComponent<game::HumanPlayer>();
}

// This device's copy of the car with view `id`, or null.
inline game::VehicleManager* CarCopy(int id) {
  engine::net::NetView* view = engine::net::NetView::Find(id);
  return view == nullptr ? nullptr : view->gameObject().GetComponent<game::VehicleManager>();
}

// This device's copy of `actor`'s player, or null.
inline game::HumanPlayer* PlayerCopy(int actor) {
  for (game::HumanPlayer* p : engine::FindAll<game::HumanPlayer>()) {
    if (p->NetView() != nullptr && p->NetView()->ownerActor() == actor) return p;
  }
  return nullptr;
}

// Puts the player where the car's exit point is: inside its enter zone.
inline void StandAtTheDoor(game::HumanPlayer& player, const game::VehicleManager& car) {
  player.transform().SetPosition(car.ExitPoint->position());
}

inline int VehicleParameter(const game::HumanPlayer& player) {
  const engine::anim::Animator* body = player.components.Animator->ModelAnimator();
  return body == nullptr ? -1 : body->GetInteger("Vehicle");
}

// The three controller modes of a car.
enum class Mode { Parked, DrivenHere, AiHere, Follows };
inline Mode ModeOf(const game::VehicleManager& car) {
  const game::Tyx_CarControllerV3& c = *car.Car.controller;
  if (c.remoteControl) return Mode::Follows;
  if (!c.canControl) return Mode::Parked;
  return c.externalController ? Mode::AiHere : Mode::DrivenHere;
}

// A remote copy of a player seated in a car, as every other device shows him.
inline void ExpectSeatedCopy(const game::HumanPlayer& p) {
  EXPECT_TRUE(p.components.PlayerCar->IsInVehicle);
  EXPECT_FALSE(p.components.behaviour->isActive);
  EXPECT_FALSE(p.components.CharacterController->enabled());
  EXPECT_EQ(VehicleParameter(p), 2);
  EXPECT_TRUE(p.components.PlayerCar->RemoteObjects->activeSelf());
}

inline void ExpectOnFootCopy(const game::HumanPlayer& p) {
  EXPECT_FALSE(p.components.PlayerCar->IsInVehicle);
  EXPECT_TRUE(p.components.behaviour->isActive);
  EXPECT_TRUE(p.components.CharacterController->enabled());
  EXPECT_EQ(VehicleParameter(p), 0);
  EXPECT_FALSE(p.components.PlayerCar->RemoteObjects->activeSelf());
}

}  // namespace cars_test

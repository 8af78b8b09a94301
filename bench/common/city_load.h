#pragma once
// A generated city's physics and navigation load, built on the current device: 6 x 6 blocks
// of sidewalk around buildings, 12 m roads, crosswalk links between neighbouring blocks, the
// navigation mesh built from the level's static colliders. On it: wheeled cars that drive and
// stop (their obstacles carve while slow), players on character controllers with animated
// trigger hitboxes, pedestrians that walk block to block over the crosswalks, static point
// triggers, and the query mix of a city device (overlaps of 150-300 m, 6 rays per bot per
// step, 10 traffic rays per car per second).

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"

namespace bench_common {

struct CityLoad {
  int cars = 40;
  int players = 10;
  int botPlayers = 2;  // the first players also cast a bot's rays
  int hitboxesPerPlayer = 15;
  int pedestrians = 50;
  int pointTriggers = 1000;
  double* navBuildSeconds = nullptr;  // when given, receives the time of the mesh build
};

// A deterministic draw for the city's own choices.
struct Lcg {
  std::uint64_t s;
  float Next();
};

// Walks to a neighbouring block, across the road over its crosswalk, again and again.
class Walker : public engine::Behaviour {
  BC_COMPONENT(Walker, engine::Behaviour)

 public:
  Lcg rng{1};
  engine::nav::NavMeshAgent* agent = nullptr;
  int crossings = 0;
  void FrameStep() override;

 private:
  void PickDestination();
  bool wasOnLink_ = false;
};

// Drives a loop of the ring road, stopping now and then; its obstacle carves while slow.
class Car : public engine::Behaviour {
  BC_COMPONENT(Car, engine::Behaviour)

 public:
  engine::physics::Rigidbody* body = nullptr;
  engine::nav::NavMeshObstacle* obstacle = nullptr;
  std::vector<engine::physics::WheelCollider*> wheels;
  int toggles = 0;
  void PhysicsStep() override;

 private:
  float phase_ = 0.0f;
  int rays_ = 0;
};

// A player: a controller walking in a circle with trigger hitboxes that sway.
class Runner : public engine::Behaviour {
  BC_COMPONENT(Runner, engine::Behaviour)

 public:
  engine::physics::CharacterController* controller = nullptr;
  std::vector<engine::Transform*> bones;
  bool bot = false;
  void FrameStep() override;
  void PhysicsStep() override;

 private:
  float t_ = 0.0f;
};

// The city's overlaps: about 17 a second of 150-300 m around the centre.
class Scanner : public engine::Behaviour {
  BC_COMPONENT(Scanner, engine::Behaviour)

 public:
  std::size_t found = 0;
  void PhysicsStep() override;

 private:
  int steps_ = 0;
};

// Navigation and physics types in `content`.
void RegisterCityContent(engine::AppContent& content);
// Builds the city and its load on the current device; `seed` varies the points and walkers.
void BuildCity(std::uint64_t seed, const CityLoad& load = {});

// What the load did so far, to show it really happened.
struct CityActivity {
  int linkCrossings = 0;
  int carveToggles = 0;
  int walkersPartial = 0;
  int walkersOnMesh = 0;
};
CityActivity ReadCityActivity();

}  // namespace bench_common

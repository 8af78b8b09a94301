#pragma once
// The road of a team match as the devices of one run went it: the recorder that the simulator
// and the whole-road tests share, the checks a maintainer reads at a glance, and the set-up
// of a device that plays the road without a person.
//
//   MatchRoadSettings road;  road.roundTime = 60;  road.stagger = 10;
//   MatchRoad recorder(road, [&] { return harness.now(); });
//   for each device i: PrepareRoadDevice(device, i, road); recorder.Follow(device); load scene 0
//   harness.RunUntil([&] { return recorder.Done(); }, 400.0);
//   recorder.Report()   // the report's "match" object; recorder.Lines(): one line per round
//
// The recorder looks at each device at the end of every frame (on the thread that ran the
// frame) and writes only that device's record; Done, Report, Lines and Checks read the
// records between the simulation's instants. A device that lands in another room is recorded,
// not stopped.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/device.h"

namespace simulator {

struct MatchRoadSettings {
  int roundTime = -1;       // seconds of a created room's round; below 0 the asset's own
  double stagger = 15.0;    // device i presses Quick Play i × stagger seconds after the menu shows
  int matches = 1;          // matches each device plays; 0: it stops at the main window
  double linkDelay = 0.0;   // the run's one-way delay and jitter, for the round-end check
  double linkJitter = 0.0;
  std::filesystem::path pictures;  // where device 0's round-end pictures go; empty: none
};

// Before the device's first scene: the round time into its cached lobby settings and its
// pilot told when to press Quick Play and how often.
void PrepareRoadDevice(engine::Device& device, int index, const MatchRoadSettings& settings);

// "<room>-<level>-round<k>.png" with every character of the room and level names other than
// letters, digits and '-' as '_' ("Room 405" gives "Room_405").
std::string RoundPictureName(const std::string& room, const std::string& level, int round);

struct RoadCheck {
  std::string name;
  bool ok = false;
  std::string detail;  // what failed, or a short summary
};

class MatchRoad {
 public:
  // `clock`: the run's clock in seconds, shared by every device.
  MatchRoad(MatchRoadSettings settings, std::function<double()> clock);
  ~MatchRoad();
  MatchRoad(const MatchRoad&) = delete;
  MatchRoad& operator=(const MatchRoad&) = delete;

  // Starts recording the device; call before its first frame, once per device, in index order.
  void Follow(engine::Device& device);

  // Every device has played its matches and rests in the main window, connected; never with
  // no matches to play.
  bool Done() const;
  // The "match" object of the report: rooms, devices and checks.
  nlohmann::ordered_json Report() const;
  // One line per device and round: "device-1 Guest(4711) City1 round 1: Police, spawned
  // 19.4 s, ended 338.2 s, winner Gang".
  std::vector<std::string> Lines() const;
  // The checks of the road; none when no match was to be played.
  std::vector<RoadCheck> Checks() const;
  bool ChecksHold() const;

  struct Record;

 private:
  MatchRoadSettings settings_;
  std::function<double()> clock_;
  std::vector<std::unique_ptr<Record>> records_;
};

}  // namespace simulator

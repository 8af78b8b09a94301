#pragma once
// A flat proving ground for cars, outside the game's build list: tests and benchmarks add it
// to their own content (AddScene(name, BuildVehicleTestTrack)).
//
// Asphalt 1200 m long (z) and 200 m wide (x) with its top at y = 0; beside it (x > 100) a
// grass and a dirt strip of 200 x 40 m; a 10 degree ramp 40 m long; a concrete wall of
// 30 x 3 x 1 m; the vehicle registry "_TyxSceneManager" with registerFirstVehicleAsPlayer
// off; the driving camera rig "TyxDrivingCamera"; and "Spawns" with up to 100 car poses in a
// grid 8 m apart. Beside them the roadside anchor "Roadside Camera", the cinematic rig
// "Cinematic Camera" (its child sets a field of view of 30) and an inactive second rig
// "Track Camera" that also offers the roadside and cinematic views and carries the wall-clip
// guard on its pivot (its camera 6 m behind it). The touch driving canvas "TyxDrivingCanvas"
// and an event system stand beside them.
//
// For AI drivers: the navigation mesh over the asphalt (its slabs stand on "Default", the
// navigation layer), the waypoint loop "AI Waypoints" of 8 points round a 300 x 100 m oval
// (x from -50 to 50, z from 100 to 400; driven anticlockwise seen from above, out along
// x = +50 and back along x = -50), and the brake zone "AI Brake Zone" (target speed 50 km/h)
// on its back straight.

#include "engine/core/math.h"

namespace content {

struct TrackPose {
  engine::Vector3 position;
  engine::Quaternion rotation;
};

inline constexpr int kTestTrackSpawns = 100;
inline constexpr const char* kTrackFixedCameraName = "Roadside Camera";
inline constexpr const char* kTrackCinematicCameraName = "Cinematic Camera";
inline constexpr const char* kTrackSecondRigName = "Track Camera";
inline constexpr const char* kTrackWaypointsName = "AI Waypoints";
inline constexpr const char* kTrackBrakeZoneName = "AI Brake Zone";
inline constexpr int kTrackWaypoints = 8;

// Builds the track in the scene being built.
void BuildVehicleTestTrack();

// Spawn pose `index` (0 .. kTestTrackSpawns - 1): rows of 10 cars facing +z.
TrackPose VehicleTestTrackSpawn(int index);

// A car's pose near the top of the ramp, facing down it.
TrackPose VehicleTestTrackRampTop();

// Waypoint `index` (0 .. kTrackWaypoints - 1) of the oval, on the asphalt's surface.
engine::Vector3 VehicleTestTrackWaypoint(int index);

// A car's pose on the oval's front straight, 50 m before waypoint 0, facing along the loop.
TrackPose VehicleTestTrackOvalStart();

// The brake zone's centre and size (a box trigger reaching 2 m into the ground).
engine::Vector3 VehicleTestTrackBrakeZoneCentre();
engine::Vector3 VehicleTestTrackBrakeZoneSize();

}  // namespace content

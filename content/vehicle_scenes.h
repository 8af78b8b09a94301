#pragma once
// What the city levels place for the vehicle layer.

namespace engine {
class GameObject;
}

namespace game {
class Tyx_Camera;
}

namespace content {

// Places the level's vehicle registry "_TyxSceneManager" in the scene being built. No car
// becomes the player vehicle by announcing itself: the match registers the local player's car.
engine::GameObject* AddVehicleSceneManager();

// Places the driving camera rig "TyxDrivingCamera", active, so that its enable makes it the
// registry's player camera; the match hides it at level start. Returns its Tyx_Camera.
game::Tyx_Camera* AddDrivingCamera();

// Places the touch driving canvas "TyxDrivingCanvas", active, and returns its root.
engine::GameObject* AddDrivingCanvas();

}  // namespace content

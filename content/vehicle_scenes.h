#pragma once
// What the city levels place for the vehicle layer.

namespace engine {
class GameObject;
}

namespace content {

// Places the level's vehicle registry "_TyxSceneManager" in the scene being built. No car
// becomes the player vehicle by announcing itself: the match registers the local player's car.
engine::GameObject* AddVehicleSceneManager();

}  // namespace content

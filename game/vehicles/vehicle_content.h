#pragma once
// What the vehicle layer adds to the app's content.

namespace engine {
struct AppContent;
}

namespace game {

// The layer of car bodies.
inline constexpr int kCarLayer = 9;

// Adds the vehicle layer's resource types: the settings asset "Tyx_Settings", the ground
// table "Tyx_GroundMaterials" and the body records "CarBodyTuning"; names layer 9 "Car" when
// the content has not.
void RegisterVehicleContent(engine::AppContent& app);

}  // namespace game

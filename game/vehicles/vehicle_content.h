#pragma once
// What the vehicle layer adds to the app's content.

namespace engine {
struct AppContent;
}

namespace game {

// Adds the vehicle layer's resource types: the settings asset "Tyx_Settings" and the ground
// table "Tyx_GroundMaterials".
void RegisterVehicleContent(engine::AppContent& app);

}  // namespace game

#include "game/vehicles/vehicle_content.h"

#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"
#include "game/vehicles/car_body_tuning.h"
#include "game/vehicles/tyx_ground_materials.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

void RegisterVehicleContent(engine::AppContent& app) {
  app.AddResourceType("Tyx_Settings", engine::prefs::JsonResourceType<Tyx_Settings>());
  app.AddResourceType("Tyx_GroundMaterials", engine::prefs::JsonResourceType<Tyx_GroundMaterials>());
  app.AddResourceType("CarBodyTuning", engine::prefs::JsonResourceType<CarBodyTuning>());
  // Car bodies live on "Car"; the match names it too, at the same index.
  if (app.layers[kCarLayer].empty()) app.SetLayer(kCarLayer, "Car");
}

}  // namespace game

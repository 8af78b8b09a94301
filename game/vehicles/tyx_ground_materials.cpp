/*
 * Delegates the lookup to the shared asset loader, passing a callback that changes nothing.
 */
#include "game/vehicles/tyx_ground_materials.h"

#include "game/vehicles/device_asset.h"

namespace game {

Tyx_GroundMaterials* Tyx_GroundMaterials::Instance() {
  return vehicle_assets::Load<Tyx_GroundMaterials>(kResourcePath, [](Tyx_GroundMaterials&) {});
}

}  // namespace game

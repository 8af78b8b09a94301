#include "game/cars/cars_content.h"

#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"
#include "game/cars/car_settings.h"

namespace game {

void RegisterCarContent(engine::AppContent& app) {
  app.AddResourceType("CarSettings", engine::prefs::JsonResourceType<CarSettings>());
}

}  // namespace game

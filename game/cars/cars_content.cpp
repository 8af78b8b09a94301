#include "game/cars/cars_content.h"

#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"
#include "game/cars/car_settings.h"
#include "game/cars/tuning_state.h"

namespace game {

void RegisterCarContent(engine::AppContent& app) {
  app.AddResourceType("CarSettings", engine::prefs::JsonResourceType<CarSettings>());
  // Car tuning: each car's options and the shared wheel sets.
  app.AddResourceType("TuningConfig", engine::prefs::JsonResourceType<TuningConfig>());
  app.AddResourceType("WheelsConfig", engine::prefs::JsonResourceType<WheelsConfig>());
}

}  // namespace game

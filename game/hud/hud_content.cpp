/*
 * Registers the localization settings with the app as a JSON resource, under the name that type
 * declares.
 */
#include "game/hud/hud_content.h"

#include "engine/prefs/json_resource.h"
#include "game/hud/localization_settings.h"

namespace game {

void RegisterHudContent(engine::AppContent& app) {
  app.AddResourceType(LocalizationSettings::kResourceName, engine::prefs::JsonResourceType<LocalizationSettings>());
}

}  // namespace game

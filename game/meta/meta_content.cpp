/*
 * Ties the type name "AdsSettingsV2" to a JSON resource type built for that settings class.
 */
#include "game/meta/meta_content.h"

#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"
#include "game/meta/ads_settings_v2.h"

namespace game {

void RegisterMetaContent(engine::AppContent& app) {
  app.AddResourceType("AdsSettingsV2", engine::prefs::JsonResourceType<AdsSettingsV2>());
}

}  // namespace game

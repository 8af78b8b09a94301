/*
 * Binds the resource type name "GlobalAudioSystemConfig" to a JSON reader that produces the
 * matching C++ settings type.
 */
#include "game/foundation/foundation_content.h"

#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"
#include "game/foundation/global_audio_system.h"

namespace game {

void RegisterFoundationContent(engine::AppContent& app) {
  app.AddResourceType("GlobalAudioSystemConfig", engine::prefs::JsonResourceType<GlobalAudioSystemConfig>());
}

}  // namespace game

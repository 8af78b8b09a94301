/*
 * Registers the resource types behind the player characters: the three input managers and the
 * on-foot pilot settings are loaded through the JSON resource reader, while the body and motion
 * code add their own types through functions of their own.
 */
#include "game/players/players_content.h"

#include "engine/prefs/json_resource.h"
#include "game/players/boots_on_ground.h"
#include "game/players/input_managers.h"
#include "game/players/on_foot_pilot.h"
#include "game/players/third_person_body.h"

namespace game {

void RegisterPlayersContent(engine::AppContent& app) {
  app.AddResourceType("ZelInputManager", engine::prefs::JsonResourceType<ZelInputManager>());
  app.AddResourceType("Qek_MobileInputManager", engine::prefs::JsonResourceType<Qek_MobileInputManager>());
  app.AddResourceType("Qek_DefaultInputManager", engine::prefs::JsonResourceType<Qek_DefaultInputManager>());
  RegisterBodyContent(app);
  RegisterMotionContent(app);
  app.AddResourceType(OnFootPilotSettings::kResourceType, engine::prefs::JsonResourceType<OnFootPilotSettings>());
}

}  // namespace game

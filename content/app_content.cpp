#include "content/app_content.h"

#include "content/audio_content.h"
#include "content/car_templates.h"
#include "content/foundation_scenes.h"
#include "content/match_scenes.h"
#include "content/player_templates.h"
#include "content/thumb_templates.h"
#include "content/vehicle_templates.h"
#include "content/weapon_templates.h"
#include "engine/anim/clip.h"
#include "engine/audio/audio.h"
#include "engine/nav/nav.h"
#include "engine/net/settings.h"
#include "engine/physics/physics.h"
#include "engine/render/render_content.h"
#include "engine/ui/ui_system.h"
#include "game/cars/cars_content.h"
#include "game/foundation/foundation_content.h"
#include "game/hud/hud_content.h"
#include "game/match/match_content.h"
#include "game/meta/meta_content.h"
#include "game/players/players_content.h"
#include "game/vehicles/vehicle_content.h"
#include "game/weapons/weapons_content.h"

namespace content {

std::shared_ptr<const engine::AppContent> MakeAppContent() {
  auto app = std::make_shared<engine::AppContent>();
  // Named layers; PhysicsSettings.json's ignoredLayerPairs say which of them meet.
  app->SetLayer(8, "Player");
  app->SetLayer(9, "Car");
  app->SetLayer(10, "PoliceTrigger");
  app->SetLayer(11, "GangTrigger");
  app->SetLayer(12, "Hitbox");
  app->SetLayer(13, "FirstPersonWeapon");
  // Thumb anchors: found by queries, meeting nothing.
  app->SetLayer(14, "Interactive");
  // The resource types of every engine area.
  engine::anim::RegisterAnimContent(*app);
  engine::audio::RegisterAudioContent(*app);
  engine::physics::RegisterPhysicsContent(*app);
  engine::nav::RegisterNavContent(*app);
  engine::render::RegisterRenderContent(*app);
  engine::net::RegisterNetContent(*app);
  engine::ui::RegisterUiContent(*app);
  // The game's own settings assets and templates.
  game::RegisterFoundationContent(*app);
  game::RegisterPlayersContent(*app);
  game::RegisterMatchContent(*app);
  game::RegisterVehicleContent(*app);
  game::RegisterMetaContent(*app);
  game::RegisterHudContent(*app);
  // The weapon assets and model templates.
  game::RegisterWeaponsContent(*app);
  AddWeaponTemplates(*app);
  AddFoundationTemplates(*app);
  AddPlayerTemplates(*app);
  AddVehicleTemplates(*app);
  AddThumbTemplates(*app);
  // The car catalogue and the match cars.
  game::RegisterCarContent(*app);
  AddCarTemplates(*app);
  AddRadioTemplate(*app);
  // The build list: the start-up scene at 0, "MainMenu" at 1, the levels, the preloader last.
  AddStartUpScenes(*app);
  AddLevelScenes(*app);
  AddPreloaderScene(*app);
  return app;
}

}  // namespace content

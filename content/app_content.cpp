#include "content/app_content.h"

#include "content/foundation_scenes.h"
#include "content/match_scenes.h"
#include "engine/anim/clip.h"
#include "engine/audio/audio.h"
#include "engine/nav/nav.h"
#include "engine/net/settings.h"
#include "engine/physics/physics.h"
#include "engine/render/render_content.h"
#include "engine/ui/ui_system.h"
#include "game/foundation/foundation_content.h"
#include "game/match/match_content.h"

namespace content {

std::shared_ptr<const engine::AppContent> MakeAppContent() {
  auto app = std::make_shared<engine::AppContent>();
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
  game::RegisterMatchContent(*app);
  AddFoundationTemplates(*app);
  // Physics layers of the match: players and cars (a spawn point near one counts as taken).
  app->SetLayer(8, "Player");
  app->SetLayer(9, "Car");
  // The build list: the start-up scene at 0, "MainMenu" at 1, the levels, the preloader last.
  AddStartUpScenes(*app);
  AddLevelScenes(*app);
  AddPreloaderScene(*app);
  return app;
}

}  // namespace content

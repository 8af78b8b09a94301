#pragma once
// The content and resources the HUD's canvas tests share: physics, rendering, the interface,
// the game's foundation and the thumb control templates, with the controls' sprite copied
// from the game's resources into a temporary folder.

#include <filesystem>
#include <memory>

#include "content/thumb_templates.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/render_content.h"
#include "engine/ui/ui_system.h"
#include "game/foundation/foundation_content.h"
#include "tests/game/foundation/foundation_fixture.h"

namespace hud_test {

inline std::shared_ptr<engine::AppContent> CanvasContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::physics::RegisterPhysicsContent(*content);
  engine::render::RegisterRenderContent(*content);
  engine::ui::RegisterUiContent(*content);
  game::RegisterFoundationContent(*content);
  content::AddThumbTemplates(*content);
  return content;
}

// A new temporary folder named after `tag`, its resources/ holding the controls' sprite.
inline std::filesystem::path CanvasResources(const char* tag) {
  namespace fs = std::filesystem;
  const fs::path dir = foundation_test::MakeTempDir(tag);
  fs::create_directories(dir / "resources");
  fs::copy_file("content/resources/thumb_round.json", dir / "resources" / "thumb_round.json");
  return dir;
}

}  // namespace hud_test

#include "content/app_content.h"

namespace content {

std::shared_ptr<const engine::AppContent> MakeAppContent() {
  auto app = std::make_shared<engine::AppContent>();
  // The start-up scene. It holds nothing yet: the game's start-up component comes with the
  // foundation of the game.
  app->AddScene("Start", [] {});
  return app;
}

}  // namespace content

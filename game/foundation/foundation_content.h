#pragma once
// What the foundation adds to the app's content.

namespace engine {
struct AppContent;
}

namespace game {

// Adds the foundation's resource types (the audio settings asset) to the app's content.
void RegisterFoundationContent(engine::AppContent& app);

}  // namespace game

#pragma once
// What the team match adds to the app's content.

namespace engine {
struct AppContent;
}

namespace game {

// Adds the team match's resource types to the app's content (none of its own yet).
void RegisterMatchContent(engine::AppContent& app);

}  // namespace game

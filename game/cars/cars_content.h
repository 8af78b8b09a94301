#pragma once
// The car catalogue's content: the resource type "CarSettings".

namespace engine {
struct AppContent;
}

namespace game {

void RegisterCarContent(engine::AppContent& app);

}  // namespace game

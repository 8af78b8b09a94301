#pragma once
// What the garage, economy and ads code adds to the app's content.

namespace engine {
struct AppContent;
}

namespace game {

// Adds the ad mediator's settings asset type ("AdsSettingsV2") to the app's content.
void RegisterMetaContent(engine::AppContent& app);

}  // namespace game

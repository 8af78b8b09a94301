/*
 * Adds nothing to the content; the cast marks the parameter unused.
 */
#include "game/match/match_content.h"

#include "engine/core/scene.h"

namespace game {

void RegisterMatchContent(engine::AppContent& app) { (void)app; }

}  // namespace game

/*
 * Announces a newly spawned local player to the event manager's listeners, provided the object
 * carries a HumanPlayer component.
 */
#include "game/players/player_spawn.h"

#include "game/foundation/event_manager.h"
#include "game/players/human_player.h"

namespace game {

HumanPlayer* RaiseLocalPlayerSpawn(engine::GameObject& player) {
  HumanPlayer* human = player.GetComponent<HumanPlayer>();
  if (human != nullptr) EventManager::OnLocalPlayerSpawn(human);
  return human;
}

}  // namespace game

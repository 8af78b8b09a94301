/*
 * Fills a button with a player and his name, then shows it; a player who is not human and has no
 * name tag among his children leaves the label empty.
 */
#include "game/hud/target_player_button.h"

#include <string>

#include "game/hud/ghost_camera.h"
#include "game/players/human_player.h"
#include "game/players/kz_draw_name.h"
#include "game/players/player.h"

namespace game {

void TargetPlayerButton::SetData(Player* newPlayer) {
  player = newPlayer;
  // A null player keeps the label's former text, yet the button is still shown.
  if (newPlayer != nullptr && playerName) {
    std::string name;
    if (dynamic_cast<HumanPlayer*>(newPlayer) != nullptr) {
      name = newPlayer->gameObject().name();
    } else if (const kz_DrawName* tag = newPlayer->GetComponentInChildren<kz_DrawName>(true)) {
      name = tag->mockName();
    }
    playerName->SetText(name);
  }
  gameObject().SetActive(true);
}

void TargetPlayerButton::ClonedStep(const engine::CloneMap& map) {
  playerName = map.Map(playerName);
  layer = map.Map(layer);
  player = map.Map(player);
}

}  // namespace game

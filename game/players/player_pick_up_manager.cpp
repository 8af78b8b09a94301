#include "game/players/player_pick_up_manager.h"

#include "game/foundation/game_data.h"
#include "game/players/human_player.h"

namespace game {

void PlayerPickUpManager::PickUp(PickUpObjectType type, int amount, const std::function<void(bool)>& callback) {
  bool success = false;
  if (type == PickUpObjectType::Ammo && player && player->IsLocal() && GameData::ChosenGun() > 0) {
    // The rounds go to the weapon manager through the on-foot hub.
    if (Qek_PlayerBehaviour* hub = player->components.behaviour.get()) hub->OnAmmoPickUp(amount);
    success = true;
  }
  if (callback) callback(success);
}

void PlayerPickUpManager::ClonedStep(const engine::CloneMap& map) { player = map.Map(player); }

}  // namespace game

#include "game/match/destroyer.h"

#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/players/human_player.h"

namespace game::Brisk::Korvane {

void Destroyer::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  const engine::physics::Collider* collider = other.get();
  if (collider == nullptr) return;
  // Cars come with their own branch once they exist; until then only players on foot fall.
  HumanPlayer* player = collider->gameObject().GetComponent<HumanPlayer>();
  if (player == nullptr) return;
  const engine::net::NetView* view = player->NetView();
  if (view == nullptr || view->ownerActor() != engine::net::Client::Current().localActor()) return;
  player->Busted();
}

}  // namespace game::Brisk::Korvane

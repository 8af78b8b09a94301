/*
 * Publishes the local player's ping as a player property and builds the list rows that show every
 * player's ping. UpdatePing writes the property on each device, and UpdatePlayerList reads it back
 * for each player when it rebuilds the rows. Both run on named repeating calls; the ping starts
 * with the level, while the list waits for StartUpdatePlayerList.
 */
#include "game/match/kz_room_controller.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/net/client.h"
#include "game/foundation/scene_service.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/match_calls.h"
#include "game/match/propierties_keys.h"

namespace game {

namespace {

using engine::net::Client;
using Service = SceneService<kz_RoomController, ServicePolicy::FoundOnly, FirstInScenes<kz_RoomController>>;

}  // namespace

// --- kz_PlayerList -------------------------------------------------------------------------------

void kz_PlayerList::ClonedStep(const engine::CloneMap& map) {
  PlayerName = map.Map(PlayerName);
  Ping = map.Map(Ping);
  KickButton = map.Map(KickButton);
}

void kz_PlayerList::GetInfo(const std::string& name, const std::string& ping, const engine::net::Player* player) {
  // Escaping makes markup in a player's chosen name appear as typed instead of styling the row.
  if (PlayerName) PlayerName->SetText(engine::ui::Text::EscapeMarkup(name));
  if (Ping) Ping->SetText(ping);
  // The actor number is kept rather than the pointer, so KickPlayer can look the player up again
  // after he may have left.
  cachePlayer = player != nullptr ? player->actor : 0;
  if (KickButton) KickButton->SetActive(false);
}

void kz_PlayerList::KickPlayer() {
  Client& client = Client::Current();
  if (!client.IsMasterClient()) return;
  for (const engine::net::Player* player : client.PlayerList()) {
    // A row without a player holds 0 and matches nobody, so it ends in the warning below.
    if (cachePlayer != 0 && player->actor == cachePlayer) {
      client.Kick(player->actor);
      return;
    }
  }
  engine::Log::Warning("This Player doesn't exit!");
}

// --- kz_RoomController ---------------------------------------------------------------------------

kz_RoomController* kz_RoomController::Instance() { return Service::Instance(); }

void kz_RoomController::RegisterMethods(engine::MethodBuilder<kz_RoomController>& m) {
  // The repeating calls refer to their methods by these names, so a name used there must be
  // registered here.
  m.Method(match_calls::kUpdatePing, &kz_RoomController::UpdatePing);
  m.Method(match_calls::kUpdatePlayerList, &kz_RoomController::UpdatePlayerList);
}

void kz_RoomController::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  PlayerInfoPrefab = map.Map(PlayerInfoPrefab);
  for (auto& row : CachePlayerList) row = map.Map(row);
}

void kz_RoomController::CreationStep() {
  kz_NetHelper::CreationStep();
  Service::Claim(*this);
}

void kz_RoomController::StartStep() {
  UpdatePing();
  // With the default of 5 seconds, pings are written at about 0, 1, 6 and 11 seconds after the
  // start.
  InvokeRepeating(match_calls::kUpdatePing, 1.0, UpdatePingEach);
}

void kz_RoomController::UpdatePing() {
  const Client& client = Client::Current();
  if (!client.IsInRoom()) return;
  kz_NetExtensions::Send<int>(client.LocalPlayer(), PropiertiesKeys::Ping, client.Rtt());
}

void kz_RoomController::StartUpdatePlayerList() {
  // Cancelling first keeps a second call from leaving two refresh timers running.
  CancelInvoke(match_calls::kUpdatePlayerList);
  UpdatePlayerList();
  InvokeRepeating(match_calls::kUpdatePlayerList, UpdateListEach, UpdateListEach);
}

void kz_RoomController::UpdatePlayerList() {
  if (!isConnected()) return;
  // The old rows go before the prefab check, so a missing prefab leaves an empty list, whereas a
  // lost connection leaves the last rows standing.
  for (const auto& row : CachePlayerList) {
    if (row) engine::Destroy(*row);
  }
  CachePlayerList.clear();
  if (!PlayerInfoPrefab) return;
  engine::Transform* parent = PlayerInfoPrefab->transform().parent();
  for (const engine::net::Player* player : AllPlayerList()) {
    engine::InstantiateOptions options;
    options.parent = parent;
    options.keepWorld = false;
    engine::GameObject* row = engine::Instantiate(*PlayerInfoPrefab, options);
    if (row == nullptr) continue;
    row->SetActive(true);
    const auto ping = player->Get<int>(PropiertiesKeys::Ping);
    if (auto* info = row->GetComponent<kz_PlayerList>()) {
      // A player whose ping has not been written yet shows "0".
      info->GetInfo(player->nickname, ping ? std::to_string(*ping) : "0", player);
    }
    // The row is kept even when it has no kz_PlayerList, so that the next refresh can destroy it.
    CachePlayerList.emplace_back(row);
  }
}

void kz_RoomController::LeaveRoom() { Client::Current().LeaveRoom(); }

}  // namespace game

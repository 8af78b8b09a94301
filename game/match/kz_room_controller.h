#pragma once
// kz_RoomController: the level's room controls. It writes the local player's "Ping" when the
// level starts and then every `UpdatePingEach` seconds, builds the spectators' player list
// (one row per room player, refreshed every `UpdateListEach` seconds once started) and leaves
// the room for the pause menu.
//
// kz_PlayerList: one row of that list, the player's name and ping; its kick button stays
// hidden.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/net/types.h"
#include "engine/ui/graphic.h"
#include "game/match/kz_net_helper.h"

namespace game {

class kz_PlayerList : public engine::Behaviour {
  BC_COMPONENT(kz_PlayerList, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Text> PlayerName;
  engine::Ref<engine::ui::Text> Ping;
  engine::Ref<engine::GameObject> KickButton;
  int cachePlayer = 0;  // the row player's actor; 0 for none

  // Sets the texts (the name as plain text), keeps the player and hides the kick button.
  void GetInfo(const std::string& name, const std::string& ping, const engine::net::Player* player);
  // On the master: closes the kept player's connection; warns when he is not in the room.
  void KickPlayer();

  void ClonedStep(const engine::CloneMap& map) override;
};

class kz_RoomController : public kz_NetHelper {
  BC_COMPONENT(kz_RoomController, kz_NetHelper)

 public:
  // The room controller of the open scenes, or null.
  static kz_RoomController* Instance();

  float UpdateListEach = 5.0f;
  engine::Ref<engine::GameObject> PlayerInfoPrefab;  // an inactive row; copies go beside it
  float UpdatePingEach = 5.0f;
  std::vector<engine::Ref<engine::GameObject>> CachePlayerList;

  // The local player's "Ping" = the round-trip time in whole milliseconds (in a room only).
  void UpdatePing();
  // Refreshes the list now and every UpdateListEach seconds.
  void StartUpdatePlayerList();
  // While connected: the last refresh's rows give way to one row per room player.
  void UpdatePlayerList();
  void LeaveRoom();

  static void RegisterMethods(engine::MethodBuilder<kz_RoomController>& m);
  void CreationStep() override;
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

#pragma once
// EventManager: the fifteen game-wide events between parts of the game that do not know each
// other. A raise calls the listeners at once, in subscription order, as the list stood when
// the raise began; a listener added or removed during a raise takes effect from the next
// one. Each device has its own listener lists.

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "game/foundation/team.h"

namespace game {

class Car;
class HumanPlayer;
class Player;
struct kz_LogInfo;

struct EventManager {
  // --- Events: subscribe and unsubscribe through these ---------------------------------
  static engine::Event<HumanPlayer*>& onLocalPlayerSpawn();
  static engine::Event<bool>& onLocalPlayerDeath();  // byCar
  static engine::Event<Player*, bool>& onRemotePlayerCarStatus();  // player, comeIn
  static engine::Event<Player*>& onRemotePlayerDeath();
  static engine::Event<Player*>& onLeavePlayer();
  static engine::Event<int>& onQualityLevelChanged();
  static engine::Event<int, int>& onPickUp();  // GroupID, ID
  static engine::Event<Car*>& onLocalEnterCar();
  static engine::Event<engine::Transform*>& onLocalExitCar();
  static engine::Event<const kz_LogInfo&>& onLogMessage();
  static engine::Event<>& onKillRemote();
  static engine::Event<>& onDestroyCar();
  static engine::Event<>& onDieByFireCar();
  static engine::Event<>& onEnemyOnMine();
  static engine::Event<Team>& onKillOtherByCar();  // otherPlayerTeam

  // --- Raises ----------------------------------------------------------------------------
  static void OnLocalPlayerSpawn(HumanPlayer* player) { onLocalPlayerSpawn().Raise(player); }
  static void OnLocalPlayerDeath(bool byCar) { onLocalPlayerDeath().Raise(byCar); }
  static void RemotePlayerCarStatus(Player* player, bool comeIn) { onRemotePlayerCarStatus().Raise(player, comeIn); }
  static void RemotePlayerDeath(Player* player) { onRemotePlayerDeath().Raise(player); }
  static void OnLeavePlayer(Player* player) { onLeavePlayer().Raise(player); }
  static void OnQualityLevelChanged(int level) { onQualityLevelChanged().Raise(level); }
  static void OnPickUp(int groupId, int id) { onPickUp().Raise(groupId, id); }
  static void OnLocalEnterCar(Car* car) { onLocalEnterCar().Raise(car); }
  static void OnLocalExitCar(engine::Transform* player) { onLocalExitCar().Raise(player); }
  static void OnLogMessage(const kz_LogInfo& info) { onLogMessage().Raise(info); }
  static void OnKillRemote() { onKillRemote().Raise(); }
  static void OnDestroyCar() { onDestroyCar().Raise(); }
  static void OnDieByFireCar() { onDieByFireCar().Raise(); }
  static void OnEnemyOnMine() { onEnemyOnMine().Raise(); }
  static void OnKillEnemyByCar(Team otherPlayerTeam) { onKillOtherByCar().Raise(otherPlayerTeam); }
};

}  // namespace game

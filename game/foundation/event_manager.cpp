/*
 * Gives each device its own set of listener lists and hands out references to them. Every accessor
 * goes through one lookup of the current device's set, so a subscription and the raise meant to
 * reach it must run under the same device. The raise helpers in the header use these same
 * accessors.
 */
#include "game/foundation/event_manager.h"

#include "engine/core/device.h"

namespace game {

namespace {

// The device's listener lists.
struct Events {
  engine::Event<HumanPlayer*> localPlayerSpawn;
  engine::Event<bool> localPlayerDeath;
  engine::Event<Player*, bool> remotePlayerCarStatus;
  engine::Event<Player*> remotePlayerDeath;
  engine::Event<Player*> leavePlayer;
  engine::Event<int> qualityLevelChanged;
  engine::Event<int, int> pickUp;
  engine::Event<Car*> localEnterCar;
  engine::Event<engine::Transform*> localExitCar;
  // Carries a reference to the raiser's record, so a listener that needs the data after the raise
  // must copy it.
  engine::Event<const kz_LogInfo&> logMessage;
  engine::Event<> killRemote;
  engine::Event<> destroyCar;
  engine::Event<> dieByFireCar;
  engine::Event<> enemyOnMine;
  engine::Event<Team> killOtherByCar;
};

// Looks the device up on each call; a reference kept from one device still points at that device's
// lists after another becomes current.
Events& Of() { return engine::DeviceLocal<Events>::Current(); }

}  // namespace

engine::Event<HumanPlayer*>& EventManager::onLocalPlayerSpawn() { return Of().localPlayerSpawn; }
engine::Event<bool>& EventManager::onLocalPlayerDeath() { return Of().localPlayerDeath; }
engine::Event<Player*, bool>& EventManager::onRemotePlayerCarStatus() { return Of().remotePlayerCarStatus; }
engine::Event<Player*>& EventManager::onRemotePlayerDeath() { return Of().remotePlayerDeath; }
engine::Event<Player*>& EventManager::onLeavePlayer() { return Of().leavePlayer; }
engine::Event<int>& EventManager::onQualityLevelChanged() { return Of().qualityLevelChanged; }
engine::Event<int, int>& EventManager::onPickUp() { return Of().pickUp; }
engine::Event<Car*>& EventManager::onLocalEnterCar() { return Of().localEnterCar; }
engine::Event<engine::Transform*>& EventManager::onLocalExitCar() { return Of().localExitCar; }
engine::Event<const kz_LogInfo&>& EventManager::onLogMessage() { return Of().logMessage; }
engine::Event<>& EventManager::onKillRemote() { return Of().killRemote; }
engine::Event<>& EventManager::onDestroyCar() { return Of().destroyCar; }
engine::Event<>& EventManager::onDieByFireCar() { return Of().dieByFireCar; }
engine::Event<>& EventManager::onEnemyOnMine() { return Of().enemyOnMine; }
engine::Event<Team>& EventManager::onKillOtherByCar() { return Of().killOtherByCar; }

}  // namespace game

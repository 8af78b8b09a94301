/*
 * Declares hooks that a settings asset can override to hand out extra weapons or to follow a
 * match. The weapon side is a pair of calls: one returns a list of weapon and attachment bundles,
 * the other takes the slot number those weapons were given. The plug-in class inherits that pair
 * and adds hooks for set-up, frames, room changes, player and bot events and network state.
 * Nothing is pure virtual and the two classes hold no state, so a derived asset overrides just the
 * hooks it needs.
 */
#pragma once
// Qek_WeaponInjection: a settings asset that may offer the weapon manager extra weapons (the
// movement assets and the match plug-ins derive from it); Qek_Plugin: the base of match
// plug-ins, whose hooks all do nothing here. Nothing in the team match asks for injected
// weapons or calls a plug-in.

#include <cstdint>
#include <vector>

#include "engine/core/resources.h"
#include "engine/core/value.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"

namespace game {

class Qek_PlayerBehaviour;
class Qek_WeaponBase;
// The shooter framework's match controller, bot, bot manager and main menu.
class Qek_IngameMain;
class Qek_Bot;
class Qek_BotManager;
class Qek_MainMenu;

struct WeaponAttachmentBundle {
  engine::AssetRef<Qek_WeaponBase> weapon;
  std::vector<int> attachments;
  // The visitor sees just what is listed here, so a member added to the struct needs a line here
  // as well.
  template <class V>
  void Fields(V& v) {
    v("weapon", weapon);
    v("attachments", attachments);
  }
};

// Returned by value, so a caller gets a list of its own to change.
struct WeaponsFromPlugin {
  std::vector<WeaponAttachmentBundle> weaponsInSlot;
};

class Qek_WeaponInjection : public engine::Asset {
 public:
  // A list with no weapons.
  virtual WeaponsFromPlugin WeaponsToInjectIntoWeaponManager(Qek_PlayerBehaviour& player) {
    (void)player;
    // The default-built list is empty, so a caller that loops over weaponsInSlot needs no special
    // case.
    return WeaponsFromPlugin{};
  }
  // Carries the slot number back to the asset, because the returned list has no field for it.
  virtual void ReportSlotOfInjectedWeapons(Qek_PlayerBehaviour& player, int slotWhereTheyWereInjected) {
    (void)player;
    (void)slotWhereTheyWereInjected;
  }
};

// A plug-in is itself an injection asset, so the two weapon calls keep their empty defaults unless
// it overrides them too.
class Qek_Plugin : public Qek_WeaponInjection {
 public:
  virtual void OnPreSetup(Qek_IngameMain& main) { (void)main; }
  virtual void OnSetupDone(Qek_IngameMain& main) { (void)main; }
  virtual void PluginUpdate(Qek_IngameMain& main) { (void)main; }
  virtual void PluginLateUpdate(Qek_IngameMain& main) { (void)main; }
  virtual void LocalPlayerChangedTeam(Qek_IngameMain& main, int newTeam) {
    (void)main;
    (void)newTeam;
  }
  virtual void PlayerLeftRoom(Qek_IngameMain& main, const engine::net::Player& player) {
    (void)main;
    (void)player;
  }
  virtual void PlayerJoinedRoom(Qek_IngameMain& main, const engine::net::Player& player) {
    (void)main;
    (void)player;
  }
  virtual void MasterClientSwitched(Qek_IngameMain& main, const engine::net::Player& newMaster) {
    (void)main;
    (void)newMaster;
  }
  virtual void OnPlayerPropertiesChanged(Qek_IngameMain& main, const engine::net::Player& player,
                                         const engine::ValueTextTable& changed) {
    (void)main;
    (void)player;
    (void)changed;
  }
  // One call serves sending and receiving. An override that writes values has to read the same
  // ones in the same order, or whatever follows in the stream is misread.
  virtual void ExchangeState(Qek_IngameMain& main, engine::net::NetStream& stream, const engine::net::MessageInfo& info) {
    (void)main;
    (void)stream;
    (void)info;
  }
  // The content is untyped, so an override has to test the event code before it unpacks anything.
  virtual void ReceiveEvent(Qek_IngameMain& main, std::uint8_t eventCode, const engine::Value& content, int senderId) {
    (void)main;
    (void)eventCode;
    (void)content;
    (void)senderId;
  }
  virtual void LocalPlayerSpawned(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void LocalPlayerDied(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void PlayerSpawned(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void PlayerDied(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void LocalPlayerUpdate(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void PlayerUpdate(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void PlayerExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                                   const engine::net::MessageInfo& info) {
    (void)pb;
    (void)stream;
    (void)info;
  }
  virtual void Reset(Qek_MainMenu& menu) { (void)menu; }
  virtual void BotWasKilled(Qek_IngameMain& main, Qek_Bot& bot) {
    (void)main;
    (void)bot;
  }
  virtual void BotScoredKill(Qek_IngameMain& main, Qek_Bot& bot, const engine::ValueTextTable& deathInformation) {
    (void)main;
    (void)bot;
    (void)deathInformation;
  }
  virtual void LocalPlayerWasKilled(Qek_IngameMain& main) { (void)main; }
  virtual void LocalPlayerScoredKill(Qek_IngameMain& main, const engine::ValueTextTable& deathInformation) {
    (void)main;
    (void)deathInformation;
  }
  virtual void BotManagerExchangeState(Qek_BotManager& manager, engine::net::NetStream& stream,
                                       const engine::net::MessageInfo& info) {
    (void)manager;
    (void)stream;
    (void)info;
  }
  virtual void BotWasCreated(Qek_BotManager& manager, Qek_Bot& bot) {
    (void)manager;
    (void)bot;
  }
};

}  // namespace game

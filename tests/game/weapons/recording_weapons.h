/*
 * Draw, put-away, quick-use and setup hooks append the weapon's name, the operation and the
 * current device's time to one list, so a test can check which weapon was called, in what order
 * and when. The loadout owns that list, the weapons and the catalogue that names them, and
 * installs the resolvers through which a device finds both. A test builds a loadout, serves it to
 * a device before any player sets up weapons there, flips flags on single weapons to steer the
 * manager, then queries the list.
 */
#pragma once
// Recording test weapons: Qek_WeaponBase subclasses that log every call the weapon manager
// makes, with the game time, and a loadout catalogue of them that the arena's match controller
// can be pointed at ("Test/Loadout").

#include <memory>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/resources.h"
#include "game/match/kz_game_controller.h"
#include "game/weapons/qek_weapon_base.h"
#include "game/weapons/weapons.h"

namespace weapons_test {

// Adds no fields; it lets the setup hooks hand back a non-null record, which the manager tests
// look for in each slot.
struct RecordingRecord : game::Qek_WeaponRuntimeData {};

// One call: the weapon's name, the operation and the game time.
struct Call {
  std::string weapon, op;
  double at;
};

class RecordingWeapon : public game::Qek_WeaponBase {
 public:
  // The log is borrowed and must outlive the weapon. The times of 0.5 s and 0.3 s are what the
  // tests' frame counts and tolerances are worked out from.
  RecordingWeapon(std::string name, int weaponId, std::vector<Call>* log) : log_(log) {
    weaponName = std::move(name);
    id = weaponId;
    drawTime = 0.5f;
    putawayTime = 0.3f;
  }
  // These flags are read afresh at each query, so a test may flip them between two frames.
  bool selectable = true;
  bool quickUse = false;
  bool skipsPutaway = false;

  bool CanBeSelected(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { return selectable; }
  bool SupportsQuickUse(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { return quickUse; }
  bool QuickUseSkipsPutaway(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { return skipsPutaway; }
  float BeginQuickUse(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { return Log("BeginQuickUse", 0.5f); }
  float EndQuickUse(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { return Log("EndQuickUse", 0.5f); }
  void EndQuickUseAfter(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { Log("EndQuickUseAfter"); }
  float BeginQuickUseOthers(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override {
    return Log("BeginQuickUseOthers", 0.5f);
  }
  float EndQuickUseOthers(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override {
    return Log("EndQuickUseOthers", 0.5f);
  }
  void EndQuickUseAfterOthers(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { Log("EndQuickUseAfterOthers"); }
  void DrawWeapon(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { Log("DrawWeapon"); }
  void PutawayWeapon(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { Log("PutawayWeapon"); }
  void PutawayWeaponHide(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { Log("PutawayWeaponHide"); }
  void DrawWeaponOthers(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { Log("DrawWeaponOthers"); }
  void PutawayWeaponOthers(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override { Log("PutawayWeaponOthers"); }
  void PutawayWeaponHideOthers(game::Qek_PlayerBehaviour&, game::QekRuntimeData*) override {
    Log("PutawayWeaponHideOthers");
  }
  std::unique_ptr<game::Qek_WeaponRuntimeData> SetupFirstPerson(game::Qek_PlayerBehaviour&) override {
    Log("SetupFirstPerson");
    return std::make_unique<RecordingRecord>();
  }
  std::unique_ptr<game::Qek_WeaponRuntimeData> SetupThirdPersonOthers(game::Qek_PlayerBehaviour&,
                                                                       game::Qek_WeaponBase*) override {
    Log("SetupThirdPersonOthers");
    return std::make_unique<RecordingRecord>();
  }
  game::WeaponIKValues GetIK(game::Qek_PlayerBehaviour&, engine::anim::Animator*, game::QekRuntimeData*) override {
    return ik;
  }
  game::WeaponIKValues ik;
  // Bools the weapon's stream piece writes (true) and reads.
  int streamedBools = 0;
  // Only the count matters: values read are thrown away. Writer and reader must hold the same
  // count, or the reader takes more or fewer values than were written.
  void ExchangeState(game::Qek_PlayerBehaviour&, engine::net::NetStream& stream, const engine::net::MessageInfo&,
                     game::QekRuntimeData*) override {
    for (int i = 0; i < streamedBools; ++i) {
      if (stream.isWriting()) {
        stream.Write(true);
      } else {
        (void)stream.Read<bool>();
      }
    }
  }

 private:
  float Log(const char* op, float result = 0.0f) {
    // The time is that of the current device, so a hook must run with its device in scope.
    log_->push_back({weaponName, op, engine::Device::Current()->time().time});
    return result;
  }
  std::vector<Call>* log_;
};

// A loadout of recording weapons: "Default" (id 0), "Chosen" (id 7), "Bat", "FragGrenade" and
// "SmokeGrenade"; served to the current device as "Test/Loadout".
struct RecordingLoadout {
  // Each weapon keeps the address of this vector, so the loadout must stay where it was built.
  std::vector<Call> calls;
  std::vector<std::unique_ptr<RecordingWeapon>> weapons;
  game::Weapons catalogue;

  RecordingLoadout() {
    int id = 0;
    for (const char* name : {"Default", "Chosen", "Bat", "FragGrenade", "SmokeGrenade"}) {
      // The ids come out as 0, 7, 200, 300 and 400; tests pass them as creation data or to a
      // replace call.
      weapons.push_back(std::make_unique<RecordingWeapon>(name, id == 1 ? 7 : 100 * id, &calls));
      catalogue.weapons.emplace_back(std::string("Test/") + name);
      ++id;
    }
  }
  // A name that matches no weapon yields the first one, "Default".
  RecordingWeapon& operator[](const std::string& name) {
    for (auto& w : weapons) {
      if (w->weaponName == name) return *w;
    }
    return *weapons[0];
  }
  // Leaves `name` out of the catalogue.
  void Drop(const std::string& name) { std::erase(catalogue.weapons, engine::AssetRef<game::Qek_WeaponBase>("Test/" + name)); }
  // The resolvers capture this loadout and the device by address, so both must live as long as
  // lookups are made.
  void Serve(engine::Device& device) {
    engine::Resources::SetResolver<game::Weapons>(device, [this, &device](const std::string& n) -> game::Weapons* {
      return n == "Test/Loadout" ? &catalogue : engine::Resources::Load<game::Weapons>(device, n);
    });
    engine::Resources::SetResolver<game::Qek_WeaponBase>(device, [this, &device](const std::string& n) -> game::Qek_WeaponBase* {
      // The search goes through all the weapons, not the catalogue, so a dropped weapon still
      // resolves by its name.
      for (auto& w : weapons) {
        if ("Test/" + w->weaponName == n) return w.get();
      }
      return engine::Resources::Load<game::Qek_WeaponBase>(device, n);
    });
    // Only a controller that already exists is pointed at the loadout; serving before the arena is
    // loaded leaves its later controller as it is.
    if (game::kz_GameController* c = game::kz_GameController::Instance()) {
      c->weapons = engine::AssetRef<game::Weapons>("Test/Loadout");
    }
  }
  // The weapons `op` was called on, in order.
  std::vector<std::string> Of(const std::string& op) const {
    // Repeated calls are kept: a weapon drawn twice is listed twice.
    std::vector<std::string> out;
    for (const Call& c : calls) {
      if (c.op == op) out.push_back(c.weapon);
    }
    return out;
  }
  // The time of the last call of `op` on `weapon`, -1 when none.
  double At(const std::string& weapon, const std::string& op) const {
    double at = -1.0;
    for (const Call& c : calls) {
      if (c.weapon == weapon && c.op == op) at = c.at;
    }
    return at;
  }
};

}  // namespace weapons_test

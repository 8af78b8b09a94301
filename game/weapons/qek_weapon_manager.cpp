/*
 * Runs a player's weapon slots: it builds the weapons at set-up, changes the one in the hands,
 * plays quick-use items, streams the choice to other devices and passes calls on to the current
 * weapon. The state is in the player's record, so a set-up must run first; without a record the
 * methods do nothing or give fallback answers. Slot keys and the stream set a desired weapon, and
 * the frame updates bring the current one there through timed phases. The owner's copy has a Local
 * record and other devices a Remote one, and the record found decides which code acts.
 */
#include "game/weapons/qek_weapon_manager.h"

#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_ui_manager.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/crosshair.h"
#include "game/weapons/qek_asset_coroutine_helper.h"
#include "game/weapons/qek_modern_grenade_script.h"
#include "game/weapons/qek_modern_melee_script.h"
#include "game/weapons/qek_modern_weapon_script.h"
#include "game/weapons/weapons.h"

namespace game {

namespace {

constexpr const char* kNoNextWeapon = "Could not find next weapon! This is not allowed!";
using Base = WeaponManagerControllerBaseRuntimeData;
using Local = WeaponManagerControllerRuntimeData;
using Remote = WeaponManagerControllerOthersRuntimeData;

// The timers in the record are absolute end times on this clock, so a wait is over once Now()
// reaches the stored value, and 0 counts as already over.
float Now() { return static_cast<float>(engine::Device::Current()->time().time); }
float Dt() { return static_cast<float>(engine::Device::Current()->time().dt); }

// The cast to the common base accepts local and remote records alike, so methods built on it work
// on any copy. LocalRecord is for code meant for the owner or a bot.
Base* Record(Qek_PlayerBehaviour& pb) { return dynamic_cast<Base*>(pb.customWeaponManagerData.get()); }
Local* LocalRecord(Qek_PlayerBehaviour& pb) { return pb.customWeaponManagerData.As<Local>(); }

// Both the UI manager and its crosshair may be absent, and then nothing happens.
void HideCrosshair() {
  kz_UIManager* ui = kz_UIManager::Instance();
  if (ui != nullptr && ui->crosshair) ui->crosshair->DisplayCrosshair(0.0f);
}

// The weapon of a reference and its record; null for an empty reference.
Qek_WeaponBase* W(WeaponReference* ref) { return ref != nullptr ? ref->behaviour : nullptr; }
// Can be null even when the reference has a weapon, because a weapon may make no record.
QekRuntimeData* R(WeaponReference* ref) { return ref != nullptr ? ref->runtimeData.get() : nullptr; }

// An empty reference counts as not selectable, so callers can pass the result of At() without
// testing it.
bool Selectable(Qek_PlayerBehaviour& pb, WeaponReference* ref) {
  return W(ref) != nullptr && W(ref)->CanBeSelected(pb, R(ref));
}

// An empty reference takes no time, so a switch to or from an empty slot does not wait.
float DrawTime(WeaponReference* ref) { return W(ref) != nullptr ? W(ref)->drawTime : 0.0f; }
float PutawayTime(WeaponReference* ref) { return W(ref) != nullptr ? W(ref)->putawayTime : 0.0f; }

void Draw(Qek_PlayerBehaviour& pb, WeaponReference* ref, bool remote) {
  if (Qek_WeaponBase* w = W(ref)) remote ? w->DrawWeaponOthers(pb, R(ref)) : w->DrawWeapon(pb, R(ref));
}
void Putaway(Qek_PlayerBehaviour& pb, WeaponReference* ref, bool remote) {
  if (Qek_WeaponBase* w = W(ref)) remote ? w->PutawayWeaponOthers(pb, R(ref)) : w->PutawayWeapon(pb, R(ref));
}
// Second half of a put-away, kept apart from Putaway so that the animation time can pass between
// the two.
void PutawayHide(Qek_PlayerBehaviour& pb, WeaponReference* ref, bool remote) {
  if (Qek_WeaponBase* w = W(ref)) remote ? w->PutawayWeaponHideOthers(pb, R(ref)) : w->PutawayWeaponHide(pb, R(ref));
}

// The first selectable weapon of the highest slot that has one.
bool FallbackSearch(Qek_PlayerBehaviour& pb, Base& d, WeaponPair& found) {
  bool any = false;
  for (int s = 0; s < static_cast<int>(d.weaponsInUse.size()); ++s) {
    auto& weapons = d.weaponsInUse[static_cast<std::size_t>(s)].weaponsInSlot;
    for (int i = 0; i < static_cast<int>(weapons.size()); ++i) {
      if (Selectable(pb, &weapons[static_cast<std::size_t>(i)])) {
        // Overwritten by each later slot with a match: when slots 0, 1 and 3 have a selectable
        // first weapon, this goes {0, 0}, {1, 0}, {3, 0} and ends at slot 3.
        found = {s, i};
        any = true;
        // Leaves just the inner loop: the first match wins within a slot, while the search goes on
        // to the higher slots.
        break;
      }
    }
  }
  // When this is false `found` was not written, so callers must test the answer before they use
  // the pair.
  return any;
}

}  // namespace

// The pairs can be {-1, -1} or numbers read from the stream, so both indices are checked and a bad
// one gives null. The pointer leads into the slot's vector and must not be kept across a change of
// that vector.
WeaponReference* WeaponManagerControllerBaseRuntimeData::At(const WeaponPair& at) {
  if (at[0] < 0 || at[0] >= static_cast<int>(weaponsInUse.size())) return nullptr;
  auto& weapons = weaponsInUse[static_cast<std::size_t>(at[0])].weaponsInSlot;
  if (at[1] < 0 || at[1] >= static_cast<int>(weapons.size())) return nullptr;
  return &weapons[static_cast<std::size_t>(at[1])];
}

// Clears the switch fields along with the quick-use ones, so no old timer or phase is left over.
// The current and desired weapons are kept; if they differ, the next frame update starts a normal
// switch.
void WeaponManagerControllerBaseRuntimeData::EndQuickUse() {
  quickUseInProgress = false;
  desiredQuickUse = {-1, -1};
  quickUseSyncButtonWaitOver = false;
  switchNextEnd = 0.0f;
  switchPhase = 0;
  switchInProgress = false;
  quickUseState = 0;
}

// --- Set-up ------------------------------------------------------------------------------------

void Qek_ModernWeaponManager::SetupManager(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) {
  // Dropping the old record first makes GetOrCreate start from a fresh one, with no weapons or
  // timers from an earlier set-up.
  pb.customWeaponManagerData.Reset();
  Local& d = pb.customWeaponManagerData.GetOrCreate<Local>();
  HideCrosshair();
  // Every key starts as released, so one that is already held counts as a press when it is first
  // polled.
  d.lastInputIDs.assign(pb.input ? pb.input->weaponSlotUses.size() : 0, false);
  CommonSetup(pb, d, data, false);
}

void Qek_ModernWeaponManager::SetupManagerOthers(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) {
  pb.customWeaponManagerData.Reset();
  // With a Remote record the owner-only methods find no local record on this copy and stay idle.
  CommonSetup(pb, pb.customWeaponManagerData.GetOrCreate<Remote>(), data, true);
}

void Qek_ModernWeaponManager::SetupManagerBot(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) {
  // Built for the framework's bots, which the team match does not have: it takes the loadout
  // list with the same index and id checks as a replace.
  pb.customWeaponManagerData.Reset();
  // A bot gets a Local record too, and CustomUpdateOthers recognises a bot by it.
  Local& d = pb.customWeaponManagerData.GetOrCreate<Local>();
  d.lastInputIDs.assign(pb.input ? pb.input->weaponSlotUses.size() : 0, false);
  std::int32_t n = 0;
  // The entry count is in data[1] and the entries begin at data[2]. A missing or non-numeric count
  // leaves n at 0, which gives a bot without weapons.
  if (data.size() > 1) data[1].TryGet(n);
  engine::Log::Info("[Weapon Manager] Setup Local (BOT) Begins With " + std::to_string(n) + " Weapons");
  kz_GameController* controller = kz_GameController::Instance();
  const Weapons* catalogue = controller != nullptr ? controller->weapons.get() : nullptr;
  d.weaponsInUse.clear();
  d.weaponsInUse.resize(SlotsAmount);
  // The array's size also limits the loop: with n = 5 and four elements, just i = 0 and i = 1 are
  // read.
  for (std::int32_t i = 0; i < n && static_cast<std::size_t>(i) + 2 < data.size(); ++i) {
    engine::ValueTextTable entry;
    // A slot left at -1, because the entry is no table or lacks the key, fails the range check
    // below.
    std::int32_t slot = -1, id = -1;
    if (data[static_cast<std::size_t>(i) + 2].TryGet(entry)) {
      if (auto it = entry.find("slot"); it != entry.end()) it->second.TryGet(slot);
      if (auto it = entry.find("id"); it != entry.end()) it->second.TryGet(id);
    }
    Qek_WeaponBase* weapon = catalogue != nullptr ? catalogue->GetById(id) : nullptr;
    if (slot < 0 || slot >= SlotsAmount || weapon == nullptr) {
      engine::Log::Error("[Weapon Manager] Bot weapon entry " + std::to_string(i) + " is not valid and is skipped");
      continue;
    }
    weapon->SetupValues(id);
    WeaponReference ref;
    ref.behaviour = weapon;
    ref.runtimeData = weapon->SetupFirstPerson(pb);
    weapon->SetupThirdPerson(pb, dynamic_cast<Qek_ModernWeaponScript*>(weapon), ref.runtimeData.get());
    // The move hands over ownership, but the record stays at the same address, so a pointer to it
    // from the set-up calls remains valid.
    d.weaponsInUse[static_cast<std::size_t>(slot)].weaponsInSlot.push_back(std::move(ref));
  }
  // The lowest slot that allows equipping and holds a weapon is drawn. If there is none, no switch
  // starts.
  for (int s = 0; s < SlotsAmount; ++s) {
    const bool equip = static_cast<std::size_t>(s) < slotConfiguration.size() && slotConfiguration[s].enableEquipping;
    WeaponReference* first = d.At({s, 0});
    if (!equip || first == nullptr) continue;
    Draw(pb, first, false);
    d.currentWeapon = {s, 0};
    d.desiredWeapon = d.currentWeapon;
    d.switchPhase = 1;
    d.switchInProgress = true;
    d.switchNextEnd = Now() + DrawTime(first);
    break;
  }
}

// Gives each slot exactly one reference and starts drawing the first weapon. `data[0]` is the id
// of the chosen gun, and `remote` selects third-person set-up and drawing. A bad id or a missing
// weapon is logged and never stops the set-up.
void Qek_ModernWeaponManager::CommonSetup(Qek_PlayerBehaviour& pb, Base& d, const engine::ValueArray& data, bool remote) {
  kz_GameController* controller = kz_GameController::Instance();
  const Weapons* catalogue = controller != nullptr ? controller->weapons.get() : nullptr;
  // Stays -1 when there is no creation data: slot 1 then gets weapon 0 and the player starts with
  // slot 0.
  int gunID = -1;
  if (!data.empty()) {
    std::int32_t id = 0;
    if (!data[0].TryGet(id)) {
      engine::Log::Error("[Weapon Manager] The chosen gun of the creation data is not a number; gun 0 is used");
      gunID = 0;
    } else if (catalogue == nullptr) {
      // There is nothing to check the id against, and the slots stay empty in any case.
      gunID = id;
    } else if (catalogue->GetById(id) == nullptr) {
      engine::Log::Error("[Weapon Manager] The chosen gun " + std::to_string(id) + " is not in the catalogue; gun 0 is used");
      gunID = 0;
    } else {
      gunID = id;
    }
  }
  engine::Log::Info("[Weapon Manager] Setup Local Begins With " + std::to_string(gunID > 0 ? 2 : 1) + " Weapons");
  d.weaponsInUse.clear();
  d.weaponsInUse.resize(SlotsAmount);
  // Turns a catalogue name into an id. Without the weapon or the catalogue the result is empty,
  // and so is the slot.
  const auto idNamed = [&](const char* name) {
    const Qek_WeaponBase* w = catalogue != nullptr ? catalogue->GetByName(name) : nullptr;
    return w != nullptr ? std::optional<int>(w->id) : std::nullopt;
  };
  const std::optional<int> ids[SlotsAmount] = {0, gunID < 0 ? 0 : gunID, idNamed("Bat"), idNamed("FragGrenade"),
                                               idNamed("SmokeGrenade")};
  // Indexed like `ids` and used for the error text, so the two lists must keep the same order.
  const char* names[SlotsAmount] = {"id 0", "the chosen gun", "\"Bat\"", "\"FragGrenade\"", "\"SmokeGrenade\""};
  if (catalogue == nullptr) {
    engine::Log::Error("[Weapon Manager] The level has no weapon catalogue; every slot stays empty");
  }
  for (int i = 0; i < SlotsAmount; ++i) {
    WeaponReference ref;
    Qek_WeaponBase* weapon = ids[i] && catalogue != nullptr ? catalogue->GetById(*ids[i]) : nullptr;
    if (weapon == nullptr && catalogue == nullptr) {
      // Said once above.
    } else if (weapon == nullptr) {
      engine::Log::Error(std::string("[Weapon Manager] The level's catalogue has no weapon ") + names[i] + " for slot " +
                         std::to_string(i) + "; the slot stays empty");
    } else {
      weapon->SetupValues(*ids[i]);
      ref.behaviour = weapon;
      Qek_WeaponBase* firearm = dynamic_cast<Qek_ModernWeaponScript*>(weapon) != nullptr ? weapon : nullptr;
      if (!remote) {
        // The first-person set-up makes the record that the third-person set-up is then given, so
        // these two calls cannot change places.
        ref.runtimeData = weapon->SetupFirstPerson(pb);
        weapon->SetupThirdPerson(pb, firearm, ref.runtimeData.get());
      } else {
        ref.runtimeData = weapon->SetupThirdPersonOthers(pb, firearm);
      }
    }
    // Pushed even without a weapon, so index 0 exists in every slot and a later replace finds a
    // reference to fill.
    d.weaponsInUse[static_cast<std::size_t>(i)].weaponsInSlot.push_back(std::move(ref));
  }
  // A chosen gun of 7 starts in slot 1. A chosen gun of 0, or none, starts in slot 0.
  const int s = gunID > 0 ? 1 : 0;
  WeaponReference* first = d.At({s, 0});
  Draw(pb, first, remote);
  d.currentWeapon = {s, 0};
  d.desiredWeapon = d.currentWeapon;
  // Phase 1 is the draw half of a switch. Starting there avoids a put-away for a weapon that was
  // never out.
  d.switchPhase = 1;
  d.switchInProgress = true;
  d.switchNextEnd = Now() + DrawTime(first);
}

// --- Owner's frame -----------------------------------------------------------------------------

bool Qek_ModernWeaponManager::KeyHeld(Qek_PlayerBehaviour& pb, int id) const {
  // A missing input, a negative key id and one past the end of the list all count as released.
  return pb.input && id >= 0 && static_cast<std::size_t>(id) < pb.input->weaponSlotUses.size() &&
         pb.input->weaponSlotUses[static_cast<std::size_t>(id)];
}

// One frame of the owner's copy. Keys come first, so a press acts in the same frame, then
// animation and the holder, and at the end just one of three: the quick use, the switch or the
// weapon's own update. The weapon is therefore not updated while either of the others runs.
void Qek_ModernWeaponManager::CustomUpdate(Qek_PlayerBehaviour& pb) {
  Local* d = LocalRecord(pb);
  if (d == nullptr) return;
  // The input may list more keys than it did at set-up. Without this the new ones would be
  // ignored, as `edge` skips ids past the end.
  if (pb.input && d->lastInputIDs.size() < pb.input->weaponSlotUses.size()) {
    d->lastInputIDs.resize(pb.input->weaponSlotUses.size(), false);
  }
  const auto config = [&](int i) -> const WeaponManagerSlot* {
    return static_cast<std::size_t>(i) < slotConfiguration.size() ? &slotConfiguration[static_cast<std::size_t>(i)]
                                                                  : nullptr;
  };
  // An edge of key `id` against the last frame's value; the value is stored on every change.
  const auto edge = [&](int id, bool& pressed) {
    pressed = false;
    if (id < 0 || static_cast<std::size_t>(id) >= d->lastInputIDs.size()) return false;
    const bool now = KeyHeld(pb, id);
    if (now == d->lastInputIDs[static_cast<std::size_t>(id)]) return false;
    // Storing the value uses up the change: a second query for the same key in this frame reports
    // nothing, so if two slots share a key the first one reached gets the press.
    d->lastInputIDs[static_cast<std::size_t>(id)] = now;
    pressed = now;
    return true;
  };
  // 1. Slot keys.
  for (int i = 0; i < SlotsAmount; ++i) {
    const WeaponManagerSlot* c = config(i);
    // During a quick use the slot keys are not polled and keep their old values. A key pressed in
    // that time and still held counts as a press once the quick use is over.
    if (c == nullptr || !c->enableEquipping || c->equippingInputID < 0 || d->quickUseInProgress) continue;
    bool pressed = false;
    if (!edge(c->equippingInputID, pressed) || !pressed) continue;
    auto& weapons = d->weaponsInUse[static_cast<std::size_t>(i)].weaponsInSlot;
    if (i == d->desiredWeapon[0]) {
      // Pressing the key of the slot already wanted steps through its weapons: with three of them,
      // index 2 goes to 3 and wraps to 0. With one weapon the index stays 0.
      int next = d->desiredWeapon[1] + 1;
      if (next >= static_cast<int>(weapons.size())) next = 0;
      if (Selectable(pb, d->At({i, next}))) {
        d->desiredWeapon[1] = next;
        break;
      }
    } else if (Selectable(pb, d->At({i, 0}))) {
      // Another slot is entered at its first weapon. This records the wish only; the switch starts
      // at the end of the method.
      d->desiredWeapon = {i, 0};
      break;
    }
  }
  // 2. Quick-use start.
  if (d->currentWeapon[0] == d->desiredWeapon[0] && !d->quickUseInProgress && !d->switchInProgress) {
    for (int i = 0; i < SlotsAmount; ++i) {
      const WeaponManagerSlot* c = config(i);
      if (c == nullptr || !c->enableQuickUse) continue;
      WeaponSlotReference& slot = d->weaponsInUse[static_cast<std::size_t>(i)];
      bool pressed = false;
      if (c->quickUseIterationKey >= 0 && edge(c->quickUseIterationKey, pressed) && pressed) {
        // Steps to the slot's next item and wraps: with two items, index 1 goes to 2 and back to
        // 0. An empty slot also ends at 0.
        if (++slot.selectedQuickUse >= static_cast<int>(slot.weaponsInSlot.size())) slot.selectedQuickUse = 0;
      }
      if (c->quickUseInputID >= 0 && edge(c->quickUseInputID, pressed) && pressed) {
        WeaponReference* item = d->At({i, slot.selectedQuickUse});
        if (W(item) != nullptr && W(item)->SupportsQuickUse(pb, R(item))) {
          d->desiredQuickUse = {i, slot.selectedQuickUse};
          d->quickUseInProgress = true;
          d->quickUseState = 0;
          // Already over, so state 0 runs further down in this same frame.
          d->quickUseOverAt = Now();
          break;
        }
      }
    }
  }
  // 3. Presentation.
  WeaponReference* current = d->Current();
  // Placed before the early returns below, so the weapon is animated during a switch or a quick
  // use as well.
  if (Qek_WeaponBase* w = W(current)) {
    Qek_MovementBase* m = pb.movement.get();
    w->AnimateWeapon(pb, R(current), m != nullptr ? m->GetCurrentWeaponMoveAnimation(pb) : 0,
                     m != nullptr ? m->GetCurrentWalkAnimationSpeed(pb) : 0.0f);
  }
  // 4. Weapon holder.
  if (engine::Transform* holder = pb.weaponsGo.get()) {
    Qek_MouseLookBase* look = pb.looking.get();
    const engine::Vector3 offset = look != nullptr ? look->GetWeaponOffset(pb) : engine::Vector3::zero;
    const engine::Quaternion turn = look != nullptr ? look->GetWeaponRotationOffset(pb) : engine::Quaternion::identity;
    // The share of the remaining way covered in this frame: at a speed of 5 and a frame of 0.02 s
    // it is 0.1, so the holder slows down as it nears the target. For the position it is clamped,
    // because a long frame could otherwise carry the holder past it.
    const float f = Dt() * weaponPositionChangeSpeed;
    holder->SetLocalPosition(engine::Vector3::Lerp(holder->localPosition(), offset, engine::Mathf::Clamp01(f)));
    holder->SetLocalRotation(engine::Quaternion::Slerp(holder->localRotation(), turn, f));
  }
  // 5.-7.
  if (d->quickUseInProgress) {
    LocalQuickUseStep(pb, *d, false);
    return;
  }
  if (d->switchInProgress) {
    SwitchStep(pb, *d, false);
    return;
  }
  if (Qek_WeaponBase* w = W(current)) w->CalculateWeaponUpdate(pb, R(current));
  // Tested last, so the old weapon still gets its update in the frame that starts the switch.
  // SwitchStep takes over from the next frame.
  if (d->desiredWeapon != d->currentWeapon) {
    d->switchInProgress = true;
    d->switchNextEnd = Now() + PutawayTime(current);
    d->switchPhase = 0;
    Putaway(pb, current, false);
    HideCrosshair();
  }
}

// Phase 0 waits for the put-away and phase 1 for the draw. With both times at 0.5, a switch begun
// at 10.0 hides the old weapon and draws the new one at 10.5, and ends at 11.0.
void Qek_ModernWeaponManager::SwitchStep(Qek_PlayerBehaviour& pb, Base& d, bool remote) {
  if (Now() < d.switchNextEnd) return;
  if (d.switchPhase == 1) {
    d.switchNextEnd = 0.0f;
    d.switchPhase = 0;
    d.switchInProgress = false;
    return;
  }
  PutawayHide(pb, d.Current(), remote);
  // Read when the put-away is over, not when it began, so a slot key pressed meanwhile still
  // decides what is drawn. A later change waits for the draw to end and then starts another
  // switch.
  d.currentWeapon = d.desiredWeapon;
  Draw(pb, d.Current(), remote);
  d.switchPhase = 1;
  d.switchNextEnd = Now() + DrawTime(d.Current());
}

// Runs a quick use as timed states, at most one per call: 0 puts the weapon away, 1 hides it and
// begins the item, 2 ends the item once the key allows it, 3 brings a weapon back and 4 closes.
// `bot` selects the third-person put-away and draw calls.
void Qek_ModernWeaponManager::LocalQuickUseStep(Qek_PlayerBehaviour& pb, Base& d, bool bot) {
  if (Now() < d.quickUseOverAt) return;
  WeaponReference* item = d.At(d.desiredQuickUse);
  WeaponReference* current = d.Current();
  Qek_WeaponBase* itemWeapon = W(item);
  switch (d.quickUseState) {
    case 0:
      if (!bot && itemWeapon != nullptr && itemWeapon->QuickUseSkipsPutaway(pb, R(item))) {
        HideCrosshair();
        // No put-away is played and no time passes, but state 1 still hides the current weapon.
        d.quickUseOverAt = Now();
      } else {
        Putaway(pb, current, bot);
        HideCrosshair();
        d.quickUseOverAt = Now() + PutawayTime(current);
      }
      d.quickUseState = 1;
      break;
    case 1:
      PutawayHide(pb, current, bot);
      // The item itself says how many seconds its beginning takes; state 2 is held back for that
      // long.
      d.quickUseOverAt = Now() + (itemWeapon != nullptr ? itemWeapon->BeginQuickUse(pb, R(item)) : 0.0f);
      d.quickUseState = 2;
      break;
    case 2: {
      // A slot of -1 becomes a huge unsigned number, fails the test on the next line and gives key
      // -1, which counts as released.
      const std::size_t slot = static_cast<std::size_t>(d.desiredQuickUse[0]);
      const int key = slot < slotConfiguration.size() ? slotConfiguration[slot].quickUseInputID : -1;
      const bool waits = itemWeapon == nullptr || itemWeapon->WaitForQuickUseButtonRelease();
      // On the owner's copy this leaves the state at 2 while the key is held, so the test is
      // repeated each frame until the release.
      if (waits && (bot || KeyHeld(pb, key))) return;
      // Sent by ExchangeState. Other devices do not know the key and need this flag to leave their
      // own state 2.
      d.quickUseSyncButtonWaitOver = true;
      d.quickUseOverAt = Now() + (itemWeapon != nullptr ? itemWeapon->EndQuickUse(pb, R(item)) : 0.0f);
      d.quickUseState = 3;
      break;
    }
    case 3: {
      if (itemWeapon != nullptr) itemWeapon->EndQuickUseAfter(pb, R(item));
      if (Selectable(pb, current)) {
        // Has to be read before the next line makes the slots equal. From {0, 0}, a desired {0, 1}
        // is taken whole, while a desired {1, 2} gives {1, 0}, and a normal switch then covers the
        // remaining difference.
        const bool sameSlot = d.currentWeapon[0] == d.desiredWeapon[0];
        d.currentWeapon[0] = d.desiredWeapon[0];
        if (sameSlot) d.currentWeapon[1] = d.desiredWeapon[1];
        else d.currentWeapon[1] = 0;
      } else {
        WeaponPair found{};
        if (FallbackSearch(pb, d, found)) {
          // Both pairs move together, so no further switch follows the quick use.
          d.desiredWeapon = found;
          d.currentWeapon = found;
        } else {
          engine::Log::Error(kNoNextWeapon);
        }
      }
      // Looks the weapon up again, because `current` still points at the one held before the pair
      // changed.
      Draw(pb, d.Current(), bot);
      d.quickUseOverAt = Now() + DrawTime(d.Current());
      d.quickUseState = 4;
      break;
    }
    default:
      d.EndQuickUse();
      break;
  }
}

// Moves the owner straight to the weapon the fallback search finds. If nothing is selectable, the
// error is logged and the record stays unchanged.
void Qek_ModernWeaponManager::ForceUnselectCurrentWeapon(Qek_PlayerBehaviour& pb) {
  Local* d = LocalRecord(pb);
  if (d == nullptr) return;
  engine::Log::Info("[Weapon Manager] Forcing unselect of current weapon!");
  WeaponPair found{};
  if (!FallbackSearch(pb, *d, found)) {
    engine::Log::Error(kNoNextWeapon);
    return;
  }
  d->desiredWeapon = found;
  d->currentWeapon = found;
  // An end time of 0 has already passed, so the next SwitchStep draws the found weapon without a
  // put-away wait.
  d->switchNextEnd = 0.0f;
  d->switchPhase = 0;
  d->switchInProgress = true;
  HideCrosshair();
}

// --- Other devices -------------------------------------------------------------------------------

void Qek_ModernWeaponManager::RemoteQuickUseStep(Qek_PlayerBehaviour& pb, Base& d) {
  // Same states and timing as the owner's step, played with the calls for other players' bodies.
  // The crosshair is left alone, since it belongs to this device's own player.
  if (Now() < d.quickUseOverAt) return;
  WeaponReference* item = d.At(d.desiredQuickUse);
  WeaponReference* current = d.Current();
  Qek_WeaponBase* itemWeapon = W(item);
  switch (d.quickUseState) {
    case 0:
      if (itemWeapon != nullptr && itemWeapon->QuickUseSkipsPutaway(pb, R(item))) {
        d.quickUseOverAt = Now();
      } else {
        Putaway(pb, current, true);
        d.quickUseOverAt = Now() + PutawayTime(current);
      }
      d.quickUseState = 1;
      break;
    case 1:
      PutawayHide(pb, current, true);
      d.quickUseOverAt = Now() + (itemWeapon != nullptr ? itemWeapon->BeginQuickUseOthers(pb, R(item)) : 0.0f);
      d.quickUseState = 2;
      break;
    case 2:
      // The release of the key is known here only through the streamed flag; an item that does not
      // wait for the release goes on without it.
      if ((itemWeapon == nullptr || itemWeapon->WaitForQuickUseButtonRelease()) && !d.quickUseSyncButtonWaitOver) return;
      d.quickUseOverAt = Now() + (itemWeapon != nullptr ? itemWeapon->EndQuickUseOthers(pb, R(item)) : 0.0f);
      d.quickUseState = 3;
      break;
    case 3:
      if (itemWeapon != nullptr) itemWeapon->EndQuickUseAfterOthers(pb, R(item));
      // The pair is not changed here. If the stream has brought another desired weapon, a normal
      // switch follows once the quick use has ended.
      Draw(pb, current, true);
      d.quickUseOverAt = Now() + DrawTime(current);
      d.quickUseState = 4;
      break;
    default:
      d.EndQuickUse();
      break;
  }
}

// Frame update for remote copies and bots. It starts switches as the owner's update does, but
// reads no keys and leaves the crosshair alone.
void Qek_ModernWeaponManager::CustomUpdateOthers(Qek_PlayerBehaviour& pb) {
  Base* d = Record(pb);
  if (d == nullptr) return;
  const bool bot = pb.customWeaponManagerData.As<Local>() != nullptr;
  if (d->quickUseInProgress) {
    bot ? LocalQuickUseStep(pb, *d, true) : RemoteQuickUseStep(pb, *d);
    return;
  }
  // The stream can clear quickUseInProgress before the local steps reach their end. Resetting the
  // state makes the next quick use begin at 0 and not in the middle.
  d->quickUseState = 0;
  if (d->switchInProgress) {
    SwitchStep(pb, *d, true);
    return;
  }
  WeaponReference* current = d->Current();
  if (Qek_WeaponBase* w = W(current)) w->CalculateWeaponUpdateOthers(pb, R(current));
  if (d->desiredWeapon != d->currentWeapon) {
    d->switchInProgress = true;
    d->switchNextEnd = Now() + PutawayTime(current);
    d->switchPhase = 0;
    Putaway(pb, current, true);
  }
}

// --- Hands, stream and questions -----------------------------------------------------------------

WeaponReference* Qek_ModernWeaponManager::InHands(Base& d) {
  // The state is advanced before each wait, so 1 already covers the put-away time. At 0 and 4 the
  // current weapon counts, because it has not left yet or is being drawn again.
  if (d.quickUseInProgress && d.quickUseState >= 1 && d.quickUseState <= 3) return d.At(d.desiredQuickUse);
  return d.Current();
}

void Qek_ModernWeaponManager::FirstThirdPersonChanged(Qek_PlayerBehaviour& pb, Qek_GameInformation::Perspective perspective) {
  Local* d = LocalRecord(pb);
  if (d == nullptr) return;
  // During a quick use the item has to follow the change of view, not the weapon that was put
  // away.
  WeaponReference* ref = InHands(*d);
  if (Qek_WeaponBase* w = W(ref)) w->FirstThirdPersonChanged(pb, perspective, R(ref));
}

// Moves the left hand to the target the weapon names and blends its influence in and out. Without
// a target the goal position is not touched and only the weight fades.
void Qek_ModernWeaponManager::OnAnimatorIKCallback(Qek_PlayerBehaviour& pb, engine::anim::Animator* animator) {
  Base* d = Record(pb);
  if (d == nullptr || animator == nullptr) return;
  WeaponReference* ref = InHands(*d);
  Qek_WeaponBase* w = W(ref);
  const WeaponIKValues values = w != nullptr ? w->GetIK(pb, animator, R(ref)) : WeaponIKValues::empty;
  engine::Transform* target = values.leftHandIK.get();
  if (target != nullptr) {
    animator->SetIKPosition(engine::anim::AvatarIKGoal::LeftHand, target->position());
    animator->SetIKRotation(engine::anim::AvatarIKGoal::LeftHand, target->rotation());
  }
  // A switch releases the hand too, as the weapon it would hold is being put away or drawn.
  const bool reach = w != nullptr && !d->switchInProgress && values.canUseIK && target != nullptr;
  const float goal = reach ? 1.0f : 0.0f;
  // The hand takes hold slowly and lets go fast. In a frame of 0.02 s the weight covers 3 * 0.02 =
  // 0.06 of the way to 1, but 20 * 0.02 = 0.4 of the way to 0, so a full weight drops to 0.6.
  const float rate = reach ? 3.0f : 20.0f;
  d->leftHandIKWeight = engine::Mathf::Lerp(d->leftHandIKWeight, goal, Dt() * rate);
  animator->SetIKPositionWeight(engine::anim::AvatarIKGoal::LeftHand, d->leftHandIKWeight);
  animator->SetIKRotationWeight(engine::anim::AvatarIKGoal::LeftHand, d->leftHandIKWeight);
}

// The layout is four 32-bit numbers, two flags and then the current weapon's own data. Writer and
// reader must keep the same order and types.
void Qek_ModernWeaponManager::ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                                            const engine::net::MessageInfo& info) {
  Base* d = Record(pb);
  if (stream.isWriting()) {
    Local* local = LocalRecord(pb);
    if (local == nullptr) {
      // Without a local record the same six values are still written, so the reader finds the
      // layout it expects.
      for (int i = 0; i < 4; ++i) stream.Write(std::int32_t{0});
      stream.Write(false);
      stream.Write(false);
      return;
    }
    for (int v : {local->desiredWeapon[0], local->desiredWeapon[1], local->desiredQuickUse[0], local->desiredQuickUse[1]}) {
      stream.Write(static_cast<std::int32_t>(v));
    }
    stream.Write(local->quickUseInProgress);
    stream.Write(local->quickUseSyncButtonWaitOver);
    WeaponReference* current = local->Current();
    if (Qek_WeaponBase* w = W(current)) w->ExchangeState(pb, stream, info, R(current));
    return;
  }
  // Read before the record is tested, so these values leave the stream even when they cannot be
  // used. The initialisers run from left to right, which keeps the order of writing.
  const std::int32_t a = stream.Read<std::int32_t>(), b = stream.Read<std::int32_t>();
  const std::int32_t c = stream.Read<std::int32_t>(), e = stream.Read<std::int32_t>();
  const bool inProgress = stream.Read<bool>(), waitOver = stream.Read<bool>();
  if (d == nullptr) return;
  // The current weapon is not set from the stream: CustomUpdateOthers sees the difference and
  // plays the put-away and the draw.
  d->desiredWeapon = {a, b};
  d->desiredQuickUse = {c, e};
  d->quickUseInProgress = inProgress;
  d->quickUseSyncButtonWaitOver = waitOver;
  WeaponReference* current = d->Current();
  if (Qek_WeaponBase* w = W(current)) w->ExchangeState(pb, stream, info, R(current));
}

// Owner-only questions: the current weapon's answer, or the value in the comment without a
// local record.
#define BC_CURRENT(pb, fallback, call)          \
  Local* d = LocalRecord(pb);                   \
  WeaponReference* ref = d != nullptr ? d->Current() : nullptr; \
  Qek_WeaponBase* w = W(ref);                   \
  return w != nullptr ? w->call : fallback

// The fallback also serves when the current slot is empty. The macro declares `d`, `ref` and `w`
// and returns, so each use has to be a whole function body; that is also why the call can mention
// `ref`.
int Qek_ModernWeaponManager::WeaponState(Qek_PlayerBehaviour& pb) { BC_CURRENT(pb, 0, WeaponState(pb, R(ref))); }
bool Qek_ModernWeaponManager::ForceIntoFirstPerson(Qek_PlayerBehaviour& pb) {
  BC_CURRENT(pb, false, ForceIntoFirstPerson(pb, R(ref)));
}
float Qek_ModernWeaponManager::AimInTime(Qek_PlayerBehaviour& pb) { BC_CURRENT(pb, 0.5f, AimInTime(pb, R(ref))); }
int Qek_ModernWeaponManager::WeaponType(Qek_PlayerBehaviour& pb) { BC_CURRENT(pb, 0, GetWeaponType(pb, R(ref))); }
bool Qek_ModernWeaponManager::IsAiming(Qek_PlayerBehaviour& pb) { BC_CURRENT(pb, false, IsWeaponAiming(pb, R(ref))); }
float Qek_ModernWeaponManager::CurrentMovementMultiplier(Qek_PlayerBehaviour& pb) {
  BC_CURRENT(pb, 1.0f, SpeedMultiplier(pb, R(ref)));
}
float Qek_ModernWeaponManager::CurrentSensitivity(Qek_PlayerBehaviour& pb) { BC_CURRENT(pb, 1.0f, Sensitivity(pb, R(ref))); }
#undef BC_CURRENT

bool Qek_ModernWeaponManager::CanRun(Qek_PlayerBehaviour& pb) {
  Local* d = LocalRecord(pb);
  // A switch stops the owner from running, a quick use does not. A copy without a local record is
  // not held back.
  return d == nullptr || !d->switchInProgress;
}

bool Qek_ModernWeaponManager::IsMelee(Qek_PlayerBehaviour& pb) {
  Local* d = LocalRecord(pb);
  // Judged by the class of the weapon asset, so the slot does not matter and a null weapon gives
  // false.
  return d != nullptr && dynamic_cast<Qek_ModernMeleeScript*>(W(d->Current())) != nullptr;
}

void Qek_ModernWeaponManager::OnAmmoPickup(Qek_PlayerBehaviour& pb, int amount) {
  // The chosen gun takes the ammunition whatever is in the hands.
  Local* d = LocalRecord(pb);
  // CommonSetup puts the chosen gun at {1, 0}. The cast below fails when that place is empty or
  // holds no firearm, and the ammunition is then ignored.
  WeaponReference* ref = d != nullptr ? d->At({1, 0}) : nullptr;
  if (auto* gun = dynamic_cast<Qek_ModernWeaponScript*>(W(ref))) gun->OnAmmoPickup(pb, amount, R(ref));
}

// Unlike the overload with an amount, this one goes to the weapon currently selected, which
// decides what to do with the pick-up.
void Qek_ModernWeaponManager::OnAmmoPickup(Qek_PlayerBehaviour& pb, Qek_AmmoPickup* pickup) {
  Local* d = LocalRecord(pb);
  WeaponReference* ref = d != nullptr ? d->Current() : nullptr;
  if (Qek_WeaponBase* w = W(ref)) w->OnAmmoPickup(pb, pickup, R(ref));
}

void Qek_ModernWeaponManager::OnControllerColliderHitRelay(Qek_PlayerBehaviour& pb,
                                                           const engine::physics::ControllerColliderHit& hit) {
  Local* d = LocalRecord(pb);
  WeaponReference* ref = d != nullptr ? d->Current() : nullptr;
  if (Qek_WeaponBase* w = W(ref)) w->OnControllerColliderHitCallback(pb, R(ref), hit);
}

void Qek_ModernWeaponManager::FallDownEffect(Qek_PlayerBehaviour& pb, bool wasFallDamageApplied) {
  Local* d = LocalRecord(pb);
  WeaponReference* ref = d != nullptr ? d->Current() : nullptr;
  if (Qek_WeaponBase* w = W(ref)) w->FallDownEffect(pb, R(ref), wasFallDamageApplied);
}

std::vector<int> Qek_ModernWeaponManager::GetCurrentlySelectedWeapon(Qek_PlayerBehaviour& pb) {
  Local* d = LocalRecord(pb);
  // Answers with the desired pair, so during a switch it already names the weapon to come. Without
  // a local record the list is empty, so check its size before indexing.
  return d != nullptr ? std::vector<int>{d->desiredWeapon[0], d->desiredWeapon[1]} : std::vector<int>{};
}

std::vector<int> Qek_ModernWeaponManager::GetCurrentlyDesiredWeapon(Qek_PlayerBehaviour& pb) {
  return GetCurrentlySelectedWeapon(pb);
}

void Qek_ModernWeaponManager::PluginSelectWeapon(Qek_PlayerBehaviour& pb, int slot, int id, bool locked) {
  (void)locked;
  // Records the wish only; the next CustomUpdate finds the difference and starts the switch.
  if (Local* d = LocalRecord(pb)) d->desiredWeapon = {slot, id};
}

// --- Relays: the current weapon of any copy ------------------------------------------------------

#define BC_RELAY(pb, call)                                         \
  Base* d = Record(pb);                                            \
  WeaponReference* ref = d != nullptr ? d->Current() : nullptr;    \
  if (Qek_WeaponBase* w = W(ref)) w->call

// These relays accept a record of either kind, as the messages are also meant for remote copies.
// With no record or no current weapon the message is dropped.
void Qek_ModernWeaponManager::NetworkSemiRPCReceived(Qek_PlayerBehaviour& pb) { BC_RELAY(pb, NetworkSemiRPCReceived(pb, R(ref))); }
void Qek_ModernWeaponManager::NetworkBoltActionRPCReceived(Qek_PlayerBehaviour& pb, int state) {
  BC_RELAY(pb, NetworkBoltActionRPCReceived(pb, R(ref), state));
}
void Qek_ModernWeaponManager::NetworkBurstRPCReceived(Qek_PlayerBehaviour& pb, int burstLength) {
  BC_RELAY(pb, NetworkBurstRPCReceived(pb, R(ref), burstLength));
}
void Qek_ModernWeaponManager::NetworkReloadRPCReceived(Qek_PlayerBehaviour& pb, bool isEmpty) {
  BC_RELAY(pb, NetworkReloadRPCReceived(pb, isEmpty, R(ref)));
}
void Qek_ModernWeaponManager::NetworkProceduralReloadRPCReceived(Qek_PlayerBehaviour& pb, int stage) {
  BC_RELAY(pb, NetworkProceduralReloadRPCReceived(pb, stage, R(ref)));
}
void Qek_ModernWeaponManager::NetworkMeleeStabRPCReceived(Qek_PlayerBehaviour& pb, int state, int slot) {
  BC_RELAY(pb, NetworkMeleeStabRPCReceived(pb, R(ref), state, slot));
}
void Qek_ModernWeaponManager::NetworkMeleeChargeRPCReceived(Qek_PlayerBehaviour& pb, int state, int slot) {
  BC_RELAY(pb, NetworkMeleeChargeRPCReceived(pb, R(ref), state, slot));
}
void Qek_ModernWeaponManager::NetworkGrenadePullPinRPCReceived(Qek_PlayerBehaviour& pb) {
  BC_RELAY(pb, NetworkGrenadePullPinRPCReceived(pb, R(ref)));
}
void Qek_ModernWeaponManager::NetworkGrenadeThrowRPCReceived(Qek_PlayerBehaviour& pb) {
  BC_RELAY(pb, NetworkGrenadeThrowRPCReceived(pb, R(ref)));
}
void Qek_ModernWeaponManager::NetworkPhysicalBulletFired(Qek_PlayerBehaviour& pb, engine::Vector3 pos, engine::Vector3 dir) {
  BC_RELAY(pb, NetworkPhysicalBulletFired(pb, pos, dir, R(ref)));
}
#undef BC_RELAY

// --- Replace -----------------------------------------------------------------------------------

namespace {

// Must run while the old record is alive, since the list of objects dies with it.
void DestroyObjectsOf(QekRuntimeData* rd) {
  auto* record = dynamic_cast<Qek_WeaponRuntimeData*>(rd);
  if (record == nullptr) return;
  for (const auto& object : record->instantiatedObjects) {
    // An object may already be gone by now, so empty references are passed over.
    if (object) engine::Destroy(object);
  }
}

// Null when there is no controller, no catalogue or no weapon with this id, so callers need one
// test for all three.
Qek_WeaponBase* CatalogueWeapon(int id) {
  kz_GameController* controller = kz_GameController::Instance();
  const Weapons* catalogue = controller != nullptr ? controller->weapons.get() : nullptr;
  return catalogue != nullptr ? catalogue->GetById(id) : nullptr;
}

}  // namespace

// Swaps the weapon at one place of the owner's slots and sets its counts. A copy without a local
// record hands the work to a routine, which gets the slot and the weapon but not the counts.
void Qek_ModernWeaponManager::NetworkReplaceWeapon(Qek_PlayerBehaviour& pb, WeaponPair slot, int weapon, int bulletsLeft,
                                                   int bulletsLeftToReload, const std::vector<int>& attachments) {
  (void)attachments;
  Local* d = LocalRecord(pb);
  if (d == nullptr) {
    if (Qek_AssetCoroutineHelper* host = Qek_AssetCoroutineHelper::instance()) {
      host->StartRoutine(Qek_AssetCoroutineHelper::NetworkReplaceWeaponWait(&pb, slot, weapon));
    }
    return;
  }
  WeaponReference* old = d->At(slot);
  Qek_WeaponBase* w = CatalogueWeapon(weapon);
  // Tested before anything is destroyed, so a bad slot or id leaves the old weapon intact.
  if (old == nullptr || w == nullptr) return;
  DestroyObjectsOf(R(old));
  HideCrosshair();
  w->SetupValues(weapon);
  WeaponReference ref;
  ref.behaviour = w;
  ref.runtimeData = w->SetupFirstPerson(pb);
  if (ref.runtimeData) ref.runtimeData->madeByReplace = true;
  if (auto* gun = dynamic_cast<WeaponControllerRuntimeData*>(ref.runtimeData.get())) {
    gun->bulletsLeft = bulletsLeft;
    gun->bulletsLeftToReload = bulletsLeftToReload;
  } else if (auto* grenade = dynamic_cast<GrenadeControllerRuntimeData*>(ref.runtimeData.get())) {
    // For a grenade, the bullet count carries the number of grenades left.
    grenade->amountOfGrenadesLeft = bulletsLeft;
  }
  *old = std::move(ref);
  // `old` still points at the same place in the slot, which now holds the new weapon and owns its
  // record.
  w->SetupThirdPerson(pb, dynamic_cast<Qek_ModernWeaponScript*>(w), old->runtimeData.get());
  // Only a weapon in use is drawn, by restarting the draw phase with its time. One in another slot
  // waits until it is selected.
  if (d->currentWeapon == slot) {
    w->DrawWeapon(pb, R(old));
    d->switchPhase = 1;
    d->switchInProgress = true;
    d->switchNextEnd = Now() + w->drawTime;
  }
}

}  // namespace game

// A replace can arrive before this device has set the player up, so the routine waits frame by
// frame for the record. The player is held by a Ref and tested again after each wait, because it
// may be destroyed in between.
engine::Routine game::Qek_AssetCoroutineHelper::NetworkReplaceWeaponWait(engine::Ref<Qek_PlayerBehaviour> pb,
                                                                         std::array<int, 2> slot, int weapon) {
  using namespace game;
  // The player's copy and its manager record.
  while (pb && pb->customWeaponManagerData.empty()) co_await engine::NextFrame{};
  if (!pb) co_return;
  // Only a Remote record is handled here; a local one is changed directly by NetworkReplaceWeapon.
  if (pb->customWeaponManagerData.As<Remote>() == nullptr) co_return;
  // The weapon at the slot.
  while (pb) {
    // Fetched again on each pass, because a new set-up during the wait would replace the record
    // and leave old pointers dangling.
    Remote* d = pb->customWeaponManagerData.As<Remote>();
    if (d == nullptr) co_return;
    WeaponReference* old = d->At(slot);
    if (old == nullptr) {
      engine::Log::Warning("ReplaceWeapon: the player has no weapon at [" + std::to_string(slot[0]) + ", " +
                           std::to_string(slot[1]) + "]; ignored");
      co_return;
    }
    if (old->runtimeData == nullptr) {
      co_await engine::NextFrame{};
      continue;
    }
    // There is no wait from here to the end, so `d` and `old` stay valid through the swap.
    Qek_WeaponBase* w = CatalogueWeapon(weapon);
    if (w == nullptr) co_return;
    DestroyObjectsOf(R(old));
    HideCrosshair();
    w->SetupValues(weapon);
    WeaponReference ref;
    ref.behaviour = w;
    ref.runtimeData = w->SetupThirdPersonOthers(*pb, dynamic_cast<Qek_ModernWeaponScript*>(w));
    if (ref.runtimeData) ref.runtimeData->madeByReplace = true;
    *old = std::move(ref);
    // The draw call is made at once, without restarting the switch phase or its timer.
    if (d->currentWeapon == slot) w->DrawWeaponOthers(*pb, R(old));
    co_return;
  }
}


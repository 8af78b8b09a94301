/*
 * Loads two JSON-backed records from the settings store, serves reads and writes from memory, and
 * writes a record back whole. Init must run first: until it has, saves are refused, and values set
 * earlier are lost when it replaces both records. Typed setters other than SetLastTeamChoosen
 * change memory and then save at once, while the plain keyed setters leave saving to the caller.
 * All state belongs to the current device. The key hash at the end does not depend on that state.
 */
#include "game/foundation/game_data.h"

#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/text.h"
#include "engine/prefs/prefs.h"

namespace game {

namespace {

// The device's "static" state of GameData.
struct GameDataState {
  engine::TemplateRef playerPrefab;
  // Set at the end of Init, once both records are in place, and not cleared by DeleteAll;
  // WriteRecord refuses to write while it is false.
  bool initializated = false;
  Brisk::Data data;
  Brisk::Data upgradeData;
  bool autoJoin = false;
};

GameDataState& State() { return engine::DeviceLocal<GameDataState>::Current(); }

// Keeps the stored text of a record that could not be read in full under `backupKey`.
void KeepAside(std::string_view key, std::string_view backupKey, const std::string& text, const std::string& why) {
  // Each backup key holds one text, so a later unreadable load replaces the earlier copy. The
  // commit follows at once, before a later save can overwrite the main key.
  engine::prefs::Prefs::SetString(backupKey, text);
  engine::prefs::PrefsStore::Current().Commit();
  engine::Log::Warning("GameData: the record under \"" + std::string(key) + "\" " + why + "; its text is kept under \"" +
                       std::string(backupKey) + "\"");
}

// The record stored under `key`: none when absent or empty. Text that cannot be read as a
// record is kept under `backupKey` before the game goes on with a fresh record, so that the
// next save does not replace the only copy of the player's progress. A record read only in
// part (a member of the wrong kind, which the reader skips with a warning) is used as read,
// and its text is kept aside as well.
Brisk::Data LoadRecord(std::string_view key, std::string_view backupKey) {
  Brisk::Data record;
  const std::string text = engine::prefs::Prefs::GetString(key);
  if (text.empty()) return record;
  engine::prefs::JsonError error;
  if (!engine::prefs::ReadJsonInto(record, text, &error)) {
    KeepAside(key, backupKey, text,
              "is unreadable (byte " + std::to_string(error.position) + ": " + error.message + ") and a fresh record starts");
    // A failed read may have filled part of `record`, so a new one is returned instead.
    return Brisk::Data();
  }
  if (error.skippedFields > 0) KeepAside(key, backupKey, text, "was read only in part");
  // Runs after the text is read; WriteRecord makes the opposite call, ReadDictionary, before it
  // turns the record into text.
  record.WriteDictionary();
  return record;
}

void WriteRecord(Brisk::Data& record, std::string_view key) {
  if (!State().initializated) {
    // Writing the empty in-memory record would replace the stored progress.
    engine::Log::Error("GameData: \"" + std::string(key) + "\" was not written: GameData.Init has not run");
    return;
  }
  record.ReadDictionary();
  engine::prefs::Prefs::SetString(key, ToStoredJson(record));
  engine::prefs::PrefsStore::Current().Commit();
}

// Returns a copy, and keeps a stored empty text distinct from a missing key, which GetString with
// an empty default could not do.
std::optional<std::string> FindText(std::string_view key) {
  const std::string* found = State().data.stringValues.Find(key);
  return found != nullptr ? std::optional<std::string>(*found) : std::nullopt;
}

// Rewrites and commits the full progress record on each call, so it also stores earlier unsaved
// changes, such as those from SetInt or SetLastTeamChoosen. Before Init only memory changes.
void SetProgressInt(std::string_view key, std::int32_t value) {
  State().data.SetInt(key, value);
  GameData::Save();
}

void SetProgressText(std::string_view key, std::string value) {
  State().data.SetString(key, std::move(value));
  GameData::Save();
}

std::int32_t UpgradeInt(std::string_view key, std::int32_t defaultValue) {
  return State().upgradeData.GetInt(key, defaultValue);
}

// Saves the upgrade record alone; unsaved changes in the progress record stay in memory.
void SetUpgradeInt(std::string_view key, std::int32_t value) {
  State().upgradeData.SetInt(key, value);
  GameData::SaveUpgrade();
}

}  // namespace

engine::TemplateRef GameData::PlayerPrefab() { return State().playerPrefab; }
bool GameData::Initializated() { return State().initializated; }
Brisk::Data& GameData::data() { return State().data; }
Brisk::Data& GameData::upgradeData() { return State().upgradeData; }
bool& GameData::AutoJoin() { return State().autoJoin; }

void GameData::Init() {
  GameDataState& state = State();
  if (state.initializated) return;
  state.playerPrefab = engine::Resources::LoadTemplate("MPlayer3");
  state.data = LoadRecord(kProgressKey, kProgressBackupKey);
  state.upgradeData = LoadRecord(kUpgradeKey, kUpgradeBackupKey);
  state.initializated = true;
}

void GameData::Save() { WriteRecord(State().data, kProgressKey); }
void GameData::SaveUpgrade() { WriteRecord(State().upgradeData, kUpgradeKey); }

std::int32_t GameData::GetInt(std::string_view key, std::int32_t defaultValue) {
  return State().data.GetInt(key, defaultValue);
}
void GameData::SetInt(std::string_view key, std::int32_t value) { State().data.SetInt(key, value); }
std::int64_t GameData::GetLong(std::string_view key, std::int64_t defaultValue) {
  return State().data.GetLong(key, defaultValue);
}
void GameData::SetLong(std::string_view key, std::int64_t value) { State().data.SetLong(key, value); }
std::string GameData::GetString(std::string_view key, std::string defaultValue) {
  return State().data.GetString(key, std::move(defaultValue));
}
void GameData::SetString(std::string_view key, std::string value) { State().data.SetString(key, std::move(value)); }
float GameData::GetFloat(std::string_view key, float defaultValue) { return State().data.GetFloat(key, defaultValue); }
void GameData::SetFloat(std::string_view key, float value) { State().data.SetFloat(key, value); }
bool GameData::HasKey(std::string_view key) { return State().data.HasKey(key); }

// The ready flag stays true, so the next save writes what is left: after DeleteAll, SetNitro(2)
// stores an upgrade record with just that value, while the stored progress stays as it was until
// Save runs.
void GameData::DeleteAll() {
  State().data.DeleteAll();
  State().upgradeData.DeleteAll();
}

// --- Typed properties ------------------------------------------------------------------

::game::Team GameData::Team() { return static_cast<::game::Team>(GetInt("PlayerTeam", 0)); }
void GameData::SetTeam(::game::Team team) { SetProgressInt("PlayerTeam", static_cast<std::int32_t>(team)); }
::game::Team GameData::LastTeamChoosen() {
  return static_cast<::game::Team>(GetInt("LastPlayerTeam", static_cast<std::int32_t>(::game::Team::Gang)));
}
// Reaches the store with the next progress save, for instance a SetTeam call right after it.
void GameData::SetLastTeamChoosen(::game::Team team) { SetInt("LastPlayerTeam", static_cast<std::int32_t>(team)); }
// With no stored value the default 1 gives true; a stored 0 or 2 gives false.
bool GameData::QuickPlay() { return GetInt("QuickStart", 1) == 1; }
void GameData::SetQuickPlay(bool quickPlay) { SetProgressInt("QuickStart", quickPlay ? 1 : 0); }
std::optional<std::string> GameData::PlayerName() { return FindText("PlayerName"); }
void GameData::SetPlayerName(std::string name) { SetProgressText("PlayerName", std::move(name)); }
// The default -1 tells a model that was never stored from a stored model 0.
std::int32_t GameData::LocalPlayerModel() { return GetInt("PlayerModel", -1); }
void GameData::SetLocalPlayerModel(std::int32_t model) { SetProgressInt("PlayerModel", model); }
std::int32_t GameData::PoliceModel() { return GetInt("PoliceCharacter", -1); }
void GameData::SetPoliceModel(std::int32_t model) { SetProgressInt("PoliceCharacter", model); }
std::int32_t GameData::GangModel() { return GetInt("GangCharacter", -1); }
void GameData::SetGangModel(std::int32_t model) { SetProgressInt("GangCharacter", model); }
std::optional<std::string> GameData::ChosenCar() { return FindText("player_car"); }
void GameData::SetChosenCar(std::string car) { SetProgressText("player_car", std::move(car)); }
std::int32_t GameData::ChosenGun() { return GetInt("player_gun", -1); }
void GameData::SetChosenGun(std::int32_t gun) { SetProgressInt("player_gun", gun); }
std::int32_t GameData::PoliceGun() { return GetInt("PoliceGun", -1); }
void GameData::SetPoliceGun(std::int32_t gun) { SetProgressInt("PoliceGun", gun); }
std::int32_t GameData::GangGun() { return GetInt("GangGun", -1); }
void GameData::SetGangGun(std::int32_t gun) { SetProgressInt("GangGun", gun); }
std::optional<std::string> GameData::GangCar() { return FindText("GangCar"); }
void GameData::SetGangCar(std::string car) { SetProgressText("GangCar", std::move(car)); }
std::optional<std::string> GameData::PoliceCar() { return FindText("PoliceCar"); }
void GameData::SetPoliceCar(std::string car) { SetProgressText("PoliceCar", std::move(car)); }

std::int32_t GameData::DamageUpgrade() { return UpgradeInt("DamageUpgrade", 0); }
void GameData::SetDamageUpgrade(std::int32_t count) { SetUpgradeInt("DamageUpgrade", count); }
// A missing key reads as 1 here, so an emptied upgrade record still yields one, unlike the
// upgrades whose default is 0.
std::int32_t GameData::Canisters() { return UpgradeInt("CanistersUpgrade", 1); }
void GameData::SetCanisters(std::int32_t count) { SetUpgradeInt("CanistersUpgrade", count); }
std::int32_t GameData::Nitro() { return UpgradeInt("NitroUpgrade", 1); }
void GameData::SetNitro(std::int32_t count) { SetUpgradeInt("NitroUpgrade", count); }
std::int32_t GameData::Bomb() { return UpgradeInt("BombUpgrade", 1); }
void GameData::SetBomb(std::int32_t count) { SetUpgradeInt("BombUpgrade", count); }
std::int32_t GameData::BombCooldown() { return UpgradeInt("BombCooldownUpgrade", 0); }
void GameData::SetBombCooldown(std::int32_t count) { SetUpgradeInt("BombCooldownUpgrade", count); }
std::int32_t GameData::RifleAmmo() { return UpgradeInt("RifleAmmo", 0); }
void GameData::SetRifleAmmo(std::int32_t count) { SetUpgradeInt("RifleAmmo", count); }
// The key's spelling is part of the saved data; changing it would make stored counts read as 0.
std::int32_t GameData::FragGrenade() { return UpgradeInt("FragGranade", 0); }
void GameData::SetFragGrenade(std::int32_t count) { SetUpgradeInt("FragGranade", count); }
std::int32_t GameData::SmokeGrenade() { return UpgradeInt("SmokeGranade", 0); }
void GameData::SetSmokeGrenade(std::int32_t count) { SetUpgradeInt("SmokeGranade", count); }

// --- Key hash --------------------------------------------------------------------------

std::int32_t GameData::Hash(std::u16string_view units) {
  // Unsigned lanes wrap modulo 2^32 instead of overflowing. For "A", a = (5381 * 33) ^ 65 = 177636
  // and b stays 5381; the sum 177636 + 5381 * 1566083941 wraps to 372029405. Empty text gives
  // 371857150.
  std::uint32_t a = 5381;
  std::uint32_t b = 5381;
  for (std::size_t i = 0; i < units.size(); i += 2) {
    if (units[i] == 0) break;
    a = (a * 33u) ^ units[i];
    // The length test comes first: with an odd number of units there is no second unit to read,
    // and the other lane keeps its value.
    if (i + 1 == units.size() || units[i + 1] == 0) break;
    b = (b * 33u) ^ units[i + 1];
  }
  // Values from 2^31 up turn negative, so a hashed key can begin with a minus sign.
  return static_cast<std::int32_t>(a + b * 1566083941u);
}

// Hashes UTF-16 units rather than UTF-8 bytes: "é" is one unit but two bytes, so feeding the bytes
// in directly would give other keys.
std::int32_t GameData::Hash(std::string_view utf8) { return Hash(engine::Utf8ToUtf16(utf8)); }

// Stored keys depend on this text, so a change to Hash would orphan entries saved under the old
// keys.
std::string GameData::HashedKey(std::string_view utf8) { return std::to_string(Hash(utf8)); }

}  // namespace game

#pragma once
// GameData: the one facade through which the game reads and writes the player's progress.
// It keeps two records in memory, the progress record (settings key "Save") and the upgrade
// record ("Save_u"), loads them once per device (Init) and writes one back as JSON text on
// request. Its state is the device's own. Keys that embed an id are stored as the decimal
// text of the game's key hash (HashedKey), the same on every device and every run.
//
// Save and SaveUpgrade commit the written record to the settings store before they return,
// so a process killed in the background keeps every save it made.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/template.h"
#include "game/foundation/save_record.h"
#include "game/foundation/team.h"

namespace game {

class GameData {
 public:
  // Settings keys of the two records, and where an unreadable record's text is kept.
  static constexpr std::string_view kProgressKey = "Save";
  static constexpr std::string_view kUpgradeKey = "Save_u";
  static constexpr std::string_view kProgressBackupKey = "Save.unreadable";
  static constexpr std::string_view kUpgradeBackupKey = "Save_u.unreadable";

  // --- State of this device --------------------------------------------------------------
  // The player template "MPlayer3" (empty when the content has none).
  static engine::TemplateRef PlayerPrefab();
  static bool Initializated();
  static Brisk::Data& data();
  static Brisk::Data& upgradeData();
  // In memory only; nothing reads it.
  static bool& AutoJoin();

  // --- Store ---------------------------------------------------------------------------
  // Loads both records once; later calls return at once. A record whose text cannot be read
  // is kept under its backup key, logged, and replaced in memory by a fresh record.
  static void Init();
  // Writes the progress record to "Save" / the upgrade record to "Save_u" and commits.
  static void Save();
  static void SaveUpgrade();

  // Keyed access to the progress record (memory only: a caller that wants the change kept
  // calls Save).
  static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue);
  static void SetInt(std::string_view key, std::int32_t value);
  static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue);
  static void SetLong(std::string_view key, std::int64_t value);
  static std::string GetString(std::string_view key, std::string defaultValue);
  static void SetString(std::string_view key, std::string value);
  static float GetFloat(std::string_view key, float defaultValue);
  static void SetFloat(std::string_view key, float value);
  static bool HasKey(std::string_view key);
  // The array stored under `key` as {"array":[...]}; the default when there is no text, the
  // text does not parse, or it yields no element.
  template <class T>
  static std::vector<T> GetArray(std::string_view key, std::vector<T> defaultValue);
  template <class T>
  static void SetArray(std::string_view key, std::vector<T> array);
  // Empties both records in memory, without writing.
  static void DeleteAll();

  // --- Typed properties (each setter but SetLastTeamChoosen saves its record) -------------
  static ::game::Team Team();  // "PlayerTeam", Default
  static void SetTeam(::game::Team team);
  static ::game::Team LastTeamChoosen();  // "LastPlayerTeam", Gang; its setter does not save
  static void SetLastTeamChoosen(::game::Team team);
  static bool QuickPlay();  // "QuickStart", true (only a stored 1 reads true)
  static void SetQuickPlay(bool quickPlay);
  static std::optional<std::string> PlayerName();  // "PlayerName", none
  static void SetPlayerName(std::string name);
  static std::int32_t LocalPlayerModel();  // "PlayerModel", -1
  static void SetLocalPlayerModel(std::int32_t model);
  static std::int32_t PoliceModel();  // "PoliceCharacter", -1
  static void SetPoliceModel(std::int32_t model);
  static std::int32_t GangModel();  // "GangCharacter", -1
  static void SetGangModel(std::int32_t model);
  static std::optional<std::string> ChosenCar();  // "player_car", none
  static void SetChosenCar(std::string car);
  static std::int32_t ChosenGun();  // "player_gun", -1
  static void SetChosenGun(std::int32_t gun);
  static std::int32_t PoliceGun();  // "PoliceGun", -1
  static void SetPoliceGun(std::int32_t gun);
  static std::int32_t GangGun();  // "GangGun", -1
  static void SetGangGun(std::int32_t gun);
  static std::optional<std::string> GangCar();  // "GangCar", none
  static void SetGangCar(std::string car);
  static std::optional<std::string> PoliceCar();  // "PoliceCar", none
  static void SetPoliceCar(std::string car);

  // Upgrade record.
  static std::int32_t DamageUpgrade();  // "DamageUpgrade", 0
  static void SetDamageUpgrade(std::int32_t count);
  static std::int32_t Canisters();  // "CanistersUpgrade", 1
  static void SetCanisters(std::int32_t count);
  static std::int32_t Nitro();  // "NitroUpgrade", 1
  static void SetNitro(std::int32_t count);
  static std::int32_t Bomb();  // "BombUpgrade", 1
  static void SetBomb(std::int32_t count);
  static std::int32_t BombCooldown();  // "BombCooldownUpgrade", 0
  static void SetBombCooldown(std::int32_t count);
  static std::int32_t RifleAmmo();  // "RifleAmmo", 0
  static void SetRifleAmmo(std::int32_t count);
  static std::int32_t FragGrenade();  // "FragGranade", 0
  static void SetFragGrenade(std::int32_t count);
  static std::int32_t SmokeGrenade();  // "SmokeGranade", 0
  static void SetSmokeGrenade(std::int32_t count);

  // --- Key hash ----------------------------------------------------------------------------
  // The game's one key hash: two lanes over the text's UTF-16 code units (even positions feed
  // one, odd positions the other; a unit 0 ends the text), combined and read as a signed
  // 32-bit number. Every hashed key of the game goes through it.
  static std::int32_t Hash(std::u16string_view units);
  static std::int32_t Hash(std::string_view utf8);
  // The stored key: the hash as signed decimal text.
  static std::string HashedKey(std::string_view utf8);
};

// ---------------------------------------------------------------------------------------

template <class T>
std::vector<T> GameData::GetArray(std::string_view key, std::vector<T> defaultValue) {
  const std::string text = GetString(key, std::string());
  if (text.empty()) return defaultValue;
  engine::prefs::JsonResult<Brisk::SerializableArray<T>> read = engine::prefs::FromJson<Brisk::SerializableArray<T>>(text);
  if (!read.ok() || read.value.array.empty()) return defaultValue;
  return std::move(read.value.array);
}

template <class T>
void GameData::SetArray(std::string_view key, std::vector<T> array) {
  SetString(key, ToStoredJson(Brisk::SerializableArray<T>(std::move(array))));
}

}  // namespace game

#pragma once
// kz_NetExtensions: every room and player property of the team match, read and written under
// its key and type. Reads look at this device's copy and give the default when the player or
// room is missing, the key is absent, or the value is of another kind (a non-finite float
// counts as absent); writes to a missing player or room do nothing.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/value.h"
#include "engine/net/client.h"
#include "engine/net/types.h"
#include "game/foundation/team.h"

namespace game {

struct kz_NetExtensions {
  // The stored value taken as T, or none (see above).
  template <class T>
  static std::optional<T> Read(const engine::ValueTextTable& table, std::string_view key) {
    std::optional<T> v = engine::net::ReadProperty<T>(table, key);
    if constexpr (std::is_floating_point_v<T>) {
      if (v && !std::isfinite(*v)) return std::nullopt;
    }
    return v;
  }

  template <class T>
  static T Get(const engine::net::Player* p, std::string_view key, T def) {
    if (p == nullptr) return def;
    return Read<T>(p->properties, key).value_or(std::move(def));
  }
  template <class T>
  static T Get(const engine::net::Room* r, std::string_view key, T def) {
    if (r == nullptr) return def;
    return Read<T>(r->properties, key).value_or(std::move(def));
  }

  // One update with the single key.
  template <class T>
  static void Send(const engine::net::Player* p, std::string_view key, T value) {
    SendTable(p, engine::ValueTextTable{{std::string(key), engine::Value(std::move(value))}});
  }
  template <class T>
  static void Send(const engine::net::Room* r, std::string_view key, T value) {
    SendTable(r, engine::ValueTextTable{{std::string(key), engine::Value(std::move(value))}});
  }
  // One update with every key of `changes`.
  static void SendTable(const engine::net::Player* p, const engine::ValueTextTable& changes);
  static void SendTable(const engine::net::Room* r, const engine::ValueTextTable& changes);

  static void SendDead(const engine::net::Player* p, bool dead);
  static bool GetDead(const engine::net::Player* p);
  static void SendSpawned(const engine::net::Player* p, bool spawned);
  static bool IsSpawned(const engine::net::Player* p);
  static void SendLives(const engine::net::Player* p, int lives);
  static int GetLives(const engine::net::Player* p);
  static void SendModelNumber(const engine::net::Player* p, int model);
  static void SendStartMatch(const engine::net::Player* p, bool start);
  static bool IsStartMatch(const engine::net::Player* p);
  // "Ready" is the text "True" or "False".
  static void SendReady(const engine::net::Player* p, bool ready);
  static bool GetReady(const engine::net::Player* p);
  // True unless a player other than the master has "Ready" = "False" (absent counts as ready).
  static bool AllPlayersReady(const std::vector<const engine::net::Player*>& players);
  // The player's current properties with "Dead", "Ready" and "MatchStart" = true, as one update.
  static void SendPlayerStartSettings(const engine::net::Player* p, bool dead, bool ready);

  // Raises the team's score by one with a conditional write, retried from the current value
  // while another device's point lands first; Default (or any other team) does nothing.
  static void AddScore(const engine::net::Room* r, Team team);
  static void ClearScore(const engine::net::Room* r);
  // (police, gang), each 0 when absent.
  static std::pair<int, int> GetScores(const engine::net::Room* r);
  static void SetSealed(const engine::net::Room* r, int sealed);
  static int GetRound(const engine::net::Room* r);
  static void SendNextRound(const engine::net::Room* r);
  // "MasterHasSpawned" is the text "True" or "False".
  static void SetMasterSpawned(const engine::net::Room* r, bool spawned);
  static bool IsMasterSpawned(const engine::net::Room* r);
  static std::optional<std::string> RoomScene(const engine::net::Room* r);
  static std::optional<std::string> RoomScene(const engine::net::RoomListing& listing);
  static void SendRoomScene(const engine::net::Room* r, std::string_view scene);

  // The id of the object's own view; 0 when it has none.
  static int GetViewID(const engine::GameObject& object);
  static const engine::net::Player* GetMasterClient(const std::vector<const engine::net::Player*>& players);
  static const engine::net::Player* GetById(const std::vector<const engine::net::Player*>& players,
                                            std::string_view userId);

  // The room hub's share of AddScore: a conditional room write failed with `current` (the
  // values now held under the expected keys), or room properties arrived.
  static void ScoreWriteFailed(const engine::ValueTextTable& current);
  static void ScoresArrived(const engine::ValueTextTable& changed);
  // The book of unanswered increments belongs to one room: emptied on joining or leaving one.
  static void ForgetScoreWrites();
  // Writes of one increment before it is given up.
  static constexpr int kScoreAttempts = 8;
};

}  // namespace game

/*
 * Maps the match's named properties to typed reads and writes on players and rooms. Plain setters
 * go through SendTable to the client without a condition, and getters read the tables held on this
 * device. Scores take a longer path: AddScore sends a conditional write and books it,
 * ScoresArrived retires it when its value comes back, and ScoreWriteFailed takes the oldest booked
 * entry and writes again from the value now stored. These steps share one book per device, which
 * ForgetScoreWrites must empty when the room changes.
 */
#include "game/match/kz_net_extensions.h"

#include <deque>
#include <map>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/view.h"
#include "game/match/propierties_keys.h"

namespace game {

using engine::Value;
using engine::ValueTextTable;
using engine::net::Client;
using engine::net::Player;
using engine::net::Room;

namespace {

// GetReady, AllPlayersReady and IsMasterSpawned compare with these exact spellings, capital letter
// included.
const char* BoolText(bool value) { return value ? "True" : "False"; }

// The score increments of this device whose conditional write has no known outcome yet, per
// key, oldest first. A failure answers the oldest; its own echo retires one that landed.
struct ScoreWrites {
  // `wrote` is the value sent, by which ScoresArrived recognises the echo; `attempts` counts the
  // writes made for this increment, this one included.
  struct Pending {
    Value wrote;
    int attempts = 0;
  };
  std::map<std::string, std::deque<Pending>, std::less<>> byKey;
};

ScoreWrites& PendingScores() { return engine::DeviceLocal<ScoreWrites>::Current(); }

// A failed write may name other room keys too; this keeps the retry to the two scores.
bool IsScoreKey(std::string_view key) { return key == PropiertiesKeys::PoliceScores || key == PropiertiesKeys::GangScores; }

// Writes the score under `key` as one more than `held` (the raw value now stored there, null
// when absent), on condition that it still holds `held`.
void WriteIncrement(const std::string& key, const Value& held, int attempts) {
  // Wrapping the raw value in a table lets Read apply its type check: 4 gives 5, while an absent
  // value or one of another kind counts as 0 and gives 1. The condition below still uses the raw
  // value.
  ValueTextTable heldTable{{key, held}};
  const int next = kz_NetExtensions::Read<int>(heldTable, key).value_or(0) + 1;
  Value wrote(next);
  Client& client = Client::Current();
  // A write the client does not accept is not booked: its entry would stay at the front and be
  // taken for a later write's.
  if (!client.SetRoomProperties(ValueTextTable{{key, wrote}}, ValueTextTable{{key, held}})) return;
  PendingScores().byKey[key].push_back({std::move(wrote), attempts});
}

}  // namespace

void kz_NetExtensions::SendTable(const Player* p, const ValueTextTable& changes) {
  if (p == nullptr) return;
  Client& client = Client::Current();
  // The local player has its own call; any other player is addressed by actor number.
  if (p->isLocal) {
    client.SetLocalPlayerProperties(changes);
  } else {
    client.SetPlayerProperties(p->actor, changes);
  }
}

void kz_NetExtensions::SendTable(const Room* r, const ValueTextTable& changes) {
  if (r == nullptr) return;
  Client::Current().SetRoomProperties(changes);
}

void kz_NetExtensions::SendDead(const Player* p, bool dead) { Send(p, PropiertiesKeys::Dead, dead); }
bool kz_NetExtensions::GetDead(const Player* p) { return Get(p, PropiertiesKeys::Dead, false); }
void kz_NetExtensions::SendSpawned(const Player* p, bool spawned) { Send(p, PropiertiesKeys::IsSpawned, spawned); }
bool kz_NetExtensions::IsSpawned(const Player* p) { return Get(p, PropiertiesKeys::IsSpawned, false); }
void kz_NetExtensions::SendLives(const Player* p, int lives) { Send(p, PropiertiesKeys::Lives, lives); }
int kz_NetExtensions::GetLives(const Player* p) { return Get(p, PropiertiesKeys::Lives, 0); }
void kz_NetExtensions::SendModelNumber(const Player* p, int model) { Send(p, PropiertiesKeys::ModelNumber, model); }
void kz_NetExtensions::SendStartMatch(const Player* p, bool start) { Send(p, PropiertiesKeys::MatchStart, start); }
bool kz_NetExtensions::IsStartMatch(const Player* p) { return Get(p, PropiertiesKeys::MatchStart, false); }
void kz_NetExtensions::SendReady(const Player* p, bool ready) { Send(p, PropiertiesKeys::Ready, BoolText(ready)); }

bool kz_NetExtensions::GetReady(const Player* p) {
  // An absent value is not ready here, whereas AllPlayersReady lets it pass.
  return Get<std::string>(p, PropiertiesKeys::Ready, std::string()) == "True";
}

bool kz_NetExtensions::AllPlayersReady(const std::vector<const Player*>& players) {
  for (const Player* p : players) {
    // The master is not asked, and an empty list gives true.
    if (p == nullptr || p->isMaster) continue;
    if (Get<std::string>(p, PropiertiesKeys::Ready, std::string()) == "False") return false;
  }
  return true;
}

void kz_NetExtensions::SendPlayerStartSettings(const Player* p, bool dead, bool ready) {
  if (p == nullptr) return;
  // Starts from a copy of the whole table, so unrelated keys are sent again with the values this
  // device holds.
  ValueTextTable all = p->properties;
  all[PropiertiesKeys::Dead] = Value(dead);
  all[PropiertiesKeys::Ready] = Value(BoolText(ready));
  all[PropiertiesKeys::MatchStart] = Value(true);
  SendTable(p, all);
}

void kz_NetExtensions::AddScore(const Room* r, Team team) {
  if (r == nullptr) return;
  const char* key = team == Team::Police ? PropiertiesKeys::PoliceScores
                    : team == Team::Gang ? PropiertiesKeys::GangScores
                                         : nullptr;
  if (key == nullptr) return;
  auto it = r->properties.find(key);
  // The condition is the score this device sees. If it sees 4 but another device has already made
  // it 5, the write of 5 fails and ScoreWriteFailed goes on from 5 to 6. An absent score is
  // expected as null.
  WriteIncrement(key, it == r->properties.end() ? Value() : it->second, 1);
}

void kz_NetExtensions::ScoreWriteFailed(const ValueTextTable& current) {
  for (const auto& [key, held] : current) {
    if (!IsScoreKey(key)) continue;
    // Used when no entry is booked for the key: the failure then counts as that of a first write.
    int attempts = 1;
    auto found = PendingScores().byKey.find(key);
    if (found != PendingScores().byKey.end() && !found->second.empty()) {
      attempts = found->second.front().attempts;
      // The answered entry leaves the book before the retry, which WriteIncrement books anew at
      // the back.
      found->second.pop_front();
    }
    // The first write carries 1, so with a limit of 8 the failure of the eighth write ends the
    // increment, and the point is logged as lost. The other keys are still handled.
    if (attempts >= kScoreAttempts) {
      engine::Log::Error("kz_NetExtensions.AddScore(): \"" + key + "\" could not be raised in " +
                         std::to_string(kScoreAttempts) + " attempts");
      continue;
    }
    // Continues from the value in the failure answer, not from the room table, so each retry
    // expects the newest score known.
    WriteIncrement(key, held, attempts + 1);
  }
}

void kz_NetExtensions::ScoresArrived(const ValueTextTable& changed) {
  ScoreWrites& writes = PendingScores();
  for (const auto& [key, value] : changed) {
    auto found = writes.byKey.find(key);
    if (found == writes.byKey.end() || found->second.empty()) continue;
    // Only the oldest entry is compared. With 5 booked, an arriving 5 retires it; an arriving 7
    // leaves it for the failure answer to take.
    if (found->second.front().wrote == value) found->second.pop_front();
  }
}

void kz_NetExtensions::ForgetScoreWrites() { PendingScores().byKey.clear(); }

void kz_NetExtensions::ClearScore(const Room* r) {
  // Both scores go out as zeros in one update, whatever they hold now.
  SendTable(r, ValueTextTable{{PropiertiesKeys::PoliceScores, Value(0)}, {PropiertiesKeys::GangScores, Value(0)}});
}

std::pair<int, int> kz_NetExtensions::GetScores(const Room* r) {
  return {Get(r, PropiertiesKeys::PoliceScores, 0), Get(r, PropiertiesKeys::GangScores, 0)};
}

void kz_NetExtensions::SetSealed(const Room* r, int sealed) { Send(r, PropiertiesKeys::Sealed, sealed); }
int kz_NetExtensions::GetRound(const Room* r) { return Get(r, PropiertiesKeys::RoundsCount, 0); }
// Counts from this device's copy and sets no condition: 3 stored gives 4, none stored gives 1.
void kz_NetExtensions::SendNextRound(const Room* r) { Send(r, PropiertiesKeys::RoundsCount, GetRound(r) + 1); }

void kz_NetExtensions::SetMasterSpawned(const Room* r, bool spawned) {
  Send(r, PropiertiesKeys::MasterHasSpawned, BoolText(spawned));
}

bool kz_NetExtensions::IsMasterSpawned(const Room* r) {
  return Get<std::string>(r, PropiertiesKeys::MasterHasSpawned, std::string()) == "True";
}

std::optional<std::string> kz_NetExtensions::RoomScene(const Room* r) {
  if (r == nullptr) return std::nullopt;
  // None means that no scene text is stored, which callers can tell from an empty name.
  return Read<std::string>(r->properties, PropiertiesKeys::SceneNameKey);
}

std::optional<std::string> kz_NetExtensions::RoomScene(const engine::net::RoomListing& listing) {
  return Read<std::string>(listing.properties, PropiertiesKeys::SceneNameKey);
}

void kz_NetExtensions::SendRoomScene(const Room* r, std::string_view scene) {
  Send(r, PropiertiesKeys::SceneNameKey, std::string(scene));
}

int kz_NetExtensions::GetViewID(const engine::GameObject& object) {
  const engine::net::NetView* view = object.GetComponent<engine::net::NetView>();
  return view == nullptr ? 0 : view->id();
}

const Player* kz_NetExtensions::GetMasterClient(const std::vector<const Player*>& players) {
  // Null entries are skipped, and the result is a pointer taken from the list, or null when it
  // names no master.
  for (const Player* p : players) {
    if (p != nullptr && p->isMaster) return p;
  }
  return nullptr;
}

const Player* kz_NetExtensions::GetById(const std::vector<const Player*>& players, std::string_view userId) {
  for (const Player* p : players) {
    if (p != nullptr && p->userId == userId) return p;
  }
  return nullptr;
}

}  // namespace game

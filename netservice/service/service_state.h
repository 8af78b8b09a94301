#pragma once
// The service's state, inside the service library only.

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "netservice/service/service.h"

namespace netservice {

struct LobbyKey {
  std::string name;
  LobbyType type = LobbyType::Default;
  friend bool operator<(const LobbyKey& a, const LobbyKey& b) {
    return a.type != b.type ? a.type < b.type : a.name < b.name;
  }
  friend bool operator==(const LobbyKey&, const LobbyKey&) = default;
};

// A token bucket: `rate` per second, up to `burst` at once.
struct RateBucket {
  double tokens = 0;
  double last = 0;
  bool Take(double rate, double burst, double now) {
    if (now > last) tokens = std::min(burst, tokens + (now - last) * rate);
    last = std::max(last, now);
    if (tokens < 1.0) return false;
    tokens -= 1.0;
    return true;
  }
};

struct Partition;
struct Room;

struct Client {
  PeerId peer = 0;
  bool authenticated = false;
  Partition* partition = nullptr;
  std::string userId;
  std::string nickname;
  Room* room = nullptr;
  std::int32_t actor = 0;
  bool inLobby = false;
  LobbyKey lobby;
  RateBucket messages;
  RateBucket matchmaking;
  RateBucket roomCreations;
  double floodStart = -1;
  double lastDrop = -1;
  double lastFloodLog = -1e9;
  std::uint64_t droppedSinceLog = 0;
  std::size_t malformed = 0;
  double nextStatistics = 0;
};

struct Player {
  std::int32_t actor = 0;
  PeerId peer = 0;  // 0 while inactive
  std::string nickname;
  std::string userId;
  engine::ValueTextTable properties;
  bool inactive = false;
  double inactiveUntil = 0;
};

// A created object: its views, first the object's own.
struct NetObject {
  std::vector<std::int32_t> viewIds;
  std::int32_t creator = 0;
  bool roomOwned = false;
  std::uint64_t cacheKey = 0;  // its creation entry, 0 when it was not cached
};

struct View {
  std::int32_t root = 0;   // the object's first view; 0 for scene views
  std::int32_t owner = 0;  // 0: the room's, run by the master
  bool roomObject = true;  // room objects and scene views may change owner
};

enum class CacheKind : std::uint8_t { Creation, Call, Event };

struct CacheEntry {
  CacheKind kind = CacheKind::Event;
  std::int32_t sender = 0;
  std::int32_t viewId = 0;  // creation: the object's first view; call: its view
  std::string method;
  std::uint8_t code = 0;
  bool roomOwned = false;
  ObjectCreated creation;  // Creation only: re-sent with the view's current owner
  Bytes encoded;
};

struct Room {
  Partition* partition = nullptr;
  std::string name;
  LobbyKey lobby;
  std::uint64_t sequence = 0;  // creation order in the partition
  RoomOptions options;
  std::map<std::int32_t, Player> players;
  std::int32_t nextActor = 1;
  std::int32_t master = 0;
  std::int32_t activeCount = 0;
  std::map<std::int32_t, NetObject> objects;  // by first view id
  std::map<std::int32_t, View> views;         // created views, and scene views given an owner
  std::map<std::uint64_t, CacheEntry> cache;
  std::uint64_t nextCacheKey = 1;
  std::size_t cacheBytes = 0;
  bool cacheFullLogged = false;
  double emptySince = 0;
  bool listed = false;  // lobby members hold an entry for it
};

struct Partition {
  std::string name;  // "app/version/region", for log lines
  std::map<std::string, Room> rooms;
  std::map<std::uint64_t, Room*> byCreation;
  std::uint64_t nextRoomSequence = 1;
  std::map<LobbyKey, std::set<PeerId>> lobbyMembers;
  std::map<LobbyKey, std::uint64_t> serialLast;  // room sequence the previous serial join got
  std::int32_t online = 0;
  std::int32_t inRooms = 0;
  std::size_t cacheBytes = 0;  // of all its rooms
  bool cacheFullLogged = false;
  bool roomsFullLogged = false;
};

struct Service::State {
  std::map<PeerId, Client> clients;
  std::map<std::string, Partition> partitions;
  std::uint64_t nextUserId = 1;
  std::multiset<std::string> userIds;  // given and assigned, so an assigned one is unique
  std::size_t cacheBytes = 0;          // of every room
  bool cacheFullLogged = false;
  double nextFiguresLog = 0;
};

}  // namespace netservice

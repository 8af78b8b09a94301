#pragma once
// The key texts of the team match's room and player properties, and the codes of its custom
// network events. Keys that no code reads or writes are kept for completeness.

#include <cstdint>

namespace game {

struct PropiertiesKeys {
  static constexpr const char* TimeRoomKey = "TimeRoom";
  static constexpr const char* GameModeKey = "GameMode";
  static constexpr const char* SceneNameKey = "LevelName";
  static constexpr const char* RoomRoundKey = "GamePerRounds";
  static constexpr const char* TeamSelectionKey = "AutoTeam";
  static constexpr const char* MaxPlayers = "MaxPlayers";
  static constexpr const char* MaxLives = "MaxLives";
  static constexpr const char* GangPlayers = "G";
  static constexpr const char* PolicePlayers = "G2";
  static constexpr const char* Sealed = "C1";
  static constexpr const char* MasterHasSpawned = "MasterHasSpawned";
  static constexpr const char* PoliceScores = "PoliceScores";
  static constexpr const char* GangScores = "GangScores";
  static constexpr const char* RoundsCount = "C0";
  static constexpr const char* TeamKey = "Team";
  static constexpr const char* Ready = "Ready";
  static constexpr const char* RoomState = "RoomState";
  static constexpr const char* Dead = "Dead";
  static constexpr const char* ModelNumber = "ModelNumber";
  static constexpr const char* IsSpawned = "IsSpawned";
  static constexpr const char* Lives = "Lives";
  static constexpr const char* Ping = "Ping";
  static constexpr const char* MatchStart = "MatchStart";
  static constexpr const char* LocalCharacter = "vosk.localcharacter";
  static constexpr const char* LocalCar = "vosk.localcar";
};

// Codes of custom network events (nothing raises or handles them yet).
struct EventID {
  static constexpr std::uint8_t LoadSyncLevel = 1;
  static constexpr std::uint8_t PlayerJoinPre = 2;
};

}  // namespace game

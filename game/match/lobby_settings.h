#pragma once
// The menu lobby's settings asset ("$type": "LobbySettings", content/resources/LobbySettings.json).
// The menu's builder copies it into the lobby, the statistics panel and the loading mark, so a
// test or the simulator changes a device's cached copy before the menu builds.

#include <string>
#include <vector>

#include "engine/core/resources.h"

namespace game {

// A level a created room may start on.
struct LobbySceneInfo {
  std::string SceneName;  // the level scene, written into the room as "LevelName"
  std::string MapName;    // its display name

  template <class V>
  void Fields(V& v) {
    v("SceneName", SceneName);
    v("MapName", MapName);
  }
};

struct NetStaticSettings {
  float UpdateEach = 10.0f;  // seconds between refreshes
  float RandomTime = 2.0f;   // seconds of rolling numbers before the counts show

  template <class V>
  void Fields(V& v) {
    v("UpdateEach", UpdateEach);
    v("RandomTime", RandomTime);
  }
};

struct LoadingEffectSettings {
  float m_Speed = 500.0f;  // degrees per second

  template <class V>
  void Fields(V& v) {
    v("m_Speed", m_Speed);
  }
};

class LobbySettings : public engine::Asset {
 public:
  int LogLevelType = 2;  // 2 full, 1 warnings, 0 errors only
  int RoomTime = 300;    // seconds of a created room's round
  float AutoMatchmakingMaxWaitTime = 5.0f;
  int MaxPlayers = 8;
  std::vector<LobbySceneInfo> Scenes;
  NetStaticSettings NetStatic;
  LoadingEffectSettings LoadingEffect;

  template <class V>
  void Fields(V& v) {
    v("LogLevelType", LogLevelType);
    v("RoomTime", RoomTime);
    v("AutoMatchmakingMaxWaitTime", AutoMatchmakingMaxWaitTime);
    v("MaxPlayers", MaxPlayers);
    v("Scenes", Scenes);
    v("NetStatic", NetStatic);
    v("LoadingEffect", LoadingEffect);
  }
};

}  // namespace game

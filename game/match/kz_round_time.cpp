#include "game/match/kz_round_time.h"

#include <cmath>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_net_helper.h"
#include "game/match/kz_pelm_utils.h"
#include "game/match/kz_ui_manager.h"
#include "game/match/match_calls.h"
#include "game/match/propierties_keys.h"

namespace game {

namespace {

using engine::net::Client;

// The room property of the round's start; -1000 marks a finished round.
constexpr const char* kCurrentTimeRoom = "CurrentTimeRoom";
constexpr float kFinishedMark = -1000.0f;
// Seconds after a level's load during which a clock at zero is read again instead of ending.
constexpr double kServeTime = 7.0;
constexpr int kCountdownStart = 10;

struct RoundFlags {
  bool finished = false;
};

RoundFlags& Flags() { return engine::DeviceLocal<RoundFlags>::Current(); }

float NetworkTime() { return static_cast<float>(Client::Current().Time()); }

// The start time the room holds; absent when missing, not a number or not finite.
std::optional<float> RoomStartTime(const engine::net::Room* room) {
  if (room == nullptr) return std::nullopt;
  const auto value = room->Get<float>(kCurrentTimeRoom);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

void WriteStartTime(float time) {
  kz_NetExtensions::Send<float>(Client::Current().room(), kCurrentTimeRoom, time);
}

const char* TeamName(Team team) { return team == Team::Police ? "Police" : "Gang"; }

}  // namespace

bool kz_RoundTime::isFinish() { return Flags().finished; }

void kz_RoundTime::RegisterMethods(engine::MethodBuilder<kz_RoundTime>& m) {
  m.Method(match_calls::kRefresh, &kz_RoundTime::Refresh);
  m.Method(match_calls::kCountdown, &kz_RoundTime::countdown);
}

void kz_RoundTime::ClonedStep(const engine::CloneMap& map) { GameController = map.Map(GameController); }

void kz_RoundTime::CreationStep() {
  Flags().finished = false;
  if (!GameController) GameController = GetComponent<kz_GameController>();
  Client& client = Client::Current();
  // Outside a room the match controller takes the device back to the start.
  if (!client.IsConnected() || !client.IsInRoom()) return;
  const engine::net::Room* room = client.room();
  m_RoundStyle = kz_NetExtensions::Get<std::string>(room, PropiertiesKeys::RoomRoundKey, std::string()) == "1"
                     ? RoundStyle::Rounds
                     : RoundStyle::OneMacht;
  RoundDuration = kz_NetExtensions::Get<int>(room, PropiertiesKeys::TimeRoomKey, 0);
  if (RoundDuration <= 0) {
    Unlimited = true;
    if (kz_UIManager* hud = kz_UIManager::Instance(); hud != nullptr && hud->TimeText) {
      hud->TimeText->SetText("∞");
      hud->TimeText->SetFontSize(18);
    }
    return;
  }
  if (client.IsMasterClient()) {
    RestartClock();
  } else {
    NonMasterCheck();
  }
}

void kz_RoundTime::DisableStep() { Flags().finished = false; }

void kz_RoundTime::RestartClock() {
  m_Reference = NetworkTime();
  hasReference_ = true;
  WriteStartTime(m_Reference);
  Unlimited = false;
}

void kz_RoundTime::NonMasterCheck() {
  const engine::net::Room* room = Client::Current().room();
  // A value that is no finite number counts as absent: a peer's bad write must not hold the
  // round still.
  const auto start = RoomStartTime(room);
  if (!start) return;
  if (*start < 0.0f) {
    // The last round's end mark, or not yet replaced by the master: wait for the master.
    Unlimited = true;
    Invoke(match_calls::kRefresh, 3.0);
    return;
  }
  Unlimited = false;
  m_Reference = *start;
  hasReference_ = true;
  if (kz_UIManager* hud = kz_UIManager::Instance(); hud != nullptr && hud->TimeUI && !hud->TimeUI->activeSelf()) {
    hud->TimeUI->SetActive(true);
  }
}

void kz_RoundTime::Refresh() {
  Client& client = Client::Current();
  if (!client.IsInRoom()) return;
  if (client.IsMasterClient()) {
    RestartClock();
  } else {
    NonMasterCheck();
  }
}

bool kz_RoundTime::GetTimeServed() const { return gameObject().scene()->device().time().sceneTime > kServeTime; }

float kz_RoundTime::CalculatedTime() {
  const auto start = RoomStartTime(Client::Current().room());
  return NetworkTime() - start.value_or(0.0f);
}

void kz_RoundTime::PhysicsStep() {
  if (Unlimited) return;
  Client& client = Client::Current();
  const engine::net::Room* room = client.room();
  if (room == nullptr) return;  // left or lost: the controller takes the device to the menu
  if (!isFinish()) {
    // Without a start time the clock counts as run out, so that it is read again (and after
    // the first seconds of the level the round ends by time): a reference of 0 would run a
    // clock of its own from the service's start.
    const float remaining =
        hasReference_ ? m_Reference - NetworkTime() + static_cast<float>(RoundDuration) : 0.0f;
    if (remaining > 0.0f) {
      CurrentTime = remaining;
      if (remaining < closeTime && !isRoomClosed && client.IsConnected()) {
        kz_NetHelper::SetRoomActive(false);
        isRoomClosed = true;
        if (kz_NetExtensions::GetRound(room) >= 1) kz_NetExtensions::SetSealed(room, 1);
      }
    } else if (GetTimeServed()) {
      if (GameController) GameController->TimeGameOver();
      RoundEnd();
    } else {
      Refresh();
    }
  }
  Display();
}

std::string kz_RoundTime::TimeText(float remaining) {
  const float x = std::ceil(remaining);
  const float seconds = std::floor(std::fmod(x, 60.0f));
  const float minutes = std::floor(std::fmod(x / 60.0f, 60.0f));
  std::string text = "<size=9>Remaining</size> \n";
  text += kz_PelmUtils::GetTimeFormat(minutes, seconds);
  return text;
}

std::string kz_RoundTime::ResultText(RoundStyle style, Team winner, int round, int countdown) {
  std::string text = "Team ";
  text += TeamName(winner);
  text += " wins ";
  if (style == RoundStyle::Rounds) {
    text += round < 2 ? "\nRestart \n" : "\nReturn to lobby \n";
    text += std::to_string(countdown);
  }
  return text;
}

void kz_RoundTime::Display() {
  kz_UIManager* hud = kz_UIManager::Instance();
  if (hud == nullptr) return;
  if (hud->TimeText) hud->TimeText->SetText(TimeText(CurrentTime));
  if (!isFinish()) return;
  if (hud->FinalUI) hud->FinalUI->SetActive(true);
  if (hud->FinalText) {
    const Team winner = GameController ? GameController->WinTeam : Team::Gang;
    const int round = kz_NetExtensions::GetRound(Client::Current().room());
    hud->FinalText->SetText(ResultText(m_RoundStyle, winner, round, m_countdown));
  }
}

void kz_RoundTime::RoundEnd() {
  Client& client = Client::Current();
  const engine::net::Room* room = client.room();
  CurrentTime = 0.0f;
  WriteStartTime(kFinishedMark);
  kz_NetHelper::SetRoomActive(false);
  kz_NetExtensions::SetMasterSpawned(room, false);
  if (kz_NetExtensions::GetRound(room) > 0) kz_NetExtensions::SetSealed(room, 1);
  if (isFinish()) return;
  // The round counter goes up once per round end: raised twice, the room would skip its
  // second level.
  if (client.IsMasterClient()) kz_NetExtensions::SendNextRound(room);
  Flags().finished = true;
  // Car engines stop and the winners are paid here once cars and rewards exist.
  GameData::Save();
  InvokeRepeating(match_calls::kCountdown, 1.0, 1.0);
}

void kz_RoundTime::countdown() {
  m_countdown -= 1;
  if (m_countdown == 1) {
    if (kz_UIManager* hud = kz_UIManager::Instance()) hud->FadeOut(2.0f);
  }
  if (m_countdown <= 0) {
    CancelInvoke(match_calls::kCountdown);
    m_countdown = kCountdownStart;
    FinishGame();
  }
}

void kz_RoundTime::FinishGame() {
  Client& client = Client::Current();
  const std::string returnScene = GameController ? GameController->ReturnScene : std::string();
  const std::string nextLevel = GameController ? GameController->NextLevel : std::string();
  if (m_RoundStyle == RoundStyle::OneMacht) {
    if (client.IsConnected()) {
      client.LeaveRoom();  // the controller loads the return scene once the room is left
    } else {
      engine::SceneManager::LoadScene(returnScene);
    }
    return;
  }
  const engine::net::Player* local = client.LocalPlayer();
  kz_NetExtensions::SendDead(local, false);
  kz_NetExtensions::SendSpawned(local, false);
  // The master's removal names the objects that exist now, so a device already in the next
  // level keeps what was made there; every other device clears only its own copies.
  if (client.IsMasterClient()) {
    client.DestroyAllObjects();
  } else {
    client.RemoveLocalCopies();
  }
  const engine::net::Room* room = client.room();
  kz_NetExtensions::SendRoomScene(room, nextLevel);
  kz_NetHelper::SetRoomActive(false);
  GameData::SetQuickPlay(true);
  client.PauseQueue(true);
  engine::SceneManager::LoadScene(kz_NetExtensions::GetRound(room) > 1 ? returnScene : nextLevel);
}

}  // namespace game

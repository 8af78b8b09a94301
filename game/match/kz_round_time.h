#pragma once
// kz_RoundTime: the round clock of a level, on the match controller's object. The master
// writes the network time of the round's start into the room ("CurrentTimeRoom"); every
// device counts the remaining time from it and the room's round length ("TimeRoom"), so all
// devices reach zero at the same moment. The clock shows the remaining time, closes the room
// to newcomers shortly before the end, ends the round (time up, or a "GameOver" through the
// controller), shows the result with a 10 s countdown and moves the room on: to the next
// level after the first round, back to the menu after the second.

#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/foundation/team.h"

namespace game {

class kz_GameController;

class kz_RoundTime : public engine::Behaviour {
  BC_COMPONENT(kz_RoundTime, engine::Behaviour)

 public:
  enum class RoundStyle : int { Rounds = 0, OneMacht = 1 };

  // The round of this device's level has ended.
  static bool isFinish();

  // --- Scene setting -------------------------------------------------------------------------
  float closeTime = 30.0f;  // remaining seconds below which the room closes to newcomers

  // --- State ---------------------------------------------------------------------------------
  float CurrentTime = 0.0f;  // last remaining seconds; 0 before the first count and after the end
  bool Unlimited = false;    // no clock runs (no round length, or no start time yet)
  RoundStyle m_RoundStyle = RoundStyle::OneMacht;
  int RoundDuration = 0;     // "TimeRoom"
  float m_Reference = 0.0f;  // network time of the round's start
  int m_countdown = 10;
  bool isRoomClosed = false;
  engine::Ref<kz_GameController> GameController;

  // Ends the round on this device (the room marks repeat; the rest runs once per level).
  void RoundEnd();
  // Master: restarts the clock at the network time; others: read the start time again.
  void Refresh();
  // One second of the end countdown.
  void countdown();
  // Leaves for the next level, or the menu.
  void FinishGame();

  // Seconds since the round started: network time - "CurrentTimeRoom".
  static float CalculatedTime();
  // More than 7 s have passed since the level was loaded.
  bool GetTimeServed() const;

  // "<size=9>Remaining</size> \n" and mm:ss of `remaining` rounded up to a second.
  static std::string TimeText(float remaining);
  // The result line: "Team {0} wins {1}{2}" (both parts empty for OneMacht).
  static std::string ResultText(RoundStyle style, Team winner, int round, int countdown);

  static void RegisterMethods(engine::MethodBuilder<kz_RoundTime>& m);
  void CreationStep() override;
  void DisableStep() override;
  void PhysicsStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void NonMasterCheck();
  void RestartClock();
  void Display();

  bool hasReference_ = false;  // m_Reference holds a start time (the master's or the room's)
};

}  // namespace game

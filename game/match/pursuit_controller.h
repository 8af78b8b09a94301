#pragma once
// PursuitController: the level's pursuit timer, one per scene, reached through the match
// controller's `pursuit`. A police trigger on the police player's own device begins a pursuit
// when it meets a gangster; the timer counts down on that device and its end busts the
// gangster, whose own device then runs the death (the kill-feed line and the point). A gang
// trigger on the gangster's device shows the danger label while police are near. The
// controller holds one pursuit at a time: a second begin replaces the first.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/foundation/timer.h"

namespace game {

class Player;

class PursuitController : public engine::Behaviour {
  BC_COMPONENT(PursuitController, engine::Behaviour)

 public:
  // --- Scene settings ---------------------------------------------------------------------
  // Seconds of contact that bust (the timer counts from it down to 0, then one step more).
  float PursuitTime = 5.0f;
  float TimerStep = 1.0f;
  // Metres per second: a gangster's car faster than this cannot be busted.
  float MinSpeed = 5.0f;
  float OffsetCoef = 3.0f;
  // The countdown text, hidden while no pursuit runs.
  engine::Ref<game::Timer> Timer;
  // Shown on a chased gangster's own screen.
  engine::Ref<engine::GameObject> dangerLable;

  // --- Run-time state ---------------------------------------------------------------------
  engine::Ref<Player> pursuer;
  engine::Ref<Player> pursued;

  // The re-entry window after a gangster's car change: TimerStep / OffsetCoef seconds.
  float TimeOffset() const { return TimerStep / OffsetCoef; }

  // Remembers both sides; `begin` starts the timer from the full time, else it goes on from
  // where it stood.
  void BeginPursuit(Player* pursuerPlayer, Player* pursuedPlayer, bool begin);
  // Forgets both sides and stops and hides the timer.
  void StopPursuit();
  // The danger label: shown for a chased human (remembered as pursued), hidden otherwise.
  void UnderPursute(bool underPursuit);
  void UnderPursute(bool underPursuit, Player* pursuedPlayer);
  // Busts the pursued player at once.
  void OnBusted();
  // The timer's end: hides it and busts the pursued player.
  void EndPursuit();

  void ActivateTimer(game::Timer::EndAction endAction);
  void ResumeTimer();
  void DeactivateTimer();

  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

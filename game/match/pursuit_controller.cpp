/*
 * Ties one shared countdown to a pair of players: the pursuer decides how the timer is started,
 * and the pursued player is busted when it runs out. Beginning, resuming and stopping go through
 * three timer helpers, which also show or hide the timer's object. The danger label is driven
 * separately, but it overwrites the same pursued field.
 */
#include "game/match/pursuit_controller.h"

#include "engine/core/log.h"
#include "game/players/human_player.h"
#include "game/players/player.h"

namespace game {

namespace {

bool IsHuman(const Player* player) { return dynamic_cast<const HumanPlayer*>(player) != nullptr; }

}  // namespace

void PursuitController::BeginPursuit(Player* pursuerPlayer, Player* pursuedPlayer, bool begin) {
  pursuer = pursuerPlayer;
  pursued = pursuedPlayer;
  if (begin) {
    // The callback captures the controller, not the player, so whoever is in pursued at expiry is
    // busted, even if it changed after the start.
    ActivateTimer([this] { EndPursuit(); });
  } else {
    // No end action is passed here, so a resume relies on an earlier begin having started the
    // timer.
    ResumeTimer();
  }
}

void PursuitController::StopPursuit() {
  pursuer = {};
  pursued = {};
  DeactivateTimer();
}

void PursuitController::UnderPursute(bool underPursuit) {
  if (engine::GameObject* label = dangerLable.get()) label->SetActive(underPursuit);
}

void PursuitController::UnderPursute(bool underPursuit, Player* pursuedPlayer) {
  pursued = pursuedPlayer;
  // A null or non-human player hides the label, yet has already replaced pursued.
  UnderPursute(underPursuit && IsHuman(pursuedPlayer));
}

void PursuitController::OnBusted() {
  if (Player* player = pursued.get()) player->Busted();
}

void PursuitController::EndPursuit() {
  // Unlike StopPursuit, this leaves both sides remembered.
  DeactivateTimer();
  if (Player* player = pursued.get()) player->Busted();
}

void PursuitController::ActivateTimer(game::Timer::EndAction endAction) {
  game::Timer* timer = Timer.get();
  if (timer == nullptr) {
    engine::Log::Warning("PursuitController: no timer; the pursuit cannot count");
    return;
  }
  // The countdown runs on the timer's object, so it is shown first.
  timer->gameObject().SetActive(true);
  timer->StartTimer(PursuitTime, TimerStep, std::move(endAction), IsHuman(pursuer.get()));
}

void PursuitController::ResumeTimer() {
  game::Timer* timer = Timer.get();
  if (timer == nullptr) return;
  timer->gameObject().SetActive(true);
  timer->Resume();
}

void PursuitController::DeactivateTimer() {
  game::Timer* timer = Timer.get();
  if (timer == nullptr) return;
  timer->Stop();
  timer->gameObject().SetActive(false);
}

void PursuitController::ClonedStep(const engine::CloneMap& map) {
  Timer = map.Map(Timer);
  dangerLable = map.Map(dangerLable);
  pursuer = map.Map(pursuer);
  pursued = map.Map(pursued);
}

}  // namespace game

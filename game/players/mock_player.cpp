/*
 * Runs the life of an AI driver: it waits, takes its car's seat, hands control to the AI, and
 * later leaves through a bust or a plain removal. Both kinds of bust share one routine that plays
 * out the death here, and a flag decides whether this device also reports the result. The car, AI
 * and body references may be unset, and steps that need a missing one are skipped.
 */
#include "game/players/mock_player.h"

#include "engine/anim/animator.h"
#include "engine/net/client.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_net_extensions.h"
#include "game/players/bot_car.h"
#include "game/players/kz_player_animator.h"
#include "game/players/players_calls.h"

namespace game {

namespace {

// The bot sits this much above the car's driver position.
constexpr float kSeatRaise = 0.33f;

}  // namespace

void MockPlayer::RegisterMethods(engine::MethodBuilder<MockPlayer>& m) {
  m.Method(players_calls::kGetInCar, &MockPlayer::GetInCar);
}

void MockPlayer::StartStep() {
  if (animator) animator->SetPlayerModel(0);
  Invoke(players_calls::kGetInCar, 1.0);
}

void MockPlayer::GetInCar() {
  BotCar* car = Car.get();
  if (car == nullptr) return;
  // A device that joined after the bust hears the kept announcement first: no driver is left
  // to seat, and the bot must not drive on here alone.
  if (car->DriverLeftAnnounced()) {
    isDead = true;
    isInsideVehicle = false;
    engine::Destroy(gameObject());
    return;
  }
  car->SetPlayerToSeat(this);
  car->OnEnter();
  // The raise is added to wherever the bot is now, so it has to come after the seating calls, and
  // a second run would add it again.
  transform().SetPosition(transform().position() + engine::Vector3::up * kSeatRaise);
  if (animator) {
    if (engine::anim::Animator* body = animator->ModelAnimator()) body->SetInteger("Vehicle", 2);
  }
  // The AI is enabled after the seating, so it does not drive a car without its driver.
  if (AIController) AIController->SetEnabled(true);
  car->Refuel(1.0f, false);
}

void MockPlayer::Busted() { Bust(true); }

void MockPlayer::Busted(int damager, DamageType damageType) {
  (void)damager;
  (void)damageType;
  Busted();
}

void MockPlayer::BustedByAnnouncement() { Bust(false); }

void MockPlayer::Bust(bool scores) {
  isDead = true;
  if (AIController) engine::Destroy(AIController);
  if (BotCar* car = Car.get()) car->OnExit(false);
  if (animator) animator->OnLocalDeath();
  // The delay leaves the body in the scene while its death plays.
  engine::Destroy(gameObject(), kRemoveDelay);
  isInsideVehicle = false;
  EventManager::RemotePlayerDeath(this);
  // Copies that merely heard of the bust stop here; otherwise every device in the room would add a
  // point for the same one.
  if (!scores) return;
  if (kz_GameController* controller = kz_GameController::Instance()) controller->CheckGameEnd(team);
  kz_NetExtensions::AddScore(engine::net::Client::Current().room(), TeamExtensions::OtherTeam(team));
}

void MockPlayer::Destroy() {
  // Unlike a bust, this neither calls the car's exit nor raises the death event, and it scores
  // nothing.
  isDead = true;
  if (AIController) engine::Destroy(AIController);
  engine::Destroy(gameObject(), kRemoveDelay);
}

void MockPlayer::ClonedStep(const engine::CloneMap& map) {
  Player::ClonedStep(map);
  Car = map.Map(Car);
  AIController = map.Map(AIController);
  animator = map.Map(animator);
}

}  // namespace game

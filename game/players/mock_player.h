#pragma once
// MockPlayer: the bot that drives an AI car when the master is alone in the room. Its car is a
// room object, so every device runs its own copy: one second after the start it takes the
// driver's seat and lets the AI drive; when busted it leaves the car, plays its death and goes
// 5 s later. The device where the bust happens (the pursuit, the car's destruction) scores it
// and checks the end of the round; the other devices hear the car's announcement that its
// driver left and bust their copies without scoring (BustedByAnnouncement).

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/players/player.h"

namespace game {

class BotCar;
class kz_PlayerAnimator;

class MockPlayer : public Player {
  BC_COMPONENT(MockPlayer, Player)

 public:
  // The bot's object goes this long after its bust.
  static constexpr double kRemoveDelay = 5.0;

  // The AI car it drives.
  engine::Ref<BotCar> Car;
  // The car's AI driver, disabled until the bot is seated.
  engine::Ref<engine::Behaviour> AIController;
  // The bot's body models.
  engine::Ref<kz_PlayerAnimator> animator;
  bool isInsideVehicle = true;
  bool isDead = false;

  bool IsDead() const override { return isDead; }
  bool IsInsideVehicle() const override { return isInsideVehicle; }
  // Caught here: out of the car, the death, a point for the other team and the end check.
  void Busted() override;
  void Busted(int damager, DamageType damageType) override;
  // Another device busted the bot (its car announced that the driver left): the same, without
  // the point and the end check.
  void BustedByAnnouncement();
  void OnDeath() override {}
  // Out of the match without leaving the car; the object goes 5 s later.
  void Destroy();
  // Takes the driver's seat of Car and hands the car to the AI.
  void GetInCar();

  static void RegisterMethods(engine::MethodBuilder<MockPlayer>& m);
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // The bust on this copy; `scores` on the device where it happened.
  void Bust(bool scores);
};

}  // namespace game

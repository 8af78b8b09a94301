#pragma once
// GhostCamera: the spectator camera of a player with no life left. It follows one living
// player from behind at a set distance and height (a driver by his car's framing around the
// car's centre of mass), blends its heading and height smoothly, orbits by the overlay's drag
// and steps to the next or previous player with the overlay's buttons. When nobody is left
// alive it hands back to the match controller (kz_GameController::GhostCameraStop).
//
// GhostLayer is its screen overlay: the "Next" and "Previous" buttons call it by name.

#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/players/player.h"

namespace engine::ui {
struct PointerEventData;
}

namespace game {

class kz_NetCallbacks;

class GhostCamera : public engine::Behaviour {
  BC_COMPONENT(GhostCamera, engine::Behaviour)

 public:
  // A drag's pixels times orbitSpeed times this are degrees of orbit.
  static constexpr float kOrbitFactor = 0.02f;
  // The camera looks at the followed point raised by this much (metres).
  static constexpr float kLookHeight = 1.0f;

  // Framing of a player on foot.
  float targetDistance = 4.0f;
  float targetHeight = 2.0f;
  float rotationSpeed = 3.0f;  // per second, the heading blend
  float heightSpeed = 2.0f;    // per second, the height blend
  float orbitSpeed = 5.0f;
  // The framing in use, taken from the target's state.
  float distance = 4.0f;
  float height = 2.0f;
  // The point followed: the player's transform, or his car's centre of mass.
  engine::Ref<engine::Transform> targetTransform;
  engine::Vector3 currentPosition;
  float rotationAngle = 0.0f;  // degrees about the vertical axis
  float orbitX = 0.0f;         // drag offset on the heading; kept across targets

  const std::vector<engine::Ref<Player>>& PlayersInScene() const { return players_; }
  Player* Target() const { return target_.get(); }
  // Follows `player` (none allowed) and takes its framing.
  void SetTarget(Player* player);

  // Next (true) or previous (false) living candidate, at most once round the list.
  void StepPlayer(bool forward);
  void OnDrag(engine::ui::PointerEventData* data);
  void SetTargetValues(engine::Transform* target, float newDistance, float newHeight);
  // The candidate list anew: every living player of the scene, in search order.
  void FindPlayers();
  // The framing of `player`: his car's when he drives one that carries camera settings.
  void PlayerValues(Player& player);

  void EnableStep() override;
  void DisableStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnRemotePlayerDeath(Player* player);
  void OnRemotePlayerCarStatus(Player* player, bool comeIn);
  void OnLeavePlayer(Player* player);
  void RemoveDestroyed();
  // The first living candidate other than `except`; when there is none, the list is built
  // again from the scene and searched once more.
  Player* FirstLiving(const Player* except);
  Player* SearchLiving(const Player* except);

  std::vector<engine::Ref<Player>> players_;
  engine::Ref<Player> target_;
  engine::EventToken deathToken_;
  engine::EventToken carToken_;
  engine::EventToken leaveToken_;
  engine::EventToken enterToken_;
  engine::Ref<kz_NetCallbacks> hub_;
};

class GhostLayer : public engine::Behaviour {
  BC_COMPONENT(GhostLayer, engine::Behaviour)

 public:
  engine::Ref<GhostCamera> Camera;

  void NextPlayer();
  void PrevPlayer();

  static void RegisterMethods(engine::MethodBuilder<GhostLayer>& m);
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

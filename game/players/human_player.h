#pragma once
// HumanPlayer: the player object of one human, one copy on every device of the room. The
// owner's copy runs the player; remote copies show him and apply what his owner sends. The
// parts other code reaches through it are listed in HumanPlayerComponents, set on the
// template.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "game/match/kz_player_model.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_net.h"
#include "game/players/player.h"
#include "game/players/player_pick_up_manager.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/ragdoll_controller.h"

namespace game {

class DamageTrigger;
class kz_DrawName;
class kz_PlayerCar;
class kz_PlayerDamage;
class PlayerTrigger;

// The parts of a player object, set on the template; no code fills them.
struct HumanPlayerComponents {
  // Its owner is the player.
  engine::Ref<engine::net::NetView> NetView;
  // The remote-visible body models and their animator.
  engine::Ref<game::kz_PlayerAnimator> Animator;
  engine::Ref<game::PlayerPickUpManager> PickUp;
  engine::Ref<game::kz_PlayerNet> PlayerNet;
  // A ragdoll-capable body per model.
  engine::Ref<game::RagdollController> RagdollController;
  // The on-foot collision body.
  engine::Ref<engine::physics::CharacterController> CharacterController;
  // The on-foot hub; it takes control at the end of the creation step.
  engine::Ref<game::Qek_PlayerBehaviour> behaviour;
  // Health, damage, death and respawn.
  engine::Ref<game::kz_PlayerDamage> PlayerDamage;
  // The run-over sensor.
  engine::Ref<game::DamageTrigger> DamageTrigger;
  // The name tag.
  engine::Ref<game::kz_DrawName> DrawName;
  // The seat state: on foot or driving.
  engine::Ref<game::kz_PlayerCar> PlayerCar;

  void Remap(const engine::CloneMap& map);
};

class HumanPlayer : public Player {
  BC_COMPONENT(HumanPlayer, Player)

 public:
  HumanPlayerComponents components;
  // The first-person rig's trigger; on the owner's copy the player's second team trigger.
  engine::Ref<engine::GameObject> FPSTrigger;
  // Root of the first-person rig (camera and weapons).
  engine::Ref<engine::Transform> FPSObject;
  // The ammunition drop left where the player dies.
  engine::TemplateRef ammo;
  // The body model in use, and its renderers (inactive ones included).
  std::vector<engine::Ref<engine::render::SkinnedMeshRenderer>> mainRenderers;
  std::vector<engine::Ref<engine::render::MeshRenderer>> renderers;
  engine::Ref<kz_PlayerModel> playerModel;
  // The object of the third-person body's team trigger (the chosen model's "TeamTrigger").
  // On a remote copy it stands under the root, so a player on foot can be pursued; it is
  // off while he sits in a car.
  engine::Ref<engine::GameObject> TPSTriggerObject;
  // The team trigger on that object (police or gang). On the owner's copy the first-person
  // trigger gets one of the same kind at creation and is the one that acts.
  engine::Ref<PlayerTrigger> TPSTrigger;

  bool IsLocal() const { return isLocal_; }
  void SetIsLocal(bool local) { isLocal_ = local; }
  engine::net::NetView* NetView() const { return components.NetView.get(); }
  PlayerPickUpManager* PickUp() const { return components.PickUp.get(); }

  // Driving a car (the seat state says so).
  bool IsInsideVehicle() const override;
  // The owner's "Dead" property: out of the match with no life left.
  bool IsDead() const override;
  // The rest of his health, from nobody or from the one named.
  void Busted() override;
  void Busted(int damager, DamageType damageType) override;
  // On remote copies at his death: the name tag goes (the map marker comes with its part).
  void OnDeath() override;

  // Remote call to the master: the ammunition drop where the dying owner fell, once.
  void CreateObject();
  static void RegisterMethods(engine::MethodBuilder<HumanPlayer>& m);

  // On the owner's copy, switches every renderer of the body model; elsewhere nothing.
  void Visibility(bool isVisible);
  template <class R>
  static void Enable(const std::vector<engine::Ref<R>>& list, bool enabled) {
    for (const auto& r : list) {
      if (r) r->SetEnabled(enabled);
    }
  }
  // A remote copy entering (seated under `holder` at the local pose) or leaving a car (no
  // holder: placed at the exit point, upright).
  void GetInRemote(bool getIn, engine::Transform* holder, engine::Vector3 position, engine::Vector3 rotation);

  void CreationStep() override;
  void DestroyStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // The owner's room member, or null outside a room.
  const engine::net::Player* Owner() const;
  bool isLocal_ = false;
  bool dropMade_ = false;
};

}  // namespace game

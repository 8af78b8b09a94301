/*
 * Sets up one copy of a player and answers the events of his life. The creation step decides
 * whether the copy is local, takes model and team from the owner's room properties, wires the team
 * trigger in a different way for each side, and then hands control to the on-foot hub. Kills are
 * passed on to the damage part, while the ammunition drop is made by the master alone after
 * checking who asked. Parts may be unset, so each use tests for null first.
 */
#include "game/players/human_player.h"

#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/net/client.h"
#include "game/cars/kz_player_car.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/player_triggers.h"
#include "game/players/damage_trigger.h"
#include "game/players/kz_draw_name.h"
#include "game/players/kz_player_damage.h"
#include "game/players/players_calls.h"

namespace game {

namespace {

constexpr const char* kTeamProperty = "team";
// Name of the child looked up directly on the model's transform.
constexpr const char* kTeamTrigger = "TeamTrigger";

// The team a peer wrote for its player; anything but Police or Gang is Default.
Team OwnerTeam(const engine::net::Player* owner) {
  // The value is compared as a full int before it is narrowed to a byte; otherwise 257 would be
  // cut to 1 and could pass for a real team. An absent property reads as 0.
  const int value = kz_NetExtensions::Get<int>(owner, kTeamProperty, 0);
  if (value != static_cast<int>(Team::Police) && value != static_cast<int>(Team::Gang)) return Team::Default;
  return TeamExtensions::CastToTeam(static_cast<std::uint8_t>(value));
}

engine::GameObject* TeamTriggerOf(const kz_PlayerModel* model) {
  if (model == nullptr) return nullptr;
  engine::Transform* t = model->transform().Find(kTeamTrigger);
  return t == nullptr ? nullptr : &t->gameObject();
}

template <class T>
std::vector<engine::Ref<T>> RefsBelow(const engine::GameObject& object) {
  std::vector<engine::Ref<T>> out;
  for (T* c : object.GetComponentsInChildren<T>(true)) out.emplace_back(c);
  return out;
}

}  // namespace

// Each reference in the struct needs its line here. One left out would go on pointing at the part
// of the object that was cloned, not at the clone's own.
void HumanPlayerComponents::Remap(const engine::CloneMap& map) {
  NetView = map.Map(NetView);
  Animator = map.Map(Animator);
  PickUp = map.Map(PickUp);
  PlayerNet = map.Map(PlayerNet);
  RagdollController = map.Map(RagdollController);
  CharacterController = map.Map(CharacterController);
  behaviour = map.Map(behaviour);
  PlayerDamage = map.Map(PlayerDamage);
  DamageTrigger = map.Map(DamageTrigger);
  DrawName = map.Map(DrawName);
  PlayerCar = map.Map(PlayerCar);
}

bool HumanPlayer::IsInsideVehicle() const {
  const kz_PlayerCar* seat = components.PlayerCar.get();
  return seat != nullptr && seat->IsDriving();
}

const engine::net::Player* HumanPlayer::Owner() const {
  const engine::net::NetView* view = components.NetView.get();
  if (view == nullptr) return nullptr;
  return engine::net::Client::Current().GetPlayer(view->ownerActor());
}

// Reads the owner's room property, not the health kept by the damage part, which CreateObject asks
// instead. The two are separate sources.
bool HumanPlayer::IsDead() const { return kz_NetExtensions::GetDead(Owner()); }

void HumanPlayer::CreationStep() {
  const engine::net::NetView* view = components.NetView.get();
  // With no network view the copy counts as local, so a player object also runs without one.
  isLocal_ = view == nullptr || view->ownerActor() == engine::net::Client::Current().localActor();
  const engine::net::Player* owner = Owner();
  kz_PlayerAnimator* animator = components.Animator.get();
  // The model must be chosen before the ModelId test below, which looks for -1 as the sign that
  // this choice failed.
  if (animator != nullptr) animator->SetPlayerModel(owner);
  team = OwnerTeam(owner);

  // A copy always shows a model: without a usable "ModelNumber" it takes the first of its team.
  if (animator != nullptr && animator->ModelId() == -1 && !animator->PlayerModels.empty()) {
    // Index 0 stands if no model has the right team. For a Gang player and models of Police,
    // Police, Gang the loop stops at 2.
    int fallback = 0;
    for (std::size_t i = 0; i < animator->PlayerModels.size(); ++i) {
      const auto& model = animator->PlayerModels[i];
      if (model && model->Team() == team) {
        fallback = static_cast<int>(i);
        break;
      }
    }
    engine::Log::Warning("HumanPlayer '" + gameObject().name() + "': no usable \"ModelNumber\"; model " +
                         std::to_string(fallback) + " is shown");
    animator->SetPlayerModel(fallback);
  }

  if (isLocal_) {
    const int saved = GameData::LocalPlayerModel();
    // The saved number comes from stored data, so both ends of its range are checked before it is
    // used as an index.
    if (animator != nullptr && saved >= 0 && saved < static_cast<int>(animator->PlayerModels.size())) {
      playerModel = animator->PlayerModels[static_cast<std::size_t>(saved)];
    } else {
      engine::Log::Warning("HumanPlayer: the saved character " + std::to_string(saved) +
                           " is no model; the shown model is used");
      playerModel = animator != nullptr ? animator->ActualPlayerModel : engine::Ref<kz_PlayerModel>();
    }
    if (playerModel) {
      // These lists are filled on the local copy only, which fits Visibility returning at once on
      // the others.
      mainRenderers = RefsBelow<engine::render::SkinnedMeshRenderer>(playerModel->gameObject());
      renderers = RefsBelow<engine::render::MeshRenderer>(playerModel->gameObject());
    }
    TPSTriggerObject = TeamTriggerOf(playerModel.get());
    // The body's trigger stays in the hidden car body; the first-person one takes its kind,
    // layer and tag and pursues (or is pursued) for this player.
    TPSTrigger = TPSTriggerObject ? TPSTriggerObject->GetComponent<PlayerTrigger>() : nullptr;
    if (TPSTrigger && FPSTrigger) {
      // Layer and tag are set before the component is added, so the new trigger finds them in
      // place from its creation. GetType hands over the concrete kind of the body's trigger.
      FPSTrigger->SetLayer(TPSTriggerObject->layer());
      FPSTrigger->SetTag(TPSTriggerObject->tag());
      FPSTrigger->AddComponent(TPSTrigger->GetType());
    }
  } else {
    playerModel = animator != nullptr ? animator->ActualPlayerModel : engine::Ref<kz_PlayerModel>();
    TPSTriggerObject = TeamTriggerOf(playerModel.get());
    TPSTrigger = TPSTriggerObject ? TPSTriggerObject->GetComponent<PlayerTrigger>() : nullptr;
    gameObject().SetLayer(engine::LayerMask::NameToLayer("Player"));
    // The body in a car is hidden while the player is on foot; its trigger must not be.
    if (TPSTriggerObject) TPSTriggerObject->transform().SetParent(&transform(), false);
  }
  // Comes last, so the hub takes over when locality, team, model and triggers are settled.
  if (components.behaviour) components.behaviour->TakeControl();
}

void HumanPlayer::RegisterMethods(engine::MethodBuilder<HumanPlayer>& m) {
  m.Method(players_calls::kCreateObject, &HumanPlayer::CreateObject);
}

void HumanPlayer::Busted() {
  if (kz_PlayerDamage* damage = components.PlayerDamage.get()) damage->Kill();
}

void HumanPlayer::Busted(int damager, DamageType damageType) {
  if (kz_PlayerDamage* damage = components.PlayerDamage.get()) damage->Kill(damager, damageType);
}

// Runs its checks in order and keeps the first reason that applies. If the view belongs to actor
// 3, a call from actor 3 goes on to the death check, while one from actor 4 is refused and logged.
void HumanPlayer::CreateObject() {
  engine::net::Client& client = engine::net::Client::Current();
  if (!client.IsMasterClient()) return;
  const engine::net::MessageInfo* call = client.currentCall();
  // Without a call in progress the method was invoked directly on this device, so the local actor
  // counts as the sender.
  const int sender = call != nullptr ? call->senderActor : client.localActor();
  const engine::net::NetView* view = components.NetView.get();
  const kz_PlayerDamage* damage = components.PlayerDamage.get();
  std::string refusal;
  if (view == nullptr || sender != view->ownerActor()) {
    refusal = "not the player's owner";
  } else if (damage == nullptr || !damage->IsDead()) {
    refusal = "the player has not died here";
  } else if (dropMade_) {
    refusal = "this player's drop was made";
  }
  if (!refusal.empty()) {
    engine::Log::Warning("HumanPlayer '" + gameObject().name() + "': \"CreateObject\" from actor " +
                         std::to_string(sender) + " refused: " + refusal);
    return;
  }
  // Set before the object is made, so a repeated call on this copy meets the refusal above and
  // leaves no second drop.
  dropMade_ = true;
  client.CreateRoomObject(ammo.refName(), transform().position() + engine::Vector3{0.0f, 0.5f, 0.0f},
                          transform().rotation(), 0);
}

void HumanPlayer::OnDeath() {
  if (kz_DrawName* tag = components.DrawName.get()) tag->DestroyUI();
}

// Listeners are told while this object still exists, so the pointer they receive can be used
// during the call.
void HumanPlayer::DestroyStep() { EventManager::OnLeavePlayer(this); }

void HumanPlayer::Visibility(bool isVisible) {
  if (!isLocal_) return;
  Enable(renderers, isVisible);
  Enable(mainRenderers, isVisible);
}

// The trigger is switched off on entry and on again at exit. `rotation` matters only for entry; at
// exit the identity rotation is used whatever was passed.
void HumanPlayer::GetInRemote(bool getIn, engine::Transform* holder, engine::Vector3 position,
                              engine::Vector3 rotation) {
  if (TPSTriggerObject) TPSTriggerObject->SetActive(!getIn);
  if (getIn) {
    SetPosition(holder, position, rotation);
  } else {
    SetPosition(holder, position, engine::Quaternion::identity);
  }
}

void HumanPlayer::ClonedStep(const engine::CloneMap& map) {
  components.Remap(map);
  FPSTrigger = map.Map(FPSTrigger);
  FPSObject = map.Map(FPSObject);
  // The loops go by reference, so the list entries themselves are replaced by the clone's
  // renderers.
  for (auto& r : mainRenderers) r = map.Map(r);
  for (auto& r : renderers) r = map.Map(r);
  playerModel = map.Map(playerModel);
  TPSTriggerObject = map.Map(TPSTriggerObject);
  TPSTrigger = map.Map(TPSTrigger);
}

}  // namespace game

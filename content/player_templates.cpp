#include "content/player_templates.h"

#include "content/object_parts.h"
#include "content/ui_parts.h"

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "game/cars/kz_player_car.h"
#include "game/foundation/global_audio_system.h"
#include "game/foundation/team.h"
#include "game/hud/death_camera.h"
#include "game/hud/player_behaviour.h"
#include "game/match/kz_player_model.h"
#include "game/match/player_triggers.h"
#include "game/players/character_motor.h"
#include "game/players/damage_trigger.h"
#include "game/players/fps_input_controller.h"
#include "game/players/human_player.h"
#include "game/players/kz_draw_name.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_damage.h"
#include "game/players/kz_player_net.h"
#include "game/players/kz_player_movement.h"
#include "game/players/kz_player_sync.h"
#include "game/players/mock_player.h"
#include "game/players/player_helpers.h"
#include "game/players/player_pick_up_manager.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/ragdoll_controller.h"
#include "game/players/third_person_body.h"
#include "game/weapons/impacts.h"
#include "game/weapons/qek_weapon_manager.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector3;
namespace physics = engine::physics;
namespace render = engine::render;

int Layer(const char* name) { return engine::LayerMask::NameToLayer(name); }

// The objects of the four models under "Bodies" and "CarBody".
constexpr const char* kSlots[] = {"Police_0", "Police_1", "Gang_0", "Gang_1"};

game::Team ModelTeam(int model) { return model < 2 ? game::Team::Police : game::Team::Gang; }

std::shared_ptr<render::Material> TeamMaterial(game::Team team) {
  return render::Material::Find(team == game::Team::Police ? "Players/Police" : "Players/Gang");
}

// --- Third-person body ----------------------------------------------------------------

enum class BoneShape { Box, Sphere, Capsule };

struct BoneLayout {
  const char* name;
  int parent;  // index of the parent bone, -1 for the root
  Vector3 localPosition;
  BoneShape shape;
  Vector3 size;  // box: size; sphere: x radius; capsule: x radius, y height
  int direction;  // capsule axis
  Vector3 center;
  float mass;
  bool hinge;  // elbow or knee: bends one way about `bendAxis`
  Vector3 bendAxis;
};

// The ragdoll id of a bone is its index here.
const BoneLayout kBones[] = {
    {"Hips", -1, {0, 0.95f, 0}, BoneShape::Box, {0.34f, 0.2f, 0.2f}, 1, {0, 0, 0}, 12, false, {}},
    {"Spine", 0, {0, 0.25f, 0}, BoneShape::Box, {0.38f, 0.4f, 0.22f}, 1, {0, 0.1f, 0}, 18, false, {}},
    {"Head", 1, {0, 0.45f, 0}, BoneShape::Sphere, {0.12f, 0, 0}, 1, {0, 0.1f, 0}, 6, false, {}},
    {"LeftUpperArm", 1, {-0.24f, 0.3f, 0}, BoneShape::Capsule, {0.05f, 0.3f, 0}, 0, {-0.15f, 0, 0}, 3, false, {}},
    {"LeftLowerArm", 3, {-0.3f, 0, 0}, BoneShape::Capsule, {0.045f, 0.3f, 0}, 0, {-0.15f, 0, 0}, 2, true, {0, 1, 0}},
    {"RightUpperArm", 1, {0.24f, 0.3f, 0}, BoneShape::Capsule, {0.05f, 0.3f, 0}, 0, {0.15f, 0, 0}, 3, false, {}},
    {"RightLowerArm", 5, {0.3f, 0, 0}, BoneShape::Capsule, {0.045f, 0.3f, 0}, 0, {0.15f, 0, 0}, 2, true, {0, -1, 0}},
    {"LeftUpperLeg", 0, {-0.1f, -0.05f, 0}, BoneShape::Capsule, {0.07f, 0.45f, 0}, 1, {0, -0.22f, 0}, 8, false, {}},
    {"LeftLowerLeg", 7, {0, -0.45f, 0}, BoneShape::Capsule, {0.06f, 0.45f, 0}, 1, {0, -0.22f, 0}, 5, true, {1, 0, 0}},
    {"RightUpperLeg", 0, {0.1f, -0.05f, 0}, BoneShape::Capsule, {0.07f, 0.45f, 0}, 1, {0, -0.22f, 0}, 8, false, {}},
    {"RightLowerLeg", 9, {0, -0.45f, 0}, BoneShape::Capsule, {0.06f, 0.45f, 0}, 1, {0, -0.22f, 0}, 5, true, {1, 0, 0}},
};
constexpr int kRightLowerArm = 6;

physics::Collider* Hitbox(GameObject& bone, const BoneLayout& layout) {
  physics::Collider* collider = nullptr;
  switch (layout.shape) {
    case BoneShape::Box: {
      auto* box = bone.AddComponent<physics::BoxCollider>();
      box->SetSize(layout.size);
      box->SetCenter(layout.center);
      collider = box;
      break;
    }
    case BoneShape::Sphere: {
      auto* sphere = bone.AddComponent<physics::SphereCollider>();
      sphere->SetRadius(layout.size.x);
      sphere->SetCenter(layout.center);
      collider = sphere;
      break;
    }
    case BoneShape::Capsule: {
      auto* capsule = bone.AddComponent<physics::CapsuleCollider>();
      capsule->SetRadius(layout.size.x);
      capsule->SetHeight(layout.size.y);
      capsule->SetDirection(layout.direction);
      capsule->SetCenter(layout.center);
      collider = capsule;
      break;
    }
  }
  collider->SetIsTrigger(true);
  return collider;
}

// --- The body's animation, sounds and ragdoll parts ---------------------------------------

engine::audio::AudioSource* BodySource(GameObject& body, engine::audio::AudioMixerGroup* group) {
  auto* source = body.AddComponent<engine::audio::AudioSource>();
  source->SetPlayOnAwake(false);
  source->SetSpatialBlend(1.0f);
  source->SetMaxDistance(60.0f);
  source->SetOutputAudioMixerGroup(group);
  return source;
}

// Gives a built body its animator, IK relay and modern body component (disabled until the
// hub sets it up), the weapons' and voice's sound sources and its ragdoll parts by id.
void DressModernBody(GameObject& body, int model) {
  auto* animator = body.AddComponent<engine::anim::Animator>();
  animator->SetController(
      engine::Resources::Load<engine::anim::AnimatorController>("Players/ThirdPersonBodyAnimator"));
  auto* modern = body.AddComponent<game::Qek_ThirdPersonModernPlayerModel>();
  modern->SetEnabled(false);
  body.AddComponent<game::Qek_ThirdPersonModernIKRelay>()->pm = modern;
  modern->anim = animator;
  modern->weaponsInHandsGo = body.transform().Find("Hips/Spine/RightUpperArm/RightLowerArm/RightHand");
  modern->soundFire = BodySource(body, game::GlobalAudioSystemConfig::WEAPON_GROUP());
  modern->soundReload = BodySource(body, game::GlobalAudioSystemConfig::WEAPON_GROUP());
  modern->soundOther = BodySource(body, game::GlobalAudioSystemConfig::WEAPON_GROUP());
  modern->soundVoice = BodySource(body, game::GlobalAudioSystemConfig::FX_GROUP());
  auto* skin = body.transform().Find("Body")->gameObject().GetComponent<render::SkinnedMeshRenderer>();
  modern->fpShadowOnlyRenderers.emplace_back(skin);
  for (const Ref<Transform>& bone : skin->bones()) {
    modern->raycastColliders.emplace_back(bone->gameObject().GetComponent<physics::Collider>());
    modern->rigidbodies.emplace_back(bone->gameObject().GetComponent<physics::Rigidbody>());
  }
  modern->leftHandPositionIndex = 0;
  modern->animatorStates = engine::AssetRef<game::AnimatorStateName>("Players/AnimatorStates");
  modern->ragdollLiveTime = 30.0f;
  modern->information =
      engine::AssetRef<game::Qek_PlayerModelInformation>(std::string("Players/ModelInfo_") + kPlayerModelNames[model]);
}

// The weapon camera follows the player camera's field of view.
void AddCameraSyncer(GameObject& cameraObject, render::Camera& main, render::Camera& weapon) {
  auto* syncer = cameraObject.AddComponent<game::Qek_DualCameraSyncer>();
  syncer->mainCamera = &main;
  syncer->weaponCamera = &weapon;
  syncer->copyFov = false;
}

// The hub walks and looks with the game's movement and look.
void UseMotionAssets(game::Qek_PlayerBehaviour& hub) {
  hub.movement = engine::AssetRef<game::Qek_MovementBase>("Players/BootsOnGround");
  hub.looking = engine::AssetRef<game::Qek_MouseLookBase>("Players/BasicMouseLook");
}

// One ragdoll-capable body, feet at its origin, named after its model; returns its object.
GameObject* BuildBody(int model) {
  GameObject* body = GameObject::Create(std::string("Body_") + kPlayerModelNames[model]);
  std::vector<GameObject*> bones;
  std::vector<Ref<Transform>> boneRefs;
  for (const BoneLayout& layout : kBones) {
    GameObject& parent = layout.parent < 0 ? *body : *bones[static_cast<std::size_t>(layout.parent)];
    GameObject* bone = Child(parent, layout.name, layout.localPosition);
    bone->SetLayer(Layer("Hitbox"));
    bone->SetTag("NonDamage");
    auto* rb = bone->AddComponent<physics::Rigidbody>();
    rb->SetIsKinematic(true);
    rb->SetMass(layout.mass);
    Hitbox(*bone, layout);
    if (layout.parent >= 0) {
      auto* joint = bone->AddComponent<physics::CharacterJoint>();
      joint->SetConnectedBody(bones[static_cast<std::size_t>(layout.parent)]->GetComponent<physics::Rigidbody>());
      if (layout.hinge) {
        joint->SetAxis(layout.bendAxis);
        joint->lowTwistLimit.limit = 0.0f;
        joint->highTwistLimit.limit = 120.0f;
        joint->swing1Limit.limit = 5.0f;
        joint->swing2Limit.limit = 5.0f;
      } else {
        joint->lowTwistLimit.limit = -30.0f;
        joint->highTwistLimit.limit = 30.0f;
        joint->swing1Limit.limit = 60.0f;
        joint->swing2Limit.limit = 60.0f;
      }
    }
    bones.push_back(bone);
    boneRefs.emplace_back(&bone->transform());
  }
  // Hitboxes: each bone's ragdoll id is its index; a head hit counts double, limbs 0.75.
  for (std::size_t i = 0; i < bones.size(); ++i) {
    auto* hitbox = bones[i]->AddComponent<game::Qek_PlayerDamageMultiplier>();
    hitbox->ragdollId = static_cast<int>(i);
    hitbox->damageMultiplier = i == 2 ? 2.0f : i < 2 ? 1.0f : 0.75f;
  }
  Child(*bones[kRightLowerArm], "RightHand", {0.3f, 0, 0});
  GameObject* skin = Child(*body, "Body");
  auto* renderer = skin->AddComponent<render::SkinnedMeshRenderer>();
  renderer->SetSharedMesh(render::Mesh::Find("Levels/Cube"));
  renderer->SetSharedMaterial(TeamMaterial(ModelTeam(model)));
  renderer->SetBones(boneRefs);
  renderer->SetRootBone(&bones[0]->transform());
  DressModernBody(*body, model);
  return body;
}

// --- Bodies seen in a car -------------------------------------------------------------

game::kz_PlayerModel* CarBody(GameObject& parent, int model) {
  const game::Team team = ModelTeam(model);
  const std::string tag = game::TeamExtensions::Tag(team);
  GameObject* go = Child(parent, kSlots[model]);
  go->SetTag(tag);
  auto* animator = go->AddComponent<engine::anim::Animator>();
  animator->SetController(engine::Resources::Load<engine::anim::AnimatorController>("Players/CarBodyAnimator"));
  auto* playerModel = go->AddComponent<game::kz_PlayerModel>();
  playerModel->id = model;
  playerModel->ModelName = kPlayerModelNames[model];
  playerModel->m_Animator = animator;

  GameObject* skin = Child(*go, "Skin");
  auto* skinned = skin->AddComponent<render::SkinnedMeshRenderer>();
  skinned->SetSharedMesh(render::Mesh::Find("Levels/Cube"));
  skinned->SetSharedMaterial(TeamMaterial(team));
  GameObject* mesh = Child(*go, "Mesh");
  mesh->AddComponent<render::MeshFilter>(render::Mesh::Find("Levels/Cube"));
  mesh->AddComponent<render::MeshRenderer>()->SetSharedMaterial(TeamMaterial(team));

  GameObject* trigger = Child(*go, "TeamTrigger", {0, 1, 0});
  trigger->SetLayer(Layer(team == game::Team::Police ? "PoliceTrigger" : "GangTrigger"));
  trigger->SetTag(tag);
  auto* sphere = trigger->AddComponent<physics::SphereCollider>();
  sphere->SetRadius(1.5f);
  sphere->SetIsTrigger(true);
  // The team's pursuit trigger: police pursue, gangsters see who is near.
  if (team == game::Team::Police) {
    trigger->AddComponent<game::PoliceTrigger>();
  } else {
    trigger->AddComponent<game::GangTrigger>();
  }
  return playerModel;
}

// --- Touch input and the character motor ----------------------------------------------

// The stick holder, the first-person front and the motor on the root. The motor stays
// disabled: its push toward the ground would hold the hub's jumps at the ground. Remote
// copies lose the two input components.
void AddFirstPersonControls(GameObject& root, game::kz_PlayerNet& net, game::Qek_PlayerBehaviour& hub,
                            Transform& pitch, render::Camera& camera) {
  auto* input = root.AddComponent<game::FPSInputController>();
  input->pb = &hub;
  auto* front = root.AddComponent<game::FPSController>();
  front->FPSmain = &pitch;
  front->FPSCamera = &camera;
  root.AddComponent<game::CharacterMotor>()->SetEnabled(false);
  net.Remote_DisabledScripts.emplace_back(input);
  net.Remote_DisabledScripts.emplace_back(front);
}

// --- Position sync and head look --------------------------------------------------------

// The position stream on the root, observed after the hub, and the head look of every body
// seen in a car. The head-look target is the one a remote body's head follows.
game::kz_PlayerSync* AddPositionSync(GameObject& root, engine::net::NetView& view, Transform& headTarget,
                                     const std::vector<game::kz_PlayerModel*>& models) {
  auto* sync = root.AddComponent<game::kz_PlayerSync>();
  sync->HeatTarget = &headTarget;
  sync->SmoothingDelay = 8.0f;
  view.Observe(*sync);
  for (auto* model : models) model->gameObject().AddComponent<game::kz_HeatLookAnimator>();
  return sync;
}

// --- Name tags and the bot's bodies ------------------------------------------------------

constexpr engine::Color kCarBarColor{1.0f, 0.6f, 0.0f, 1.0f};
constexpr engine::Color kPlayerBarColor{0.2f, 0.9f, 0.2f, 1.0f};

// The tag hung in the match HUD's world canvas: the background on the root, then the name,
// the bar and the mark, in this order (the bar is the second active image).
GameObject* BuildNameTag() {
  namespace ui = engine::ui;
  GameObject* root = GameObject::Create("NameTag");
  Place(*root, {0.5f, 0.5f}, {0.0f, 0.0f}, {160.0f, 40.0f});
  auto* back = root->AddComponent<ui::Image>();
  back->SetColor({0.0f, 0.0f, 0.0f, 0.5f});
  back->SetRaycastTarget(false);

  GameObject* name = GameObject::Create("Name");
  name->transform().SetParent(&root->transform(), false);
  Stretch(*name);
  auto* text = name->AddComponent<ui::Text>();
  text->SetFontSize(24);
  text->SetColor(engine::Color::white);
  text->SetAlignment(ui::TextAnchor::MiddleCenter);
  // Nicknames are peer text: markup shows as typed.
  text->SetSupportRichText(false);
  text->SetRaycastTarget(false);

  GameObject* bar = GameObject::Create("Bar");
  bar->transform().SetParent(&root->transform(), false);
  Place(*bar, {0.5f, 0.0f}, {0.0f, 2.0f}, {150.0f, 6.0f});
  auto* fill = bar->AddComponent<ui::Image>();
  fill->SetType(ui::Image::Type::Filled);
  fill->SetFillMethod(ui::Image::FillMethod::Horizontal);
  fill->SetColor(kPlayerBarColor);
  fill->SetRaycastTarget(false);

  GameObject* mark = GameObject::Create("Mark");
  mark->transform().SetParent(&root->transform(), false);
  Place(*mark, {0.5f, 1.0f}, {0.0f, 16.0f}, {24.0f, 24.0f});
  auto* star = mark->AddComponent<ui::Image>();
  star->SetSprite(render::Sprite::Find("tag_star"));
  star->SetColor(engine::Color::red);
  star->SetRaycastTarget(false);
  return root;
}

// The tag of a player object: above its root.
game::kz_DrawName* AddNameTag(GameObject& root) {
  auto* tag = root.AddComponent<game::kz_DrawName>();
  tag->Target = &root.transform();
  tag->UIPrefab = engine::TemplateRef("NameTag");
  tag->carBarColor = kCarBarColor;
  tag->playerBarColor = kPlayerBarColor;
  return tag;
}

// The bot's body: an animator whose only model is the first car body of the team.
GameObject* BuildBotBody(game::Team team) {
  GameObject* root = GameObject::Create(team == game::Team::Police ? "BotBody_Police" : "BotBody_Gang");
  root->SetLayer(Layer("Car"));
  game::kz_PlayerModel* model = CarBody(*root, team == game::Team::Police ? 0 : 2);
  auto* animator = root->AddComponent<game::kz_PlayerAnimator>();
  animator->PlayerRoot = &root->transform();
  animator->PlayerModels.emplace_back(model);
  return root;
}

// --- The seat state ----------------------------------------------------------------------

// On foot or driving: the first-person rig and its weapons go while the player sits in a car,
// the car body shows, and the two input components stop. The motor is never listed: it stays
// off on foot too.
game::kz_PlayerCar* AddSeatState(GameObject& root, GameObject& fps, GameObject& weapons, GameObject& carBody) {
  auto* seat = root.AddComponent<game::kz_PlayerCar>();
  seat->LocalObjects = &fps;
  seat->LocalWeaponObjects = &weapons;
  seat->RemoteObjects = &carBody;
  seat->PlayerScripts.emplace_back(root.GetComponent<game::FPSInputController>());
  seat->PlayerScripts.emplace_back(root.GetComponent<game::FPSController>());
  return seat;
}

// --- The player object ------------------------------------------------------------------

engine::audio::AudioSource* FxSource(GameObject& root) {
  auto* source = root.AddComponent<engine::audio::AudioSource>();
  source->SetPlayOnAwake(false);
  source->SetSpatialBlend(1.0f);
  source->SetOutputAudioMixerGroup(game::GlobalAudioSystemConfig::FX_GROUP());
  return source;
}

GameObject* BuildPlayer() {
  GameObject* root = GameObject::Create("MPlayer3");
  root->SetLayer(Layer("Player"));

  // The first-person rig.
  GameObject* fps = Child(*root, "FPS");
  GameObject* fpsTrigger = Child(*fps, "FPSTrigger", {0, 1, 0});
  auto* fpsSphere = fpsTrigger->AddComponent<physics::SphereCollider>();
  fpsSphere->SetRadius(1.5f);
  fpsSphere->SetIsTrigger(true);
  GameObject* pitch = Child(*fps, "Pitch", {0, 1.65f, 0});
  GameObject* headTarget = Child(*pitch, "HeadTarget", {0, 0, 10});
  GameObject* rig = Child(*pitch, "CameraRig");
  GameObject* fallDown = Child(*rig, "FallDown");
  GameObject* hitReactions = Child(*fallDown, "HitReactions");
  GameObject* cameraAnimation = Child(*hitReactions, "CameraAnimation");
  GameObject* cameraObject = Child(*cameraAnimation, "PlayerCamera");
  cameraObject->SetTag("MainCamera");
  auto* camera = cameraObject->AddComponent<render::Camera>();
  camera->SetFieldOfView(60.0f);
  camera->SetNearClipPlane(0.05f);
  cameraObject->AddComponent<engine::audio::AudioListener>();
  GameObject* weaponCameraObject = Child(*cameraObject, "WeaponCamera");
  auto* weaponCamera = weaponCameraObject->AddComponent<render::Camera>();
  weaponCamera->SetFieldOfView(60.0f);
  weaponCamera->SetNearClipPlane(0.05f);
  weaponCamera->SetDepth(camera->depth() + 1.0f);
  weaponCamera->SetCullingMask(engine::LayerMask::GetMask({"FirstPersonWeapon"}));
  weaponCamera->SetClearFlags(render::CameraClearFlags::Depth);
  AddCameraSyncer(*cameraObject, *camera, *weaponCamera);
  GameObject* weaponsHitReactions = Child(*cameraObject, "WeaponsHitReactions");
  GameObject* weapons = Child(*weaponsHitReactions, "Weapons");

  // The ragdoll-capable bodies, one per model, all hidden.
  GameObject* bodies = Child(*root, "Bodies");
  auto* ragdoll = bodies->AddComponent<game::RagdollController>();
  for (int model = 0; model < 4; ++model) {
    GameObject* body = BuildBody(model);
    body->SetName(kSlots[model]);
    body->transform().SetParent(&bodies->transform(), false);
    body->SetActive(false);
    ragdoll->ragdollModels.emplace_back(body);
    ragdoll->actualTransforms.emplace_back(body->transform().Find("Hips"));
  }

  // The bodies seen in a car.
  GameObject* carBody = Child(*root, "CarBody");
  std::vector<game::kz_PlayerModel*> models;
  for (int model = 0; model < 4; ++model) models.push_back(CarBody(*carBody, model));
  carBody->SetActive(false);

  // The run-over sensor.
  GameObject* runOver = Child(*root, "RunOver");
  auto* runOverCapsule = runOver->AddComponent<physics::CapsuleCollider>();
  runOverCapsule->SetRadius(0.55f);
  runOverCapsule->SetHeight(1.9f);
  runOverCapsule->SetCenter({0, 0.95f, 0});
  runOverCapsule->SetIsTrigger(true);

  // Root components, in creation order.
  auto* view = root->AddComponent<engine::net::NetView>();
  auto* controller = root->AddComponent<physics::CharacterController>();
  controller->SetHeight(1.8f);
  controller->SetCenter({0, 0.9f, 0});
  controller->SetRadius(0.35f);
  controller->SetStepOffset(0.3f);
  controller->SetSlopeLimit(45.0f);
  auto* net = root->AddComponent<game::kz_PlayerNet>();
  net->LocalObject = fps;
  net->RemoteObject = carBody;
  net->PlayerCamera = camera;
  auto* animator = root->AddComponent<game::kz_PlayerAnimator>();
  animator->PlayerRoot = &root->transform();
  animator->mTarget = &headTarget->transform();
  for (auto* model : models) animator->PlayerModels.emplace_back(model);
  auto* pickUp = root->AddComponent<game::PlayerPickUpManager>();
  auto* footsteps = FxSource(*root);
  auto* movementSound = FxSource(*root);
  auto* hub = root->AddComponent<game::Qek_PlayerBehaviour>();
  hub->playerCameraTransform = &rig->transform();
  hub->playerCameraFallDownTransform = &fallDown->transform();
  hub->playerCameraHitReactionsTransform = &hitReactions->transform();
  hub->playerCameraAnimationTransform = &cameraAnimation->transform();
  hub->mouseLookObject = &pitch->transform();
  hub->camera = camera;
  hub->weaponsGo = &weapons->transform();
  hub->weaponsHitReactions = &weaponsHitReactions->transform();
  hub->cc = controller;
  hub->footstepSource = footsteps;
  hub->movementSoundSource = movementSound;
  hub->inputManager = engine::AssetRef<game::Qek_InputManagerBase>("Players/ZelInputManager");
  UseMotionAssets(*hub);
  // The five-slot loadout of team matches.
  hub->weaponManager = engine::AssetRef<game::Qek_WeaponManagerBase>("Weapons/WeaponManager");
  hub->weaponHitLayers = engine::LayerMask::GetMask({"Default", "Hitbox", "Car"});
  hub->AllAnimatorAnimationSets = {{"Rifle", 0}, {"Pistol", 1}, {"Melee", 2}, {"Grenade", 3}};
  hub->deathSoundCategory = 0;
  view->Observe(*hub);
  AddFirstPersonControls(*root, *net, *hub, pitch->transform(), *camera);
  auto* sync = AddPositionSync(*root, *view, headTarget->transform(), models);
  // Damage, death and respawn: on the root before the player, so its creation step has run
  // when the hub takes control.
  auto* damage = root->AddComponent<game::kz_PlayerDamage>();
  damage->health = 100;
  damage->respawnTime = 7;
  damage->painClip = engine::AssetRef<engine::audio::AudioClip>("Players/Pain");
  auto* runOverSensor = runOver->AddComponent<game::DamageTrigger>();
  runOverSensor->mask = engine::LayerMask::GetMask({"Car"});
  // The keyboard walker, switched off: it would move the hub's capsule. Platforms and force
  // areas still ask it whether this is the local player and leave their values with it.
  root->AddComponent<game::kz_PlayerMovement>()->SetEnabled(false);
  // The name tag: on the root before the player.
  game::kz_DrawName* nameTag = AddNameTag(*root);
  auto* seat = AddSeatState(*root, *fps, *weapons, *carBody);
  auto* player = root->AddComponent<game::HumanPlayer>();
  player->components.DrawName = nameTag;
  damage->player = player;
  runOverSensor->player = player;
  player->components.PlayerDamage = damage;
  player->components.DamageTrigger = runOverSensor;
  sync->player = player;
  player->FPSTrigger = fpsTrigger;
  player->FPSObject = &fps->transform();
  player->ammo = engine::TemplateRef("AmmoDrop");
  player->components.NetView = view;
  player->components.Animator = animator;
  player->components.PickUp = pickUp;
  player->components.PlayerNet = net;
  player->components.RagdollController = ragdoll;
  player->components.CharacterController = controller;
  player->components.behaviour = hub;
  hub->player = player;
  pickUp->player = player;

  // The interaction scanner rides on the first-person rig, which remote copies switch off.
  auto* scanner = fps->AddComponent<game::PlayerBehaviour>();
  scanner->radius = 2.0f;
  scanner->TPSRadius = 3.5f;
  seat->Player = player;
  player->components.PlayerCar = seat;

  // The death camera, off until the owner's death starts it; it waits at the eyes' height.
  GameObject* deathCameraObject = Child(*root, "DeathCamera", {0, 1.65f, 0});
  deathCameraObject->AddComponent<render::Camera>()->SetFieldOfView(60.0f);
  auto* deathCamera = deathCameraObject->AddComponent<game::DeathCamera>();
  deathCamera->speed = 0.5f;
  deathCamera->player = player;
  damage->deathCamera = deathCamera;
  deathCameraObject->SetActive(false);
  return root;
}

GameObject* BuildAmmoDrop() {
  GameObject* drop = GameObject::Create("AmmoDrop");
  drop->SetLayer(Layer("Default"));
  auto* box = drop->AddComponent<physics::BoxCollider>();
  box->SetSize({0.4f, 0.4f, 0.4f});
  box->SetIsTrigger(true);
  drop->AddComponent<engine::net::NetView>();
  return drop;
}

}  // namespace

void AddPlayerTemplates(engine::AppContent& app) {
  app.AddTemplate("MPlayer3", BuildPlayer);
  app.AddTemplate("AmmoDrop", BuildAmmoDrop);
  for (int model = 0; model < 4; ++model) {
    app.AddTemplate(std::string("Players/Body_") + kPlayerModelNames[model], [model] { return BuildBody(model); });
  }
  // Name tags and the bot's bodies.
  app.AddTemplate("NameTag", BuildNameTag);
  app.AddTemplate("Players/BotBody_Police", [] { return BuildBotBody(game::Team::Police); });
  app.AddTemplate("Players/BotBody_Gang", [] { return BuildBotBody(game::Team::Gang); });
}

}  // namespace content

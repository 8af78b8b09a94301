#pragma once
// Test scenes of the on-foot framework's zones and doors, on the yard of yard.h:
//   "ZoneYard"  an out-of-map box, a water box 2 m deep (top at 2 m), a camera trigger probe
//               and a wall for it to touch.
//   "DoorYard"  a rotating door (leaf 0 -> 90 degrees about y in 1 s each way, sensors 1 m deep
//               on both sides) and an animated door (one 2 s clip: opening up to 0.5, closing
//               after it), both scene views.

#include <memory>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/players/qek_door.h"
#include "game/players/qek_trigger_zones.h"
#include "tests/game/players/player_fixture.h"
#include "tests/game/players/yard.h"

namespace players_test {

inline engine::physics::BoxCollider* TriggerBox(engine::GameObject& go, engine::Vector3 size) {
  auto* box = go.AddComponent<engine::physics::BoxCollider>();
  box->SetSize(size);
  box->SetIsTrigger(true);
  return box;
}

inline void BuildZoneYard() {
  BuildYard();
  GameObject* out = GameObject::Create("OutOfMap");
  out->transform().SetPosition({0, 1, -10});
  TriggerBox(*out, {6, 4, 6});
  out->AddComponent<game::Qek_OutOfMapTrigger>();

  GameObject* water = GameObject::Create("Water");
  water->transform().SetPosition({10, 1, -10});
  auto* swim = water->AddComponent<game::Qek_SwimmingTrigger>();
  swim->col = TriggerBox(*water, {6, 2, 6});
  swim->enableBouyancyForEnteringRigidbodies = true;

  GameObject* probe = GameObject::Create("CameraProbe");
  probe->transform().SetPosition({-10, 1, -10});
  auto* sphere = probe->AddComponent<engine::physics::SphereCollider>();
  sphere->SetRadius(0.2f);
  sphere->SetIsTrigger(true);
  probe->AddComponent<game::Qek_CameraTrigger>();
  Box("CameraWall", {-10, 1, -14}, {4, 2, 0.5f});
}

// The animated door's controller: one 2 s state "Door".
inline engine::anim::AnimatorController* DoorController() {
  static const std::shared_ptr<engine::anim::AnimatorController> controller = [] {
    auto c = std::make_shared<engine::anim::AnimatorController>();
    c->AddLayer("Base");
    c->AddState(0, "Door", 2.0f);
    return c;
  }();
  return controller.get();
}

inline game::Qek_DoorCollider* Sensor(engine::GameObject& door, const char* name, float z) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetParent(&door.transform(), false);
  go->transform().SetLocalPosition({0, 1, z});
  TriggerBox(*go, {2, 2, 1});
  return go->AddComponent<game::Qek_DoorCollider>();
}

inline void BuildDoorYard() {
  BuildYard();
  GameObject* rotating = GameObject::Create("RotatingDoor");
  rotating->transform().SetPosition({0, 0, 5});
  auto* view = rotating->AddComponent<engine::net::NetView>();
  auto* door = rotating->AddComponent<game::Qek_Door>();
  view->Observe(*door);
  GameObject* leaf = GameObject::Create("Leaf");
  leaf->transform().SetParent(&rotating->transform(), false);
  GameObject* panel = GameObject::Create("Panel");
  panel->transform().SetParent(&leaf->transform(), false);
  panel->transform().SetLocalPosition({0.5f, 1, 0});
  panel->AddComponent<engine::physics::BoxCollider>()->SetSize({1, 2, 0.1f});
  door->transformToRotate = &leaf->transform();
  door->rotationOpened = {0, 90, 0};
  door->doorColliderOpening = Sensor(*rotating, "OpeningSensor", 1.0f);
  door->doorColliderClosing = Sensor(*rotating, "ClosingSensor", -1.0f);
  auto* source = rotating->AddComponent<engine::audio::AudioSource>();
  source->SetPlayOnAwake(false);
  door->doorSoundSource = source;
  door->doorOpeningSound = engine::AssetRef<engine::audio::AudioClip>("Players/Step_Concrete_1");
  door->doorClosingSound = engine::AssetRef<engine::audio::AudioClip>("Players/Step_Concrete_2");

  GameObject* animated = GameObject::Create("AnimatedDoor");
  animated->transform().SetPosition({10, 0, 5});
  auto* animView = animated->AddComponent<engine::net::NetView>();
  auto* animDoor = animated->AddComponent<game::Qek_Door>();
  animView->Observe(*animDoor);
  animDoor->typeOfDoor = game::DoorType::Animated;
  animDoor->openTime = 2.0f;
  animDoor->closeTime = 2.0f;
  auto* animator = animated->AddComponent<engine::anim::Animator>();
  animator->SetController(DoorController());
  animDoor->anim = animator;
  animDoor->animationName = "Door";
}

inline std::shared_ptr<engine::AppContent> ZoneContent() {
  auto app = YardContent();
  app->AddScene("ZoneYard", BuildZoneYard);
  app->AddScene("DoorYard", BuildDoorYard);
  return app;
}

}  // namespace players_test

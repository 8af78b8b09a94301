/*
 * Builds two weapon models in code and registers them as templates beside the arena's content, so
 * that tests can make them by name. Each builder creates a root with the model component, hangs
 * the parts under it through ModelChild and points the component's fields at them. A test has to
 * run with ModelsContent as its content before it asks for either name.
 */
#pragma once
// Test-only weapon models: a first-person gun animated by named clips, and a gun whose slot 0
// offers a laser and a flashlight. Added to the arena's content.

#include <memory>

#include "engine/anim/animation.h"
#include "engine/anim/clip.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/weapons/weapon_renderers.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {

// The child does not keep its world position, so it starts at the parent's own place and turn.
inline GameObject* ModelChild(GameObject& parent, const char* name) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetParent(&parent.transform(), false);
  return go;
}

inline GameObject* BuildLegacyGun() {
  GameObject* root = GameObject::Create("TestLegacyGun");
  auto* model = root->AddComponent<game::Qek_WeaponRenderer>();
  auto* clips = root->AddComponent<engine::anim::Animation>();
  // The clip names come from a default set of names, so the clips agree with a model whose own
  // names were left at their defaults.
  const game::Qek_WeaponRendererLegacyAnimations names;
  for (const std::string* clip : {&names.idle, &names.draw, &names.putaway, &names.fire, &names.reload}) {
    clips->AddClip(engine::anim::AnimationClip::Create("TestLegacyGun/" + *clip, 0.5f), *clip);
  }
  model->legacyAnim = clips;
  GameObject* mesh = ModelChild(*root, "Gun");
  mesh->AddComponent<engine::render::MeshFilter>(engine::render::Mesh::Find("Levels/Cube"));
  model->allWeaponRenderers.emplace_back(mesh->AddComponent<engine::render::MeshRenderer>());
  return root;
}

inline GameObject* BuildAttachmentGun() {
  GameObject* root = GameObject::Create("TestAttachmentGun");
  auto* model = root->AddComponent<game::Qek_WeaponRenderer>();
  GameObject* beam = ModelChild(*root, "Beam");
  auto* laser = beam->AddComponent<game::Qek_AttachmentLaser>();
  laser->laserLine = beam->AddComponent<engine::render::LineRenderer>();
  laser->laserGO = &beam->transform();
  laser->laser = ModelChild(*beam, "Dot")->AddComponent<engine::render::Light>();
  laser->isLaserEnabled = true;
  // The laser's own flag is on but the component starts off, so a test has to switch it on before
  // it draws.
  laser->SetEnabled(false);
  GameObject* lamp = ModelChild(*root, "Flashlight");
  auto* flashlight = lamp->AddComponent<game::Qek_AttachmentFlashlight>();
  flashlight->flashlight = lamp->AddComponent<engine::render::Light>();
  flashlight->isFlashlightEnabled = true;
  // Off as well until a test selects it.
  flashlight->SetEnabled(false);
  game::AttachmentSlot rail;
  rail.name = "Rail";
  // The order matters: entry 0 of this slot is the laser and entry 1 the flashlight, and a
  // selection is stored as such an index.
  rail.attachments.push_back({"Laser", {laser}});
  rail.attachments.push_back({"Flashlight", {flashlight}});
  model->attachmentSlots.push_back(std::move(rail));
  return root;
}

inline std::shared_ptr<engine::AppContent> ModelsContent() {
  auto app = ArenaContent();
  app->AddTemplate("TestLegacyGun", BuildLegacyGun);
  app->AddTemplate("TestAttachmentGun", BuildAttachmentGun);
  return app;
}

}  // namespace weapons_test

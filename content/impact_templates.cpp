/*
 * Registers, under fixed names, the builders of the objects a hit or a shot leaves behind: six
 * coloured particle bursts, a bullet mark and an ejected shell. AddImpactTemplates pairs each name
 * with a function that returns a fully wired root object. The bursts share one builder and differ
 * only in name, colour and start speed. The mark and the shell have builders of their own, whose
 * game components carry the settings used after the object is spawned.
 */
#include "content/impact_templates.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/foundation/global_audio_system.h"
#include "game/weapons/impacts.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;
namespace render = engine::render;

// A short burst that plays as it is shown and goes back to the pool after 5 s.
GameObject* Burst(const std::string& name, Color colour, float speed) {
  GameObject* root = GameObject::Create(name);
  auto* system = root->AddComponent<render::ParticleSystem>();
  system->main().loop = false;
  system->main().duration = 0.3f;
  system->main().playOnAwake = true;
  system->main().startLifetime = 0.5f;
  system->main().startSpeed = speed;
  system->main().startSize = 0.05f;
  system->main().startColor = colour;
  // 60 particles a second over the 0.3 s duration give about 18 in a burst. The last ones start
  // near 0.3 s and live 0.5 s, so the effect is over after about 0.8 s, well before the 5 s
  // return.
  system->emission().rateOverTime = 60.0f;
  root->AddComponent<render::ParticleSystemRenderer>();
  root->AddComponent<game::Qek_DestroyTimed>()->destroyAfter = 5.0f;
  return root;
}

GameObject* BulletMark() {
  GameObject* root = GameObject::Create("BulletMark");
  root->AddComponent<render::MeshFilter>(render::Mesh::Find("Weapons/MarkQuad"));
  auto* renderer = root->AddComponent<render::MeshRenderer>();
  renderer->SetSharedMaterial(render::Material::Find("Mark/Concrete1"));
  // The component keeps the renderer made above, so the renderer has to exist first.
  root->AddComponent<game::Qek_BulletMarks>()->bulletMarksRenderer = renderer;
  return root;
}

GameObject* Shell() {
  GameObject* root = GameObject::Create("Shell");
  root->AddComponent<engine::physics::BoxCollider>()->SetSize({0.02f, 0.02f, 0.02f});
  auto* body = root->AddComponent<engine::physics::Rigidbody>();
  body->SetMass(0.01f);
  // Kinematic, so physics leaves the shell where it is put until other code switches the body to
  // dynamic.
  body->SetIsKinematic(true);
  auto* source = root->AddComponent<engine::audio::AudioSource>();
  source->SetPlayOnAwake(false);
  // Fully spatial, so that the clink fades with distance and is lost beyond about 15 units.
  source->SetSpatialBlend(1.0f);
  source->SetMaxDistance(15.0f);
  source->SetOutputAudioMixerGroup(game::GlobalAudioSystemConfig::WEAPON_GROUP());
  auto* shell = root->AddComponent<game::Qek_WeaponShell>();
  shell->lifeTime = 15.0f;
  shell->impactSoundThreshold = 2.0f;
  shell->impactSounds = {engine::AssetRef<engine::audio::AudioClip>("Weapons/ShellClink1"),
                         engine::AssetRef<engine::audio::AudioClip>("Weapons/ShellClink2")};
  return root;
}

}  // namespace

void AddImpactTemplates(engine::AppContent& app) {
  // The name appears twice in each burst line, as the template's key and as the object's own name;
  // keep the two alike.
  app.AddTemplate("ImpactDefault", [] { return Burst("ImpactDefault", {0.6f, 0.6f, 0.58f, 1.0f}, 1.5f); });
  app.AddTemplate("ImpactDirt", [] { return Burst("ImpactDirt", {0.35f, 0.25f, 0.15f, 1.0f}, 1.5f); });
  app.AddTemplate("ImpactMetal", [] { return Burst("ImpactMetal", {1.0f, 0.8f, 0.3f, 1.0f}, 4.0f); });
  app.AddTemplate("ImpactWood", [] { return Burst("ImpactWood", {0.55f, 0.35f, 0.15f, 1.0f}, 2.0f); });
  app.AddTemplate("ImpactBlood1", [] { return Burst("ImpactBlood1", {0.5f, 0.02f, 0.02f, 1.0f}, 1.0f); });
  app.AddTemplate("ImpactBlood2", [] { return Burst("ImpactBlood2", {0.4f, 0.0f, 0.0f, 1.0f}, 1.5f); });
  app.AddTemplate("BulletMark", BulletMark);
  app.AddTemplate("Shell", Shell);
}

}  // namespace content

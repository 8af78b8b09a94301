/*
 * Hands the app named functions that build shots and blasts, so an object comes into being when
 * its function runs, not at registration. The bullets share one builder and the blasts another,
 * and the calls at the end supply the names and radii. The rocket holds the name of its blast, not
 * an object, so the text "RocketExplosion" has to match in both places.
 */
#include "content/projectile_templates.h"

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/render/effects.h"
#include "game/foundation/global_audio_system.h"
#include "game/weapons/explosions.h"
#include "game/weapons/projectiles.h"

namespace content {

namespace {

using engine::GameObject;
namespace render = engine::render;

GameObject* Bullet(const std::string& name) {
  GameObject* root = GameObject::Create(name);
  root->AddComponent<game::Qek_ModernBullet>();
  auto* trail = root->AddComponent<render::TrailRenderer>();
  // A trail point lasts 0.3 s, so the trail's length follows the speed: at 100 units a second it
  // would be 30 units long, thinning from 0.02 to nothing.
  trail->SetTime(0.3f);
  trail->SetStartWidth(0.02f);
  trail->SetEndWidth(0.0f);
  return root;
}

// A frag blast of `radius`: damage 150 at the centre to 50 at the edge, shielded by walls and
// ground, with its sound and a 2 s burst.
GameObject* Explosion(const std::string& name, float radius) {
  GameObject* root = GameObject::Create(name);
  auto* source = root->AddComponent<engine::audio::AudioSource>();
  // Neither this sound nor the particle system below starts by itself; the explosion is given both
  // through its show field.
  source->SetPlayOnAwake(false);
  source->SetSpatialBlend(1.0f);
  source->SetMaxDistance(150.0f);
  source->SetOutputAudioMixerGroup(game::GlobalAudioSystemConfig::WEAPON_GROUP());
  auto* system = root->AddComponent<render::ParticleSystem>();
  system->main().loop = false;
  system->main().duration = 2.0f;
  system->main().playOnAwake = false;
  // At 80 a second for 2 s, about 160 particles appear. Each lives 1 s at speed 6, so it gets
  // about 6 units out, and the last is gone about 3 s after the start.
  system->main().startLifetime = 1.0f;
  system->main().startSpeed = 6.0f;
  system->main().startSize = 0.6f;
  system->main().startColor = {1.0f, 0.55f, 0.15f, 1.0f};
  system->emission().rateOverTime = 80.0f;
  root->AddComponent<render::ParticleSystemRenderer>();
  auto* explosion = root->AddComponent<game::Qek_Explosion>();
  explosion->radius = radius;
  explosion->maxDamage = 150.0f;
  explosion->minDamage = 50.0f;
  explosion->liveTime = 5.0f;
  explosion->layers = engine::LayerMask::GetMask({"Hitbox", "Car"});
  explosion->linecastLayers = engine::LayerMask::GetMask({"Default"});
  explosion->ragdollForce = 800.0f;
  explosion->show.source = source;
  explosion->show.system = system;
  explosion->show.clips = {engine::AssetRef<engine::audio::AudioClip>("Weapons/Explosion1"),
                           engine::AssetRef<engine::audio::AudioClip>("Weapons/Explosion2")};
  return root;
}

}  // namespace

void AddProjectileTemplates(engine::AppContent& app) {
  app.AddTemplate("BulletPistol", [] { return Bullet("BulletPistol"); });
  app.AddTemplate("BulletRifle", [] { return Bullet("BulletRifle"); });
  app.AddTemplate("FragExplosion", [] { return Explosion("FragExplosion", 5.0f); });
  app.AddTemplate("RocketExplosion", [] { return Explosion("RocketExplosion", 4.0f); });
  app.AddTemplate("Rocket", [] {
    GameObject* root = GameObject::Create("Rocket");
    root->AddComponent<game::Qek_ModernRocket>()->explosionPrefab = engine::TemplateRef("RocketExplosion");
    return root;
  });
}

}  // namespace content

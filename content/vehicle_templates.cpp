#include "content/vehicle_templates.h"

#include "engine/core/object.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_skidmarks.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;

// A looping emitter that starts silent; the wheel switches its emission while it skids.
GameObject* GroundParticles(const char* name, Color color, float rate, float lifetime, float size) {
  GameObject* go = GameObject::Create(name);
  auto* particles = go->AddComponent<engine::render::ParticleSystem>();
  particles->main().loop = true;
  particles->main().startLifetime = lifetime;
  particles->main().startSize = size;
  particles->main().startColor = color;
  particles->emission().enabled = false;
  particles->emission().rateOverTime = rate;
  go->AddComponent<engine::render::ParticleSystemRenderer>();
  return go;
}

}  // namespace

void AddVehicleTemplates(engine::AppContent& app) {
  app.AddTemplate(kWheelSmokeTemplate, [] {
    return GroundParticles(kWheelSmokeTemplate, Color{0.6f, 0.6f, 0.6f, 0.8f}, 40.0f, 2.0f, 1.5f);
  });
  app.AddTemplate(kWheelDustTemplate, [] {
    return GroundParticles(kWheelDustTemplate, Color{0.55f, 0.4f, 0.25f, 0.8f}, 30.0f, 1.5f, 1.2f);
  });
  // One mesh of every wheel's marks, at the origin; the material takes its alpha from the
  // vertex colours.
  app.AddTemplate(kSkidmarksTemplate, [] {
    GameObject* go = GameObject::Create(kSkidmarksTemplate);
    go->AddComponent<engine::render::MeshFilter>();
    go->AddComponent<engine::render::MeshRenderer>()->SetSharedMaterial(
        engine::render::Material::Find(kSkidmarkMaterial));
    go->AddComponent<game::Tyx_Skidmarks>();
    return go;
  });
}

}  // namespace content

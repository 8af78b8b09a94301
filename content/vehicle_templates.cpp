#include "content/vehicle_templates.h"

#include "engine/core/object.h"
#include "engine/render/effects.h"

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
}

}  // namespace content

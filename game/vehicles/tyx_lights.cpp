/*
 * Turns the state of a car into lamp brightness. For each light, FrameStep picks a target, eases
 * LightIntencity towards it and hands the result to Lighting, which each kind of light implements
 * for its own flares, lights, projectors and materials. The mixed emission component runs apart
 * from that: it reads LightIntencity from several lights and sums their colours into one material.
 * The police siren uses none of this and blends its two light groups from the clock.
 */
#include "game/vehicles/tyx_lights.h"

#include <cmath>
#include <memory>

#include "engine/core/device.h"
#include "engine/render/material.h"
#include "game/foundation/game_timer.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

namespace {

using engine::Color;
using engine::Mathf;
using IndicatorsOn = Tyx_CarControllerV3::IndicatorsOn;

const engine::Time& Clock() { return engine::Device::Current()->time(); }
float FrameDelta() { return static_cast<float>(Clock().dt); }

// The material in slot `index` of the renderer's own copies, or null outside its list.
engine::render::Material* OwnMaterial(engine::render::Renderer* renderer, int index) {
  if (renderer == nullptr || index < 0) return nullptr;
  const auto& materials = renderer->materials();
  if (static_cast<std::size_t>(index) >= materials.size()) return nullptr;
  return materials[static_cast<std::size_t>(index)].get();
}

template <class T>
std::vector<engine::Ref<T>> Collect(const engine::Component& owner) {
  std::vector<engine::Ref<T>> found;
  for (T* component : owner.GetComponentsInChildren<T>(true)) found.emplace_back(component);
  return found;
}

// Rewrites the references in place, so the list keeps its length and order.
template <class T>
void MapAll(std::vector<engine::Ref<T>>& list, const engine::CloneMap& map) {
  for (auto& item : list) item = map.Map(item);
}

}  // namespace

// --- Base ------------------------------------------------------------------------------------------

Tyx_Settings& Tyx_LightBase::Settings() { return *Tyx_Settings::Instance(); }

void Tyx_LightBase::CreationStep() {
  carController = GetComponentInParent<Tyx_CarControllerV3>();
  LightIntencity = 0.0f;
}

// Needs a car, which TargetIntencity checks before calling. With a scene time of 12.3 the flash is
// on, at 12.8 it is off.
float Tyx_LightBase::IndicatorTarget() const {
  const Tyx_CarControllerV3& car = *carController;
  // One flash a second, on in the first half, in phase for every light of the level.
  const bool lit = std::fmod(Clock().sceneTime, 1.0) <= 0.5;
  // Only the sign of the lamp's x in the car's space matters: at -0.7 it stays dark for Right and
  // flashes for Left, while a lamp at exactly 0 flashes for both.
  const float side = car.transform().InverseTransformPoint(transform().position()).x;
  switch (car.indicatorsOn) {
    case IndicatorsOn::Off: return 0.0f;
    case IndicatorsOn::Right: return side < 0.0f ? 0.0f : (lit ? 1.0f : 0.0f);
    case IndicatorsOn::Left: return side > 0.0f ? 0.0f : (lit ? 1.0f : 0.0f);
    case IndicatorsOn::All: return lit ? 1.0f : 0.0f;
  }
  return 0.0f;
}

// Gives the brightness the car's state asks for now, before any easing. The brake case also stores
// its result in prevBrake, so this is not a pure query.
float Tyx_LightBase::TargetIntencity() {
  Tyx_CarControllerV3* car = carController.get();
  if (car == nullptr) return 0.0f;
  switch (lightType) {
    case Tyx_LightType::HeadLight: return car->lowBeamHeadLightsOn || car->highBeamHeadLightsOn ? 1.0f : 0.0f;
    case Tyx_LightType::BrakeLight: {
      const bool braking = car->_brakeInput() >= kBrakeThreshold;
      // The car's network state, once it exists, hears each change of this flag.
      if (braking != prevBrake) prevBrake = braking;
      return braking ? 1.0f : 0.0f;
    }
    case Tyx_LightType::ReverseLight: return car->direction == -1 ? 1.0f : 0.0f;
    case Tyx_LightType::RunningLight: return car->engineRunning ? kRunningBrightness : 0.0f;
    case Tyx_LightType::Indicator: return IndicatorTarget();
  }
  return 0.0f;
}

void Tyx_LightBase::FrameStep() {
  if (!GameTimer::ShortUpdateInterfal() || !carController) return;
  const float target = TargetIntencity();
  // Covers a share of the remaining gap each time: with a frame of 0.02 s and a rate of 10, a lamp
  // going from 0 to 1 reaches 0.2, then 0.36. The stored value is also what the mixed emission
  // reads.
  LightIntencity = Mathf::Lerp(LightIntencity, target, FrameDelta() * (overrideInertia ? newInertia : INERTIA));
  Lighting(LightIntencity);
}

void Tyx_LightBase::ClonedStep(const engine::CloneMap& map) { carController = map.Map(carController); }

// --- Generic light -----------------------------------------------------------------------------------

void Tyx_LightGeneric::CreationStep() {
  Tyx_LightBase::CreationStep();
  flares = Collect<engine::render::LensFlare>(*this);
  lights = Collect<engine::render::Light>(*this);
}

// Flares and lights are eased a second time here, from their present value towards the maximum
// scaled by brightness, so they trail LightIntencity. The emission colour follows brightness
// directly.
void Tyx_LightGeneric::Lighting(float brightness) {
  const float blend = FrameDelta() * inertia;
  for (const auto& flare : flares) {
    if (flare) flare->SetBrightness(Mathf::Lerp(flare->brightness(), maxFlareBrightness * brightness, blend));
  }
  for (const auto& light : lights) {
    if (light) light->SetIntensity(Mathf::Lerp(light->intensity(), maxLightIntencity * brightness, blend));
  }
  for (const EmissiveRenderer& emissive : emitRenderers) {
    if (engine::render::Material* material = OwnMaterial(emissive.renderer.get(), emissive.material)) {
      material->SetColor("_EmissionColor", emissive.color.Evaluate(brightness));
    }
  }
}

void Tyx_LightGeneric::ClonedStep(const engine::CloneMap& map) {
  Tyx_LightBase::ClonedStep(map);
  for (auto& emissive : emitRenderers) emissive.renderer = map.Map(emissive.renderer);
  MapAll(flares, map);
  MapAll(lights, map);
}

// --- Light -------------------------------------------------------------------------------------------

void Tyx_Light::CreationStep() {
  Tyx_LightBase::CreationStep();
  flares = Collect<engine::render::LensFlare>(*this);
  lights = Collect<engine::render::Light>(*this);
  projectors = Collect<engine::render::Projector>(*this);
  const Tyx_Settings& settings = Settings();
  for (const auto& projector : projectors) {
    projector->SetIgnoreLayers(settings.projectorIgnoreLayer);
    projector->SetEnabled(false);
    // Lighting writes the projector's colour into its material, so each projector gets a copy;
    // otherwise lamps built on the same material would recolour one another.
    if (const auto& material = projector->material()) {
      projector->SetMaterial(std::make_shared<engine::render::Material>(*material));
    }
  }
  // Real lights and projectors are alternatives: the setting that turns the projectors on keeps
  // the lights disabled, and Lighting then leaves them alone.
  for (const auto& light : lights) light->SetEnabled(!settings.useLightProjectorForLightingEffect);
  // Each lamp's own copies of its materials: what this car's lights write stays on this car.
  for (const EmissiveRenderer& emissive : emitRenderers) {
    if (engine::render::Renderer* renderer = emissive.renderer.get()) renderer->materials();
  }
  // Puts the lamp in its dark state at once, rather than leaving the look it was set up with until
  // the first update. It must come after the lists are filled and the materials copied.
  Lighting(0.0f);
}

// Applies brightness with no smoothing of its own, unlike the generic light; the easing in
// FrameStep is all there is.
void Tyx_Light::Lighting(float brightness) {
  const float flareBrightness = maxFlareBrightness * brightness;
  const float lightIntencity = maxLightIntencity * brightness;
  if (!useDirectionalFlares) {
    for (const auto& flare : flares) {
      if (flare) flare->SetBrightness(flareBrightness);
    }
  }
  // Easing towards 0 leaves ever smaller remainders, so a threshold, not a test for 0, decides
  // when the emitters are switched off.
  const bool on = brightness >= kOffBelow;
  if (Settings().useLightProjectorForLightingEffect) {
    const Color currentProjectorColor = Color::Lerp(Color::black, projectorColor, brightness);
    for (const auto& projector : projectors) {
      if (!projector) continue;
      projector->SetEnabled(on);
      if (const auto& material = projector->material()) material->SetColor(currentProjectorColor);
    }
  } else {
    for (const auto& light : lights) {
      if (!light) continue;
      light->SetEnabled(on);
      light->SetIntensity(lightIntencity);
    }
  }
  for (const EmissiveRenderer& emissive : emitRenderers) {
    if (engine::render::Material* material = OwnMaterial(emissive.renderer.get(), emissive.material)) {
      material->SetColor(emissive.colorName, emissive.color.Evaluate(brightness));
    }
  }
}

void Tyx_Light::ClonedStep(const engine::CloneMap& map) {
  Tyx_LightBase::ClonedStep(map);
  for (auto& emissive : emitRenderers) emissive.renderer = map.Map(emissive.renderer);
  MapAll(flares, map);
  MapAll(lights, map);
  MapAll(projectors, map);
}

// --- Mixed emission ------------------------------------------------------------------------------------

void Tyx_LightEmission::CreationStep() {
  if (!renderer) renderer = GetComponent<engine::render::Renderer>();
  carController = GetComponentInParent<Tyx_CarControllerV3>();
}

// Starts from black and adds the colour each light gives at its current brightness, so a running
// light and a brake light can share one lamp. Lights that are gone add nothing.
void Tyx_LightEmission::FrameStep() {
  Color target = Color::black;
  for (const LightConfig& config : lightConfigs) {
    if (const Tyx_LightBase* light = config.sharedLight.get()) target = target + config.color.Evaluate(light->LightIntencity);
  }
  targetColor = target;
  engine::render::Renderer* own = renderer.get();
  // emissionColor holds the last colour written, which spares the material a write while nothing
  // changes.
  if (own == nullptr || target == emissionColor || material < 0) return;
  // With shared set, the write reaches whatever else uses that material; otherwise it stays with
  // this renderer's own copies.
  const auto& materials = shared ? own->sharedMaterials() : own->materials();
  if (static_cast<std::size_t>(material) >= materials.size() || !materials[static_cast<std::size_t>(material)]) return;
  // Recorded only once the material slot is known to exist, so a missing material is tried again
  // next frame.
  emissionColor = target;
  materials[static_cast<std::size_t>(material)]->SetColor(colorName, emissionColor);
}

void Tyx_LightEmission::ClonedStep(const engine::CloneMap& map) {
  for (auto& config : lightConfigs) config.sharedLight = map.Map(config.sharedLight);
  renderer = map.Map(renderer);
  carController = map.Map(carController);
}

// --- Police siren ------------------------------------------------------------------------------------

void Tyx_PoliceSiren::StartStep() { AI = GetComponentInParent<Tyx_AICarController>(); }

// The blend runs before the chase state is passed on, so a mode change made by SetSiren shows from
// the next frame. Without an AI driver the mode is left as it is.
void Tyx_PoliceSiren::FrameStep() {
  BlendLights();
  if (const Tyx_AICarController* driver = AI.get()) SetSiren(static_cast<bool>(driver->targetChase));
}

void Tyx_PoliceSiren::BlendLights() {
  const float dt = FrameDelta();
  const auto blend = [dt](const std::vector<engine::Ref<engine::render::Light>>& lights, float goal, float rate) {
    for (const auto& light : lights) {
      if (light) light->SetIntensity(Mathf::Lerp(light->intensity(), goal, dt * rate));
    }
  };
  if (sirenMode == SirenMode::Off) {
    blend(redLights, 0.0f, kRise);
    blend(blueLights, 0.0f, kRise);
    return;
  }
  // Even seconds belong to red and odd ones to blue, and within each a beat is one 0.05 s tick in
  // three. At 2.12 s the tick is 42, a multiple of 3, so red rises; at 3.17 s it is 63, so blue
  // rises while red fades.
  const double t = Clock().time;
  const bool evenSecond = static_cast<long long>(std::floor(t)) % 2 == 0;
  const bool beat = static_cast<long long>(std::floor(t * 20.0)) % 3 == 0;
  if (evenSecond && beat) {
    blend(redLights, 1.0f, kRise);
    return;
  }
  blend(redLights, 0.0f, kFade);
  // A beat here can only fall in an odd second, since the even ones returned above.
  if (beat) {
    blend(blueLights, 1.0f, kRise);
  } else {
    blend(blueLights, 0.0f, kFade);
  }
}

// Without this remapping, a cloned siren would go on holding the driver and lights of the car it
// was copied from.
void Tyx_PoliceSiren::ClonedStep(const engine::CloneMap& map) {
  AI = map.Map(AI);
  MapAll(redLights, map);
  MapAll(blueLights, map);
}

}  // namespace game

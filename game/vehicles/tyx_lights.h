#pragma once
// A car's lights. Each light object carries one Tyx_LightBase: every fifth frame it works out
// how bright the light should be from the car's state (head lights from the beam flags, brake
// lights from the brake pedal, reverse lights in reverse, running lights with the engine,
// blinkers from the indicator switch), eases its brightness toward that and applies it:
//   Tyx_LightGeneric   lights and flares eased at its own rate, and a glowing lens colour
//   Tyx_Light          lights (or projectors), flares and glowing lens colours
// Tyx_LightEmission mixes the colours of several lights into one renderer's material;
// Tyx_PoliceSiren flashes red and blue lights.
//
// A lamp writes only into its renderers' own material copies (made when it is created), so
// one car's lights never show on another car of the model. Tyx_LightEmission writes into the
// shared material only when `shared` is set (every object the game builds clears it).

#include <string>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_ai_car_controller.h"

namespace game {

class Tyx_CarControllerV3;
class Tyx_Settings;

enum class Tyx_LightType : int { HeadLight = 0, BrakeLight = 1, ReverseLight = 2, Indicator = 3, RunningLight = 4 };

class Tyx_LightBase : public engine::Behaviour {
  BC_COMPONENT(Tyx_LightBase, engine::Behaviour)

 public:
  static constexpr float INERTIA = 40.0f;  // brightness blend rate per second
  static constexpr float kBrakeThreshold = 0.1f;
  static constexpr float kRunningBrightness = 0.95f;

  Tyx_LightType lightType = Tyx_LightType::HeadLight;
  bool overrideInertia = false;
  float newInertia = 20.0f;
  float LightIntencity = 0.0f;  // the eased brightness, 0..1
  engine::Ref<Tyx_CarControllerV3> carController;
  // The light reports brake changes to the car's network state once that exists.
  bool isOnline = false;
  // The brake state last seen: changes once per crossing of the threshold.
  bool prevBrake = false;

  static Tyx_Settings& Settings();

  // The brightness the car's state asks of this light now.
  float TargetIntencity();
  // Applies a brightness 0..1 to the light's visuals.
  virtual void Lighting(float brightness) { (void)brightness; }

  void CreationStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  float IndicatorTarget() const;
};

class Tyx_LightGeneric : public Tyx_LightBase {
  BC_COMPONENT(Tyx_LightGeneric, Tyx_LightBase)

 public:
  struct EmissiveRenderer {
    engine::Ref<engine::render::Renderer> renderer;
    int material = 0;
    engine::Gradient color;
  };
  float inertia = 5.0f;
  float maxLightIntencity = 1.0f;
  float maxFlareBrightness = 1.0f;
  std::vector<EmissiveRenderer> emitRenderers;
  std::vector<engine::Ref<engine::render::LensFlare>> flares;
  std::vector<engine::Ref<engine::render::Light>> lights;

  void Lighting(float brightness) override;
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_Light : public Tyx_LightBase {
  BC_COMPONENT(Tyx_Light, Tyx_LightBase)

 public:
  static constexpr float kOffBelow = 0.01f;
  struct EmissiveRenderer {
    engine::Ref<engine::render::Renderer> renderer;
    int material = 0;
    std::string colorName = "_EmissionColor";
    engine::Gradient color;
  };
  float maxLightIntencity = 1.0f;
  float maxFlareBrightness = 1.0f;
  // The head lights' flares light only toward a camera in front of the car; until those
  // flares exist, no flare is written with this set.
  bool useDirectionalFlares = false;
  engine::Color projectorColor = engine::Color::white;
  std::vector<EmissiveRenderer> emitRenderers;
  std::vector<engine::Ref<engine::render::LensFlare>> flares;
  std::vector<engine::Ref<engine::render::Light>> lights;
  std::vector<engine::Ref<engine::render::Projector>> projectors;

  void Lighting(float brightness) override;
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_LightEmission : public engine::Behaviour {
  BC_COMPONENT(Tyx_LightEmission, engine::Behaviour)

 public:
  struct LightConfig {
    engine::Ref<Tyx_LightBase> sharedLight;
    engine::Gradient color;
  };
  int material = 0;
  // Writes into the shared material (every renderer using it shows the colour); off, into
  // this renderer's own copy.
  bool shared = true;
  std::string colorName = "_EmissionColor";
  std::vector<LightConfig> lightConfigs;
  engine::Ref<engine::render::Renderer> renderer;
  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Color emissionColor = engine::Color::black;
  engine::Color targetColor = engine::Color::black;

  void CreationStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_PoliceSiren : public engine::Behaviour {
  BC_COMPONENT(Tyx_PoliceSiren, engine::Behaviour)

 public:
  enum class SirenMode : int { Off = 0, On = 1 };
  static constexpr float kRise = 50.0f;  // blend rates per second
  static constexpr float kFade = 10.0f;

  // The waypoint AI driver among the parents, taken at the start: the siren is on exactly
  // while it chases.
  engine::Ref<Tyx_AICarController> AI;
  SirenMode sirenMode = SirenMode::Off;
  std::vector<engine::Ref<engine::render::Light>> redLights;
  std::vector<engine::Ref<engine::render::Light>> blueLights;

  void SetSiren(bool state) { sirenMode = state ? SirenMode::On : SirenMode::Off; }

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // The red and blue lights' blend toward the mode's pattern.
  void BlendLights();
};

}  // namespace game

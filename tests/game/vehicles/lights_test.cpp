// A car's lights on the test track: what each kind of light aims for, the blinkers' phase,
// the easing and its frames, the lamps' lights, flares, projectors and lens colours, two cars
// of one model lighting apart, the mixed emission, the police siren and the built bodies'
// light objects.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_lights.h"

namespace vehicles_test {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using engine::render::LensFlare;
using engine::render::Light;
using engine::render::Material;
using engine::render::MeshRenderer;
using game::Tyx_CarControllerV3;
using game::Tyx_Light;
using game::Tyx_LightType;
using IndicatorsOn = Tyx_CarControllerV3::IndicatorsOn;

// Puts single lamps or whole built bodies on cars, sets a controller field or a lamp's level, and
// compares what the lamps aim for or write with numbers worked out by hand. Three depths are
// tested: TargetIntencity() answers at once from the car's state, LightIntencity follows that aim
// as frames run, and Lighting() writes a given level straight to the light, flare, projector and
// lens. Tests of the first and last kind need no frames between the change and the check. The
// easing moves on frames divisible by 5, so tests that wait for it count frames or let seconds
// pass.
constexpr const char* kEmission = "_EmissionColor";

// The gradient has colour keys at 0 and 1 and no alpha keys, so a level t reads back as t times
// the colour: 0.25 on red gives (0.25, 0, 0).
engine::Gradient BlackTo(Color color) {
  return engine::Gradient({{Color::black, 0.0f}, {color, 1.0f}}, {});
}

// Compares red, green and blue one by one and leaves alpha out, so colours that differ in alpha
// alone count as equal.
bool Near(Color a, Color b, float eps = 1e-4f) {
  return std::abs(a.r - b.r) < eps && std::abs(a.g - b.g) < eps && std::abs(a.b - b.b) < eps;
}

class LightsTest : public CarTest {
 protected:
  // A lamp of `type` on `car` at `local`: a light, a child flare and a renderer with its own
  // material, named in the lamp's emissive renderers.
  static Tyx_Light* Lamp(Tyx_CarControllerV3& car, Tyx_LightType type, Vector3 local = Vector3::zero,
                         std::shared_ptr<Material> material = nullptr) {
    GameObject* object = GameObject::Create("Lamp");
    // The object stays inactive until its parts and fields are in place, so the lamp comes alive
    // with its light, flare and renderer already there. Nothing here fills lamp->lights or
    // lamp->flares, yet tests read both as soon as Lamp() returns.
    object->SetActive(false);
    object->transform().SetParent(&car.transform(), false);
    object->transform().SetLocalPosition(local);
    object->AddComponent<Light>();
    GameObject* flare = GameObject::Create("Flare");
    flare->transform().SetParent(&object->transform(), false);
    flare->AddComponent<LensFlare>();
    auto* renderer = object->AddComponent<MeshRenderer>();
    // Without a material from the caller the lamp gets a new one, so two lamps made this way start
    // with no lens material in common.
    renderer->SetSharedMaterial(material != nullptr ? material : std::make_shared<Material>());
    auto* lamp = object->AddComponent<Tyx_Light>();
    lamp->lightType = type;
    // The two maxima differ from each other and from 1, so a level written unscaled, or scaled by
    // the wrong maximum, shows up: level 1 must give intensity 2.0 and brightness 0.7.
    lamp->maxLightIntencity = 2.0f;
    lamp->maxFlareBrightness = 0.7f;
    lamp->emitRenderers.push_back({renderer, 0, kEmission, BlackTo(Color::red)});
    object->SetActive(true);
    return lamp;
  }
  // Frames until the next one whose number is divisible by 5 has run (one light update).
  void OneUpdate(double dt = 0.02) {
    // After Frames(1) the counter already names the next frame, so the frame just run is
    // frameCount - 1. With the counter at 14, frame 14 runs and the loop goes on; frame 15 runs,
    // the counter reads 16, and 15 % 5 == 0 ends it. The body runs before the test, so a call made
    // right after frame 15 goes on to frame 20 and does not return at once.
    do {
      Frames(1, dt);
    } while ((device().time().frameCount - 1) % 5 != 0);
  }
};

// Reads the aim straight after changing the car, with no frame in between, so neither the easing
// nor the car's own update can blur the result.
TEST_F(LightsTest, EachKindOfLightAimsForWhatTheCarAsks) {
  Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  Tyx_Light* head = Lamp(*car, Tyx_LightType::HeadLight);
  Tyx_Light* brake = Lamp(*car, Tyx_LightType::BrakeLight);
  Tyx_Light* reverse = Lamp(*car, Tyx_LightType::ReverseLight);
  Tyx_Light* running = Lamp(*car, Tyx_LightType::RunningLight);
  // A state closure changes the car from the baseline set in the loop; an empty one tests the
  // baseline itself.
  struct Case {
    const char* name;
    Tyx_Light* light;
    std::function<void()> state;
    float target;
  };
  // The brake threshold includes 0.1, with 0.09 as the nearest value below. A running light aims
  // for 0.95 with the engine on, not for the full 1 of the other kinds.
  const std::vector<Case> cases = {
      {"head, low beam", head, [&] { car->lowBeamHeadLightsOn = true; }, 1.0f},
      {"head, high beam", head, [&] { car->highBeamHeadLightsOn = true; }, 1.0f},
      {"head, off", head, [] {}, 0.0f},
      {"brake at 0.1", brake, [&] { car->brakeInput = 0.1f; }, 1.0f},
      {"brake at 0.09", brake, [&] { car->brakeInput = 0.09f; }, 0.0f},
      {"reverse in reverse", reverse, [&] { car->direction = -1; }, 1.0f},
      {"reverse forward", reverse, [&] { car->direction = 1; }, 0.0f},
      {"reverse in neutral", reverse, [&] { car->direction = 0; }, 0.0f},
      {"running, engine on", running, [] {}, 0.95f},
      {"running, engine off", running, [&] { car->engineRunning = false; }, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The closures leave their changes behind, so the baseline is restored before each case.
    // Without this the high beam of the second case would still be on in "head, off", and the
    // brake would stay pressed.
    car->lowBeamHeadLightsOn = car->highBeamHeadLightsOn = false;
    car->brakeInput = 0.0f;
    car->direction = 1;
    car->engineRunning = true;
    c.state();
    EXPECT_FLOAT_EQ(c.light->TargetIntencity(), c.target);
  }
}

// Covers the side first and the phase second. The aim depends on scene time as well as on the
// mode, so both halves bring the clock to a known part of the second before they read it.
TEST_F(LightsTest, IndicatorsBlinkOnTheirSideAndHazardsBlinkInPhase) {
  Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  // The two lamps differ in nothing but the sign of their local x, so the side must come from
  // where a lamp sits on the car: +0.8 is right, -0.8 is left.
  Tyx_Light* right = Lamp(*car, Tyx_LightType::Indicator, {0.8f, 0.5f, 2.0f});
  Tyx_Light* left = Lamp(*car, Tyx_LightType::Indicator, {-0.8f, 0.5f, 2.0f});
  // Waits for the first 0.3 s of a scene second, inside the lit part of the blink; a scene time of
  // 4.1 leaves 0.1 and passes. No frame runs in the loop below, so all four modes are read in that
  // same phase.
  ASSERT_TRUE(FramesUntil([&] { return std::fmod(device().time().sceneTime, 1.0) < 0.3; }));
  struct Case {
    IndicatorsOn mode;
    float right, left;
  };
  for (const Case& c : {Case{IndicatorsOn::Right, 1, 0}, Case{IndicatorsOn::Left, 0, 1}, Case{IndicatorsOn::All, 1, 1},
                        Case{IndicatorsOn::Off, 0, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    car->indicatorsOn = c.mode;
    EXPECT_FLOAT_EQ(right->TargetIntencity(), c.right);
    EXPECT_FLOAT_EQ(left->TargetIntencity(), c.left);
  }

  // The built body's four blinkers with the hazards on: all lit at 10.2 s, all dark at 10.7 s.
  Tyx_CarControllerV3* built = Car(1);
  ASSERT_NE(built, nullptr);
  built->indicatorsOn = IndicatorsOn::All;
  std::vector<Tyx_Light*> indicators;
  for (Tyx_Light* light : built->GetComponentsInChildren<Tyx_Light>(true)) {
    if (light->lightType == Tyx_LightType::Indicator) indicators.push_back(light);
  }
  ASSERT_EQ(indicators.size(), 4u);
  // The times must rise, because running frames only moves the clock on. Their fractions, 0.2 and
  // 0.7, fall in the lit and the dark part of the second. The 1e-6 lets a clock that has summed up
  // to just under 10.2 count as having arrived, where it would otherwise run one frame more.
  for (const auto& [at, lit] : {std::pair{10.2, 1.0f}, std::pair{10.7, 0.0f}}) {
    ASSERT_TRUE(FramesUntil([&] { return device().time().sceneTime >= at - 1e-6; }));
    for (Tyx_Light* light : indicators) EXPECT_FLOAT_EQ(light->TargetIntencity(), lit) << at;
  }
}

// Two head lamps with the same aim but different inertia run side by side, so the second shows how
// the step scales while the first shows when it happens.
TEST_F(LightsTest, BrightnessEasesOnEveryFifthFrame) {
  Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  Tyx_Light* plain = Lamp(*car, Tyx_LightType::HeadLight);
  Tyx_Light* slow = Lamp(*car, Tyx_LightType::HeadLight);
  slow->overrideInertia = true;
  slow->newInertia = 20.0f;
  // Six frames in a row hold at least one number divisible by 5, so both lamps have had an update
  // with the beam off before it goes on.
  Frames(6);
  car->lowBeamHeadLightsOn = true;
  // Only frames whose number is divisible by 5 move it.
  std::vector<std::int64_t> moved;
  // The -1 marks a value not yet recorded; the levels here start at 0 and rise, so they cannot be
  // mistaken for it.
  float last = plain->LightIntencity, first = -1.0f, slowFirst = -1.0f, lightFirst = -1.0f;
  for (int i = 0; i < 10; ++i) {
    // Read before the frame runs, the counter is that frame's own number; read afterwards it would
    // be one too high and the check on 5 would fail.
    const std::int64_t frame = device().time().frameCount;
    Frames(1, 1.0 / 60.0);
    // An update counts as a move when the level changes at all. Two steps from 0 toward 1 give
    // about 0.667 and 0.889, so neither update is lost by having already arrived.
    if (plain->LightIntencity == last) continue;
    moved.push_back(frame);
    last = plain->LightIntencity;
    if (first < 0.0f) {
      first = plain->LightIntencity;
      slowFirst = slow->LightIntencity;
      // The light is sampled in the same frame as the level, which shows that the update writes
      // the light at once and not a frame later.
      lightFirst = plain->lights.front()->intensity();
    }
  }
  // Ten consecutive frames hold exactly two multiples of 5, wherever they start: frames 7 to 16
  // hold 10 and 15.
  ASSERT_EQ(moved.size(), 2u);
  for (std::int64_t frame : moved) EXPECT_EQ(frame % 5, 0) << frame;
  const float dt = 1.0f / 60.0f;
  // The plain lamp blends by 40 / 60, so its first step reaches 0.667. With inertia 20 the blend
  // is 20 / 60 and the step 0.333, and the light's intensity is 2 * 0.667 = 1.333.
  EXPECT_NEAR(first, engine::Mathf::Lerp(0.0f, 1.0f, dt * 40.0f), 1e-4f);
  EXPECT_NEAR(slowFirst, first * 0.5f, 1e-4f) << "inertia 20 moves half as far";
  EXPECT_NEAR(lightFirst, 2.0f * first, 1e-4f);
}

// Four updates with the pedal held must flip prevBrake once; a flag that toggled on each update
// would push the count higher.
TEST_F(LightsTest, TheBrakeStateChangesOncePerCrossing) {
  Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  Tyx_Light* brake = Lamp(*car, Tyx_LightType::BrakeLight);
  int changes = 0;
  bool seen = brake->prevBrake;
  // Compares the flag after each update with the last value seen. Both seen and changes live
  // outside the lambda, so the second hold goes on from the first and the count is a running
  // total.
  const auto hold = [&](float pedal, int updates) {
    car->brakeInput = pedal;
    for (int i = 0; i < updates; ++i) {
      OneUpdate();
      if (brake->prevBrake != seen) ++changes;
      seen = brake->prevBrake;
    }
  };
  hold(0.5f, 4);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(brake->prevBrake);
  // 0.05 lies below the 0.1 at which the brake light comes on, so this is the crossing back and
  // the total goes from 1 to 2.
  hold(0.05f, 4);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(brake->prevBrake);
}

// Calls Lighting() directly, so the level is exactly the one passed in, with no easing involved.
TEST_F(LightsTest, ALampDrivesItsLightFlareAndLensAndGoesOutBelowOneHundredth) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  Tyx_Light* lamp = Lamp(*car, Tyx_LightType::HeadLight);
  Light& light = *lamp->lights.front();
  LensFlare& flare = *lamp->flares.front();
  Material& lens = *lamp->emitRenderers.front().renderer->materials()[0];
  lamp->Lighting(1.0f);
  EXPECT_TRUE(light.enabled());
  EXPECT_FLOAT_EQ(light.intensity(), 2.0f);
  EXPECT_FLOAT_EQ(flare.brightness(), 0.7f);
  EXPECT_TRUE(Near(lens.GetColor(kEmission), Color::red));
  // At 0.005 the light component itself is switched off; it is not left enabled with an intensity
  // of 0.005 * 2.0 = 0.01.
  lamp->Lighting(0.005f);
  EXPECT_FALSE(light.enabled());

  // Flares meant to light only toward a camera ahead are not written through the plain ones.
  lamp->useDirectionalFlares = true;
  // 0.3 is a marker that Lighting(1.0) would overwrite with 0.7, so finding it unchanged proves
  // that the write was skipped.
  flare.SetBrightness(0.3f);
  lamp->Lighting(1.0f);
  EXPECT_FLOAT_EQ(flare.brightness(), 0.3f);
}

TEST_F(LightsTest, WithProjectorsTheLampLightsItsOwnProjectorCopy) {
  // The settings come before the lamp, because the checks right after SetActive(true) expect the
  // switch from light to projector to have been made already.
  settings().useLightProjectorForLightingEffect = true;
  settings().projectorIgnoreLayer = 1 << 9;
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  GameObject* object = GameObject::Create("Projected Lamp");
  object->SetActive(false);
  object->transform().SetParent(&car->transform(), false);
  auto* projector = object->AddComponent<engine::render::Projector>();
  const auto built = std::make_shared<Material>();
  projector->SetMaterial(built);
  auto* light = object->AddComponent<Light>();
  auto* lamp = object->AddComponent<Tyx_Light>();
  // Three different channels, so a swapped or plain white colour would not pass. At level 0.5 the
  // blend from black gives (0.4, 0.3, 0.1).
  lamp->projectorColor = Color{0.8f, 0.6f, 0.2f, 1.0f};
  object->SetActive(true);
  // The copy keeps this lamp's colour out of the material it was built with, which other
  // projectors could be using too.
  EXPECT_NE(projector->material(), built) << "a copy of its own";
  EXPECT_FALSE(light->enabled()) << "lights give way to projectors";
  EXPECT_FALSE(projector->enabled());
  lamp->Lighting(0.5f);
  EXPECT_TRUE(projector->enabled());
  EXPECT_TRUE(Near(projector->material()->color(), Color::Lerp(Color::black, lamp->projectorColor, 0.5f)));
  // 0.009 is just under the same one hundredth that puts out a plain light.
  lamp->Lighting(0.009f);
  EXPECT_FALSE(projector->enabled());
  // No colour was ever set on this material, so white is its default, and a write by the lamp
  // would have replaced it.
  EXPECT_TRUE(Near(built->color(), Color::white)) << "the material it was built with is untouched";
}

// Both bodies start from the lamp material named TyxLamp. If a lamp wrote to that material,
// braking with one car would light the other's lenses as well.
TEST_F(LightsTest, TwoCarsOfOneBodyLightApart) {
  Tyx_CarControllerV3* braking = RunningCar(0);
  Tyx_CarControllerV3* rolling = RunningCar(1);
  ASSERT_NE(braking, nullptr);
  ASSERT_NE(rolling, nullptr);
  braking->brakeInput = 1.0f;
  Seconds(1.0);
  // Finds the first brake light and returns its renderer's own material, or an empty pointer when
  // the car has none, which the ASSERT below catches before the first use.
  const auto brakeLens = [](Tyx_CarControllerV3& car) {
    for (Tyx_Light* light : car.GetComponentsInChildren<Tyx_Light>(true)) {
      if (light->lightType == Tyx_LightType::BrakeLight) return light->emitRenderers.front().renderer->materials()[0];
    }
    return std::shared_ptr<Material>();
  };
  ASSERT_TRUE(brakeLens(*braking));
  EXPECT_GT(brakeLens(*braking)->GetColor(kEmission).r, 0.9f);
  EXPECT_TRUE(Near(brakeLens(*rolling)->GetColor(kEmission), Color::black));
  EXPECT_TRUE(Near(Material::Find("TyxLamp")->GetColor(kEmission), Color::black)) << "the shared lamp material";
}

// One call of Lighting() moves the light and flare a single eased step but takes the lens straight
// to the full colour, so the two kinds of output are checked against different numbers.
TEST_F(LightsTest, AGenericLightEasesAtItsOwnRateAndWritesOnlyItsOwnLens) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  const auto shared = std::make_shared<Material>();
  GameObject* object = GameObject::Create("Generic");
  object->SetActive(false);
  object->transform().SetParent(&car->transform(), false);
  auto* light = object->AddComponent<Light>();
  // Light and flare start from 0, so the expected values are a first step from 0 toward 3.0 and
  // 1.0.
  light->SetIntensity(0.0f);
  auto* flare = object->AddComponent<LensFlare>();
  flare->SetBrightness(0.0f);
  auto* mine = object->AddComponent<MeshRenderer>();
  mine->SetSharedMaterial(shared);
  auto* other = GameObject::Create("Other")->AddComponent<MeshRenderer>();
  // The second renderer uses the same material, which makes it a witness: a lens colour written to
  // the shared material would appear on it.
  other->SetSharedMaterial(shared);
  auto* generic = object->AddComponent<game::Tyx_LightGeneric>();
  generic->maxLightIntencity = 3.0f;
  generic->emitRenderers.push_back({mine, 0, BlackTo(Color::red)});
  generic->emitRenderers.push_back({mine, 4, BlackTo(Color::blue)});  // outside its list: skipped
  object->SetActive(true);
  // Gives the clock a step of 0.02 s, which the blend below counts on when Lighting() is called
  // outside a frame.
  Frames(1);
  generic->Lighting(1.0f);
  const float blend = 0.02f * generic->inertia;
  EXPECT_NEAR(light->intensity(), engine::Mathf::Lerp(0.0f, 3.0f, blend), 1e-4f);
  EXPECT_NEAR(flare->brightness(), engine::Mathf::Lerp(0.0f, 1.0f, blend), 1e-4f);
  EXPECT_TRUE(Near(mine->materials()[0]->GetColor(kEmission), Color::red));
  EXPECT_TRUE(Near(other->sharedMaterials()[0]->GetColor(kEmission), shared->GetColor(kEmission)));
  EXPECT_FALSE(Near(shared->GetColor(kEmission), Color::red)) << "the other renderer keeps its colour";
}

// Levels are set by hand and FrameStep() is called directly. No frame runs, so the lamps' own
// easing cannot change the levels before they are summed.
TEST_F(LightsTest, MixedEmissionSumsItsLightsAndWritesOnChange) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  Tyx_Light* head = Lamp(*car, Tyx_LightType::HeadLight);
  Tyx_Light* brake = Lamp(*car, Tyx_LightType::BrakeLight);
  // Material, renderer and neighbour are made anew for each pass, so a colour written in one
  // cannot satisfy the checks of the other. The two lamps are used again with the same levels.
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "own copy");
    const auto material = std::make_shared<Material>();
    material->SetColor(kEmission, Color::black);
    GameObject* object = GameObject::Create("Mixed");
    object->SetActive(false);
    object->transform().SetParent(&car->transform(), false);
    auto* renderer = object->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(material);
    auto* neighbour = GameObject::Create("Neighbour")->AddComponent<MeshRenderer>();
    neighbour->SetSharedMaterial(material);
    auto* mixed = object->AddComponent<game::Tyx_LightEmission>();
    mixed->shared = shared;
    mixed->lightConfigs.push_back({head, BlackTo(Color{1, 1, 1, 0})});
    mixed->lightConfigs.push_back({brake, BlackTo(Color{1, 0, 0, 0})});
    object->SetActive(true);
    head->LightIntencity = 0.5f;
    brake->LightIntencity = 0.25f;
    mixed->FrameStep();
    // Half of white plus a quarter of red gives (0.75, 0.5, 0.5).
    const Color want = Color::black + Color{0.5f, 0.5f, 0.5f, 0} + Color{0.25f, 0, 0, 0};
    EXPECT_TRUE(Near(mixed->emissionColor, want));
    // With shared set the result is expected in the material both renderers use, otherwise in the
    // renderer's own copy.
    Material& written = shared ? *renderer->sharedMaterials()[0] : *renderer->materials()[0];
    EXPECT_TRUE(Near(written.GetColor(kEmission), want));
    // Compares a yes or no with the flag. When shared, the neighbour's material must hold the sum;
    // with an own copy it must still be the black set above, so Near() has to be false.
    EXPECT_EQ(Near(material->GetColor(kEmission), want), shared) << "the neighbour's material";
    // Unchanged lights write nothing: a colour set meanwhile stays.
    written.SetColor(kEmission, Color::blue);
    mixed->FrameStep();
    EXPECT_TRUE(Near(written.GetColor(kEmission), Color::blue));
  }
}

// Drives the siren with a clock set by hand, because the result depends on the exact time within
// the two-second pattern and on the step.
TEST_F(LightsTest, TheSirenFlashesRedAndBlueOnItsBeat) {
  GameObject* object = GameObject::Create("Siren");
  auto* siren = object->AddComponent<game::Tyx_PoliceSiren>();
  Light* red = GameObject::Create("Red")->AddComponent<Light>();
  Light* blue = GameObject::Create("Blue")->AddComponent<Light>();
  siren->redLights.emplace_back(red);
  siren->blueLights.emplace_back(blue);
  siren->SetSiren(true);
  constexpr float dt = 0.02f;
  // Runs one step from known intensities at a chosen time. Setting both lights first makes the
  // cases independent of one another, so they need not follow in time.
  const auto at = [&](double t, float redBefore, float blueBefore) {
    red->SetIntensity(redBefore);
    blue->SetIntensity(blueBefore);
    engine::Time& clock = device().time();
    clock.time = t;
    clock.dt = dt;
    siren->FrameStep();
  };
  // At 0.02 s a rise blends by 0.02 * 50 = 1 and reaches 1.0 in one step, while a fade blends by
  // 0.02 * 10 = 0.2 and goes from 0.5 to 0.4.
  const float rise = engine::Mathf::Lerp(0.5f, 1.0f, dt * 50.0f);
  const float fade = engine::Mathf::Lerp(0.5f, 0.0f, dt * 10.0f);
  struct Case {
    const char* name;
    double t;
    float red, blue;
  };
  // The two colours do not mirror each other. On the beat of an even second red rises and blue is
  // left at 0.5; on the beat of an odd second blue rises while red goes on fading.
  const Case cases[] = {
      {"2.0: even second, off the beat", 2.0, fade, fade},
      {"2.12: even second on the beat", 2.12, rise, 0.5f},
      {"3.16: odd second on the beat", 3.16, fade, rise},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    at(c.t, 0.5f, 0.5f);
    EXPECT_NEAR(red->intensity(), c.red, 1e-5f);
    EXPECT_NEAR(blue->intensity(), c.blue, 1e-5f);
  }
  siren->SetSiren(false);
  // The time at which red rose before. With the siren off both lights now blend toward 0 at the
  // faster rate of 50, and so go dark in this one step.
  at(2.12, 0.5f, 0.5f);
  const float out = engine::Mathf::Lerp(0.5f, 0.0f, dt * 50.0f);
  EXPECT_NEAR(red->intensity(), out, 1e-5f);
  EXPECT_NEAR(blue->intensity(), out, 1e-5f);
  Frames(3);
  EXPECT_EQ(siren->sirenMode, game::Tyx_PoliceSiren::SirenMode::Off) << "without a driver the mode holds";
}

// The four kinds add up to ten: 2 + 2 + 2 + 4. Sides and ends are counted from positions, so a
// lamp placed on the wrong side fails even when the totals are right.
TEST_F(LightsTest, EveryBodyCarriesItsTenLights) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  struct Want {
    Tyx_LightType type;
    bool online;
    int count;
  };
  const Want wants[] = {{Tyx_LightType::HeadLight, false, 2},
                        {Tyx_LightType::BrakeLight, true, 2},
                        {Tyx_LightType::ReverseLight, true, 2},
                        {Tyx_LightType::Indicator, false, 4}};
  const std::vector<Tyx_Light*> lights = car->GetComponentsInChildren<Tyx_Light>(true);
  EXPECT_EQ(lights.size(), 10u);
  for (const Want& want : wants) {
    SCOPED_TRACE(static_cast<int>(want.type));
    int count = 0, right = 0, front = 0;
    for (Tyx_Light* light : lights) {
      if (light->lightType != want.type) continue;
      ++count;
      EXPECT_EQ(light->isOnline, want.online);
      EXPECT_EQ(light->transform().parent(), &car->transform());
      EXPECT_EQ(light->lights.size(), 1u);
      EXPECT_EQ(light->flares.size(), 1u);
      ASSERT_EQ(light->emitRenderers.size(), 1u);
      // The name is read from the shared slot, so the instance has replaced the original material
      // in the renderer itself.
      EXPECT_EQ(light->emitRenderers.front().renderer->sharedMaterials()[0]->name, "TyxLamp (Instance)")
          << "its own copy of the lamp material";
      // Taken into the car's own space, so the signs hold wherever the car stands and however it
      // is turned: x above 0 is right, z above 0 is front.
      const Vector3 local = car->transform().InverseTransformPoint(light->transform().position());
      right += local.x > 0.0f ? 1 : 0;
      front += local.z > 0.0f ? 1 : 0;
    }
    EXPECT_EQ(count, want.count);
    EXPECT_EQ(right, want.count / 2) << "half on each side";
    // Both head lights and two of the four indicators sit in front; brake and reverse lights have
    // none there.
    const int fronts = want.type == Tyx_LightType::HeadLight ? 2 : want.type == Tyx_LightType::Indicator ? 2 : 0;
    EXPECT_EQ(front, fronts);
  }
  // Head lights' flares stay dark with the beam on until their own flares exist.
  car->lowBeamHeadLightsOn = true;
  car->externalController = true;
  car->StartEngine(true);
  Seconds(10.0);
  for (Tyx_Light* light : lights) {
    if (light->lightType != Tyx_LightType::HeadLight) continue;
    // The level and the light come up while the flare stays at 0, so a dark flare here does not
    // mean an unlit lamp.
    EXPECT_GT(light->LightIntencity, 0.9f);
    EXPECT_FLOAT_EQ(light->flares.front()->brightness(), 0.0f);
    EXPECT_TRUE(light->lights.front()->enabled());
  }
}

}  // namespace
}  // namespace vehicles_test

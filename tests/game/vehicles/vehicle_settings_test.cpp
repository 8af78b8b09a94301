/*
 * Checks what a device ends up with for car settings and ground surfaces: the values in the
 * shipped assets, the defaults used when an asset is not there, and the saved player options laid
 * over either. The tests run on the content the fixture starts with, or call RestartWith to bring
 * the app up again on content from FixtureContent. Saved options are applied at the first load on
 * a device, so prefs are written before a restart and Instance() is asked again after it. Log
 * counts are read after the loads they are meant to cover.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/car_body.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/effects.h"
#include "game/hud/controls_type_settings.h"
#include "game/hud/sentsivity_settings.h"
#include "game/vehicles/tyx_ground_materials.h"
#include "game/vehicles/tyx_settings.h"
#include "vehicles_fixture.h"

namespace vehicles_test {
namespace {

using engine::LogLevel;
using engine::physics::PhysicMaterial;
using engine::prefs::Prefs;
using game::Tyx_GroundMaterials;
using game::Tyx_Settings;
using MobileController = Tyx_Settings::MobileController;

// Collects the reference names in list order, so one comparison covers both the content and the
// order of a list and a failure prints all the names. Whether each name leads to a real clip is
// checked separately through get().
std::vector<std::string> Names(const std::vector<Tyx_Settings::Clip>& clips) {
  std::vector<std::string> names;
  for (const auto& clip : clips) names.push_back(clip.refName());
  return names;
}

TEST_F(VehiclesTest, TheShippedSettingsCarryTheGamesValuesAndEveryClipResolves) {
  Tyx_Settings* settings = Tyx_Settings::Instance();
  ASSERT_NE(settings, nullptr);
  // A second call has to return the same object, since callers share and change one settings
  // instance per device.
  EXPECT_EQ(Tyx_Settings::Instance(), settings);
  EXPECT_EQ(settings->assetName(), "Tyx Assets/Tyx_Settings");  // the shipped file, not the fallback

  EXPECT_EQ(settings->controllerType, Tyx_Settings::ControllerType::Mobile);
  EXPECT_EQ(settings->behaviorType, Tyx_Settings::BehaviorType::Simulator);
  EXPECT_FLOAT_EQ(settings->UIButtonSensitivity, 1.0f);
  EXPECT_FLOAT_EQ(settings->gyroSensitivity, 1.0f);
  EXPECT_EQ(settings->TyxLayer, "Car");
  EXPECT_EQ(settings->skidmarksManager.refName(), "TyxSkidmarks");
  EXPECT_TRUE(settings->skidmarksManager.valid());
  EXPECT_EQ(settings->contactParticles.refName(), "TyxContactSparks");
  {
    // A burst of 30 sparks that plays once, only when a hit plays it.
    const engine::GameObject* sparks = settings->contactParticles.prototype();
    // These two null checks are ASSERTs because the pointers are dereferenced right after them.
    ASSERT_NE(sparks, nullptr);
    const auto* system = sparks->GetComponent<engine::render::ParticleSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->main().loop);
    EXPECT_FALSE(system->main().playOnAwake);
    EXPECT_FALSE(system->emission().enabled);
    // The burst size is the product of duration and rate, so 0.1 s at 300 a second passes as well
    // as 1 s at 30. The two can be retuned together as long as 30 sparks come out.
    EXPECT_FLOAT_EQ(system->main().duration * system->emission().rateOverTime, 30.0f);
    EXPECT_FLOAT_EQ(system->main().startLifetime, 0.4f);
    EXPECT_FLOAT_EQ(system->main().startSpeed, 6.0f);
  }
  EXPECT_TRUE(settings->dontUseChassisJoint);
  EXPECT_FALSE(settings->useSharedAudioSources);
  // Fields the file leaves alone keep the new-asset defaults.
  EXPECT_TRUE(settings->overrideFixedTimeStep);
  // The step is stored as a float here, while the device keeps its own as a double.
  EXPECT_FLOAT_EQ(settings->fixedTimeStep, 0.02f);
  EXPECT_FLOAT_EQ(settings->maxAngularVelocity, 6.0f);
  EXPECT_TRUE(settings->useAutomaticGear && settings->runEngineAtAwake && settings->autoReverse &&
              settings->autoReset && settings->useFixedWheelColliders);
  EXPECT_EQ(settings->mobileController, MobileController::TouchScreen);
  EXPECT_FLOAT_EQ(settings->UIButtonGravity, 5.0f);
  EXPECT_EQ(settings->slowMotionKB, engine::input::KeyCode::G);
  EXPECT_EQ(settings->shiftGearUp, engine::input::KeyCode::LeftShift);
  EXPECT_FLOAT_EQ(settings->maxGearShiftingSoundVolume, 0.25f);
  EXPECT_FLOAT_EQ(settings->maxBrakeSoundVolume, 0.1f);

  EXPECT_EQ(Names(settings->gearShiftingClips), (std::vector<std::string>{"tyx_gear_1", "tyx_gear_2"}));
  EXPECT_EQ(Names(settings->crashClips), (std::vector<std::string>{"tyx_crash_1", "tyx_crash_2", "tyx_crash_3"}));
  EXPECT_EQ(Names(settings->blowoutClip), (std::vector<std::string>{"tyx_blowout_1", "tyx_blowout_2"}));
  EXPECT_EQ(Names(settings->exhaustFlameClips), (std::vector<std::string>{"tyx_exhaust_flame"}));
  // Starts with the five single clips only. The name comparison below has to run before the lists
  // are appended, or it would see their names too.
  std::vector<Tyx_Settings::Clip> clips = {settings->reversingClip, settings->windClip, settings->brakeClip,
                                           settings->NOSClip, settings->turboClip};
  EXPECT_EQ(Names(clips), (std::vector<std::string>{"tyx_reverse", "tyx_wind", "tyx_brake", "tyx_nos", "tyx_turbo"}));
  // Pointers to the lists avoid copying them. The appended lists hold 2 + 3 + 2 + 1 clips, so with
  // the five above the loop that follows resolves 13.
  for (auto* list : {&settings->gearShiftingClips, &settings->crashClips, &settings->blowoutClip,
                     &settings->exhaustFlameClips}) {
    clips.insert(clips.end(), list->begin(), list->end());
  }
  for (const auto& clip : clips) {
    const engine::audio::AudioClip* resolved = clip.get();
    ASSERT_NE(resolved, nullptr) << clip.refName();
    // A minimum length rules out a clip that resolves but holds next to no sound.
    EXPECT_GT(resolved->length, 0.2f) << clip.refName();
  }
  // Read after every get() above, so anything logged while resolving a clip is counted too.
  EXPECT_EQ(log().Count(LogLevel::Error), 0u);
  EXPECT_EQ(log().Count(LogLevel::Warning), 0u);
}

TEST_F(VehiclesTest, EveryBodySoundsItsFamilysEngineAndEachClipResolves) {
  // Eight bodies share five engine families: the diesel set serves three bodies and the v8 set
  // two, so a change to one of those sets is heard on several cars.
  const std::vector<std::pair<std::string, std::string>> bodies = {
      {"PoliceSedan", "sedan"}, {"PoliceInterceptor", "v8"}, {"PoliceSUV", "diesel"}, {"PoliceVan", "diesel"},
      {"GangHatch", "small"},   {"GangMuscle", "v8"},        {"GangPickup", "diesel"}, {"GangSports", "sport"},
  };
  for (const auto& [body, family] : bodies) {
    SCOPED_TRACE(body);
    const game::CarBodyTuning* tuning = content::LoadCarBodyTuning(body);
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->audioType, game::Tyx_CarControllerV3::AudioType::Legacy);
    EXPECT_TRUE(tuning->autoCreateEngineOffSounds);
    // The clip names are built from the family: GangMuscle gives "engine_v8_", and from that
    // "engine_v8_high", "engine_v8_low", "engine_v8_idle" and "engine_v8_start".
    const std::string stem = "engine_" + family + "_";
    // Pairs each reference in the tuning with its expected name and length in seconds. The entries
    // point into the tuning, so they are usable only while it is alive. The three running layers
    // last 1.5 s and the start sound 1.2 s.
    const std::vector<std::pair<const engine::AssetRef<engine::audio::AudioClip>*, std::pair<std::string, float>>>
        clips = {{&tuning->engineClipHigh, {stem + "high", 1.5f}},
                 {&tuning->engineClipLow, {stem + "low", 1.5f}},
                 {&tuning->engineClipIdle, {stem + "idle", 1.5f}},
                 {&tuning->engineStartClip, {stem + "start", 1.2f}}};
    for (const auto& [clip, want] : clips) {
      EXPECT_EQ(clip->refName(), want.first);
      const engine::audio::AudioClip* resolved = clip->get();
      ASSERT_NE(resolved, nullptr) << want.first;
      EXPECT_FLOAT_EQ(resolved->length, want.second) << want.first;
    }
    // Legacy makes no medium or off-throttle layer: no such clip is named.
    for (const auto* unused : {&tuning->engineClipMed, &tuning->engineClipHighOff, &tuning->engineClipMedOff,
                               &tuning->engineClipLowOff}) {
      EXPECT_TRUE(unused->empty());
    }
  }
  EXPECT_EQ(log().Count(LogLevel::Error), 0u);
  EXPECT_EQ(log().Count(LogLevel::Warning), 0u);
}

TEST_F(VehiclesTest, TheShippedGroundTableNamesTheSurfacesLevelsUse) {
  Tyx_GroundMaterials* ground = Tyx_GroundMaterials::Instance();
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->assetName(), "Tyx Assets/Tyx_GroundMaterials");
  EXPECT_FALSE(ground->useTerrainSplatMapForGroundFrictions);
  // Compares pointers, not values: both ways of reaching the material must give one object.
  EXPECT_EQ(ground->terrainPhysicMaterial.get(), engine::Resources::Load<PhysicMaterial>("Terrain"));

  struct Row {
    const char* material;
    float dynamicFriction, forward, sideways, slip, damp;
    const char* particles;
    const char* sound;
  };
  // Rows are matched by index, so their order has to follow the table in the asset. Asphalt and
  // Pavement share particles and sound and differ only in stiffness, 1.0 against 0.95.
  const Row rows[] = {
      {"Asphalt", 0.6f, 1.0f, 1.0f, 0.25f, 1.0f, "TyxWheelSmoke", "tyx_skid_asphalt"},
      {"Pavement", 0.6f, 0.95f, 0.95f, 0.25f, 1.0f, "TyxWheelSmoke", "tyx_skid_asphalt"},
      {"Grass", 0.5f, 0.7f, 0.6f, 0.35f, 2.0f, "TyxWheelDust", "tyx_skid_grass"},
      {"Dirt", 0.5f, 0.65f, 0.55f, 0.3f, 3.0f, "TyxWheelDust", "tyx_skid_dirt"},
  };
  // Stops the test on a size mismatch, because the loop indexes the table with positions taken
  // from rows.
  ASSERT_EQ(ground->frictions.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].material);
    const auto& row = ground->frictions[i];
    // A level surface takes the material by the same name, so the row and the collider hold
    // one asset and the wheel's identity test finds the row.
    PhysicMaterial* surface = engine::Resources::Load<PhysicMaterial>(rows[i].material);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(row.groundMaterial.get(), surface);
    EXPECT_FLOAT_EQ(surface->dynamicFriction, rows[i].dynamicFriction);
    // Bounciness is the same for the four surfaces, so it has no column in Row.
    EXPECT_FLOAT_EQ(surface->bounciness, 0.0f);
    EXPECT_FLOAT_EQ(row.forwardStiffness, rows[i].forward);
    EXPECT_FLOAT_EQ(row.sidewaysStiffness, rows[i].sideways);
    EXPECT_FLOAT_EQ(row.slip, rows[i].slip);
    EXPECT_FLOAT_EQ(row.damp, rows[i].damp);
    EXPECT_EQ(row.groundParticles.refName(), rows[i].particles);
    EXPECT_TRUE(row.groundParticles.valid());
    EXPECT_EQ(row.groundSound.refName(), rows[i].sound);
    EXPECT_NE(row.groundSound.get(), nullptr);
  }
  EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(VehiclesTest, MissingAssetsLeaveTheDeviceWithNewAssetDefaults) {
  RestartWith(FixtureContent(""));
  Tyx_Settings* settings = Tyx_Settings::Instance();
  Tyx_GroundMaterials* ground = Tyx_GroundMaterials::Instance();
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(ground, nullptr);
  // Each asset is asked for twice before errors are counted. An error logged per call would make 4
  // instead of the expected 2.
  EXPECT_EQ(Tyx_Settings::Instance(), settings);
  EXPECT_EQ(Tyx_GroundMaterials::Instance(), ground);
  // The shipped file sets Mobile, so Keyboard here shows that the object really came from the
  // defaults.
  EXPECT_EQ(settings->controllerType, Tyx_Settings::ControllerType::Keyboard);
  EXPECT_TRUE(ground->frictions.empty());
  // Logged once each, however often they are asked for.
  EXPECT_EQ(log().Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "Tyx Assets/Tyx_Settings"));
  EXPECT_TRUE(log().Contains(LogLevel::Error, "Tyx Assets/Tyx_GroundMaterials"));
  // The saved options still reach the fallback: the default sensitivity 0.5 gives 1.
  EXPECT_FLOAT_EQ(settings->UIButtonSensitivity, 1.0f);
  EXPECT_FLOAT_EQ(settings->gyroSensitivity, 1.0f);
}

// The saved control type and sensitivity are applied at the first load on a device, without
// the settings screen: the app is restarted from the data folder where they were saved.
TEST_F(VehiclesTest, SavedControlTypeAndSensitivityApplyAtFirstLoad) {
  // Pairs a saved control type with the controller it should select. 7 matches no known type, so
  // the controller named by the asset has to survive.
  struct Case {
    int controlType;
    MobileController expected;
  };
  // The fixture asset ships Joystick, so "unchanged" shows.
  const Case cases[] = {
      {0, MobileController::Gyro},
      {1, MobileController::TouchScreen},
      {2, MobileController::SteeringWheel},
      {7, MobileController::Joystick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controlType);
    // Both prefs are written before the restart, because the settings read them when they are
    // first loaded.
    Prefs::SetInt(game::ControlsTypeSettings::kPrefsKey, c.controlType);
    Prefs::SetFloat(game::SentsivitySettings::kPrefsKey, 0.25f);
    Frames(1);
    RestartWith(FixtureContent(R"("mobileController":3,"UIButtonSensitivity":3,"gyroSensitivity":2)"));
    // The stored number comes back as it was saved, even 7. An unknown value is ignored when it is
    // applied to the settings, not corrected in the prefs.
    EXPECT_EQ(game::ControlsTypeSettings::CurrentControlType(), c.controlType);
    Tyx_Settings* settings = Tyx_Settings::Instance();
    EXPECT_EQ(settings->mobileController, c.expected);
    // The saved 0.25 replaces both values from the asset, 3 and 2, with the same 0.7. If the
    // asset's numbers got through, the two checks would differ.
    EXPECT_FLOAT_EQ(settings->UIButtonSensitivity, 0.7f);
    EXPECT_FLOAT_EQ(settings->gyroSensitivity, 0.7f);
  }
}

// A step of zero or less must be refused, because the physics clock could not move forward with
// it. The device then stays at 0.02 and one warning is logged.
TEST_F(VehiclesTest, OnlyAPositiveFixedTimeStepReachesThePhysics) {
  struct Case {
    const char* fields;
    double expectedStep;
    bool logs;
  };
  // The 0.01 case expects the float widened to double, which is slightly below 0.01, because the
  // comparison is exact. 0.02f widened is not 0.02 either, yet the last case wants exactly 0.02,
  // so an equal step must not be written over the device's own. With the override off, even a zero
  // step is ignored without a warning.
  const Case cases[] = {
      {R"("fixedTimeStep":0)", 0.02, true},
      {R"("fixedTimeStep":-0.01)", 0.02, true},
      {R"("fixedTimeStep":0.01)", static_cast<double>(0.01f), false},
      {R"("overrideFixedTimeStep":false,"fixedTimeStep":0)", 0.02, false},
      {R"("fixedTimeStep":0.02)", 0.02, false},  // the device keeps its exact step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    RestartWith(FixtureContent(c.fields));
    // The second call must not log again. The expected counts of 1, 1 and then 0 also rely on each
    // restart beginning with an empty log.
    Tyx_Settings::Instance()->ApplyFixedTimeStep();
    Tyx_Settings::Instance()->ApplyFixedTimeStep();  // every car applies it on creation
    EXPECT_EQ(device().time().fixedStep, c.expectedStep);
    EXPECT_EQ(log().Count(LogLevel::Warning), c.logs ? 1u : 0u);
    Frames(3);
    EXPECT_GT(device().time().fixedTime, 0.0);  // the physics keeps stepping
  }
}

}  // namespace
}  // namespace vehicles_test

// The car tuning on one device: the saved look's text, loading, saving and reverting a car's
// look, the setters on a shipped car model, the material painter, unlocks, the rating and the
// shipped tuning assets.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cars_fixture.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "game/cars/car_number.h"
#include "game/cars/material_painter.h"
#include "game/cars/tuning_controller.h"
#include "game/cars/tuning_targets.h"
#include "game/foundation/game_data.h"
#include "game/foundation/prefab_pool.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace cars_test {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using engine::render::Material;
using game::CarSettings;
using game::CarState;
using game::GameData;
using game::MaterialPainter;
using game::Team;
using game::TuningConfig;
using game::TuningController;
using game::TuningState;

// Spawns the starter car locally, calls its TuningController and reads the result from the model's
// materials, wheels and add-ons, the text stored in GameData and the log. Setters change
// currentState and the model together, and Save writes that state with the unlocked parts. Load,
// Revert and ApplyCurrentState take a flag that is true for Police and false for Gang. Models made
// in one test share GameData, so a second one sees what the first saved. Tests that replace an
// asset install the resolver before the call that reads it.
class TuningTest : public CarsTest {
 protected:
  void SetUp() override { LoadTrack(); }

  const CarState& Starter() {
    const CarState* car = CarSettings::FindCarById("starter");
    EXPECT_NE(car, nullptr);
    return *car;
  }
  const TuningConfig& StarterConfig() { return *Starter().config.get(); }

  // A local copy of the starter car with its tuning controller initialised.
  TuningController& Model() {
    GameObject* model = Starter().InstantiateModel(Starter().gameModel, {0.0f, 0.5f, 0.0f}, Quaternion::identity,
                                                   nullptr);
    EXPECT_NE(model, nullptr);
    auto* tuning = model->GetComponent<TuningController>();
    EXPECT_NE(tuning, nullptr);
    tuning->Initialize();
    return *tuning;
  }

  // Reads the slot named by the holder's materialIndex, since a renderer can carry several
  // materials and just this one is the chassis.
  static std::shared_ptr<Material> ChassisMaterial(const TuningController& tuning) {
    const game::CarChasisRenderer* holder = tuning.chasisRenderers.at(0).get();
    return holder->Renderer()->sharedMaterials().at(static_cast<std::size_t>(holder->materialIndex));
  }
  // The active add-ons under the container.
  static std::vector<GameObject*> AddOns(const TuningController& tuning) {
    std::vector<GameObject*> shown;
    const engine::Transform& container = tuning.improvementsContainer->transform();
    for (int i = 0; i < container.childCount(); ++i) {
      GameObject& child = container.GetChild(i)->gameObject();
      // Inactive children are left out, so the size of the result is what a player would see on
      // the car.
      if (child.activeSelf()) shown.push_back(&child);
    }
    return shown;
  }
};

// --- The saved look's text ---------------------------------------------------------------------

TEST_F(TuningTest, TheDefaultLookIsWrittenInFieldOrderWithNormalisedClearanceAndCamber) {
  const TuningState state = StarterConfig().DefaultState();
  const std::string white = R"({"r":1,"g":1,"b":1,"a":1})";
  // The text is compared literally, so key order and number format matter. Clearance and camber
  // are stored as shares of their ranges: with 0.05 to 0.5, the share 0.33333334 is a clearance of
  // 0.2, and with -5 to 2, the share 0.71428573 is a camber of 0. The two team materials are still
  // -1 here; the spawn's read fills them in.
  EXPECT_EQ(state.Serialize(), R"({"chasisColor":)" + white + R"(,"chasisMaterial":0,"wheel":0,"wheelColor":)" + white +
                                   R"(,"frontClirrens":0.33333334,"rearClirrens":0.33333334,)"
                                   R"("frontCamber":0.71428573,"rearCamber":0.71428573,)"
                                   R"("glassColor":{"r":0,"g":0,"b":0,"a":0},"door":0,"carNumber":"PLAYER",)"
                                   R"("improvement":0,"chasisMaterialPolice":-1,"chasisMaterialGang":-1})");
  // npos means that neither brace occurs in the readable form.
  EXPECT_EQ(state.ToString().find_first_of("{}"), std::string::npos) << state.ToString();
}

TEST_F(TuningTest, ATextReadsBackExactlyAndACloneIsIndependent) {
  TuningState state;
  // Values that a careless writer would lose: 0.1 has no exact binary form, 1e-45 becomes the
  // smallest float above zero, and a negative channel must not be clamped.
  state.chasisColor = {0.1f, 1e-45f, -0.5f, 1.0f};
  state.frontClirrens = 0.1f;
  state.rearCamber = 1e-45f;
  state.chasisMaterialGang = -3;
  // The quotes inside the plate have to be escaped in the text and restored on reading.
  state.carNumber = "B \"7\"";
  const std::optional<TuningState> back = TuningState::FromJson(state.Serialize());
  ASSERT_TRUE(back.has_value());
  // Writing the state that was read back and comparing the texts covers the whole look without
  // naming its fields.
  EXPECT_EQ(back->Serialize(), state.Serialize());

  TuningState clone = state.Clone();
  EXPECT_EQ(clone.Serialize(), state.Serialize());
  // One text and one nested colour are changed, so a clone that shared either with its source
  // would show up.
  clone.carNumber = "other";
  clone.chasisColor.r = 0.9f;
  EXPECT_EQ(state.carNumber, "B \"7\"");
  EXPECT_EQ(state.chasisColor.r, 0.1f);
}

TEST_F(TuningTest, AnUnreadableTextIsLoggedAndAMissingKeyIsSilent) {
  // The missing key is tried first: the log accumulates, so the check for silence has to come
  // before the message is provoked.
  EXPECT_FALSE(TuningController::GetTuningState(std::string("starter")).has_value());
  EXPECT_FALSE(log().Contains("Cannot parse tuning config"));
  GameData::SetString(TuningController::Tag("starter"), "{not json");
  EXPECT_FALSE(TuningController::GetTuningState(std::string("starter")).has_value());
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Cannot parse tuning config {not json"));
}

// Parts are grouped by family in the order the families were first unlocked. The second wheel
// unlock goes into the existing group and is kept as a duplicate, hence the 2,2.
TEST_F(TuningTest, TheUnlockedPartsAreStoredAsAnArrayOfFamilies) {
  TuningController& tuning = Model();
  game::BaseConfig wheel;
  wheel.category = TuningConfig::ID_WHEEL;
  wheel.index = 2;
  game::BaseConfig door;
  door.category = TuningConfig::ID_DOORS;
  door.index = 1;
  tuning.Unlock(wheel);
  tuning.Unlock(door);
  tuning.Unlock(wheel);
  // Save writes the current look as well as the unlocks, and this model has loaded none, so it is
  // given the default first.
  tuning.currentState = StarterConfig().DefaultState();
  tuning.Save();
  // The unlock list is read under a key passed through HashedKey, whereas the look is read
  // directly under the key that Tag returns.
  EXPECT_EQ(GameData::GetString(GameData::HashedKey("starter_unlocked"), ""),
            R"({"array":[{"category":"wheel","parts":[2,2]},{"category":"doors","parts":[1]}]})");
  // A fresh model reads them back.
  TuningController& again = Model();
  // Two families are required before the first is indexed, so a failed read ends the test here.
  ASSERT_EQ(again.UnlockedParts.size(), 2u);
  EXPECT_EQ(again.UnlockedParts[0].parts, (std::vector<int>{2, 2}));
}

// --- Load, save and revert ------------------------------------------------------------------

TEST_F(TuningTest, LoadSaveAndRevertShowTheTeamsLook) {
  const std::string key = TuningController::Tag("starter");
  // Before anything is saved: no text, but the spawn's read gives both team materials.
  EXPECT_FALSE(TuningController::GetTuningState(std::string("starter")).has_value());
  // The overload for a catalogue car resolves both team materials, Police to 1 and Gang to 2, even
  // with nothing stored. It does not write them, as the HasKey check below confirms.
  const TuningState spawnLook = TuningController::GetTuningState(&Starter());
  EXPECT_EQ(spawnLook.chasisMaterialPolice, 1);
  EXPECT_EQ(spawnLook.chasisMaterialGang, 2);
  EXPECT_FALSE(GameData::HasKey(key));
  // Without a car the result is the zero look, so callers get a usable value and not an empty one.
  EXPECT_EQ(TuningController::GetTuningState(nullptr).Serialize(), TuningState::Zero().Serialize());

  // The steps act on one model in turn, and each starts from the look the step before left. Their
  // order is part of the test.
  struct Step {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*act)(TuningController&);
    int material;  // the option shown on the chassis
    std::size_t addOns;
  };
  // The first step shows option 1 with the light bar. The second stores Gang 3 beside Police 1 and
  // shows 3 without add-ons. The third shows 4 and records it as the Police choice in memory,
  // without saving, so the stored text keeps 1 and 3.
  const Step steps[] = {
      {"a never-saved car loads for Police", [](TuningController& t) { t.Load(true); }, 1, 1},
      {"a Gang material of 3, saved, then reverted for Gang",
       [](TuningController& t) {
         t.currentState.chasisMaterialGang = 3;
         t.Save();
         t.Revert(false);
       },
       3, 0},
      {"the current look recorded for Police",
       [](TuningController& t) {
         t.SetChasisMaterial(4);
         t.ApplyCurrentState(true);
       },
       4, 1},
  };
  TuningController& tuning = Model();
  for (const Step& step : steps) {
    step.act(tuning);
    const TuningConfig& config = StarterConfig();
    // Names are compared, not pointers, because a tinted chassis carries its own instance of the
    // material.
    EXPECT_EQ(ChassisMaterial(tuning)->name,
              Material::Find(config.chasisMaterialConfigs[static_cast<std::size_t>(step.material)].material.refName())->name)
        << step.what;
    EXPECT_EQ(tuning.currentState.chasisMaterial, step.material) << step.what;
    EXPECT_EQ(AddOns(tuning).size(), step.addOns) << step.what;
    // In this configuration the improvement index equals the number of add-ons: 0 shows none and 1
    // shows one.
    EXPECT_EQ(tuning.currentState.improvement, static_cast<int>(step.addOns)) << step.what;
  }
  // This is the state in memory; the stored text read next must still hold the earlier Police
  // value.
  EXPECT_EQ(tuning.currentState.chasisMaterialPolice, 4);

  // Load stored the first look with both team materials; Init leaves an existing key alone.
  const std::optional<TuningState> stored = TuningController::GetTuningState(std::string("starter"));
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->chasisMaterialPolice, 1);
  EXPECT_EQ(stored->chasisMaterialGang, 3);
  const std::string before = GameData::GetString(key, "");
  // With a look already stored, Init must leave the text as it is, or a player's saved tuning
  // would be overwritten.
  TuningController::Init(Starter());
  EXPECT_EQ(GameData::GetString(key, ""), before);
  // With the store emptied, Init writes the same look that the spawn's read produced without
  // storing.
  GameData::DeleteAll();
  TuningController::Init(Starter());
  EXPECT_EQ(GameData::GetString(key, ""), spawnLook.Serialize());
}

// --- Setters on the car model ------------------------------------------------------------------

TEST_F(TuningTest, TheSettersShapeTheModel) {
  TuningController& tuning = Model();
  // Gives the model a complete look first, so the setters below change an applied state.
  tuning.Load(false);
  game::Tyx_CarControllerV3& car = *tuning.carController;

  // Wheels: an index past the end takes the last option, shown on all four wheels.
  tuning.SetWheel(99);
  // Index 99 is cut to 2, the last of three options, and the corrected index is what the state
  // keeps.
  EXPECT_EQ(tuning.currentState.wheel, 2);
  int shown = 0;
  for (const auto& wheel : tuning.wheelColliders) {
    const engine::Transform& model = *wheel->wheelModel;
    for (int i = 0; i < model.childCount(); ++i) {
      const GameObject& child = model.GetChild(i)->gameObject();
      // A wheel model can hold children of options shown earlier; the inactive ones are not part
      // of the look.
      if (!child.activeSelf()) continue;
      EXPECT_NE(child.name().find("Wheel_Offroad"), std::string::npos) << child.name();
      EXPECT_NEAR(child.transform().localScale().x, StarterConfig().wheelsScale, 1e-5f);
      ++shown;
    }
  }
  EXPECT_EQ(shown, 4);

  // Clearance and camber per axle, over the configured ranges.
  struct Axle {
    float value;
    float distance;
    float camber;
  };
  // Clearance runs from 0.05 to 0.5 and camber from -5 to 2. At 0.5 this gives 0.05 + 0.225 =
  // 0.275 and -5 + 3.5 = -1.5. The value 7 is limited to 1 and gives the same ends as 1.
  for (const Axle& a : {Axle{0.0f, 0.05f, -5.0f}, Axle{0.5f, 0.275f, -1.5f}, Axle{1.0f, 0.5f, 2.0f}, Axle{7.0f, 0.5f, 2.0f}}) {
    // Front clearance and rear camber are set in the same pass because they touch different axles,
    // and each is checked on its own pair of wheels.
    tuning.SetFrontClirrens(a.value);
    tuning.SetRearCamber(a.value);
    for (const auto& w : {car.FrontLeftWheelCollider, car.FrontRightWheelCollider}) {
      EXPECT_NEAR(w->wheelCollider()->suspensionDistance(), a.distance, 1e-5f) << a.value;
    }
    for (const auto& w : {car.RearLeftWheelCollider, car.RearRightWheelCollider}) {
      EXPECT_NEAR(w->camber, a.camber, 1e-5f) << a.value;
    }
  }
  // The state keeps the limited value and not the 7 passed last, so a saved look stays within 0 to
  // 1.
  EXPECT_EQ(tuning.currentState.frontClirrens, 1.0f);

  // The plate and every number text.
  tuning.SetCarNumber("BC 42");
  ASSERT_FALSE(tuning.carNumbers.empty());
  for (const auto& text : tuning.carNumbers) {
    EXPECT_EQ(text->GetComponent<engine::ui::Text>()->text(), "BC 42");
  }
  std::string announced;
  // Subscribed after the first plate was set, so the text can only come from the next
  // SetCarNumber.
  tuning.carNumber->onNumberUpdate.Subscribe([&](const std::string& n) { announced = n; });
  tuning.SetCarNumber("X");
  EXPECT_EQ(announced, "X");
}

// DoorTarget works on plain values, so no model is needed. Door 0 adds the option's offset: x is 1
// + 0.1 = 1.1. Door 1 subtracts it along x, giving 0.9, and keeps y and z. The rotation keeps its
// x angle and flips the signs of y and z, so 65 and 5 become -65 and -5.
TEST_F(TuningTest, TheRightDoorMirrorsTheLeftDoor) {
  game::DoorsConfig option;
  option.position = {0.1f, 0.2f, 0.3f};
  option.rotation = {10.0f, 65.0f, 5.0f};
  Vector3 position;
  Vector3 euler;
  TuningController::DoorTarget(0, option, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, position, euler);
  EXPECT_EQ(position, (Vector3{1.1f, 0.2f, 0.3f}));
  EXPECT_EQ(euler, (Vector3{10.0f, 65.0f, 5.0f}));
  TuningController::DoorTarget(1, option, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, position, euler);
  EXPECT_EQ(position, (Vector3{0.9f, 0.2f, 0.3f}));
  EXPECT_EQ(euler, (Vector3{10.0f, -65.0f, -5.0f}));
}

TEST_F(TuningTest, AddOnsGoBackToThePoolUnderTheirOwnTemplate) {
  TuningController& tuning = Model();
  tuning.Load(false);
  // Switching the light bar on and off repeatedly forces the same add-on through the pool more
  // than once.
  for (int index : {1, 0, 1, 0, 1}) {
    tuning.SetImprovements(index);
    EXPECT_EQ(AddOns(tuning).size(), static_cast<std::size_t>(index)) << index;
    Frames(1);  // pending destruction would take effect here
    for (const auto& [prototype, copies] : game::PrefabPool::entrys()) {
      for (const auto& copy : copies) {
        // A pooled copy must be alive and not queued for destruction, or the next take would hand
        // out an object about to vanish.
        EXPECT_TRUE(copy && !copy->pendingDestroy()) << "a pool entry of " << (prototype ? prototype->name() : "?");
      }
    }
  }
  // Taken twice, returned twice: one copy serves.
  const GameObject* bar = engine::TemplateRef("Addon_PoliceLightBar").prototype();
  ASSERT_NE(bar, nullptr);
  // The cast is needed because the pool's key holds a non-const reference; the prototype is used
  // for the lookup and not changed. A missing entry makes at throw, which fails the test too.
  EXPECT_EQ(game::PrefabPool::entrys().at(engine::Ref<GameObject>(const_cast<GameObject*>(bar))).size(), 1u);
}

TEST_F(TuningTest, ColourDragsTintOneMaterialInstancePerFamily) {
  TuningController& tuning = Model();
  tuning.Load(false);
  tuning.SetChasisMaterial(0);  // paint, colourable
  tuning.SetChasisColor(Color::red);
  // Taken after the first tint, so this is the car's own instance, which the later drags must go
  // on using.
  const std::shared_ptr<Material> instance = ChassisMaterial(tuning);
  const std::shared_ptr<Material> shared = Material::Find("Materials/Car_Paint");
  // A hundred changes imitate dragging a colour slider; the last has i = 99, hence the red value
  // of 0.99 below.
  for (int i = 0; i < 100; ++i) tuning.SetChasisColor({i / 100.0f, 0.5f, 0.5f, 1.0f});
  EXPECT_EQ(ChassisMaterial(tuning), instance);
  EXPECT_NEAR(instance->GetColor("_MaskColor").r, 0.99f, 1e-6f);
  // The drags set green to 0.5, so a value of still 1 proves that they missed the material shared
  // by other cars.
  EXPECT_EQ(shared->GetColor("_MaskColor").g, 1.0f);  // the shared paint is untouched

  tuning.SetChasisMaterial(2);  // the Gang livery is not colourable
  const Color before = ChassisMaterial(tuning)->GetColor("_RedColor");
  // On an option that takes no colour the call must leave the livery's mask colour alone, so blue
  // and green are compared with the values read before.
  tuning.SetChasisColor(Color::green);
  EXPECT_EQ(ChassisMaterial(tuning)->GetColor("_RedColor").b, before.b);
  EXPECT_EQ(ChassisMaterial(tuning)->GetColor("_RedColor").g, before.g);

  // Glass keeps one instance as well.
  tuning.SetGlassColor(Color::blue);
  // Slot 1 of the first tone renderer is the glass. It is read after the first colour, so the
  // comparison is between two tinted states.
  const auto glass = tuning.toneRenderers.at(0)->Renderer()->sharedMaterials().at(1);
  tuning.SetGlassColor(Color::red);
  EXPECT_EQ(tuning.toneRenderers.at(0)->Renderer()->sharedMaterials().at(1), glass);
  // Red replaced blue in the kept instance, so the second colour did reach it.
  EXPECT_EQ(glass->GetColor("_MaskColor").r, 1.0f);
}

TEST_F(TuningTest, AnEnabledFamilyWithoutOptionsIsSkippedWithOneWarning) {
  // The starter's asset with every listed family emptied but left on.
  TuningConfig empty = StarterConfig();
  // The lists are emptied on a copy, which leaves the shared asset intact, and the switches that
  // enable the families keep their values.
  empty.chasisMaterialConfigs.clear();
  empty.wheelsConfig = engine::AssetRef<game::WheelsConfig>();
  empty.doorConfigs.clear();
  empty.improvementConfigs.clear();
  // Replaces this one asset by name and passes other names on to the normal load. The lambda
  // refers to the local copy, so that copy has to outlive the reads made through it.
  engine::Resources::SetResolver<TuningConfig>(device(), [this, &empty](const std::string& name) {
    return name == "Tuning/starter" ? &empty : engine::Resources::Load<TuningConfig>(device(), name);
  });
  // Made after the resolver is installed, so that the controller finds the emptied configuration.
  TuningController& tuning = Model();
  tuning.Load(true);
  // A second pass over the families, now for Gang. It must add no further warnings.
  tuning.ApplyCurrentState(false);
  EXPECT_EQ(tuning.currentState.carNumber, "PLAYER");  // the other families still apply
  int warnings = 0;
  for (const engine::LogLine& line : log().Recent()) {
    warnings += line.text.find("enabled without options") != std::string::npos ? 1 : 0;
  }
  // Four empty families and two passes give 4 warnings, not 8: a family is reported once and not
  // at each application.
  EXPECT_EQ(warnings, 4);
  for (const char* family : {"chasis_mat", "wheel", "doors", "improvements"}) {
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, std::string("\"") + family + "\" enabled without options"))
        << family;
  }
}

TEST_F(TuningTest, AWheelOptionWithoutATemplateKeepsTheShownWheels) {
  TuningController& tuning = Model();
  tuning.Load(false);  // the standard wheels are shown
  const auto activeChildren = [&tuning] {
    int n = 0;
    for (const auto& wheel : tuning.wheelColliders) {
      for (int i = 0; i < wheel->wheelModel->childCount(); ++i) n += wheel->wheelModel->GetChild(i)->gameObject().activeSelf();
    }
    return n;
  };
  // The baseline of one shown wheel per corner; without it the equal count at the end would prove
  // nothing.
  ASSERT_EQ(activeChildren(), 4);
  game::WheelsConfig bare;
  bare.wheels.resize(1);  // no template
  // Answers any wheel asset name with the bare configuration, which lives until the test ends.
  engine::Resources::SetResolver<game::WheelsConfig>(device(), [&bare](const std::string&) { return &bare; });
  tuning.SetWheel(0);
  // The setter has to notice the missing template before it hides the current wheels; hiding them
  // first would leave 0 here and a car without wheels.
  EXPECT_EQ(activeChildren(), 4);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "wheel option 0 has no template"));
}

// --- The painter -------------------------------------------------------------------------------

TEST_F(TuningTest, ATintSetsThePropertiesItsShaderPaintsWith) {
  // Pairs a shader name with the properties a tint must set on it. The last case is a name the
  // painter does not know, which falls back to the main colour.
  struct Case {
    const char* shader;
    std::vector<const char*> painted;
  };
  const std::vector<const char*> masks = {"_RedColor", "_BlueColor", "_GreenColor", "_AlphaColor"};
  const Case cases[] = {
      {"Custom/StandardColor3 (Specular setup)", {"_MaskColor"}},
      {"Brisk_Car_Shader", {"_MaskColor"}},
      {"Custom/StandardColor (Specular setup)", {"_MaskColor"}},
      {"Custom/CustomStandard (Specular setup)", {"_MaskColor"}},
      {"Brisk/MaskedStandart(Specular setup)", {"_MaskColor"}},
      {"ColorMask/Standard (Specular setup)", masks},
      {"ColorMask/Standard", masks},
      {"Unknown/Shader", {"_Color"}},
  };
  // The channels differ from one another, so the green value of 0.4 cannot be matched by a swapped
  // channel.
  const Color tint{0.2f, 0.4f, 0.6f, 1.0f};
  for (const Case& c : cases) {
    // The material starts without any of these properties, so HasProperty afterwards shows what
    // the tint itself wrote.
    auto source = std::make_shared<Material>(
        "m", std::make_shared<engine::render::Shader>(c.shader, engine::render::Shader::kGeometryQueue));
    const auto painted = MaterialPainter::ApplyTint(source, tint, true);
    // The painter must hand back a new material here; the same pointer would mean that the source
    // had been tinted.
    ASSERT_NE(painted, source) << c.shader;
    for (const char* name : c.painted) EXPECT_EQ(painted->GetColor(name).g, 0.4f) << c.shader << " " << name;
    // Only the listed properties: a mask shader leaves its main colour, the source stays as it was.
    if (std::string(c.painted[0]) != "_Color") {
      EXPECT_FALSE(painted->HasProperty("_Color")) << c.shader;
    }
    EXPECT_FALSE(source->HasProperty(c.painted[0])) << c.shader;
  }
}

// --- Unlocks -----------------------------------------------------------------------------------

TEST_F(TuningTest, UnlocksAreKeptPerFamilyAndTheChassisUnlockOutlivesARestart) {
  TuningController& tuning = Model();
  game::BaseConfig forGood;
  forGood.category = TuningConfig::ID_WHEEL;
  forGood.index = 1;
  forGood.primaryLock = game::LockType::MONEY;
  // This flag outranks an unlock: the call below records nothing, and the part stays locked.
  forGood.lockedAlways = true;
  tuning.Unlock(forGood);
  EXPECT_TRUE(tuning.UnlockedParts.empty());
  EXPECT_FALSE(tuning.IsConfigUnlocked(forGood));

  game::BaseConfig bought = forGood;
  // The same part without the flag is locked until Unlock records it, so the checks before and
  // after the call differ just by that record.
  bought.lockedAlways = false;
  EXPECT_FALSE(tuning.IsConfigUnlocked(bought));
  tuning.Unlock(bought);
  EXPECT_TRUE(tuning.IsConfigUnlocked(bought));
  game::BaseConfig free = bought;
  free.primaryLock = game::LockType::NONE;
  // Index 7 was never unlocked, so the free lock type alone must open it.
  free.index = 7;
  EXPECT_TRUE(tuning.IsConfigUnlocked(free));
  game::BaseConfig byDefault = forGood;
  // A default option is open even with the permanent lock still set, since the copy comes from the
  // permanently locked part.
  byDefault.IsDefaultConfig = true;
  EXPECT_TRUE(tuning.IsConfigUnlocked(byDefault));

  // The camo option needs an ad; its unlock is saved at once.
  game::MaterialConfig camo = StarterConfig().chasisMaterialConfigs.at(4);
  // Works on a copy of the option, which stays usable after the restart, while the model made
  // above belongs to the time before it.
  camo.CarID = "starter";
  EXPECT_TRUE(camo.Locked());
  // Unlike the controller's unlocks, which wait for Save, this one is stored by the call itself,
  // as the check after the restart shows.
  camo.Unlock();
  RestartDevice();
  EXPECT_FALSE(camo.Locked());
  game::MaterialConfig never = camo;
  // The saved unlock from above is still there, yet the permanent lock wins over it.
  never.lockedAlways = true;
  EXPECT_TRUE(never.Locked());
}

// --- Rating and the shipped assets -------------------------------------------------------------

TEST_F(TuningTest, TheRatingMixesTorquePerMassBrakesSpeedAndShifting) {
  TuningController& tuning = Model();
  game::Tyx_CarControllerV3& car = *tuning.carController;
  // The inputs are fixed here and the mass is passed in, so the expected rating does not depend on
  // how the starter car is set up.
  car.engineTorque = 2000.0f;
  car.brakeTorque = 2000.0f;
  car.maxspeed = 200.0f;
  car.gearShiftingDelay = 0.35f;
  EXPECT_EQ(TuningConfig::CalculateRating(car, 1000.0f), 426);
}

// Guards the shipped data: a new catalogue car with a missing asset, team material or option list
// fails here under its own id.
TEST_F(TuningTest, EveryCatalogueCarHasAUsableTuningAsset) {
  for (const CarState& car : CarSettings::Instance()->cars) {
    const TuningConfig* config = car.config.get();
    ASSERT_NE(config, nullptr) << car.id;
    // Team materials are used as option indices, and minus one marks an unset one, so 0 or more is
    // required.
    EXPECT_GE(TuningController::GetTeamMaterial(Team::Police, *config), 0) << car.id;
    EXPECT_GE(TuningController::GetTeamMaterial(Team::Gang, *config), 0) << car.id;
    // An empty list is acceptable while its family is switched off. Enabled and empty together
    // would make the controller skip the family with a warning.
    EXPECT_FALSE(config->chasisMaterial && config->chasisMaterialConfigs.empty()) << car.id;
    EXPECT_FALSE(config->wheels && config->wheelConfigs().empty()) << car.id;
    EXPECT_FALSE(config->doors && config->doorConfigs.empty()) << car.id;
    EXPECT_FALSE(config->improvements && config->improvementConfigs.empty()) << car.id;
    for (const auto& option : config->chasisMaterialConfigs) {
      // Materials are referenced by name, so a renamed or removed one shows up as a failed lookup.
      EXPECT_NE(Material::Find(option.material.refName()), nullptr) << car.id << " " << option.name;
    }
    for (const auto& wheel : config->wheelConfigs()) EXPECT_TRUE(wheel.prefab.valid()) << wheel.name;
  }
  // Checked last, when the loop has loaded the configurations and looked up their materials, so an
  // error logged on the way counts as well.
  EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

}  // namespace
}  // namespace cars_test

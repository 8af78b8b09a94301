// The shipped catalogue and the match car templates, and the local copies and bot pick made
// from them.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cars_fixture.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/impact_tag.h"
#include "game/match/spawn_manager.h"
#include "game/players/kz_draw_name.h"
#include "game/players/kz_player_animator.h"
#include "game/players/mock_player.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "tests/support/offline_room.h"

namespace cars_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::CarSettings;
using game::CarState;
using game::Team;

// Checks the shipped catalogue against the templates it names, then the two ways a catalogue entry
// becomes an object and the random pick of a bot's car. ExpectMatchCar holds the common demands on
// a match car, and the catalogue test applies it to each template it builds. The other tests look
// an entry up by id, build it as a local garage copy or as a networked car in an offline room, and
// compare the object with the entry. Tests that build cars call LoadTrack first.
void ExpectMatchCar(const GameObject& car, const std::string& name) {
  EXPECT_NE(car.GetComponent<game::Tyx_CarControllerV3>(), nullptr) << name;
  EXPECT_NE(car.GetComponent<engine::net::NetView>(), nullptr) << name;
  EXPECT_EQ(car.tag(), "Untagged") << name;
  const auto colliders = car.GetComponentsInChildren<engine::physics::Collider>(true);
  // Without this check a car with no colliders would pass, since the loop below would have nothing
  // to look at.
  EXPECT_FALSE(colliders.empty()) << name;
  for (const engine::physics::Collider* collider : colliders) {
    if (collider->isTrigger()) continue;  // the enter zone is no surface
    EXPECT_EQ(game::ImpactTag::TypeValue(collider->gameObject().GetComponent<game::ImpactTag>()),
              game::ImpactType::Metal)
        << name << " " << collider->gameObject().name();
  }
}

TEST_F(CarsTest, TheShippedCatalogueResolvesAndEveryCarTemplateBuilds) {
  LoadTrack();
  const CarSettings* settings = CarSettings::Instance();
  ASSERT_NE(settings, nullptr);
  // The size is asserted because the later totals rest on it: 9 cars, one of them the default,
  // leave 8 that need a bot template.
  ASSERT_EQ(settings->cars.size(), 9u);
  int defaults = 0;
  std::set<std::string> templates;
  std::map<std::string, Team> botTeams;
  for (const CarState& car : settings->cars) {
    if (car.team == Team::Default) ++defaults;
    for (const auto* sprite : {&car.icon, &car.gangPrewiew, &car.policePrewiew}) {
      EXPECT_NE(sprite->get(), nullptr) << car.id << " " << sprite->refName();
    }
    EXPECT_EQ(car.Sprite(), car.gangPrewiew.get());
    EXPECT_TRUE(car.gameModel.valid()) << car.id;
    EXPECT_TRUE(car.garageModel.valid()) << car.id;
    EXPECT_TRUE(engine::Templates::Get(car.prefabName).valid()) << car.id;
    templates.insert(car.prefabName);
    if (car.team != Team::Default) {
      EXPECT_EQ(car.botTeam, car.team) << car.id;
      EXPECT_TRUE(car.botModel.valid()) << car.id;
      // The bot template is later fetched by botName, so the name must be the one botModel refers
      // to; otherwise the loop below would build a different car from the one a bot gets.
      EXPECT_EQ(car.botModel.refName(), car.botName) << car.id;
      templates.insert(car.botName);
      // Remembers which templates carry a bot and for which team; the build loop uses a missing
      // entry to recognise a car without a bot.
      botTeams[car.botName] = car.botTeam;
    }
  }
  EXPECT_EQ(defaults, 1);
  EXPECT_EQ(settings->cars.front().team, Team::Default);
  for (Team team : {Team::Police, Team::Gang}) {
    // Each team needs at least one car with a bot model, because SpawnManager::BotCar returns null
    // when none qualifies.
    EXPECT_FALSE(
        CarSettings::FilterCars([team](const CarState& c) { return c.botTeam == team && c.botModel.valid(); }).empty())
        << static_cast<int>(team);
  }

  // 9 car templates plus 8 bot templates make 17. The set drops duplicates, so a smaller number
  // means that two entries share a template.
  EXPECT_EQ(templates.size(), 17u);
  float x = -60.0f;
  for (const std::string& name : templates) {
    // x grows before it is used, so the cars stand 7 m apart from -53 to 59 and do not overlap
    // while they are all in the scene.
    GameObject* car = engine::Instantiate(engine::Templates::Get(name), {x += 7.0f, 0.1f, 0.0f}, Quaternion::identity);
    ASSERT_NE(car, nullptr) << name;
    ExpectMatchCar(*car, name);
    // The bot's seat: its team's body under "Bot", the bot beside it with the car's manager
    // and disabled AI driver, and its name tag.
    const auto* bot = car->GetComponentInChildren<game::MockPlayer>(true);
    const auto found = botTeams.find(name);
    // A template that no entry names as its bot car must hold no bot at all; the seat checks below
    // do not apply to it.
    if (found == botTeams.end()) {
      EXPECT_EQ(bot, nullptr) << name;
      continue;
    }
    ASSERT_NE(bot, nullptr) << name;
    EXPECT_EQ(bot->gameObject().name(), "Bot");
    EXPECT_EQ(bot->transform().parent(), &car->transform()) << name;
    EXPECT_EQ(bot->team, found->second) << name;
    // The reference must lead to the manager of this very instance. If instantiating left it
    // pointing at the template or another copy, the bot would act on the wrong car.
    EXPECT_EQ(bot->Car.get(), car->GetComponent<game::VehicleManager>()) << name;
    const auto* driver = car->GetComponent<game::Tyx_AICarControllerTeam>();
    ASSERT_NE(driver, nullptr) << name;
    EXPECT_EQ(bot->AIController.get(), driver) << name;
    EXPECT_FALSE(driver->enabled()) << name;
    ASSERT_NE(bot->animator.get(), nullptr) << name;
    EXPECT_EQ(bot->animator->transform().parent(), &bot->transform()) << name;
    EXPECT_EQ(bot->animator->gameObject().name(),
              found->second == Team::Police ? "BotBody_Police" : "BotBody_Gang")
        << name;
    const auto* tag = bot->GetComponent<game::kz_DrawName>();
    ASSERT_NE(tag, nullptr) << name;
    EXPECT_EQ(tag->UIPrefab.refName(), "NameTag");
  }
  // Runs two frames with all the cars standing, so the templates are also exercised beyond their
  // construction.
  Frames(2);
}

TEST_F(CarsTest, ALocalCopyKeepsItsWorldPoseAndLeavesTheRoomAlone) {
  LoadTrack();
  const CarState* car = CarSettings::FindCarById("gang_muscle");
  ASSERT_NE(car, nullptr);
  GameObject* showroom = GameObject::Create("Showroom");
  // The parent is moved and turned so that a pose wrongly taken as local shows up: the copy's
  // height would be 1.0 + 0.2 = 1.2 instead of 0.2.
  showroom->transform().SetPositionAndRotation({3.0f, 1.0f, -2.0f}, Quaternion::Euler(0.0f, 90.0f, 0.0f));
  const Vector3 position{10.0f, 0.2f, 4.0f};
  const Quaternion rotation = Quaternion::Euler(0.0f, 30.0f, 0.0f);
  GameObject* copy = car->InstantiateGarageModel(position, rotation, &showroom->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().parent(), &showroom->transform());
  EXPECT_LT(Vector3::Distance(copy->transform().position(), position), 1e-4f);
  // A quaternion and its negative mean the same rotation, hence the absolute value. The limit
  // 0.9999 allows a difference of about 1.6 degrees.
  EXPECT_GT(std::abs(Quaternion::Dot(copy->transform().rotation(), rotation)), 0.9999f);
  const auto* view = copy->GetComponent<engine::net::NetView>();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->enabled());
  const auto* holder = copy->GetComponent<game::CarStateHolder>();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->state.id, "gang_muscle");
  // The view is checked again after two frames, because the car's own start-up could have enabled
  // it after the first check.
  Frames(2);
  EXPECT_FALSE(view->enabled()) << "a local copy neither streams nor takes a stream";
}

TEST_F(CarsTest, AMultiplayerModelIsAPlayerOwnedCarWithoutData) {
  LoadTrack();
  // The car below needs a room to be created in, and its owner is compared with the local actor of
  // that room.
  ASSERT_TRUE(test_support::JoinOfflineRoom(device()));
  const CarState* car = CarSettings::FindCarById("police_suv");
  ASSERT_NE(car, nullptr);
  GameObject* made = car->InstantiateMultiplayerModel({0.0f, 0.1f, 0.0f}, Quaternion::identity, 0);
  ASSERT_NE(made, nullptr);
  const auto* view = made->GetComponent<engine::net::NetView>();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->IsRoomOwned());
  EXPECT_EQ(view->ownerActor(), engine::net::Client::Current().localActor());
  EXPECT_TRUE(view->creationData().empty());
  EXPECT_EQ(view->templateName(), "Car_PoliceSUV");
  ASSERT_NE(made->GetComponent<game::CarStateHolder>(), nullptr);
  EXPECT_EQ(made->GetComponent<game::CarStateHolder>()->state.id, "police_suv");
}

TEST_F(CarsTest, ABotGetsEveryBotCarOfItsTeamAndNoOther) {
  std::set<std::string> picked;
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    // Reseeding with 0 to 49 makes the picks the same on every run. With even odds among four
    // cars, 50 draws would miss a given one with a chance of about 0.75^50, under one in a
    // million.
    device().random() = engine::Random(seed);
    const CarState* car = game::SpawnManager::BotCar(Team::Gang);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->botTeam, Team::Gang) << car->id;
    EXPECT_TRUE(car->botModel.valid()) << car->id;
    picked.insert(car->id);
  }
  EXPECT_EQ(picked, (std::set<std::string>{"gang_hatch", "gang_muscle", "gang_pickup", "gang_sports"}));
  // The catalogue is replaced only now, since the loop above expects the shipped cars. The police
  // entry here has the right team but no bot model, so the pick must come back empty.
  UseCatalogue({Car("p", Team::Police), Car("starter", Team::Default)});
  EXPECT_EQ(game::SpawnManager::BotCar(Team::Police), nullptr) << "a car without a bot model is no bot car";
}

}  // namespace
}  // namespace cars_test

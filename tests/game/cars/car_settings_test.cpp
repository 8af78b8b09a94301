// The car catalogue: lookups, availability, the weight search and a missing catalogue.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cars_fixture.h"

namespace cars_test {
namespace {

using game::CarSettings;
using game::CarState;
using game::GameData;
using game::LockType;
using game::Team;

// The id "twin" appears twice, at 1 and 3, and the lookup must give the one at 1. The index starts
// at 7 so that the -1 for a failed lookup is seen to be written. Ids are compared with case, so
// "Twin" finds nothing.
TEST_F(CarsTest, LookupsTakeTheFirstCarOfAnIdAndKeepCatalogueOrder) {
  UseCatalogue({Car("a", Team::Police), Car("twin", Team::Gang), Car("b", Team::Police), Car("twin", Team::Police)});
  int index = 7;
  const CarState* twin = CarSettings::FindCarById("twin", index);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin, &fixture_.cars[1]);
  EXPECT_EQ(index, 1);
  for (const char* none : {"", "Twin", "gone"}) {
    index = 7;
    EXPECT_EQ(CarSettings::FindCarById(none, index), nullptr) << none;
    EXPECT_EQ(index, -1) << none;
  }
  // A default string_view has a null data pointer, unlike the empty literal above, and must be
  // handled as well.
  EXPECT_EQ(CarSettings::FindCarById(std::string_view()), nullptr);

  // The filter does not merge equal ids: the second "twin" is a Police car and comes last, after
  // the cars at 0 and 2.
  const std::vector<CarState*> police = CarSettings::FilterCars([](const CarState& c) { return c.team == Team::Police; });
  ASSERT_EQ(police.size(), 3u);
  EXPECT_EQ(police[0], &fixture_.cars[0]);
  EXPECT_EQ(police[1], &fixture_.cars[2]);
  EXPECT_EQ(police[2], &fixture_.cars[3]);
}

TEST_F(CarsTest, AnUnknownIdFallsBackToTheDefaultCar) {
  // The shipped catalogue lists its starter of both sides first.
  for (const char* id : {"gone", ""}) {
    const CarState* car = CarSettings::FindCarOrDefault(id, Team::Gang);
    ASSERT_NE(car, nullptr) << id;
    EXPECT_EQ(car->id, "starter") << id;
  }
  // A known id wins over the team: the Gang car is returned although Police was asked for.
  EXPECT_EQ(CarSettings::FindCarOrDefault("gang_muscle", Team::Police)->id, "gang_muscle");
  // Without a car of both sides, the first car of the player's team.
  UseCatalogue({Car("p", Team::Police), Car("g1", Team::Gang), Car("g2", Team::Gang)});
  EXPECT_EQ(CarSettings::FindCarOrDefault("gone", Team::Gang)->id, "g1");
  // Neither fallback applies here, as no car is for both sides and none has the team asked for, so
  // the result is null.
  EXPECT_EQ(CarSettings::FindCarOrDefault("gone", Team::Default), nullptr);
}

// A saved 1 opens a money or ad car; a missing value and -1 both leave it locked. For the other
// three lock types the saved value makes no difference.
TEST_F(CarsTest, OnlyMoneyAndAdCarsWaitForTheirUnlock) {
  struct Case {
    LockType lock;
    std::optional<int> saved;
    bool locked;
  };
  const std::vector<Case> cases = {
      {LockType::NONE, std::nullopt, false},   {LockType::NONE, 1, false},   {LockType::NONE, -1, false},
      {LockType::MISSION, std::nullopt, false}, {LockType::MISSION, 1, false}, {LockType::MISSION, -1, false},
      {LockType::SOCIAL, std::nullopt, false},  {LockType::SOCIAL, 1, false},  {LockType::SOCIAL, -1, false},
      {LockType::MONEY, std::nullopt, true},    {LockType::MONEY, 1, false},   {LockType::MONEY, -1, true},
      {LockType::AD, std::nullopt, true},       {LockType::AD, 1, false},      {LockType::AD, -1, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets an id of its own, because the id makes the storage key and a value saved by
    // one case would otherwise decide the next.
    const CarState car = Car("car" + std::to_string(n++), Team::Police, c.lock);
    if (c.saved) GameData::SetInt(car.UniquePrefsTag(), *c.saved);
    EXPECT_EQ(car.Locked(), c.locked) << static_cast<int>(c.lock) << " saved " << c.saved.value_or(0);
    EXPECT_EQ(car.Available(), !c.locked);
  }
  EXPECT_EQ(Car("x", Team::Gang).UniquePrefsTag(), GameData::HashedKey("car_available_x"));
}

// Unlock writes nothing for a car that is locked for good or already available, so the absence of
// the key is what shows that it was refused. Only the ad car gets its 1 stored.
TEST_F(CarsTest, UnlockWritesOnlyForALockedCarThatMayBeUnlocked) {
  CarState never = Car("never", Team::Gang, LockType::MONEY);
  never.lockedAlways = true;
  never.Unlock();
  EXPECT_FALSE(GameData::HasKey(never.UniquePrefsTag()));
  EXPECT_TRUE(never.Locked());

  CarState free = Car("free", Team::Gang, LockType::NONE);
  free.Unlock();  // available already
  EXPECT_FALSE(GameData::HasKey(free.UniquePrefsTag()));
  free.lockedAlways = true;  // does not lock a free car
  EXPECT_FALSE(free.Locked());

  CarState paid = Car("paid", Team::Gang, LockType::AD);
  paid.Unlock();
  EXPECT_EQ(GameData::GetInt(paid.UniquePrefsTag(), 0), 1);
  EXPECT_FALSE(paid.Locked());
}

// Follows a money car through locked, unlocked and locked again, restarting after each change so
// that the state must come from the data folder.
TEST_F(CarsTest, AnUnlockAndALockSurviveARestart) {
  CarState* car = CarSettings::FindCarById("police_interceptor");
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(car->LockType(), LockType::MONEY);
  EXPECT_TRUE(car->Locked());
  car->Unlock();
  RestartDevice();
  // Looked up again because the catalogue is loaded anew on restart, and a pointer from before it
  // must not be used.
  car = CarSettings::FindCarById("police_interceptor");
  ASSERT_NE(car, nullptr);
  EXPECT_FALSE(car->Locked());
  car->SetPrimaryAvailable(false);
  // Locking stores -1 and does not remove the key.
  EXPECT_EQ(GameData::GetInt(car->UniquePrefsTag(), 0), -1);
  RestartDevice();
  car = CarSettings::FindCarById("police_interceptor");
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(car->Locked());
}

// For a weight of 100 the tiers 50, 80 and 130 are 50, 20 and 30 away, so tier 1 wins. A car whose
// nearest tier is exactly 30 away is left out.
TEST_F(CarsTest, TheWeightSearchTakesTheNearestTierWithinTheSpread) {
  struct Case {
    std::vector<int> tiers;
    int tier;
    bool included;
  };
  const std::vector<Case> cases = {
      {{50, 80, 130}, 1, true},  // 20 away
      {{50, 70}, 1, false},      // 30 away: the spread is exclusive
      {{90, 110, 200}, 0, true},  // a tie keeps the earlier tier
      {{}, 0, false},            // no tiers: skipped
  };
  for (const Case& c : cases) {
    CarState car = Car("car", Team::Gang);
    car.tuningTearsWeights = c.tiers;
    // A car without tiers also gives 0 here, so this result alone does not show that a tier
    // exists; the catalogue search has to skip such cars itself.
    EXPECT_EQ(CarSettings::FindCloserCarTear(car, 100.0f), c.tier) << c.tiers.size();
    UseCatalogue({car});
    const CarSettings::TierMatches found = CarSettings::FindCarsByCloserWeight(100.0f, CarSettings::WEIGHT_SPREAD);
    ASSERT_EQ(found.size(), c.included ? 1u : 0u) << c.tiers.size();
    if (c.included) {
      EXPECT_EQ(found[0].second, c.tier);
    }
  }
  UseCatalogue({Car("a", Team::Gang, LockType::NONE, {100}), Car("b", Team::Gang, LockType::NONE, {60, 95}),
                Car("c", Team::Gang, LockType::NONE, {101})});
  // Only the listed ids are searched, so "a" is absent despite its exact 100. The result follows
  // the catalogue, b before c, not the order of the list. For b the tiers are 40 and 5 away, which
  // gives tier 1.
  const CarSettings::TierMatches some = CarSettings::FindCarsByCloserWeight({"c", "b"}, 100.0f, 30.0f);
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[0].first->id, "b");
  EXPECT_EQ(some[0].second, 1);
  EXPECT_EQ(some[1].first->id, "c");
}

// The first pass has a catalogue file of the wrong type, the second has no file at all; both must
// behave as an empty catalogue.
TEST_F(CarsTest, WithoutTheCatalogueEveryLookupGivesNone) {
  namespace fs = std::filesystem;
  const fs::path empty = foundation_test::MakeTempDir("cars-content");
  fs::create_directories(empty / "resources");
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before the device reads it.
  std::ofstream(empty / "resources" / "Cars.json") << R"({"$type": "Sprite", "name": "Cars"})";
  for (bool wrongType : {true, false}) {
    if (!wrongType) fs::remove(empty / "resources" / "Cars.json");
    // Must be set before the restart, which is when the device takes up the new content folder.
    contentDir_ = empty;
    RestartDevice();
    EXPECT_EQ(CarSettings::Instance(), nullptr);
    // Counted after the first access, which may log the failure; the lookups below must add
    // nothing to it.
    const std::size_t logged =
        device().log().Count(engine::LogLevel::Error) + device().log().Count(engine::LogLevel::Warning);
    EXPECT_EQ(CarSettings::FindCarById("starter"), nullptr);
    EXPECT_EQ(CarSettings::FindCarOrDefault("starter", Team::Police), nullptr);
    EXPECT_TRUE(CarSettings::FilterCars([](const CarState&) { return true; }).empty());
    EXPECT_TRUE(CarSettings::FindCarsByCloserWeight(70.0f, 30.0f).empty());
    EXPECT_EQ(device().log().Count(engine::LogLevel::Error) + device().log().Count(engine::LogLevel::Warning), logged)
        << "logged once, however often it is asked";
  }
  fs::remove_all(empty);
}

}  // namespace
}  // namespace cars_test

/*
 * Tests the saved player data, which is held in memory and stored as two JSON records, Save for
 * progress and Save_u for upgrades. Init has to run first: it loads the records once, after which
 * getters read memory and typed setters write their whole record. The tests compare what the
 * getters return with what a separate store on the same folder can read, and use Restart to drop
 * the memory and load from the files again. They also cover damaged records, arrays kept as JSON
 * text, and the hash used for keys.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/text.h"
#include "engine/prefs/prefs.h"
#include "foundation_fixture.h"
#include "game/foundation/game_data.h"
#include "game/foundation/utilities.h"

namespace foundation_test {
namespace {

using engine::prefs::Prefs;
using game::GameData;
using game::Team;

const char kEmpty[] = R"({"integers":[],"floats":[],"strings":[],"longs":[]})";

class GameDataTest : public DeviceTest {
 protected:
  // What another connection to the device's file sees: only what has been committed.
  std::string Committed(const std::string& key) const { return engine::prefs::PrefsStore(dir_).GetString(key, "<none>"); }
};

// With nothing stored, -1 means no model or gun is chosen, and an empty optional means no name or
// car. Three upgrades start at 1 and the other counts at 0, so a getter must not fall back to one
// common default.
TEST_F(GameDataTest, FreshInstallDefaults) {
  GameData::Init();
  EXPECT_TRUE(GameData::Initializated());
  EXPECT_EQ(GameData::Team(), Team::Default);
  EXPECT_EQ(GameData::LastTeamChoosen(), Team::Gang);
  EXPECT_TRUE(GameData::QuickPlay());
  EXPECT_FALSE(GameData::PlayerName().has_value());
  EXPECT_FALSE(GameData::ChosenCar().has_value());
  EXPECT_FALSE(GameData::GangCar().has_value());
  EXPECT_FALSE(GameData::PoliceCar().has_value());
  for (int id : {GameData::LocalPlayerModel(), GameData::PoliceModel(), GameData::GangModel(), GameData::ChosenGun(),
                 GameData::PoliceGun(), GameData::GangGun()}) {
    EXPECT_EQ(id, -1);
  }
  EXPECT_EQ(GameData::Canisters(), 1);
  EXPECT_EQ(GameData::Nitro(), 1);
  EXPECT_EQ(GameData::Bomb(), 1);
  for (int count : {GameData::DamageUpgrade(), GameData::BombCooldown(), GameData::RifleAmmo(),
                    GameData::FragGrenade(), GameData::SmokeGrenade()}) {
    EXPECT_EQ(count, 0);
  }
  EXPECT_FALSE(GameData::PlayerPrefab().valid());
  EXPECT_FALSE(GameData::AutoJoin());
}

// Each typed setter stores under its key in its record, saves that record only (at once,
// committed), and reads back.
TEST_F(GameDataTest, TypedPropertiesStoreUnderTheirKeys) {
  struct Case {
    const char* key;
    // Picks the record the setter must write: Save_u when true, Save when false. The other record
    // must stay absent.
    bool upgrade;
    std::function<void()> set;
    std::function<bool()> readsBack;
    const char* stored;  // the entry in the record's text
  };
  // Each value differs from the default of a fresh install, so reading it back cannot succeed by
  // accident. The keys are the stored spelling, such as FragGranade for SetFragGrenade, and
  // correcting one would cut off data already saved under it.
  const Case cases[] = {
      {"PlayerTeam", false, [] { GameData::SetTeam(Team::Police); }, [] { return GameData::Team() == Team::Police; },
       R"({"key":"PlayerTeam","value":1})"},
      {"QuickStart", false, [] { GameData::SetQuickPlay(false); }, [] { return !GameData::QuickPlay(); },
       R"({"key":"QuickStart","value":0})"},
      {"PlayerName", false, [] { GameData::SetPlayerName("Ace"); }, [] { return GameData::PlayerName() == "Ace"; },
       R"({"key":"PlayerName","value":"Ace"})"},
      {"PlayerModel", false, [] { GameData::SetLocalPlayerModel(3); }, [] { return GameData::LocalPlayerModel() == 3; },
       R"({"key":"PlayerModel","value":3})"},
      {"PoliceCharacter", false, [] { GameData::SetPoliceModel(4); }, [] { return GameData::PoliceModel() == 4; },
       R"({"key":"PoliceCharacter","value":4})"},
      {"GangCharacter", false, [] { GameData::SetGangModel(5); }, [] { return GameData::GangModel() == 5; },
       R"({"key":"GangCharacter","value":5})"},
      {"player_car", false, [] { GameData::SetChosenCar("van"); }, [] { return GameData::ChosenCar() == "van"; },
       R"({"key":"player_car","value":"van"})"},
      {"player_gun", false, [] { GameData::SetChosenGun(6); }, [] { return GameData::ChosenGun() == 6; },
       R"({"key":"player_gun","value":6})"},
      {"PoliceGun", false, [] { GameData::SetPoliceGun(7); }, [] { return GameData::PoliceGun() == 7; },
       R"({"key":"PoliceGun","value":7})"},
      {"GangGun", false, [] { GameData::SetGangGun(8); }, [] { return GameData::GangGun() == 8; },
       R"({"key":"GangGun","value":8})"},
      {"GangCar", false, [] { GameData::SetGangCar("muscle"); }, [] { return GameData::GangCar() == "muscle"; },
       R"({"key":"GangCar","value":"muscle"})"},
      {"PoliceCar", false, [] { GameData::SetPoliceCar("cruiser"); }, [] { return GameData::PoliceCar() == "cruiser"; },
       R"({"key":"PoliceCar","value":"cruiser"})"},
      {"DamageUpgrade", true, [] { GameData::SetDamageUpgrade(2); }, [] { return GameData::DamageUpgrade() == 2; },
       R"({"key":"DamageUpgrade","value":2})"},
      {"CanistersUpgrade", true, [] { GameData::SetCanisters(3); }, [] { return GameData::Canisters() == 3; },
       R"({"key":"CanistersUpgrade","value":3})"},
      {"NitroUpgrade", true, [] { GameData::SetNitro(4); }, [] { return GameData::Nitro() == 4; },
       R"({"key":"NitroUpgrade","value":4})"},
      {"BombUpgrade", true, [] { GameData::SetBomb(5); }, [] { return GameData::Bomb() == 5; },
       R"({"key":"BombUpgrade","value":5})"},
      {"BombCooldownUpgrade", true, [] { GameData::SetBombCooldown(6); }, [] { return GameData::BombCooldown() == 6; },
       R"({"key":"BombCooldownUpgrade","value":6})"},
      {"RifleAmmo", true, [] { GameData::SetRifleAmmo(7); }, [] { return GameData::RifleAmmo() == 7; },
       R"({"key":"RifleAmmo","value":7})"},
      {"FragGranade", true, [] { GameData::SetFragGrenade(8); }, [] { return GameData::FragGrenade() == 8; },
       R"({"key":"FragGranade","value":8})"},
      {"SmokeGranade", true, [] { GameData::SetSmokeGrenade(9); }, [] { return GameData::SmokeGrenade() == 9; },
       R"({"key":"SmokeGranade","value":9})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Both the stored text and the values in memory are cleared for each case. Otherwise a Save
    // written by an earlier case would still be there when an upgrade case expects none.
    Prefs::DeleteAll();
    GameData::DeleteAll();
    GameData::Init();
    c.set();
    EXPECT_TRUE(c.readsBack());
    const std::string saved = Committed(c.upgrade ? "Save_u" : "Save");
    const std::string other = Committed(c.upgrade ? "Save" : "Save_u");
    // Only the entry is searched for, because the record's text also holds its other lists.
    EXPECT_NE(saved.find(c.stored), std::string::npos) << saved;
    EXPECT_EQ(other, "<none>");
  }
}

TEST_F(GameDataTest, TypedSetterWritesTheWholeRecordButLastTeamWaits) {
  GameData::Init();
  GameData::SetInt("PrivacyPolicy", 1);  // keyed: memory only
  GameData::SetLastTeamChoosen(Team::Police);
  // Neither of the two calls above has written anything, yet the getter already sees the new team.
  EXPECT_EQ(Committed("Save"), "<none>");
  EXPECT_EQ(GameData::LastTeamChoosen(), Team::Police);

  // This write carries along the two values that were waiting in memory. They come first in the
  // text because entries keep the order in which they were added.
  GameData::SetTeam(Team::Gang);
  EXPECT_EQ(Committed("Save"),
            R"({"integers":[{"key":"PrivacyPolicy","value":1},{"key":"LastPlayerTeam","value":1},)"
            R"({"key":"PlayerTeam","value":2}],"floats":[],"strings":[],"longs":[]})");

  // A last-team choice not followed by any other progress write is lost with the process.
  GameData::SetLastTeamChoosen(Team::Gang);
  Restart();
  GameData::Init();
  // Police is the value that went out with SetTeam. Gang was set later and existed only in memory.
  EXPECT_EQ(GameData::LastTeamChoosen(), Team::Police);
  EXPECT_EQ(GameData::Team(), Team::Gang);
  EXPECT_EQ(GameData::GetInt("PrivacyPolicy", 0), 1);
}

TEST_F(GameDataTest, StoredValuesAreReadOnceAndKeptInMemory) {
  // The record has only one of its four lists, and the missing ones do not make it unreadable.
  Prefs::SetString("Save", R"({"integers":[{"key":"QuickStart","value":2}]})");
  GameData::Init();
  // The key is present, so the default of true does not apply, and the 2 is not taken as true.
  EXPECT_FALSE(GameData::QuickPlay());  // only a stored 1 reads true

  GameData::SetInt("Hint_viewed", 1);
  // The stored text is emptied behind the back of GameData. If the second Init loaded it, both
  // values checked below would come back as 0.
  Prefs::SetString("Save", kEmpty);
  GameData::Init();  // does not reload
  EXPECT_EQ(GameData::GetInt("Hint_viewed", 0), 1);
  EXPECT_EQ(GameData::GetInt("QuickStart", 0), 2);
}

TEST_F(GameDataTest, SaveIsCommittedBeforeItReturnsInsideAFrame) {
  GameData::Init();
  std::string seen;
  // The record is read inside the handler, right after Save, so a commit put off until the end of
  // the frame would leave the entry out of the text.
  const int id = device().AddPhaseHandler(engine::Phase::AfterFrame, [&](engine::Device&) {
    GameData::SetInt("Coins", 10);
    GameData::Save();
    seen = Committed("Save");
  });
  Frames(1);
  // The handler holds references to locals of this test, so it is removed before they go away.
  device().RemovePhaseHandler(id);
  EXPECT_NE(seen.find(R"({"key":"Coins","value":10})"), std::string::npos) << seen;
}

// Before Init the memory does not yet hold the stored entries. Writing it out would replace entry
// A with a record that has only the team, so the setter logs an error and leaves the file alone.
TEST_F(GameDataTest, SaveBeforeInitLeavesTheStoredRecord) {
  Prefs::SetString("Save", R"({"integers":[{"key":"A","value":1}]})");
  GameData::SetTeam(Team::Police);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "GameData.Init has not run"));
  EXPECT_EQ(Committed("Save"), R"({"integers":[{"key":"A","value":1}]})");
}

TEST_F(GameDataTest, ARecordReadInPartIsUsedAndItsTextKeptAside) {
  // The integers member has the wrong type but the text is valid JSON, so the strings can still be
  // used.
  const std::string text = R"({"integers":5,"strings":[{"key":"PlayerName","value":"Ace"}]})";
  Prefs::SetString("Save", text);
  GameData::Init();
  EXPECT_EQ(GameData::PlayerName(), "Ace");
  GameData::SetTeam(Team::Gang);
  // SetTeam has by now replaced the text under Save, and the copy is the only place where the
  // original is left.
  EXPECT_EQ(Committed("Save.unreadable"), text);
  // The upgrades record was never damaged, so no copy is made for it.
  EXPECT_EQ(Committed("Save_u.unreadable"), "<none>");
}

TEST_F(GameDataTest, UnreadableRecordIsKeptAsideAndSurvivesTheNextSave) {
  // Plain text, an array, an object cut off before its end and a bare string. In none of them is
  // there a whole object to read, so unlike a record with one bad list they give no values at all.
  const std::string bad[] = {"not json", "[1,2]", R"({"integers":[{"key":"A","value":1})", "\"text\""};
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    Prefs::DeleteAll();
    Prefs::SetString("Save", text);
    Prefs::SetString("Save_u", text);
    Restart();
    GameData::Init();
    // The cut-off text does contain a complete entry for A, and even that must not be picked up.
    EXPECT_FALSE(GameData::HasKey("A"));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "Save.unreadable"));
    // One setter for each record, so that both damaged texts are overwritten by good ones. After
    // the restart the copies must still hold the old text while Init reads the new values.
    GameData::SetTeam(Team::Police);
    GameData::SetNitro(2);
    Restart();
    EXPECT_EQ(Committed("Save.unreadable"), text);
    EXPECT_EQ(Committed("Save_u.unreadable"), text);
    GameData::Init();
    EXPECT_EQ(GameData::Team(), Team::Police);
    EXPECT_EQ(GameData::Nitro(), 2);
  }
}

struct Part {
  int id = 0;
  std::string name;
  bool operator==(const Part&) const = default;
  template <class V>
  void Fields(V& v) {
    v("id", id);
    v("name", name);
  }
};

TEST_F(GameDataTest, ArraysRoundTripOrGiveTheDefault) {
  GameData::Init();
  // The fallback shares no element with the stored parts, so the two results cannot be confused.
  const std::vector<Part> fallback{{9, "default"}};
  const std::vector<Part> parts{{1, "hood"}, {2, "spoiler"}};
  GameData::SetArray<Part>("parts", parts);
  EXPECT_EQ(GameData::GetString("parts", ""), R"({"array":[{"id":1,"name":"hood"},{"id":2,"name":"spoiler"}]})");
  EXPECT_EQ(GameData::GetArray<Part>("parts", fallback), parts);

  // In each case the fallback comes back instead of an error or an empty list. That includes a
  // stored empty array, so a caller cannot use one to mean that there are no parts.
  const struct {
    const char* name;
    const char* text;  // null: no key
  } cases[] = {{"no key", nullptr}, {"empty text", ""}, {"not JSON", "{oops"}, {"no elements", R"({"array":[]})"},
               {"no array", "{}"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.text != nullptr) GameData::SetString(c.name, c.text);
    EXPECT_EQ(GameData::GetArray<Part>(c.name, fallback), fallback);
  }
}

TEST(KeyHash, MatchesTheTwoLaneAlgorithm) {
  // Worked by hand from the algorithm over UTF-16 code units.
  const struct {
    std::u16string text;
    const char* key;
  } cases[] = {
      {u"abc", "1099313834"},
      {u"abcd", "-1664220650"},
      {u"", "371857150"},
      {u"a", "372029373"},
      {u"DailyBonus", "20626718"},
      {u"first_launch_date", "1538007639"},
      {u"gun_available_AK-47", "827537261"},
      {u"car_available_police_1", "1793446611"},
      {u"Ünï", "-1226287475"},
      {u"😀x", "1131360249"},  // a surrogate pair is two code units
      {std::u16string(u"ab\0cd", 5), "1093630535"},  // a unit 0 ends the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The key is the signed decimal text of the hash, so a negative hash gives a key with a minus
    // sign.
    EXPECT_EQ(std::to_string(GameData::Hash(c.text)), c.key);
    // HashedKey takes UTF-8 but must hash UTF-16 units. "Ünï" is five bytes but three units, so
    // hashing the bytes would give another key.
    EXPECT_EQ(GameData::HashedKey(engine::Utf16ToUtf8(c.text)), c.key);
  }
  EXPECT_EQ(game::Utilities::GetHashCode("abc"), 1099313834);
}

}  // namespace
}  // namespace foundation_test

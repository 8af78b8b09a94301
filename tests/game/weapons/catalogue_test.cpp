// The weapon catalogue: the shipped assets load as their own classes with their tuning, the
// lookups by id and name, the damage type of a gun id, and the saved unlock flag.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/resources.h"
#include "engine/prefs/prefs.h"
#include "game/foundation/game_data.h"
#include "game/weapons/qek_arms_swimming.h"
#include "game/weapons/qek_modern_grenade_script.h"
#include "game/weapons/qek_modern_melee_script.h"
#include "game/weapons/qek_modern_weapon_script.h"
#include "game/weapons/weapons.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {
namespace {

using engine::Resources;
using game::DamageType;
using game::Qek_ModernWeaponScript;
using game::Weapons;

// Checks weapon data by loading catalogue assets by path and comparing the fields of their entries
// with expected values. Entries come back as the base weapon class, so tests cast them to the
// concrete class before reading its tuning. A repeated load is expected to hand back the same live
// objects: the later tests change an id, a name or the weapon list in place and then expect
// lookups to see the change. Level() dereferences the load result directly and so needs the asset
// to exist, which the first test asserts on its own pointers.
Weapons& Level() { return *Resources::Load<Weapons>("Weapons/LevelWeapons"); }

TEST_F(ArenaTest, BothCataloguesLoadWithUniqueEntriesAndTheLoadoutTheMatchNeeds) {
  Weapons* level = Resources::Load<Weapons>("Weapons/LevelWeapons");
  Weapons* menu = Resources::Load<Weapons>("Weapons/MenuGuns");
  ASSERT_NE(level, nullptr);
  ASSERT_NE(menu, nullptr);
  // The order matters as well as the content, since an id lookup answers with the earliest match.
  // The lookup test relies on Rifle standing before Carbine.
  const char* order[] = {"Pistol", "Rifle", "Carbine", "Shotgun", "Sniper", "Bat", "FragGrenade", "SmokeGrenade"};
  // A fatal assertion, because the loop below indexes the eight-element name array by catalogue
  // position. A ninth entry would read past its end.
  ASSERT_EQ(level->weapons.size(), 8u);
  std::set<int> ids;
  std::set<std::string> names;
  for (std::size_t i = 0; i < level->weapons.size(); ++i) {
    game::Qek_WeaponBase* w = level->weapons[i].get();
    ASSERT_NE(w, nullptr) << i;
    EXPECT_EQ(w->weaponName, order[i]);
    // The second member of the insert result is false when the value was already in the set, so a
    // duplicate is reported at the later of the two entries.
    EXPECT_TRUE(ids.insert(w->id).second) << "id " << w->id << " twice";
    EXPECT_TRUE(names.insert(w->weaponName).second) << w->weaponName << " twice";
    EXPECT_EQ(w->Team(), game::Team::Default);
  }
  // Id 0 has to resolve before the next line dereferences it. It is the Pistol, whose type is
  // "Secondary".
  ASSERT_NE(level->GetById(0), nullptr);
  EXPECT_NE(level->GetById(0)->weaponType, "Primary");
  for (const char* name : {"Bat", "FragGrenade", "SmokeGrenade"}) EXPECT_NE(level->GetByName(name), nullptr) << name;
  ASSERT_EQ(menu->weapons.size(), 5u);
  for (std::size_t i = 0; i < menu->weapons.size(); ++i) {
    auto* gun = dynamic_cast<Qek_ModernWeaponScript*>(menu->weapons[i].get());
    ASSERT_NE(gun, nullptr) << i;
    // In the menu catalogue the position doubles as the id, 0 to 4, so reordering its entries
    // without renumbering them fails here.
    EXPECT_EQ(gun->id, static_cast<int>(i));
  }
}

TEST_F(ArenaTest, GunsCarryTheirTuning) {
  // One expected gun per row. The dropAtRange value is what the damage curve must give at exactly
  // that row's range.
  struct Row {
    const char* name;
    int id;
    const char* type;
    game::FireMode fire;
    int rpm;
    game::BulletMode bullets;
    float damage, range, dropAtRange;
    bool penetration;
    int mag, reserve;
    game::ReloadMode reload;
    float reloadOne, draw;
    int cost;
    game::LockType lock;
    const char* bullet;
  };
  using game::BulletMode;
  using game::FireMode;
  using game::LockType;
  using game::ReloadMode;
  const Row rows[] = {
      {"Pistol", 0, "Secondary", FireMode::Semi, 300, BulletMode::Physical, 20, 150, 0.7f, true, 12, 48,
       ReloadMode::Chambered, 1.0f, 0.4f, 0, LockType::NONE, "BulletPistol"},
      {"Rifle", 1, "Primary", FireMode::Auto, 600, BulletMode::Physical, 25, 300, 0.8f, true, 30, 60,
       ReloadMode::Chambered, 1.5f, 0.6f, 2000, LockType::MONEY, "BulletRifle"},
      {"Carbine", 2, "Primary", FireMode::Burst, 180, BulletMode::Physical, 28, 300, 0.8f, true, 30, 60,
       ReloadMode::Chambered, 1.5f, 0.6f, 3500, LockType::MONEY, "BulletRifle"},
      {"Shotgun", 3, "Primary", FireMode::Semi, 70, BulletMode::Raycast, 12, 40, 0.3f, false, 6, 24,
       ReloadMode::ProceduralChambered, 0.0f, 0.7f, 3000, LockType::MONEY, ""},
      {"Sniper", 4, "Primary", FireMode::Semi, 40, BulletMode::Raycast, 90, 500, 0.8f, true, 5, 15,
       ReloadMode::Chambered, 2.0f, 0.8f, 6000, LockType::MONEY, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The cast gives null both when the name is not found and when the entry is of another class,
    // so the single assertion below covers both. Being fatal, it also ends the test for the
    // remaining rows.
    auto* gun = dynamic_cast<Qek_ModernWeaponScript*>(Level().GetByName(row.name));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->id, row.id);
    EXPECT_EQ(gun->weaponType, row.type);
    EXPECT_EQ(gun->fireMode, row.fire);
    EXPECT_EQ(gun->RPM, row.rpm);
    EXPECT_EQ(gun->bulletsMode, row.bullets);
    EXPECT_FLOAT_EQ(gun->baseDamage, row.damage);
    EXPECT_FLOAT_EQ(gun->range, row.range);
    // The curve takes a distance, not a fraction of the range: the Rifle is evaluated at 300 and
    // must give 0.8, while every gun must give 1 at distance zero.
    EXPECT_NEAR(gun->damageDropoff.Evaluate(row.range), row.dropAtRange, 1e-5f);
    EXPECT_NEAR(gun->damageDropoff.Evaluate(0.0f), 1.0f, 1e-6f);
    EXPECT_EQ(gun->bulletsPenetrationEnabled, row.penetration);
    EXPECT_EQ(gun->bulletsPerMag, row.mag);
    EXPECT_EQ(gun->bulletsToReloadAtStart, row.reserve);
    EXPECT_EQ(gun->reloadMode, row.reload);
    EXPECT_FLOAT_EQ(gun->reloadTimeOne, row.reloadOne);
    EXPECT_FLOAT_EQ(gun->drawTime, row.draw);
    EXPECT_EQ(gun->cost, row.cost);
    EXPECT_EQ(gun->LockType(), row.lock);
    EXPECT_EQ(gun->bulletPrefab.refName(), row.bullet);
    // Prefab names are built from the weapon name, so the Pistol must refer to "FP_Pistol" and
    // "TP_Pistol". Renaming a gun means renaming both references.
    EXPECT_EQ(gun->firstPersonPrefab.refName(), std::string("FP_") + row.name);
    EXPECT_EQ(gun->thirdPersonPrefab.refName(), std::string("TP_") + row.name);
    EXPECT_EQ(gun->shellEjectionPrefab.refName(), "Shell");
    EXPECT_EQ(gun->genericGunAnimatorControllerPrefab.refName(), "GenericWeaponSway");
    EXPECT_TRUE(gun->setEmptyBool);
    // Every clip the gun names is a resource.
    for (const auto* clip : {&gun->fireSound, &gun->fireSoundThirdPerson, &gun->drawSound, &gun->putawaySound,
                             &gun->dryFireSound}) {
      // Unlike the prefab checks above, which compare only the reference's name, this one requires
      // the reference to resolve to an object.
      EXPECT_NE(clip->get(), nullptr) << clip->refName();
    }
  }
  // No null check is needed here or for the shotgun below: the loop has already asserted that both
  // names cast to this class, and a failure there would have left the test.
  auto* carbine = dynamic_cast<Qek_ModernWeaponScript*>(Level().GetByName("Carbine"));
  EXPECT_EQ(carbine->burstBulletsPerShot, 3);
  EXPECT_FLOAT_EQ(carbine->burstTimeBetweenShots, 0.08f);
  auto* shotgun = dynamic_cast<Qek_ModernWeaponScript*>(Level().GetByName("Shotgun"));
  EXPECT_EQ(shotgun->fireTypeMode, game::FireTypeMode::Pellets);
  EXPECT_EQ(shotgun->amountOfPellets, 8);
  // The shotgun's row expects a reloadTimeOne of 0, so the timing of its procedural reload is
  // checked through this field instead.
  EXPECT_FLOAT_EQ(shotgun->reloadProceduralInsertTimeOne, 0.35f);
  EXPECT_FALSE(shotgun->reloadProceduralAddBulletDuringStartEmpty);
  EXPECT_NE(shotgun->reloadProceduralInsertSound.get(), nullptr);
}

TEST_F(ArenaTest, BatGrenadesAndSwimmingArmsLoadAsTheirOwnClasses) {
  auto* bat = dynamic_cast<game::Qek_ModernMeleeScript*>(Level().GetByName("Bat"));
  ASSERT_NE(bat, nullptr);
  EXPECT_EQ(bat->id, 100);
  EXPECT_EQ(bat->secondaryAttack, game::AttackType::Charge);
  // All three attacks must carry the same values, so tuning one of them differently means
  // splitting this loop.
  for (const game::AttackSettings* s :
       {&bat->primaryAttackSettings, &bat->secondaryAttackSettings, &bat->quickAttackSettings}) {
    EXPECT_EQ(s->stabHalfExtents, (engine::Vector3{0.3f, 0.3f, 1.0f}));
    EXPECT_EQ(s->chargeHalfExtents, (engine::Vector3{0.3f, 0.3f, 1.0f}));
    EXPECT_FLOAT_EQ(s->chargeChargeTime, 1.0f);
    EXPECT_FLOAT_EQ(s->stabDamage, 50.0f);  // the rest at the defaults
    EXPECT_EQ(s->chargeAnimationMissName, "Charge Miss");
  }
  for (const char* name : {"FragGrenade", "SmokeGrenade"}) {
    SCOPED_TRACE(name);
    auto* g = dynamic_cast<game::Qek_ModernGrenadeScript*>(Level().GetByName(name));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->grenadeMode, game::GrenadeMode::Both);
    EXPECT_EQ(g->throwForce, (engine::Vector3{0, 100, 375}));
    // The thrown prefab is named after the weapon, for example "FragGrenadeThrown".
    EXPECT_EQ(g->grenadePrefab.refName(), std::string(name) + "Thrown");
    EXPECT_FLOAT_EQ(g->thirdPersonRange, 30.0f);
  }
  auto* arms = Resources::Load<game::Qek_ArmsSwimming>("Weapons/SwimmingArms");
  ASSERT_NE(arms, nullptr);
  EXPECT_EQ(arms->id, 200);
  EXPECT_FLOAT_EQ(arms->weaponDelayMaxAmount, 0.02f);
}

TEST_F(ArenaTest, DamageTypeOfAGunIdIsTheSameBeforeAndAfterSetUp) {
  // Pistol and Rifle are the same class yet expect different types, so the class alone cannot
  // decide the answer. Id 999 belongs to no entry and stands for the unknown case.
  const std::pair<int, DamageType> rows[] = {{1, DamageType::Rifle},
                                             {0, DamageType::Pistol},
                                             {100, DamageType::Bat},
                                             {101, DamageType::Grenade},
                                             {999, DamageType::NoType}};
  // The first pass looks the ids up before this test calls SetupValues, the second after every
  // entry has been given its own id again.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [id, type] : rows) EXPECT_EQ(Weapons::GetType(id), type) << "id " << id << " pass " << pass;
    // A set-up of every weapon, as several players' loadouts would do it, changes nothing.
    for (const auto& ref : Level().weapons) ref->SetupValues(ref->id);
  }
  // Being listed is not enough to get a damage type: id 200 now has an entry, the swimming arms,
  // and still maps to NoType.
  Level().weapons.emplace_back("Weapons/SwimmingArms");
  EXPECT_EQ(Weapons::GetType(200), DamageType::NoType);
  engine::SceneManager::LoadScene("Bare");
  Frames(1);
  // Id 1 gave Rifle above and gives NoType once the other scene is loaded, so the result depends
  // on the current scene and not on the id alone.
  EXPECT_EQ(Weapons::GetType(1), DamageType::NoType);
}

TEST_F(ArenaTest, LookupsTakeTheFirstEntryAndMatchNamesExactly) {
  Weapons& level = Level();
  auto* second = Resources::Load<game::Qek_ModernWeaponScript>("Weapons/Rifle");
  // The carbine's id given to the rifle too: the earlier entry answers.
  const int carbineId = level.GetByName("Carbine")->id;
  // Rifle at index 1 and Carbine at index 2 now share id 2. The pointer comparison below also
  // requires the load by path to return the very object the catalogue refers to.
  second->id = carbineId;
  EXPECT_EQ(level.GetById(carbineId), second);
  EXPECT_EQ(level.GetByName("bat"), nullptr);
  EXPECT_NE(level.GetByName("Bat"), nullptr);
  // An id that no entry has gives null rather than some default weapon, so callers have to check
  // the result.
  EXPECT_EQ(level.GetById(-5), nullptr);
}

TEST_F(ArenaTest, UnlockFlagIsTheHashedNameAndOnlyOneUnlocks) {
  game::Qek_WeaponBase* rifle = Level().GetByName("Rifle");
  // The key is hashed from a prefix plus the weapon name, and must match the one Unlock writes, as
  // the search in the saved text below shows.
  const std::string key = game::GameData::HashedKey("gun_available_Rifle");
  EXPECT_TRUE(rifle->Locked());
  rifle->Unlock();
  EXPECT_FALSE(rifle->Locked());
  // Unlock saved the progress record at once.
  EXPECT_NE(engine::prefs::Prefs::GetString("Save").find("{\"key\":\"" + key + "\",\"value\":1}"),
            std::string::npos);
  // Only exactly 1 counts as unlocked; 2 is non-zero and still locked. Both values overwrite the 1
  // left by Unlock, so Locked has to read the stored value on each call instead of remembering the
  // unlock.
  for (int stored : {0, 2}) {
    game::GameData::SetInt(key, stored);
    EXPECT_TRUE(rifle->Locked()) << stored;
  }
  // Restores the unlocked value first. The loop left 2 behind, which would keep the rifle locked
  // whatever its name and make the rename check prove nothing.
  game::GameData::SetInt(key, 1);
  // The flag follows the name: the new name leads to a different key with nothing stored under it,
  // so the rifle is locked again although the old key still holds 1.
  rifle->weaponName = "Rifle Mk2";
  EXPECT_TRUE(rifle->Locked());
}

}  // namespace
}  // namespace weapons_test

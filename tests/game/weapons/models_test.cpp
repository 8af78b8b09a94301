// Weapon models: the renderer switches of all six model components, the left-hand grips, the
// values a firearm's set-up copies, the attachment walk, the laser and the flashlight, and the
// shipped templates with their animator states.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "game/players/human_player.h"
#include "game/players/qek_game_settings.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/qek_modern_grenade_script.h"
#include "game/weapons/qek_modern_melee_script.h"
#include "game/weapons/qek_modern_weapon_script.h"
#include "game/weapons/weapon_renderers.h"
#include "game/weapons/weapons.h"
#include "tests/game/weapons/models_fixture.h"

namespace weapons_test {
namespace {

using engine::Vector3;
using engine::render::MeshRenderer;
using engine::render::ShadowCastingMode;
using game::AttachmentUseCase;

// Exercises weapon models from three sources: components put together on bare objects, the
// fixture's test guns, and the templates named by the level's weapons. Switches and set-up are
// checked right after the call, while the laser and the lights work per frame and need Frames
// between a change and its check. The view setting is shared, so the light test writes it for each
// case. For the shipped templates, the state names the weapons play are gathered in lists and
// looked up on each model's animator.
class ModelsTest : public ArenaTest {
 protected:
  std::shared_ptr<engine::AppContent> Content() override { return ModelsContent(); }
  // Three renderers on children of `go`.
  game::RendererList Three(GameObject& go) {
    // The list is not tied to a model yet: the renderers sit under the object, but a model
    // switches them only once the caller has assigned the list to it.
    game::RendererList list;
    for (const char* n : {"A", "B", "C"}) list.emplace_back(ModelChild(go, n)->AddComponent<MeshRenderer>());
    return list;
  }
  GameObject* Make(const char* name) { return engine::Instantiate(engine::Templates::Get(name)); }
};

// One row per model class: its renderer list, and its visible and shadow switches.
struct ModelKind {
  const char* name;
  std::function<game::RendererList*(GameObject&)> add;
  std::function<bool(GameObject&)> visible;
  std::function<void(GameObject&, bool)> setVisible;
  // Null for the first-person models, which have no shadow switch.
  std::function<bool(GameObject&)> shadowsOnly;
  std::function<void(GameObject&, bool)> setShadowsOnly;
};

// Turns a model class into a row of callbacks, so that one loop can take all six classes through
// the same steps. The class needs a renderer list, visible and SetVisible; the shadow callbacks
// are filled in only where the class offers them.
template <class T>
ModelKind Kind(const char* name, bool thirdPerson) {
  ModelKind k{name,
              [](GameObject& go) { return &go.AddComponent<T>()->allWeaponRenderers; },
              [](GameObject& go) { return go.GetComponent<T>()->visible(); },
              [](GameObject& go, bool v) { go.GetComponent<T>()->SetVisible(v); },
              {},
              {}};
  // The block is compiled only for classes built on ThirdPersonModelParts; the others need not
  // have the shadow members at all. The flag is a second condition, checked when the row is made.
  if constexpr (std::is_base_of_v<game::ThirdPersonModelParts, T>) {
    if (thirdPerson) {
      k.shadowsOnly = [](GameObject& go) { return go.GetComponent<T>()->shadowsOnly(); };
      k.setShadowsOnly = [](GameObject& go, bool v) { go.GetComponent<T>()->SetShadowsOnly(v); };
    }
  }
  return k;
}

TEST_F(ModelsTest, EveryModelSwitchesAllItsRenderers) {
  const ModelKind kinds[] = {Kind<game::Qek_WeaponRenderer>("Qek_WeaponRenderer", false),
                             Kind<game::Qek_MeleeRenderer>("Qek_MeleeRenderer", false),
                             Kind<game::Qek_GrenadeRenderer>("Qek_GrenadeRenderer", false),
                             Kind<game::Qek_ThirdPersonWeaponRenderer>("Qek_ThirdPersonWeaponRenderer", true),
                             Kind<game::Qek_ThirdPersonMeleeRenderer>("Qek_ThirdPersonMeleeRenderer", true),
                             Kind<game::Qek_ThirdPersonGrenadeRenderer>("Qek_ThirdPersonGrenadeRenderer", true)};
  for (const ModelKind& k : kinds) {
    SCOPED_TRACE(k.name);
    GameObject* go = GameObject::Create(k.name);
    game::RendererList* list = k.add(*go);
    // An empty list has nothing hidden in it, so the model counts as visible.
    EXPECT_TRUE(k.visible(*go));  // no renderers
    *list = Three(*go);
    (*list)[1]->SetEnabled(false);
    // One disabled renderer out of three is enough to make the model not visible: the getter asks
    // whether all are on.
    EXPECT_FALSE(k.visible(*go));
    k.setVisible(*go, true);
    for (const auto& r : *list) EXPECT_TRUE(r->enabled());
    EXPECT_TRUE(k.visible(*go));
    k.setVisible(*go, false);
    for (const auto& r : *list) EXPECT_FALSE(r->enabled());
    // An empty std::function throws when called, so first-person models have to leave the loop
    // here.
    if (!k.shadowsOnly) continue;
    // The renderers are still disabled from the step before. The shadow switch works on the
    // casting mode and does not depend on whether a renderer is on.
    EXPECT_FALSE(k.shadowsOnly(*go));
    k.setShadowsOnly(*go, true);
    for (const auto& r : *list) EXPECT_EQ(r->shadowCastingMode(), ShadowCastingMode::ShadowsOnly);
    EXPECT_TRUE(k.shadowsOnly(*go));
    k.setShadowsOnly(*go, false);
    for (const auto& r : *list) EXPECT_EQ(r->shadowCastingMode(), ShadowCastingMode::On);
    EXPECT_FALSE(k.shadowsOnly(*go));
  }
}

TEST_F(ModelsTest, LeftHandGripFallsBackToTheFirstAndNeverIndexesOutside) {
  auto* model = GameObject::Create("Gun")->AddComponent<game::Qek_ThirdPersonWeaponRenderer>();
  EXPECT_EQ(model->GetLeftHand(0), nullptr);  // no grips
  engine::Transform* fore = &ModelChild(model->gameObject(), "Fore")->transform();
  engine::Transform* well = &ModelChild(model->gameObject(), "Well")->transform();
  model->leftHandIK = {fore, well};
  // With two grips, indexes 2 and 5 lie past the end and fall back to the first. A negative index
  // gives null and not the fallback.
  const std::pair<int, engine::Transform*> rows[] = {{0, fore}, {1, well}, {2, fore}, {5, fore}, {-1, nullptr}};
  for (const auto& [index, grip] : rows) EXPECT_EQ(model->GetLeftHand(index), grip) << index;
}

TEST_F(ModelsTest, SetUpCopiesTheModelsAimingAndTheFirearmsFireSounds) {
  auto* rifle = engine::Resources::Load<game::Qek_ModernWeaponScript>("Weapons/Rifle");
  // Written before any set-up call, so finding 250 on the models later proves that the range was
  // copied from this weapon.
  rifle->fireSoundThirdPersonMaxRange = 250.0f;
  auto* hub = GameObject::Create("Hub")->AddComponent<game::Qek_PlayerBehaviour>();
  auto* plain = GameObject::Create("Plain")->AddComponent<game::Qek_WeaponRenderer>();
  plain->SetAttachments(*rifle, *hub);
  // The same rifle gives 40 here and 45 on FP_Rifle below, so the aiming view comes from the model
  // and not from the weapon.
  EXPECT_FLOAT_EQ(plain->cachedAimingFov, 40.0f);
  auto* fp = Make("FP_Rifle")->GetComponent<game::Qek_WeaponRenderer>();
  fp->SetAttachments(*rifle, *hub);
  EXPECT_FLOAT_EQ(fp->cachedAimingFov, 45.0f);
  EXPECT_EQ(fp->cachedAimingPos, fp->aimingPos);
  EXPECT_TRUE(fp->cachedMuzzleFlashEnabled);
  EXPECT_FLOAT_EQ(fp->cachedFireSoundThirdPersonMaxRange, 250.0f);
  // The first-person model takes the near fire sound, while the third-person model below takes the
  // one meant for other players' shots.
  EXPECT_EQ(fp->cachedFireSound.refName(), "Guns/Rifle/Fire");
  auto* tp = Make("TP_Rifle")->GetComponent<game::Qek_ThirdPersonWeaponRenderer>();
  tp->SetAttachments(*rifle, *hub, nullptr);
  EXPECT_TRUE(tp->cachedMuzzleFlashEnabled);
  EXPECT_FLOAT_EQ(tp->cachedFireSoundThirdPersonMaxRange, 250.0f);
  EXPECT_EQ(tp->cachedFireSoundThirdPerson.refName(), "Guns/Rifle/FireRemote");
}

// A renderer attachment of a derived class: the visible walk leaves it alone.
class DerivedAttachmentRenderer : public game::Qek_AttachmentRenderer {
  BC_COMPONENT(DerivedAttachmentRenderer, game::Qek_AttachmentRenderer)
};

TEST_F(ModelsTest, VisibleWalksOnlyTheRealSlotsSelectedRendererAttachments) {
  GameObject* go = GameObject::Create("Gun");
  auto* model = go->AddComponent<game::Qek_WeaponRenderer>();
  // Gives each attachment a renderer of its own, so that the four can be checked one by one.
  // Returning the pointer with its own type lets the same helper serve the derived class.
  auto attachment = [&](auto* behaviour) {
    behaviour->renderersToActivate.emplace_back(ModelChild(*go, "Part")->AddComponent<MeshRenderer>());
    return behaviour;
  };
  auto* sight = attachment(go->AddComponent<game::Qek_AttachmentRenderer>());
  auto* unselected = attachment(go->AddComponent<game::Qek_AttachmentRenderer>());
  auto* derived = attachment(go->AddComponent<DerivedAttachmentRenderer>());
  auto* grip = attachment(go->AddComponent<game::Qek_AttachmentRenderer>());
  model->attachmentSlots.resize(2);
  // The Sight entry holds two behaviours, so the walk has to visit both and tell the plain class
  // from the derived one.
  model->attachmentSlots[0].attachments = {{"None", {unselected}}, {"Sight", {sight, derived}}};
  model->attachmentSlots[1].attachments = {{"Grip", {grip}}};
  // Each value is the chosen entry of the slot with the same index: slot 0 uses entry 1, Sight,
  // and slot 1 uses entry 0, Grip. The third value has no slot, as there are two, and must end in
  // a warning and not in an access past the end.
  model->cachedAttachments = {1, 0, 0};
  const std::size_t warnings = log().Count(engine::LogLevel::Warning);
  model->SetVisible(false);
  EXPECT_EQ(log().Count(engine::LogLevel::Warning), warnings + 1);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                             "Something must have gone wrong with the attachments. Enabled attachments is longer than all slots."));
  EXPECT_FALSE(sight->renderersToActivate[0]->enabled());
  // The second slot is still handled although the selection is too long.
  EXPECT_FALSE(grip->renderersToActivate[0]->enabled());
  // Its entry was not chosen, so its renderer keeps the enabled state it started with.
  EXPECT_TRUE(unselected->renderersToActivate[0]->enabled());
  EXPECT_TRUE(derived->renderersToActivate[0]->enabled());
}

TEST_F(ModelsTest, RendererAttachmentNamesAnUnsetEntryAndSwitchesTheOthers) {
  GameObject* go = GameObject::Create("Scope");
  auto* a = go->AddComponent<game::Qek_AttachmentRenderer>();
  // The middle entry is left unset on purpose, with a real one after it, to show that the loop
  // goes on past the gap.
  a->renderersToActivate = {ModelChild(*go, "Lens")->AddComponent<MeshRenderer>(), {},
                            ModelChild(*go, "Ring")->AddComponent<MeshRenderer>()};
  // No player is passed, so neither this call nor the one below may rely on one.
  a->Unselected(nullptr, AttachmentUseCase::FirstPerson);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "Scope: Renderer at 1 is not assigned."));
  EXPECT_FALSE(a->renderersToActivate[0]->enabled());
  EXPECT_FALSE(a->renderersToActivate[2]->enabled());
  // Checks the last entry again, this time switching on, so the gap must not stop the loop in this
  // direction either.
  a->Selected(nullptr, AttachmentUseCase::FirstPerson);
  EXPECT_TRUE(a->renderersToActivate[2]->enabled());
}

TEST_F(ModelsTest, LaserRunsToTheFirstSolidSurfaceOrItsFullLength) {
  GameObject* gun = Make("TestAttachmentGun");
  gun->transform().SetPosition({0, 1, 0});
  auto* laser = gun->GetComponentInChildren<game::Qek_AttachmentLaser>();
  // With no player the laser follows its own flag, so the view setting cannot switch it off. The
  // component was built switched off and has to be enabled as well before the frame.
  laser->Selected(nullptr, AttachmentUseCase::Drop);
  laser->SetEnabled(true);
  Frames(1);
  // Nothing is met along z yet, so the line ends 500 from the gun, and the light stands at that
  // same end.
  EXPECT_NEAR((laser->laserLine->GetPosition(1) - Vector3{0, 1, 500}).magnitude(), 0.0f, 1e-3f);
  EXPECT_NEAR((laser->laser->transform().position() - Vector3{0, 1, 500}).magnitude(), 0.0f, 1e-3f);
  EXPECT_TRUE(laser->laser->enabled());

  GameObject* wall = GameObject::Create("Wall");
  // The box is 0.2 deep and centred at z = 10.1, so its near face is at 10.1 - 0.1 = 10.
  wall->transform().SetPosition({0, 1, 10.1f});
  wall->AddComponent<engine::physics::BoxCollider>()->SetSize({4, 4, 0.2f});
  GameObject* hitbox = GameObject::Create("Hitbox");
  // This trigger stands between the gun and the wall. If the laser stopped at triggers, the line
  // would end at its near face, z = 4.5.
  hitbox->transform().SetPosition({0, 1, 5});
  auto* trigger = hitbox->AddComponent<engine::physics::BoxCollider>();
  trigger->SetSize({1, 1, 1});
  trigger->SetIsTrigger(true);
  // The laser has to update again with the new colliders in place before its ends are read.
  Frames(2);
  EXPECT_NEAR((laser->laserLine->GetPosition(0) - Vector3{0, 1, 0}).magnitude(), 0.0f, 1e-4f);
  EXPECT_NEAR((laser->laserLine->GetPosition(1) - Vector3{0, 1, 10}).magnitude(), 0.0f, 1e-3f);
  // The line ends on the surface at z = 10, while the light is held back by 0.03 and stands at
  // 9.97.
  EXPECT_NEAR((laser->laser->transform().position() - Vector3{0, 1, 9.97f}).magnitude(), 0.0f, 1e-3f);
}

TEST_F(ModelsTest, LightsFollowTheViewOnTheLocalPlayerAndTheirFlagElsewhere) {
  // Created through the network client, which makes this device its controller. The second player
  // below is a plain copy of the template and so plays the part of a remote one.
  GameObject* localObject = engine::net::Client::Current().Create("MPlayer3", {0, 0, 0}, engine::Quaternion::identity,
                                                                   0, engine::ValueArray{engine::Value(0)});
  ASSERT_NE(localObject, nullptr);
  GameObject* remoteObject = engine::Instantiate(engine::Templates::Get("MPlayer3"));
  Frames(2);
  auto* local = localObject->GetComponent<game::Qek_PlayerBehaviour>();
  auto* remote = remoteObject->GetComponent<game::Qek_PlayerBehaviour>();
  // The expectations below rest on this difference, so the test stops here if it does not hold.
  ASSERT_TRUE(local->isController());
  ASSERT_FALSE(remote->isController());
  // The look would write the view flag every frame: the test sets it.
  local->isActive = false;
  remote->isActive = false;
  struct Row {
    const char* who;
    game::Qek_PlayerBehaviour* player;
    bool third;
  };
  // The last two rows use a view that would switch a light off if the local rule reached them:
  // first person against the ThirdPerson use for the remote player, and third person against the
  // FirstPerson use with no player.
  const Row players[] = {{"local, first person", local, false},
                         {"local, third person", local, true},
                         {"remote", remote, false},
                         {"no player", nullptr, true}};
  const AttachmentUseCase uses[] = {AttachmentUseCase::FirstPerson, AttachmentUseCase::ThirdPerson,
                                    AttachmentUseCase::Drop};
  for (const Row& row : players) {
    for (AttachmentUseCase use : uses) {
      SCOPED_TRACE(std::string(row.who) + ", use " + std::to_string(static_cast<int>(use)));
      // A new gun for each combination, so nothing from an earlier selection is carried over.
      GameObject* gun = Make("TestAttachmentGun");
      auto* laser = gun->GetComponentInChildren<game::Qek_AttachmentLaser>();
      auto* flashlight = gun->GetComponentInChildren<game::Qek_AttachmentFlashlight>();
      laser->Selected(row.player, use);
      // The fixture built both components switched off. The laser is enabled by hand; the
      // flashlight gets nothing but its Selected call.
      laser->SetEnabled(true);
      flashlight->Selected(row.player, use);
      // A marker state: a light left as it is keeps it.
      laser->laser->SetEnabled(false);
      laser->laserLine->SetEnabled(false);
      flashlight->flashlight->SetEnabled(false);
      // Set after Selected, so the lights have to read the view during the frame and cannot keep
      // what it was when they were chosen.
      game::Qek_GameSettings::Get().isThirdPersonActive = row.third;
      Frames(1);
      bool expected = true;  // the flag is on
      bool untouched = false;
      if (row.player == local) {
        // For the local player a light shows in the view its model belongs to. In first person the
        // FirstPerson use is on and the ThirdPerson use is off; in third person it is the other
        // way round.
        if (use == AttachmentUseCase::FirstPerson) expected = !row.third;
        if (use == AttachmentUseCase::ThirdPerson) expected = row.third;
        untouched = use == AttachmentUseCase::Drop;
      }
      // Here off is the marker set above surviving the frame, not a decision of the light.
      if (untouched) expected = false;
      EXPECT_EQ(flashlight->flashlight->enabled(), expected);
      EXPECT_EQ(laser->laser->enabled(), expected);
      EXPECT_EQ(laser->laserLine->enabled(), expected);
      engine::Destroy(*gun);
    }
  }
  // A player gone: the "no player" branch, never the dead handle.
  GameObject* gun = Make("TestAttachmentGun");
  auto* flashlight = gun->GetComponentInChildren<game::Qek_AttachmentFlashlight>();
  // The view is still third person from the last row, so under the local rule this first-person
  // light would stay off.
  flashlight->Selected(remote, AttachmentUseCase::FirstPerson);
  // Off before the player goes, so finding it on at the end shows that an update after the removal
  // switched it on.
  flashlight->flashlight->SetEnabled(false);
  engine::Destroy(*remoteObject);
  Frames(2);
  EXPECT_TRUE(flashlight->flashlight->enabled());
}

// State names the weapons play on each first-person controller.
const std::vector<std::string> kGunStates = {"Idle", "Draw", "Putaway", "Fire", "Fire Aim", "Fire Last", "Dry Fire",
                                             "Reload Full", "Reload Empty", "Reload Procedural Start",
                                             "Reload Procedural Start Empty", "Reload Procedural Insert",
                                             "Reload Procedural End"};
const std::vector<std::string> kGrenadeStates = {"Idle", "Draw", "Putaway", "PullPin", "Throw", "Quick PullPin",
                                                 "Quick Throw"};
// Shorter than the melee list, although the swimming arms use the melee renderer: they are asked
// for these three states and no attack.
const std::vector<std::string> kArmsStates = {"Idle", "Draw", "Putaway"};

// The attack names are read from the bat's settings, so a name changed there also changes what the
// animators must have. Three attacks with nine names each and the three common states give 30
// entries; a name that occurs twice is just looked up twice.
std::vector<std::string> MeleeStates() {
  auto* bat = engine::Resources::Load<game::Qek_ModernMeleeScript>("Weapons/Bat");
  std::vector<std::string> names = {"Idle", "Draw", "Putaway"};
  for (const game::AttackSettings* s :
       {&bat->primaryAttackSettings, &bat->secondaryAttackSettings, &bat->quickAttackSettings}) {
    for (const std::string* n : {&s->stabWindupAnimationName, &s->stabAnimationHitName, &s->stabAnimationHitObjectName,
                                 &s->stabAnimationMissName, &s->chargeChargeAnimation, &s->chargeWindupAnimationName,
                                 &s->chargeAnimationHitName, &s->chargeAnimationHitObjectName,
                                 &s->chargeAnimationMissName}) {
      names.push_back(*n);
    }
  }
  return names;
}

// A failed ASSERT leaves this helper only, so the calling test goes on with its next check.
// Without it, a missing animator would be dereferenced in the loop.
void ExpectStates(const engine::anim::Animator* animator, const std::vector<std::string>& states) {
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(animator->runtimeAnimatorController(), nullptr);
  // States are looked up on layer 0, and each missing one is reported by name without ending the
  // loop.
  for (const std::string& s : states) EXPECT_TRUE(animator->HasState(0, s)) << s;
}

TEST_F(ModelsTest, EveryWeaponsTemplatesCarryTheirModelsAndTheStatesTheWeaponsPlay) {
  const game::Weapons& level = *engine::Resources::Load<game::Weapons>("Weapons/LevelWeapons");
  const int firstPersonLayer = engine::LayerMask::NameToLayer("FirstPersonWeapon");
  for (const auto& ref : level.weapons) {
    game::Qek_WeaponBase* w = ref.get();
    SCOPED_TRACE(w->weaponName);
    GameObject* fp = engine::Instantiate(w->firstPersonPrefab);
    GameObject* tp = engine::Instantiate(w->thirdPersonPrefab);
    ASSERT_NE(fp, nullptr);
    ASSERT_NE(tp, nullptr);
    // The layer is compared on the root of the first-person model; its children are not looked at.
    EXPECT_EQ(fp->layer(), firstPersonLayer);
    // The weapon's class decides which model its two templates must carry. Whatever is neither a
    // firearm nor a melee weapon is checked as a grenade, so a new kind of weapon needs a branch
    // of its own.
    if (dynamic_cast<game::Qek_ModernWeaponScript*>(w) != nullptr) {
      auto* model = fp->GetComponent<game::Qek_WeaponRenderer>();
      ASSERT_NE(model, nullptr);
      ExpectStates(model->anim.get(), kGunStates);
      EXPECT_TRUE(model->anim->HasParameter("empty"));
      EXPECT_FALSE(model->allWeaponRenderers.empty());
      ASSERT_NE(model->muzzleFlash.get(), nullptr);
      // With play on awake the flash would go off when the model appears and not with a shot.
      EXPECT_FALSE(model->muzzleFlash->main().playOnAwake);
      EXPECT_NE(model->shellEjectTransform.get(), nullptr);
      EXPECT_TRUE(model->useRunPosRot);
      // True for the sniper and false for all other firearms, so both a missing and a stray flag
      // fail.
      EXPECT_EQ(model->aimingFullscreen, w->weaponName == "Sniper");
      auto* held = tp->GetComponent<game::Qek_ThirdPersonWeaponRenderer>();
      ASSERT_NE(held, nullptr);
      // The pistol has a single grip, so GetLeftHand falls back to it for a higher index; the
      // other firearms must offer two.
      EXPECT_EQ(held->leftHandIK.size(), w->weaponName == "Pistol" ? 1u : 2u);
      EXPECT_NE(held->muzzleFlash.get(), nullptr);
      EXPECT_NE(held->shellEjectTransform.get(), nullptr);
    } else if (dynamic_cast<game::Qek_ModernMeleeScript*>(w) != nullptr) {
      ASSERT_NE(fp->GetComponent<game::Qek_MeleeRenderer>(), nullptr);
      // The list is always the bat's, so any melee weapon in the level has to carry the states the
      // bat plays.
      ExpectStates(fp->GetComponent<game::Qek_MeleeRenderer>()->anim.get(), MeleeStates());
      ASSERT_NE(tp->GetComponent<game::Qek_ThirdPersonMeleeRenderer>(), nullptr);
      EXPECT_NE(tp->GetComponent<game::Qek_ThirdPersonMeleeRenderer>()->leftHandIK.get(), nullptr);
    } else {
      ASSERT_NE(fp->GetComponent<game::Qek_GrenadeRenderer>(), nullptr);
      ExpectStates(fp->GetComponent<game::Qek_GrenadeRenderer>()->anim.get(), kGrenadeStates);
      ASSERT_NE(tp->GetComponent<game::Qek_ThirdPersonGrenadeRenderer>(), nullptr);
      EXPECT_NE(tp->GetComponent<game::Qek_ThirdPersonGrenadeRenderer>()->leftHandIK.get(), nullptr);
    }
  }
  // The arms are loaded by their own path and checked apart from the level's list; their model is
  // a melee renderer.
  auto* arms = engine::Resources::Load<game::Qek_WeaponBase>("Weapons/SwimmingArms");
  GameObject* fpArms = engine::Instantiate(arms->firstPersonPrefab);
  ASSERT_NE(fpArms, nullptr);
  ExpectStates(fpArms->GetComponent<game::Qek_MeleeRenderer>()->anim.get(), kArmsStates);
  GameObject* sway = engine::Instantiate(engine::Templates::Get("GenericWeaponSway"));
  ASSERT_NE(sway, nullptr);
  ExpectStates(sway->GetComponent<engine::anim::Animator>(), {"Idle", "Walk", "Run"});
  // The parameter is checked besides the states, since having the right states does not prove that
  // the controller has it.
  EXPECT_TRUE(sway->GetComponent<engine::anim::Animator>()->HasParameter("speed"));
  // A model animated by named clips carries the default names.
  auto* legacy = Make("TestLegacyGun")->GetComponent<game::Qek_WeaponRenderer>();
  ASSERT_NE(legacy->legacyAnim.get(), nullptr);
  EXPECT_NE(legacy->legacyAnim->GetClipCount(), 0);
  // The defaults are not uniform: reloading empty has a name of its own, while running empty uses
  // "Run".
  EXPECT_EQ(legacy->legacyAnimData.reloadEmpty, "Reload Empty");
  EXPECT_EQ(legacy->legacyAnimData.runEmpty, "Run");
  EXPECT_FLOAT_EQ(legacy->legacyAnimData.idleAnimationSpeed, 1.0f);
}

}  // namespace
}  // namespace weapons_test

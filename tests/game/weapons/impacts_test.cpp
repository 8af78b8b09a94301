// Hits on one device: the level's processor shows an effect and a mark by the surface's tag (or
// a body effect), marks and effects go back to the pool by time and are reused, the hub's
// "WeaponRaycastHit" receiver checks what a peer sent, shells clink and return, and the shipped
// content covers every material and every body part.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/template.h"
#include "engine/net/view.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/foundation/prefab_pool.h"
#include "game/match/kz_game_controller.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/third_person_body.h"
#include "game/weapons/impacts.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {
namespace {

using engine::Vector3;

// Calls the level's impact processor and the hub's receiver directly, then looks for the results
// in the prefab pool, where the helpers find a template's copies by its prototype, keep the active
// ones and match them by position. Copies from earlier steps can still be shown, so the tests
// compare counts before and after or search at an exact point. Lifetimes are crossed by running
// frames with a step of 0.1 s, so a minute takes about 600 frames. The last test checks the
// shipped content itself and places no impact.
const std::vector<std::string> kEffects = {"ImpactDefault", "ImpactDirt",   "ImpactMetal",
                                           "ImpactWood",    "ImpactBlood1", "ImpactBlood2"};
const std::vector<std::string> kBlood = {"ImpactBlood1", "ImpactBlood2"};

// Every copy the pool made of the template.
std::vector<GameObject*> Copies(const std::string& name) {
  // Returned copies are counted as well as shown ones, which lets the reuse test tell a recycled
  // copy from a new one.
  std::vector<GameObject*> out;
  GameObject* prototype = engine::Templates::Get(name).prototype();
  // The pool has no list for a template until its first copy is made; find looks without adding
  // one.
  auto it = game::PrefabPool::entrys().find(engine::Ref<GameObject>(prototype));
  if (it == game::PrefabPool::entrys().end()) return out;
  for (const auto& copy : it->second) {
    if (copy) out.push_back(copy.get());
  }
  return out;
}

// The shown (active) copies of any of the templates.
std::vector<GameObject*> Shown(const std::vector<std::string>& names) {
  std::vector<GameObject*> out;
  for (const std::string& name : names) {
    for (GameObject* copy : Copies(name)) {
      if (copy->activeSelf()) out.push_back(copy);
    }
  }
  return out;
}

// The shown copy of any of the templates standing at `at`, or null.
GameObject* ShownAt(const std::vector<std::string>& names, Vector3 at) {
  // The tolerance of 0.001 is smaller than the 0.01 by which a mark is lifted off its surface, so
  // a caller looking for a mark has to add that lift to the hit point.
  for (GameObject* copy : Shown(names)) {
    if (Vector3::Distance(copy->transform().position(), at) < 1e-3f) return copy;
  }
  return nullptr;
}

// A mark without a material gives an empty name, which matches none of the expected names and so
// fails the check with a readable message.
std::string MarkMaterial(GameObject& mark) {
  auto material = mark.GetComponent<game::Qek_BulletMarks>()->bulletMarksRenderer->sharedMaterial();
  return material != nullptr ? material->name : "";
}

void ExpectNear(Vector3 a, Vector3 b) { EXPECT_LT(Vector3::Distance(a, b), 1e-3f) << a << " vs " << b; }

class ImpactTest : public ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    // The controller comes with the arena, so the base set-up has to run before this line.
    processor = game::kz_GameController::Instance()->impactProcessor.get();
    ASSERT_NE(processor, nullptr);
  }
  // The found object is used unchecked, so the name must exist in the arena.
  engine::physics::Collider* ColliderOf(const char* name) {
    return GameObject::Find(name)->GetComponent<engine::physics::Collider>();
  }
  game::Qek_ImpactParticleProcessor* processor = nullptr;
};

TEST_F(ImpactTest, TheSurfaceTagChoosesTheEffectAndTheMark) {
  struct Row {
    const char* surface;
    Vector3 point, normal;
    int material;
    std::vector<std::string> effects;
    std::set<std::string> marks;  // none: no mark
  };
  // A material of -1 stands for a body hit: it gives one of the two blood effects and no mark.
  // Where two names are listed either is accepted, as the choice between them is not fixed.
  const Row rows[] = {
      {"NearWall", {-9.9f, 1, 0}, {1, 0, 0}, 0, {"ImpactDefault"}, {"Mark/Concrete1", "Mark/Concrete2"}},
      {"MetalWall", {0, 1, -9.9f}, {0, 0, 1}, 2, {"ImpactMetal"}, {"Mark/Metal1", "Mark/Metal2"}},
      {"BloodBox", {-5, 1, -5}, {0, 1, 0}, -1, kBlood, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.surface);
    // Counted again for each row, because the effects and marks of the earlier rows are still
    // shown.
    const std::size_t effects = Shown(kEffects).size(), marks = Shown({"BulletMark"}).size();
    EXPECT_EQ(processor->ProcessAnyImpact(row.point, row.normal, ColliderOf(row.surface), nullptr), row.material);
    EXPECT_EQ(Shown(kEffects).size(), effects + 1);
    GameObject* effect = ShownAt(row.effects, row.point);
    ASSERT_NE(effect, nullptr);
    ExpectNear(effect->transform().up(), row.normal);
    EXPECT_EQ(effect->transform().parent(), nullptr);
    EXPECT_EQ(Shown({"BulletMark"}).size(), marks + (row.marks.empty() ? 0 : 1));
    if (row.marks.empty()) continue;
    // The mark stands 0.01 off the surface along the normal: for NearWall, x = -9.9 becomes -9.89.
    GameObject* mark = ShownAt({"BulletMark"}, row.point + row.normal * 0.01f);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(row.marks.count(MarkMaterial(*mark)), 1u) << MarkMaterial(*mark);
  }
}

TEST_F(ImpactTest, EffectAndMarkFollowTheObjectTheyWereGivenAsParent) {
  engine::Transform& plank = GameObject::Find("Plank")->transform();
  const Vector3 point{5, 0.525f, -5};
  // The return value is the material found from the tag, here 3 for wood, even though a parent is
  // given.
  EXPECT_EQ(processor->ProcessAnyImpact(point, Vector3::up, ColliderOf("Plank"), &plank), 3);
  GameObject* effect = ShownAt({"ImpactWood"}, point);
  GameObject* mark = ShownAt({"BulletMark"}, point + Vector3::up * 0.01f);
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(mark, nullptr);
  // Searching from position 0 matches only at the start of the name, so any of the wood marks
  // passes.
  EXPECT_EQ(MarkMaterial(*mark).rfind("Mark/Wood", 0), 0u);
  // Neither effect nor mark is touched here; they can shift by the same 2 along z only if they
  // hang under the plank.
  plank.SetPosition(plank.position() + Vector3{0, 0, 2});
  ExpectNear(effect->transform().position(), point + Vector3{0, 0, 2});
  ExpectNear(mark->transform().position(), point + Vector3{0, 0.01f, 2});
  // A parent destroyed before the mark's time takes the mark with it; the pending return then
  // finds nothing, and later hits make new marks.
  const engine::Ref<GameObject> held(mark);
  engine::Destroy(plank.gameObject());
  Frames(1);
  EXPECT_FALSE(held);
  // 610 steps of 0.1 s make 61 s, past the mark's time of about a minute, so its return comes due
  // while its object is already gone.
  Frames(610, 0.1);
  // A hit after the failed return shows that the pool still works with a dead copy behind it.
  processor->ProcessImpact({3, 0, 3}, Vector3::up, 0, nullptr);
  EXPECT_NE(ShownAt({"BulletMark"}, Vector3{3, 0.01f, 3}), nullptr);
}

TEST_F(ImpactTest, MarksAndEffectsGoBackByTimeAndAreReused) {
  const Vector3 point{0, 1, -9.9f}, normal{0, 0, 1};
  processor->ProcessImpact(point, normal, 2, nullptr);
  GameObject* effect = ShownAt({"ImpactMetal"}, point);
  GameObject* mark = ShownAt({"BulletMark"}, point + normal * 0.01f);
  ASSERT_NE(effect, nullptr);
  ASSERT_NE(mark, nullptr);
  // Turned only about its own up axis, which stays on the normal.
  ExpectNear(mark->transform().up(), normal);
  ExpectNear(mark->transform().localScale(), Vector3::one);
  // The effect's time is bracketed: still shown after 4.8 s, gone after 5.2 s.
  Frames(48, 0.1);  // 4.8 s
  EXPECT_TRUE(effect->activeSelf());
  Frames(4, 0.1);
  EXPECT_FALSE(effect->activeSelf());
  Frames(540, 0.1);  // 59.2 s
  EXPECT_TRUE(mark->activeSelf());
  // Now 60.2 s have passed, so the mark's time lies between 59.2 s and this point, far longer than
  // the effect's.
  Frames(10, 0.1);
  EXPECT_FALSE(mark->activeSelf());

  // The hits run from x = -4 to x = 3.92 in steps of 0.08, so no two marks share a place.
  const auto hundred = [&] {
    for (int i = 0; i < 100; ++i) processor->ProcessImpact({-4.0f + 0.08f * i, 1, -9.9f}, normal, 2, nullptr);
  };
  hundred();
  // These totals include returned copies. The second hundred must end with the same totals, which
  // it can do only if the pool hands out the returned copies before making new ones.
  const std::size_t effects = Copies("ImpactMetal").size(), marks = Copies("BulletMark").size();
  EXPECT_GE(marks, 100u);
  // 61 s is longer than both lifetimes, so all copies of the first hundred are back before the
  // second starts.
  Frames(610, 0.1);
  EXPECT_TRUE(Shown({"ImpactMetal", "BulletMark"}).empty());
  hundred();
  EXPECT_EQ(Copies("ImpactMetal").size(), effects);
  EXPECT_EQ(Copies("BulletMark").size(), marks);
  EXPECT_EQ(Shown({"BulletMark"}).size(), 100u);
}

TEST_F(ImpactTest, TheReceiverChecksWhatAPeerSent) {
  GameObject* go = GameObject::Create("Shooter");
  // The receiver is called as a plain method and no message is sent, so a bare object with a view
  // and a hub is enough.
  auto* view = go->AddComponent<engine::net::NetView>();
  auto* hub = go->AddComponent<game::Qek_PlayerBehaviour>();
  hub->networkView = view;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    Vector3 point;
    int material;
    std::vector<std::string> shows;  // none: nothing
  };
  // -7 is treated like -1, as a body hit. 4 is the first value past the known materials 0 to 3.
  // The row with a NaN uses material 0, so its position alone can be the reason for showing
  // nothing.
  const Row rows[] = {
      {{1, 0, 1}, -1, kBlood},          {{2, 0, 1}, -7, kBlood},          {{3, 0, 1}, 0, {"ImpactDefault"}},
      {{4, 0, 1}, 1, {"ImpactDirt"}},   {{5, 0, 1}, 2, {"ImpactMetal"}},  {{6, 0, 1}, 3, {"ImpactWood"}},
      {{7, 0, 1}, 4, {}},               {{8, 0, 1}, 99, {}},              {{nan, 0, 1}, 0, {}},
  };
  const std::size_t warnings = log().Count(engine::LogLevel::Warning);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.material);
    const std::size_t before = Shown(kEffects).size();
    hub->WeaponRaycastHit(row.point, Vector3::up, row.material);
    // The count is needed besides the search by position: a comparison with NaN is false, so
    // ShownAt could not find an effect placed there.
    EXPECT_EQ(Shown(kEffects).size(), before + (row.shows.empty() ? 0 : 1));
    if (!row.shows.empty()) {
      EXPECT_NE(ShownAt(row.shows, row.point), nullptr);
    }
  }
  // One line for the unknown materials (4 and 99) and one for the position that is not finite.
  EXPECT_EQ(log().Count(engine::LogLevel::Warning), warnings + 2);
  // The single line for unknown materials names 4, the first one received; 99 then adds no further
  // line.
  EXPECT_TRUE(log().Contains("no effect for material 4"));
}

TEST_F(ImpactTest, AShellClinksAboveItsThresholdAndGoesBackByItsNamedCall) {
  // Taken from the pool and not created directly, because the return by named call is what the
  // test is about.
  const auto take = [] {
    GameObject* go = game::PrefabPool::Instantiate(engine::Templates::Get("Shell"), {0, 2, 3},
                                                   engine::Quaternion::identity, nullptr);
    return go->GetComponent<game::Qek_WeaponShell>();
  };
  // Hands a made-up collision to the step, so no physics contact is needed; the relative velocity
  // carries the speed. The result is the number of voices on the shell's own source.
  const auto hit = [](game::Qek_WeaponShell& shell, float speed) {
    engine::physics::Collision collision;
    collision.relativeVelocity = {0, -speed, 0};
    shell.CollisionEnterStep(collision);
    return shell.GetComponent<engine::audio::AudioSource>()->voiceCount();
  };
  game::Qek_WeaponShell* shell = take();
  ASSERT_NE(shell, nullptr);
  // The threshold lies between the two speeds: 1 makes no sound and 3 makes one.
  EXPECT_EQ(hit(*shell, 1.0f), 0);
  EXPECT_EQ(hit(*shell, 3.0f), 1);
  // The first shell is still out, so this is another copy with its own source, and the voice
  // already playing does not disturb the count of 0.
  game::Qek_WeaponShell* silent = take();
  silent->impactSounds.clear();
  EXPECT_EQ(hit(*silent, 3.0f), 0);
  // Without its named call the shell would stay.
  silent->CancelInvoke(game::weapons_calls::kDestoyByPool);
  // 14.8 s, then 15.2 s after the shells were taken: the return happens in between.
  Frames(148, 0.1);
  EXPECT_TRUE(shell->gameObject().activeSelf());
  Frames(4, 0.1);
  EXPECT_FALSE(shell->gameObject().activeSelf());
  EXPECT_TRUE(silent->gameObject().activeSelf());
}

TEST_F(ImpactTest, TheContentCoversEveryMaterialAndEveryBodyPart) {
  auto* simple = dynamic_cast<game::Qek_SimpleImpactProcessor*>(processor);
  ASSERT_NE(simple, nullptr);
  // Materials 0 to 3 index both lists, so fewer than four entries would leave a material without
  // an effect or a mark.
  ASSERT_GE(simple->impactParticles.size(), 4u);
  ASSERT_GE(simple->bulletMarksMaterials.size(), 4u);
  for (std::size_t m = 0; m < 4; ++m) {
    ASSERT_FALSE(simple->bulletMarksMaterials[m].materials.empty()) << m;
    // Mark materials are held by name, so each name is looked up here; a wrong one would otherwise
    // show only when a hit happened to choose it.
    for (const auto& material : simple->bulletMarksMaterials[m].materials) {
      EXPECT_NE(engine::render::Material::Find(material.refName()), nullptr) << material.refName();
    }
  }
  // Surface and body effects are gathered in one list because both need the timed component
  // checked below.
  std::vector<engine::TemplateRef> effects = simple->impactParticles;
  effects.insert(effects.end(), simple->enemyImpactParticles.begin(), simple->enemyImpactParticles.end());
  EXPECT_FALSE(simple->enemyImpactParticles.empty());
  for (const engine::TemplateRef& effect : effects) {
    GameObject* prototype = effect.prototype();
    ASSERT_NE(prototype, nullptr) << effect.refName();
    EXPECT_NE(prototype->GetComponent<game::Qek_DestroyTimed>(), nullptr) << effect.refName();
  }
  GameObject* player = engine::Templates::Get("MPlayer3").prototype();
  ASSERT_NE(player, nullptr);
  const auto bodies = player->GetComponentsInChildren<game::Qek_ThirdPersonModernPlayerModel>(true);
  ASSERT_FALSE(bodies.empty());
  for (const game::Qek_ThirdPersonModernPlayerModel* body : bodies) {
    SCOPED_TRACE(body->gameObject().name());
    ASSERT_EQ(body->raycastColliders.size(), 11u);
    for (std::size_t i = 0; i < body->raycastColliders.size(); ++i) {
      const engine::physics::Collider* collider = body->raycastColliders[i].get();
      ASSERT_NE(collider, nullptr);
      const auto* hitbox = collider->GetComponent<game::Qek_PlayerDamageMultiplier>();
      ASSERT_NE(hitbox, nullptr) << i;
      // The stored id must equal the collider's index, since the same number selects the rigid
      // body of that part. A reordered list would pair a hit with the wrong part.
      EXPECT_EQ(hitbox->ragdollId, static_cast<int>(i));
      ASSERT_LT(static_cast<std::size_t>(hitbox->ragdollId), body->rigidbodies.size());
      EXPECT_EQ(&body->rigidbodies[i]->gameObject(), &collider->gameObject());
      // Index 2 counts double, 0 and 1 count once, and 3 to 10 count three quarters: a hit of 100
      // becomes 200, 100 or 75.
      EXPECT_FLOAT_EQ(hitbox->damageMultiplier, i == 2 ? 2.0f : i < 2 ? 1.0f : 0.75f) << i;
    }
  }
}

}  // namespace
}  // namespace weapons_test

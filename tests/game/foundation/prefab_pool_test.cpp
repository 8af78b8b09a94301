/*
 * Checks a pool that hands out copies of templates and takes them back for reuse. A take gives the
 * earliest made free copy of that template, or makes a new one; a return switches the copy off, at
 * once or after a delay. The pool appears with the first take and survives scene loads, which is
 * also when it brings its lists up to date. The tests compare raw pointers to tell a reused copy
 * from a new one, and hold a Ref where an object may be destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "foundation_fixture.h"
#include "game/foundation/prefab_pool.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::SceneManager;
using engine::Templates;
using game::PrefabPool;

// Asks for its own timed return whenever it is switched on, as self-removing effects do.
class ReturnsItself : public engine::Behaviour {
  BC_COMPONENT(ReturnsItself, engine::Behaviour)

 public:
  // Runs inside Instantiate, for a new copy and for a reused one, so the pool gets this return
  // while it is still handing the copy out.
  void EnableStep() override { PrefabPool::Destroy(gameObject(), 1.0f); }
};

std::shared_ptr<engine::AppContent> PoolContent() {
  auto content = std::make_shared<engine::AppContent>();
  content->AddTemplate("Spark", [] {
    GameObject* spark = GameObject::Create("Spark");
    spark->AddComponent<ReturnsItself>();
    return spark;
  });
  content->AddTemplate("Bullet", [] { return GameObject::Create("Bullet"); });
  content->AddTemplate("Shell", [] { return GameObject::Create("Shell"); });
  content->AddScene("Street", [] { GameObject::Create("Lamp"); });
  // Being empty, it lets a load remove the old scene's objects without adding new ones.
  content->AddScene("Garage", [] {});
  content->AddScene("WithPool", [] { GameObject::Create("Other pool")->AddComponent<PrefabPool>(); });
  return content;
}

class PrefabPoolTest : public DeviceTest {
 protected:
  PrefabPoolTest() : DeviceTest(PoolContent()) {}
  engine::TemplateRef bullet_ = engine::TemplateRef("Bullet");
  engine::TemplateRef shell_ = engine::TemplateRef("Shell");
  // Counts the copies made from a template, whether in use or free. The lists are keyed by the
  // template's prototype.
  std::size_t Copies(const engine::TemplateRef& t) { return PrefabPool::entrys()[Ref<GameObject>(t.prototype())].size(); }
};

TEST_F(PrefabPoolTest, ATakeReusesTheFirstReturnedCopy) {
  EXPECT_EQ(PrefabPool::Instance(), nullptr);
  GameObject* a = PrefabPool::Instantiate(bullet_);
  ASSERT_NE(PrefabPool::Instance(), nullptr);
  EXPECT_EQ(PrefabPool::Instance()->gameObject().name(), "PrefabPool");
  GameObject* b = PrefabPool::Instantiate(bullet_);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->activeSelf() && b->activeSelf());
  EXPECT_EQ(Copies(bullet_), 2u);

  PrefabPool::Destroy(bullet_, *a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(a->transform().parent(), &PrefabPool::Instance()->transform());

  GameObject* holder = GameObject::Create("holder");
  // Away from the origin, so a position taken as local would end at (11, 2, 3) and fail the check.
  holder->transform().SetPosition({10, 0, 0});
  const engine::Quaternion turn = engine::Quaternion::Euler({0, 90, 0});
  GameObject* c = PrefabPool::Instantiate(bullet_, {1, 2, 3}, turn, &holder->transform());
  EXPECT_EQ(c, a);
  EXPECT_TRUE(c->activeSelf());
  EXPECT_EQ(c->transform().parent(), &holder->transform());
  EXPECT_LT(engine::Vector3::Distance(c->transform().position(), {1, 2, 3}), 1e-4f);
  EXPECT_TRUE(engine::Quaternion::Angle(c->transform().rotation(), turn) < 0.01f);
  EXPECT_EQ(Copies(bullet_), 2u);
  // Nothing is free here, and GetObject makes no new copy.
  EXPECT_EQ(PrefabPool::GetObject(*bullet_.prototype()), nullptr);
}

// Returned copies come back earliest made first, whatever the order of their returns; a copy
// returned twice is handed out once, and one its user switched back on is not handed out.
TEST_F(PrefabPoolTest, ReturnedCopiesComeBackEarliestMadeFirst) {
  GameObject* a = PrefabPool::Instantiate(bullet_);
  GameObject* b = PrefabPool::Instantiate(bullet_);
  GameObject* c = PrefabPool::Instantiate(bullet_);
  PrefabPool::Destroy(*c);
  PrefabPool::Destroy(bullet_, *a);
  // a is returned twice, and c before it. The takes below give a, then c; b is still in use, so
  // the third has to make d.
  PrefabPool::Destroy(*a);
  EXPECT_EQ(PrefabPool::Instantiate(bullet_), a);
  EXPECT_EQ(PrefabPool::Instantiate(bullet_), c);
  GameObject* d = PrefabPool::Instantiate(bullet_);
  EXPECT_TRUE(d != a && d != b && d != c);
  EXPECT_EQ(Copies(bullet_), 4u);

  PrefabPool::Destroy(*b);
  b->SetActive(true);  // its user took it back without the pool
  PrefabPool::Destroy(*d);
  EXPECT_EQ(PrefabPool::Instantiate(bullet_), d);
  EXPECT_EQ(PrefabPool::GetObject(*bullet_.prototype()), nullptr);
}

// City pedestrians and cars go back by being switched off, never through Destroy: such a
// copy is free too, earliest made first; one switched off while its parent was already off
// raises no hook and is found at the next scene load.
TEST_F(PrefabPoolTest, ACopyItsUserSwitchesOffIsReused) {
  GameObject* ring = GameObject::Create("Ring");
  // Lets the ring and the copies under it live through the scene load below.
  engine::KeepAcrossLoads(*ring);
  GameObject* a = PrefabPool::Instantiate(bullet_, {}, engine::Quaternion::identity, &ring->transform());
  GameObject* b = PrefabPool::Instantiate(bullet_, {}, engine::Quaternion::identity, &ring->transform());
  GameObject* c = PrefabPool::Instantiate(bullet_, {}, engine::Quaternion::identity, &ring->transform());
  c->SetActive(false);
  a->SetActive(false);
  // GetObject only looks: the Instantiate after it still gets a.
  EXPECT_EQ(PrefabPool::GetObject(*bullet_.prototype()), a);
  EXPECT_EQ(PrefabPool::Instantiate(bullet_), a);
  EXPECT_EQ(PrefabPool::Instantiate(bullet_), c);

  ring->SetActive(false);  // b only goes off with its parent: still in use
  EXPECT_EQ(PrefabPool::GetObject(*bullet_.prototype()), nullptr);
  b->SetActive(false);
  ring->SetActive(true);
  ASSERT_TRUE(SceneManager::LoadScene("Garage"));
  EXPECT_EQ(PrefabPool::Instantiate(bullet_), b);
  EXPECT_EQ(Copies(bullet_), 3u);
}

TEST_F(PrefabPoolTest, AReturnThatNoListHoldsDestroys) {
  GameObject* pooled = PrefabPool::Instantiate(bullet_);
  GameObject* wrong = PrefabPool::Instantiate(bullet_);
  GameObject* stranger = GameObject::Create("stranger");
  // A Ref turns false once its object is destroyed, which the raw pointers cannot show.
  const Ref<GameObject> pooledRef(pooled), wrongRef(wrong), strangerRef(stranger);

  PrefabPool::Destroy(*stranger);
  // The named template decides: the copy is destroyed even though the list for Bullet does hold
  // it.
  PrefabPool::Destroy(shell_, *wrong);  // another template's list does not hold it
  PrefabPool::Destroy(*pooled);         // without a template: found in its list
  Frames(1);
  EXPECT_FALSE(strangerRef);
  EXPECT_FALSE(wrongRef);
  ASSERT_TRUE(pooledRef);
  EXPECT_FALSE(pooled->activeSelf());
}

TEST_F(PrefabPoolTest, ADelayedReturnLeavesACopyThatWasTakenAgain) {
  const struct {
    const char* name;
    bool takenAgain;
  } cases[] = {{"untouched", false}, {"returned and taken again", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* copy = PrefabPool::Instantiate(bullet_);
    PrefabPool::Destroy(*copy, 2.0f);
    Frames(50);  // 1 s
    EXPECT_TRUE(copy->activeSelf());
    if (c.takenAgain) {
      PrefabPool::Destroy(*copy);
      ASSERT_EQ(PrefabPool::Instantiate(bullet_), copy);
    }
    // Now 2.1 s have passed. A copy returned and taken again at 1 s is in a new use, which the old
    // request must not end.
    Frames(55);  // past 2 s
    EXPECT_EQ(copy->activeSelf(), c.takenAgain);
    PrefabPool::Destroy(*copy);
  }
}

TEST_F(PrefabPoolTest, AReturnAskedForByACopysOwnEnableBelongsToThatTake) {
  const engine::TemplateRef spark("Spark");
  for (const char* take : {"made anew", "taken again"}) {
    SCOPED_TRACE(take);
    GameObject* copy = PrefabPool::Instantiate(spark);
    ASSERT_NE(copy, nullptr);
    // 45 frames are 0.9 s, short of the 1 s asked for; ten more make 1.1 s. The second pass
    // measures the reused copy's own request.
    Frames(45);  // 0.9 s
    EXPECT_TRUE(copy->activeSelf());
    Frames(10);
    EXPECT_FALSE(copy->activeSelf());
  }
  // One copy in all proves that the second pass reused the first.
  EXPECT_EQ(Copies(spark), 1u);
}

TEST_F(PrefabPoolTest, ASceneLoadDropsCopiesThatWentWithTheirScene) {
  ASSERT_TRUE(SceneManager::LoadScene("Street"));
  GameObject* lamp = GameObject::Find("Lamp");
  ASSERT_NE(lamp, nullptr);
  // Placed under the lamp, this copy is destroyed with Street, while the returned one waits under
  // the pool.
  GameObject* inUse = PrefabPool::Instantiate(bullet_, {0, 0, 0}, engine::Quaternion::identity, &lamp->transform());
  GameObject* returned = PrefabPool::Instantiate(bullet_);
  PrefabPool::Destroy(*returned);
  const Ref<GameObject> inUseRef(inUse);
  PrefabPool* pool = PrefabPool::Instance();

  ASSERT_TRUE(SceneManager::LoadScene("Garage"));
  EXPECT_FALSE(inUseRef);
  EXPECT_EQ(PrefabPool::Instance(), pool);  // the pool survives the load, free copies with it
  EXPECT_EQ(Copies(bullet_), 1u);
  EXPECT_EQ(PrefabPool::Instantiate(bullet_), returned);
  // The only live copy is out, so this take makes a second; the destroyed one no longer counts.
  PrefabPool::Instantiate(bullet_);
  EXPECT_EQ(Copies(bullet_), 2u);
}

TEST_F(PrefabPoolTest, APoolInANewSceneGivesWayToTheFirst) {
  PrefabPool* first = PrefabPool::Create();
  // Create leaves a CleanUp call pending, looked up here by its name.
  EXPECT_TRUE(first->IsInvoking("CleanUp"));
  ASSERT_TRUE(SceneManager::LoadScene("WithPool"));
  // The frame lets the second pool's destruction take effect before the count.
  Frames(1);
  EXPECT_EQ(PrefabPool::Instance(), first);
  EXPECT_EQ(engine::FindAll<PrefabPool>().size(), 1u);
  EXPECT_EQ(GameObject::Find("Other pool"), nullptr);
}

}  // namespace
}  // namespace foundation_test

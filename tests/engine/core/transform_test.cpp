// Transform poses, conversions, parenting and hierarchy order.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "hooks_fixture.h"

namespace hooks_test {
namespace {

// std::remainder gives the signed distance to the nearest multiple of 360, so angles on either
// side of the wrap count as close: 359.9995 against 0 is -0.0005, not 359.9995.
bool AngleNear(float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)) < 1e-3f; }

// The range needs its own check because AngleNear ignores whole turns: it would accept -30 for
// 330, or 360 for 0.
void ExpectAngles(Vector3 got, Vector3 want) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(got[i] >= 0.0f && got[i] < 360.0f) << "axis " << i << " = " << got[i];
    EXPECT_TRUE(AngleNear(got[i], want[i])) << "axis " << i << ": " << got[i] << " vs " << want[i];
  }
}

void ExpectNear(Vector3 got, Vector3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

using TransformTest = DeviceTest;

TEST_F(TransformTest, EulerAnglesReadBackInZeroTo360) {
  struct Case {
    Vector3 set, read;
  };
  const Case cases[] = {
      {{-30, 0, 0}, {330, 0, 0}},   {{0, -90, 0}, {0, 270, 0}},     {{10, 20, 30}, {10, 20, 30}},
      {{0, 360, 0}, {0, 0, 0}},     {{0, 0, -45}, {0, 0, 315}},     {{-10, -20, -30}, {350, 340, 330}},
      {{0, 450, 0}, {0, 90, 0}},
  };
  GameObject* parent = GameObject::Create("Parent");
  GameObject* go = GameObject::Create("Go");
  go->transform().SetParent(&parent->transform());
  // The turned parent makes world and local angles differ by 90 degrees of yaw. A setter or getter
  // that mixed up the two spaces would then miss the expected values, which are shared because
  // each setter is read back through its own getter.
  parent->transform().SetEulerAngles({0, 90, 0});
  for (const Case& c : cases) {
    go->transform().SetEulerAngles(c.set);
    ExpectAngles(go->transform().eulerAngles(), c.read);
    go->transform().SetLocalEulerAngles(c.set);
    ExpectAngles(go->transform().localEulerAngles(), c.read);
  }
}

TEST_F(TransformTest, SetParentKeepsWorldOrLocalPose) {
  struct Case {
    // True recomputes the local pose so that the child stays put in the world; false keeps the
    // local numbers and lets the child jump.
    bool keepWorld;
    Vector3 localPos, worldPos, worldEuler, lossy;
  };
  // Parent at (1,2,3), yawed 90 degrees right, scaled 2; the child starts at (5,0,0).
  const Case cases[] = {
      {true, {1.5f, -1.0f, 2.0f}, {5, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {false, {5, 0, 0}, {1, 2, -7}, {0, 90, 0}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepWorld);
    GameObject* parent = GameObject::Create("Parent");
    parent->transform().SetPosition({1, 2, 3});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("Child");
    child->transform().SetPosition({5, 0, 0});
    // A 90 degree yaw turns local +z to world +x and local +x to world -z. Keeping the world pose,
    // the offset (5,0,0) - (1,2,3) = (4,-2,-3) is turned back to (3,-2,4) and halved to
    // (1.5,-1,2). Keeping the local pose, (5,0,0) is doubled and turned to (0,0,-10), and adding
    // the parent's position gives (1,2,-7).
    child->transform().SetParent(&parent->transform(), c.keepWorld);
    ExpectNear(child->transform().localPosition(), c.localPos);
    ExpectNear(child->transform().position(), c.worldPos);
    ExpectAngles(child->transform().eulerAngles(), c.worldEuler);
    ExpectNear(child->transform().lossyScale(), c.lossy);
    // And back out, keeping the world pose.
    const Vector3 world = child->transform().position();
    // With no parent the local pose is the world pose, so the local scale must now take the value
    // lossyScale had.
    child->transform().SetParent(nullptr);
    ExpectNear(child->transform().localPosition(), world);
    ExpectNear(child->transform().localScale(), c.lossy);
  }
}

TEST_F(TransformTest, ConversionsAgreeWithEachOtherAndWithMatrices) {
  GameObject* a = GameObject::Create("A");
  a->transform().SetPosition({3, -1, 2});
  a->transform().SetEulerAngles({20, 40, 60});
  a->transform().SetLocalScale({2, 3, 0.5f});
  GameObject* b = GameObject::Create("B");
  // A child turned inside a parent with unequal scales (2, 3, 0.5) is skewed in the world, which
  // no single position, rotation and scale can describe. The conversions agree only if each level
  // of the hierarchy is applied, and undone, in its own order.
  b->transform().SetParent(&a->transform(), false);
  b->transform().SetLocalPosition({1, 2, 3});
  b->transform().SetLocalEulerAngles({0, -30, 10});
  Transform& t = b->transform();

  const Vector3 p{0.5f, -2.0f, 4.0f};
  ExpectNear(t.InverseTransformPoint(t.TransformPoint(p)), p);
  ExpectNear(t.localToWorldMatrix().MultiplyPoint3x4(p), t.TransformPoint(p));
  ExpectNear(t.worldToLocalMatrix().MultiplyPoint3x4(t.TransformPoint(p)), p);
  ExpectNear(t.TransformPoint(Vector3::zero), t.position());
  // Directions ignore scale and position; vectors ignore only position.
  EXPECT_NEAR(t.TransformDirection(Vector3::forward).magnitude(), 1.0f, 1e-5f);
  ExpectNear(t.InverseTransformDirection(t.TransformDirection(p)), p);
  ExpectNear(t.InverseTransformVector(t.TransformVector(p)), p);
  // Subtracting two converted points cancels the position, which leaves exactly what
  // TransformVector should give.
  ExpectNear(t.TransformVector(p), t.TransformPoint(p) - t.TransformPoint(Vector3::zero));
}

// Dividing by a scale of 0 would give infinity or NaN. The flattened axis reads 0 instead, so
// (3,4,5) becomes (0,4,5) both through the point conversion and through the matrix.
TEST_F(TransformTest, ZeroScaleInvertsToZero) {
  GameObject* flat = GameObject::Create("Flat");
  flat->transform().SetLocalScale({0, 1, 1});
  const Vector3 local = flat->transform().InverseTransformPoint({3, 4, 5});
  ExpectNear(local, {0, 4, 5});
  const Vector3 m = flat->transform().worldToLocalMatrix().MultiplyPoint3x4({3, 4, 5});
  ExpectNear(m, {0, 4, 5});
  GameObject* child = GameObject::Create("Child");
  // Keeping the child's world scale of 1 under an x scale of 0 has no solution, so its local x
  // scale also falls back to 0.
  child->transform().SetParent(&flat->transform());
  const Vector3 s = child->transform().localScale();
  EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
  EXPECT_EQ(s.x, 0.0f);
}

TEST_F(TransformTest, MotionHelpers) {
  Transform& t = GameObject::Create("T")->transform();
  t.LookAt(Vector3{1, 0, 0});
  ExpectNear(t.forward(), {1, 0, 0});
  ExpectAngles(t.eulerAngles(), {0, 90, 0});
  t.SetPosition({1, 0, 0});
  // Each step starts from the pose the last one left. Without this reset the 90 degrees from
  // LookAt would remain, and the orbit below, which turns the object as well as moving it, would
  // end at 180.
  t.SetRotation(Quaternion::identity);
  t.RotateAround(Vector3::zero, Vector3::up, 90);
  ExpectNear(t.position(), {0, 0, -1});
  ExpectAngles(t.eulerAngles(), {0, 90, 0});
  // After the 90 degree yaw forward is world +x, so (0,0,-1) becomes (2,0,-1).
  t.Translate({0, 0, 2});  // along its own forward
  ExpectNear(t.position(), {2, 0, -1});
  t.Rotate({0, 90, 0}, Space::World);
  ExpectAngles(t.eulerAngles(), {0, 180, 0});
}

TEST_F(TransformTest, ChildrenOrderFindAndRefusedCycles) {
  GameObject* a = GameObject::Create("A");
  auto child = [&](const char* name, GameObject* parent) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&parent->transform());
    return go;
  };
  GameObject* b = child("B", a);
  GameObject* b2 = child("B2", a);
  GameObject* b3 = child("B3", a);
  GameObject* c = child("C", b);
  c->SetActive(false);

  EXPECT_EQ(a->transform().childCount(), 3);
  EXPECT_EQ(b3->transform().GetSiblingIndex(), 2);
  b3->transform().SetAsFirstSibling();
  EXPECT_EQ(a->transform().GetChild(0), &b3->transform());
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
  b3->transform().SetSiblingIndex(99);  // clamps
  EXPECT_EQ(b3->transform().GetSiblingIndex(), 2);
  // An index past the last child gives null and an error in the log, whereas SetSiblingIndex above
  // quietly clamps.
  EXPECT_EQ(a->transform().GetChild(3), nullptr);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "out of range"));

  // Roots are ordered too: the scene's roots list.
  GameObject* other = GameObject::Create("Other");
  // A is the root at index 0; the B and C objects have parents and so don't count as roots.
  EXPECT_EQ(other->transform().GetSiblingIndex(), 1);
  other->transform().SetAsFirstSibling();
  EXPECT_EQ(SceneManager::ActiveScene().roots().front(), other);

  EXPECT_EQ(a->transform().Find("B/C"), &c->transform()) << "inactive children are found";
  EXPECT_EQ(a->transform().Find("B2"), &b2->transform());
  EXPECT_EQ(a->transform().Find("B/X"), nullptr);
  // Find matches direct children, with a slash for each level down, so the grandchild C needs its
  // full path.
  EXPECT_EQ(a->transform().Find("C"), nullptr);

  // C lies below A, so this would close a loop. The call is refused with an error and A stays a
  // root.
  a->transform().SetParent(&c->transform());
  EXPECT_TRUE(log().Contains(LogLevel::Error, "inside its own hierarchy"));
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_TRUE(c->transform().IsChildOf(a->transform()));

  EXPECT_EQ(a->ToString(), "A");
  EXPECT_EQ(a->AddComponent<Probe>()->ToString(), "A (Probe)");
}

// Notes the names of the transforms it hears of (once each: one write may report a
// transform more than once).
struct MoveNotes final : TransformWatcher {
  std::vector<std::string> moved;
  std::vector<std::string> gone;
  // Names are copied on the spot, so the notes stay readable after a transform is freed.
  void TransformMoved(Transform& t) override { moved.push_back(t.gameObject().name()); }
  void TransformGone(Transform& t) override { gone.push_back(t.gameObject().name()); }
  // Hands over the names noted since the last call, in order of first mention. The exchange
  // empties moved, so each check sees just the writes made after the previous one.
  std::vector<std::string> Take() {
    std::vector<std::string> once;
    for (std::string& name : std::exchange(moved, {})) {
      if (std::find(once.begin(), once.end(), name) == once.end()) once.push_back(std::move(name));
    }
    return once;
  }
};

TEST_F(TransformTest, AWatcherHearsOfWritesToItsTransformsAndToEveryoneAboveThem) {
  using Names = std::vector<std::string>;
  // The transforms hold a pointer to this local. By the end of the test Mid is unwatched and Leaf
  // freed, so neither can still call it.
  MoveNotes notes;
  GameObject* root = GameObject::Create("Root");
  GameObject* mid = GameObject::Create("Mid");
  GameObject* leaf = GameObject::Create("Leaf");
  GameObject* other = GameObject::Create("Other");
  mid->transform().SetParent(&root->transform());
  leaf->transform().SetParent(&mid->transform());
  leaf->transform().SetWatcher(&notes);
  mid->transform().SetWatcher(&notes);

  root->transform().SetLocalPosition({1, 0, 0});
  // Root moved but isn't watched, so it isn't named. Mid comes before Leaf although Leaf was
  // watched first: notices run from parent to child.
  EXPECT_EQ(notes.Take(), (Names{"Mid", "Leaf"}));
  leaf->transform().Rotate(Vector3{0, 10, 0});
  EXPECT_EQ(notes.Take(), (Names{"Leaf"}));
  other->transform().SetLocalScale({2, 2, 2});
  EXPECT_EQ(notes.Take(), Names{});

  // Moved under another parent, the leaf hears of its new ancestors and not of the old ones.
  leaf->transform().SetParent(&other->transform());
  EXPECT_EQ(notes.Take(), (Names{"Leaf"}));
  other->transform().SetPosition({0, 3, 0});
  EXPECT_EQ(notes.Take(), (Names{"Leaf"}));
  root->transform().SetLocalPosition({2, 0, 0});
  EXPECT_EQ(notes.Take(), (Names{"Mid"}));

  // Unwatched, nothing; a watched transform that is freed says so.
  mid->transform().SetWatcher(nullptr);
  root->transform().SetLocalPosition({3, 0, 0});
  EXPECT_EQ(notes.Take(), Names{});
  // Leaf is now a child of Other and is freed along with it. The frame is run before the check so
  // that the destruction has taken place.
  Destroy(other);
  Frames(1);
  // Take doesn't empty gone, so this covers the whole test: taking the watcher off Mid was not
  // reported as a loss.
  EXPECT_EQ(notes.gone, (Names{"Leaf"}));
  root->transform().SetLocalPosition({4, 0, 0});
  EXPECT_EQ(notes.Take(), Names{});
}

}  // namespace
}  // namespace hooks_test

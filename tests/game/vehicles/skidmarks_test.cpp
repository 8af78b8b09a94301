/*
 * Checks the store of skid mark sections and the mesh built from it, first fed by hand and then by
 * cars on the test track. AddSkidMark takes the number of a trail's previous section and returns
 * the number to pass in next time, with -1 standing for no trail. Sections of all trails share one
 * ring, and a later frame turns the links still held there into quads. The car tests follow the
 * same links through each wheel's lastSkidmark.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "car_fixture.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_skidmarks.h"
#include "game/vehicles/tyx_wheel_collider.h"
#include "vehicles_fixture.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using game::Tyx_Skidmarks;

// Puts one marks component on an object of its own. The MeshFilter goes on first so that the
// component can find it; mesh() reads through that filter, and the tests call it after at least
// one frame has run.
class SkidmarksTest : public VehiclesTest {
 protected:
  SkidmarksTest() {
    GameObject* object = GameObject::Create("Skidmarks");
    object->AddComponent<engine::render::MeshFilter>();
    marks_ = object->AddComponent<Tyx_Skidmarks>();
  }
  Tyx_Skidmarks& marks() { return *marks_; }
  engine::render::Mesh& mesh() { return *marks_->meshFilter->mesh(); }
  // A straight trail along +z on flat ground, `count` sections `spacing` apart, from `z0`.
  int Trail(int count, float x = 0.0f, float spacing = 0.5f, float z0 = 0.0f) {
    // Starting from -1 opens a new trail, and passing each result to the next call links the
    // sections. On an empty store Trail(3) returns 2, with the links -1, 0 and 1. The default
    // spacing of 0.5 m is above the minimum distance, so no section is dropped.
    int last = -1;
    for (int i = 0; i < count; ++i) {
      last = marks().AddSkidMark({x, 0.0f, z0 + spacing * static_cast<float>(i)}, Vector3::up, 0.5f, last);
    }
    return last;
  }

 private:
  Tyx_Skidmarks* marks_ = nullptr;
};

TEST_F(SkidmarksTest, AddingSections) {
  // A negative intensity adds nothing; one above 1 is stored as 1.
  EXPECT_EQ(marks().AddSkidMark(Vector3::zero, Vector3::up, -0.1f, -1), -1);
  // A refused mark must not use up a number either, which is why the next accepted one gets 0.
  EXPECT_EQ(marks().numMarks, 0);
  const int first = marks().AddSkidMark(Vector3::zero, Vector3::up, 1.7f, -1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(marks().Section(0).intensity, 1.0f);
  // A trail of one section has no edges yet.
  EXPECT_EQ(marks().Section(0).posl, Vector3::zero);
  EXPECT_EQ(marks().Section(0).posr, Vector3::zero);

  // Closer than √0.05 m to the trail's last section (section 0 too) adds nothing.
  EXPECT_EQ(marks().AddSkidMark({0.0f, 0.0f, 0.2f}, Vector3::up, 0.5f, first), first);
  // 0.2 m is under √0.05, about 0.224 m, so the call hands back the section it was given and the
  // trail stays open.
  EXPECT_EQ(marks().numMarks, 1);

  // The second section sets the edges and the tangent of both, lifted along the normal.
  const int second = marks().AddSkidMark({0.0f, 0.0f, 1.0f}, Vector3::up, 0.5f, first);
  EXPECT_EQ(second, 1);
  const auto& a = marks().Section(first);
  const auto& b = marks().Section(second);
  // The normal is up, so the lift shows as 0.02 in y, on the centre and on both edges alike.
  EXPECT_EQ(b.pos, (Vector3{0.0f, 0.02f, 1.0f}));
  EXPECT_EQ(b.lastIndex, first);
  // cross(+z, up) is -x: the left edge lies at -x.
  EXPECT_EQ(b.posl, (Vector3{-0.1375f, 0.02f, 1.0f}));
  // Each edge lies 0.1375 m from the centre, which makes the mark 0.275 m wide.
  EXPECT_EQ(b.posr, (Vector3{0.1375f, 0.02f, 1.0f}));
  // Section 0 borrows the direction of the new link but keeps its own place, hence z stays 0.
  EXPECT_EQ(a.posl, (Vector3{-0.1375f, 0.02f, 0.0f}));
  EXPECT_EQ(a.posr, (Vector3{0.1375f, 0.02f, 0.0f}));
  // The tangent holds the direction towards the left edge, with w at 1.
  EXPECT_EQ(a.tangent, (engine::Vector4{-1.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(b.tangent, a.tangent);
  // Further than the minimum from a later section: added.
  EXPECT_EQ(marks().AddSkidMark({0.0f, 0.0f, 1.0f + 0.23f}, Vector3::up, 0.5f, second), 2);
}

TEST_F(SkidmarksTest, TheMeshHasOneQuadPerLiveLinkInItsOrder) {
  Trail(3, 0.0f);
  Trail(1, 5.0f);  // one section: no quad
  Frames(1);
  // Three sections make two links, 0 to 1 and 1 to 2, at four vertices each.
  ASSERT_EQ(mesh().vertexCount(), 8);
  const std::vector<int> triangles = mesh().triangles();
  // A quad's corners come in the order older left, older right, newer left, newer right. Both
  // triangles wind the same way, or one half would be culled, and the second quad is the first
  // with 4 added to each index.
  EXPECT_EQ(triangles, (std::vector<int>{0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5}));
  const auto& s1 = marks().Section(1);
  const auto& s2 = marks().Section(2);
  EXPECT_EQ(mesh().vertices()[4], s1.posl);
  EXPECT_EQ(mesh().vertices()[5], s1.posr);
  EXPECT_EQ(mesh().vertices()[6], s2.posl);
  EXPECT_EQ(mesh().vertices()[7], s2.posr);
  // k is the quad and v its corner. The texture's first coordinate runs from the left edge to the
  // right and the second from the older section to the newer, so each link shows the whole
  // texture.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(mesh().uv()[4 * k + 0], (engine::Vector2{0.0f, 0.0f}));
    EXPECT_EQ(mesh().uv()[4 * k + 1], (engine::Vector2{1.0f, 0.0f}));
    EXPECT_EQ(mesh().uv()[4 * k + 2], (engine::Vector2{0.0f, 1.0f}));
    EXPECT_EQ(mesh().uv()[4 * k + 3], (engine::Vector2{1.0f, 1.0f}));
    for (int v = 0; v < 4; ++v) {
      const engine::Color c = mesh().colors()[4 * k + v];
      // The vertices are black, and the alpha carries the intensity of 0.5 that Trail passes in.
      EXPECT_EQ(c.r + c.g + c.b, 0.0f);
      EXPECT_EQ(c.a, 0.5f);
    }
  }
  ASSERT_EQ(mesh().normals().size(), 8u);
  ASSERT_EQ(mesh().tangents().size(), 8u);
}

TEST_F(SkidmarksTest, TheMeshIsRebuiltOnlyAfterAMarkWasAdded) {
  const int last = Trail(2);
  Frames(1);
  ASSERT_EQ(mesh().vertexCount(), 4);
  mesh().Clear();  // a rebuild would bring the quad back
  Frames(2);
  EXPECT_EQ(mesh().vertexCount(), 0);
  marks().AddSkidMark({0.0f, 0.0f, 3.0f}, Vector3::up, 0.5f, last);
  Frames(1);
  // The new section lies 2.5 m past the last one at 0.5 m, so it is accepted. The rebuild covers
  // the older link too, which gives 8 vertices and not 4.
  EXPECT_EQ(mesh().vertexCount(), 8);
}

TEST_F(SkidmarksTest, TheRingKeepsTheNewestSectionsAndDropsLinksToOverwrittenOnes) {
  // 11 trails of 100 sections: 1100 in all, the oldest 76 overwritten.
  for (int t = 0; t < 11; ++t) Trail(100, static_cast<float>(t) * 2.0f, 0.5f);
  // The count goes on past the 1024 slots of the ring, so section numbers stay unique while slots
  // are reused.
  EXPECT_EQ(marks().numMarks, 1100);
  int liveLinks = 0;
  // The live numbers run from numMarks - maxMarks to numMarks - 1, here 76 to 1099.
  for (int n = marks().numMarks - marks().maxMarks; n < marks().numMarks; ++n) {
    const int predecessor = marks().Section(n).lastIndex;
    // The bound is strict: section 77 follows 76, which is still in the ring, yet 76 > 76 fails
    // and the link is not counted.
    if (predecessor != -1 && predecessor > marks().numMarks - marks().maxMarks) ++liveLinks;
  }
  // Sections 76 and 77 follow predecessors of number 1100 - 1024 = 76 or less, and the ten
  // trail starts among the live ones follow none.
  EXPECT_EQ(marks().Section(76).lastIndex, 75);
  // The starts among the live sections are 100, 200 and so on up to 1000. That leaves 1012 links,
  // so the mesh below has 4048 vertices and 6072 indices.
  EXPECT_EQ(liveLinks, 1024 - 2 - 10);
  Frames(1);
  EXPECT_EQ(mesh().vertexCount(), 4 * liveLinks);
  EXPECT_EQ(mesh().triangles().size(), static_cast<std::size_t>(6 * liveLinks));
}

// The mesh vertices equal the stored section positions, so an object standing elsewhere would draw
// the marks displaced by its own position.
TEST_F(SkidmarksTest, TheObjectStandsAtTheOrigin) {
  GameObject* object = GameObject::Create("Placed");
  object->transform().SetPosition({3.0f, 1.0f, -2.0f});
  object->AddComponent<engine::render::MeshFilter>();
  object->AddComponent<Tyx_Skidmarks>();
  Frames(1);
  EXPECT_EQ(object->transform().position(), Vector3::zero);
}


// --- The wheels' marks on the test track -----------------------------------------------------------

class SkidmarkWheelsTest : public CarTest {
 protected:
  static std::vector<game::Tyx_WheelCollider*> Wheels(game::Tyx_CarControllerV3& car) {
    return {car.FrontLeftWheelCollider.get(), car.FrontRightWheelCollider.get(), car.RearLeftWheelCollider.get(),
            car.RearRightWheelCollider.get()};
  }
};

TEST_F(SkidmarkWheelsTest, AHandbrakeTurnDrawsATrailPerRearWheelThatEndsWithTheSkid) {
  game::Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  // The rear wheels write to one shared store, so the one taken from the left wheel serves to look
  // up sections of either.
  Tyx_Skidmarks* marks = car->RearLeftWheelCollider->skidmarks.get();
  ASSERT_NE(marks, nullptr);
  car->gasInput = 1.0f;
  ASSERT_TRUE(FramesUntil([&] { return car->speed >= 60.0f; }));
  // The gas is released before the handbrake and full steering come on, so the skid comes from the
  // locked wheels and not from the engine.
  car->gasInput = 0.0f;
  car->handbrakeInput = 1.0f;
  car->steerInput = 1.0f;
  // minDistance is a squared length, so its root gives metres: √0.05 is about 0.2236. The small
  // deduction allows for rounding.
  const float minimum = std::sqrt(marks->minDistance) - 1e-4f;
  // Starting from the wheels' present values keeps a section laid during the run-up from counting
  // as new.
  std::vector<int> last = {car->RearLeftWheelCollider->lastSkidmark, car->RearRightWheelCollider->lastSkidmark};
  std::vector<int> sections = {0, 0};
  for (int frame = 0; frame < 100; ++frame) {
    Frames(1);
    const std::vector<game::Tyx_WheelCollider*> rear = {car->RearLeftWheelCollider.get(),
                                                        car->RearRightWheelCollider.get()};
    for (std::size_t w = 0; w < rear.size(); ++w) {
      const int now = rear[w]->lastSkidmark;
      // A changed number of 0 or more means a section was added in this frame; -1 means the wheel
      // has no trail now.
      if (now >= 0 && now != last[w]) {
        ++sections[w];
        const auto& section = marks->Section(now);
        // Linking to this wheel's own previous section shows that the two trails do not mix in the
        // shared store and that no section was added unseen between two frames.
        EXPECT_EQ(section.lastIndex, last[w]);
        if (last[w] >= 0) {
          EXPECT_GE((section.pos - marks->Section(last[w]).pos).magnitude(), minimum);
        }
      }
      // Stored even when it is -1, so that after a moment of grip the next section is expected to
      // start a new trail.
      last[w] = now;
    }
  }
  EXPECT_GT(sections[0], 3);
  EXPECT_GT(sections[1], 3);

  // Stopped: the trails end and a car slower than 1 m/s adds nothing.
  car->steerInput = 0.0f;
  car->brakeInput = 1.0f;
  ASSERT_TRUE(FramesUntil([&] { return car->rigid->velocity().magnitude() < 1.0f; }));
  car->KillEngine();  // held by brake and handbrake, never reversing away
  Frames(1);
  // Counted after one more frame, so that the wheels have already seen the low speed and let go of
  // their trails.
  const int added = marks->numMarks;
  Frames(20);
  EXPECT_EQ(marks->numMarks, added);
  for (game::Tyx_WheelCollider* wheel : Wheels(*car)) EXPECT_EQ(wheel->lastSkidmark, -1);
}

TEST_F(SkidmarkWheelsTest, CarsShareTheScenesMarksUnlessMarksAreOff) {
  game::Tyx_CarControllerV3* first = Car(0);
  game::Tyx_CarControllerV3* second = Car(1);
  Tyx_Skidmarks* marks = engine::FindFirst<Tyx_Skidmarks>();
  ASSERT_NE(marks, nullptr);
  for (game::Tyx_CarControllerV3* car : {first, second}) {
    for (game::Tyx_WheelCollider* wheel : Wheels(*car)) EXPECT_EQ(wheel->skidmarks.get(), marks);
  }
  // The template's renderer draws dark marks whose alpha comes from the vertex colours.
  auto* renderer = marks->GetComponent<engine::render::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->sharedMaterial(), nullptr);
  EXPECT_EQ(renderer->sharedMaterial()->name, "TyxSkidmark");
  EXPECT_FLOAT_EQ(renderer->sharedMaterial()->GetColor("_Color").r, 0.1f);
  // The old marks are removed, and a frame passes, so that the last lookup in this test cannot
  // find them.
  engine::Destroy(marks->gameObject());
  Frames(1);

  // Set before the third car is built, because the wheels are checked right after Car(2) with no
  // frame in between.
  settings().dontUseSkidmarks = true;
  game::Tyx_CarControllerV3* third = Car(2);
  for (game::Tyx_WheelCollider* wheel : Wheels(*third)) EXPECT_EQ(wheel->skidmarks.get(), nullptr);
  EXPECT_EQ(engine::FindFirst<Tyx_Skidmarks>(), nullptr);
}

TEST_F(SkidmarkWheelsTest, AMissingTemplateIsLoggedOnceAndLeavesTheWheelsWithoutMarks) {
  settings().skidmarksManager = engine::TemplateRef("NoSuchMarks");
  // Errors are compared with the count from before the cars, so earlier ones do not matter. Two
  // cars with four wheels each miss the template, yet the count may rise by just 1.
  const std::size_t errors = log().Count(engine::LogLevel::Error);
  game::Tyx_CarControllerV3* first = Car(0);
  game::Tyx_CarControllerV3* second = Car(1);
  EXPECT_EQ(log().Count(engine::LogLevel::Error), errors + 1);
  for (game::Tyx_CarControllerV3* car : {first, second}) {
    for (game::Tyx_WheelCollider* wheel : Wheels(*car)) EXPECT_EQ(wheel->skidmarks.get(), nullptr);
  }
}

}  // namespace
}  // namespace vehicles_test

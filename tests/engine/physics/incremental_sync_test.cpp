// The world syncs only what was written, created or changed since its last sync. The same
// moving scene run that way and with every sync reading every pose must give the same
// queries, poses, contacts and trigger events, frame by frame.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/physics/world.h"
#include "tests/engine/physics/physics_fixture.h"

namespace physics_test {
namespace {

// Texts joined by appending (the optimiser warns about chains of temporaries).
std::string Join(std::initializer_list<std::string_view> parts) {
  // The views may point into temporaries such as Num(v.x): those live until the caller's full
  // expression ends, and the result owns its own copy.
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}
std::string Name(std::string_view stem, std::size_t i) { return Join({stem, std::to_string(i)}); }

std::string Num(float v) {
  char buf[32];
  // Hexadecimal output is exact, so floats that differ in the last bit give different texts, and
  // comparing journal lines needs no tolerance. A long value such as -0x1.fffffep+127 fits the
  // buffer easily.
  std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));
  return buf;
}
std::string Vec(Vector3 v) { return Join({Num(v.x), ",", Num(v.y), ",", Num(v.z)}); }
std::string NameOf(const Collider* c) { return c != nullptr ? c->gameObject().name() : std::string("-"); }

// Drives the scene: game writes between queries, enables, destroys, new objects, a layer and
// a parent change, and queries of every kind, all written to the journal.
class Director : public Behaviour {
  BC_COMPONENT(Director, Behaviour)

 public:
  std::vector<std::string>* journal = nullptr;
  std::vector<CharacterController*> walkers;
  std::vector<Transform*> hitboxes;
  Transform* sweeper = nullptr;      // a body-less trigger the game moves
  Transform* carrier = nullptr;      // a collider-less parent of two static boxes
  Rigidbody* lift = nullptr;         // kinematic, moved by MovePosition
  Transform* teleported = nullptr;   // a dynamic body the game teleports now and then
  std::vector<GameObject*> points;   // static triggers
  int frame = 0;

  // Appends one line per call: the place, the frame, then a letter and collider name per hit, with
  // the distance for casts. Hits keep the order they were returned in, so one that is missing,
  // added or reordered shows as a differing line.
  void Query(const char* where) {
    std::string line = Join({where, " ", std::to_string(frame)});
    RaycastHit hit;
    for (int i = 0; i < 4; ++i) {
      // Four rays 90 degrees apart that turn 7 degrees a frame. They drop 0.2 per unit from 1.2,
      // so one that meets nothing else reaches the floor 6 units out.
      const float a = static_cast<float>(frame * 7 + i * 90) * Mathf::Deg2Rad;
      const Vector3 dir{std::sin(a), -0.2f, std::cos(a)};
      if (Physics::Raycast(Vector3{0, 1.2f, 0}, dir, hit, 30.0f)) {
        line += Join({" r", NameOf(hit.collider.get()), "@", Num(hit.distance)});
      }
    }
    // Runs along z 0.3, the line on which the sweeper moves and new triggers appear.
    for (const RaycastHit& h : Physics::RaycastAll(Vector3{-12, 0.5f, 0.3f}, Vector3::right, 24.0f)) {
      line += Join({" a", NameOf(h.collider.get()), "@", Num(h.distance)});
    }
    for (Collider* c : Physics::OverlapSphere(Vector3{0, 0.5f, 0}, 6.0f)) line += Join({" o", NameOf(c)});
    if (Physics::SphereCast(Vector3{0, 3, -10}, 0.4f, Vector3{0, -0.1f, 1}, hit, 25.0f,
                            kAllLayers, QueryTriggerInteraction::Ignore)) {
      line += Join({" s", NameOf(hit.collider.get()), "@", Num(hit.distance)});
    }
    line += Physics::CheckBox(Vector3{4, 1, 4}, Vector3{1, 1, 1}) ? " b1" : " b0";
    journal->push_back(line);
  }

  void PhysicsStep() override {
    Query("step");
    if (lift != nullptr) {
      // A circle of radius 6, turning 0.05 radians per frame. Frame 0 gives (6, 0.6, 0), where Run
      // places the lift, so it starts without a jump.
      lift->MovePosition(Vector3{6.0f * std::cos(frame * 0.05f), 0.6f, 6.0f * std::sin(frame * 0.05f)});
    }
  }

  // Alternates writes and queries with no physics step between, so a query must already see the
  // writes just before it. Changes are chosen by the frame count, which makes two runs write the
  // same things in the same order. Unlike lift, the sweeper, carrier and teleported pointers are
  // not checked for null, and points must not be empty.
  void FrameStep() override {
    ++frame;
    const float t = static_cast<float>(frame) * 0.02f;
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      const float a = t * (1.0f + static_cast<float>(i) * 0.3f);
      const CollisionFlags f = walkers[i]->Move(Vector3{std::cos(a), -0.5f, std::sin(a)} * 0.15f);
      journal->push_back(Join({"move ", std::to_string(i), " ", std::to_string(static_cast<int>(f)), " ",
                              Vec(walkers[i]->transform().position())}));
    }
    for (std::size_t i = 0; i < hitboxes.size(); ++i) {
      // The index runs through both walkers' boxes: the first walker's four sit at 0 to 1.2 above
      // its root, the second's (4 to 7) at 1.6 to 2.8.
      hitboxes[i]->SetLocalPosition(Vector3{0.3f * std::sin(t * 3 + static_cast<float>(i)), 0.4f * static_cast<float>(i), 0});
    }
    Query("walk");
    // Moves 0.08 per frame from -10; about frame 250 the remainder wraps and the trigger jumps
    // from near 10 back to -10, so a 300-frame run has one long leap too.
    sweeper->SetPosition(Vector3{-10.0f + std::fmod(t * 4.0f, 20.0f), 0.8f, 0.3f});
    Query("swept");
    // The two boxes under the carrier are not written here; their poses change through the parent
    // alone, which the sync has to notice.
    if (frame % 40 == 0) carrier->SetPosition(Vector3{0, 0, frame % 80 == 0 ? 2.0f : -2.0f});
    if (frame % 25 == 0) carrier->Rotate(Vector3{0, 30, 0});
    if (frame % 60 == 30) teleported->SetPosition(Vector3{-4, 4, -4});
    const std::size_t k = static_cast<std::size_t>(frame) % points.size();
    if (frame % 17 == 0) points[k]->GetComponent<Collider>()->SetEnabled(false);
    // Turns on what was turned off 8 frames earlier, while the list keeps its size: with 40
    // points, frame 34 disables 34, and at frame 42 k is 2 and (2 + 40 - 8) % 40 = 34. Adding the
    // size first keeps the unsigned subtraction from wrapping.
    if (frame % 17 == 8) points[(k + points.size() - 8) % points.size()]->GetComponent<Collider>()->SetEnabled(true);
    if (frame % 45 == 0) points[k]->SetActive(!points[k]->activeSelf());
    if (frame % 50 == 0) {
      GameObject* fresh = GameObject::Create(Name("New", static_cast<std::size_t>(frame)));
      fresh->transform().SetPosition(Vector3{-10.0f + static_cast<float>(frame % 200) * 0.1f, 0.8f, 0.3f});
      auto* s = fresh->AddComponent<SphereCollider>();
      s->SetRadius(0.5f);
      s->SetIsTrigger(true);
      points.push_back(fresh);
    }
    // The pointer leaves the list in the frame its object is destroyed, as later frames use
    // entries unchecked. The size limit keeps points[2] and points[3] valid.
    if (frame % 70 == 0 && points.size() > 4) {
      Destroy(points.front());
      points.erase(points.begin());
    }
    if (frame == 90) points[2]->SetLayer(8);
    if (frame == 120) points[3]->transform().SetParent(sweeper, true);
    if (frame == 150) points[3]->transform().SetParent(nullptr, true);
    Query("late");
  }
};

class IncrementalSyncTest : public PhysicsTest {
 protected:
  // The scene run for `frames` frames: the journal of queries, moves, poses and hooks.
  std::vector<std::string> Run(bool fullResync, int frames) {
    DeviceSettings settings;
    settings.consoleLogLevel = LogLevel::Off;
    Start(settings, content_);
    journal_.clear();
    // Set before the scene's objects exist, so the whole run uses one mode. Start comes first
    // because the world is looked up from the device.
    PhysicsWorld::Of(device()).SetFullResync(fullResync);

    Box("Floor", Vector3{0, -0.5f, 0}, Vector3{40, 1, 40});
    Box("Wall", Vector3{8, 1, 0}, Vector3{0.5f, 2, 8});
    GameObject* carrier = GameObject::Create("Carrier");
    for (int i = 0; i < 2; ++i) {
      GameObject* b = Box(Name("Carried", static_cast<std::size_t>(i)), Vector3{0, 0, 0}, Vector3{1, 1, 1});
      b->transform().SetParent(&carrier->transform(), false);
      b->transform().SetLocalPosition(Vector3{-3.0f + 6.0f * static_cast<float>(i), 0.5f, 5});
    }
    std::vector<GameObject*> points;
    for (int i = 0; i < 40; ++i) {
      const float x = -10.0f + static_cast<float>(i % 10) * 2.2f;
      const float z = -6.0f + static_cast<float>(i / 10) * 3.7f;
      GameObject* p = Sphere(Name("Point", static_cast<std::size_t>(i)), Vector3{x, 0.8f, z}, 0.5f, true);
      Probe(p, Name("point", static_cast<std::size_t>(i)));
      points.push_back(p);
    }
    GameObject* sweeper = GameObject::Create("Sweeper");
    sweeper->AddComponent<BoxCollider>()->SetIsTrigger(true);
    Probe(sweeper, "sweeper");

    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 3; ++i) {
      GameObject* b = Box(Name("Crate", static_cast<std::size_t>(i)), Vector3{-4.0f + 1.3f * static_cast<float>(i), 2.0f + static_cast<float>(i), -4},
                          Vector3{1, 1, 1});
      bodies.push_back(Body(b, 2.0f));
      Probe(b, Name("crate", static_cast<std::size_t>(i)));
    }
    GameObject* lift = Box("Lift", Vector3{6, 0.6f, 0}, Vector3{1.5f, 0.2f, 1.5f});
    Rigidbody* liftBody = Body(lift);
    liftBody->SetIsKinematic(true);
    Probe(lift, "lift");

    auto* director = GameObject::Create("Director")->AddComponent<Director>();
    // The same list the probes write to and Take returns, so the order of events against queries
    // and moves is compared too.
    director->journal = &journal_;
    director->carrier = &carrier->transform();
    director->sweeper = &sweeper->transform();
    director->lift = liftBody;
    director->teleported = &bodies[0]->transform();
    director->points = points;
    for (int i = 0; i < 2; ++i) {
      GameObject* w = GameObject::Create(Name("Walker", static_cast<std::size_t>(i)));
      w->transform().SetPosition(Vector3{-2.0f + 4.0f * static_cast<float>(i), 1.1f, 1});
      director->walkers.push_back(w->AddComponent<CharacterController>());
      Probe(w, Name("walker", static_cast<std::size_t>(i)));
      for (int b = 0; b < 4; ++b) {
        GameObject* hb = GameObject::Create(Join({"Hitbox", std::to_string(i), ".", std::to_string(b)}));
        hb->transform().SetParent(&w->transform(), false);
        hb->SetLayer(8);
        auto* box = hb->AddComponent<BoxCollider>();
        box->SetSize(Vector3{0.3f, 0.3f, 0.3f});
        box->SetIsTrigger(true);
        director->hitboxes.push_back(&hb->transform());
      }
    }
    for (int f = 0; f < frames; ++f) {
      // One frame at a time, so the journal shows the first frame that differs and not just the
      // end state.
      Frames(1);
      std::string poses = "poses";
      for (Rigidbody* b : bodies) poses += Join({" ", Vec(b->transform().position())});
      poses += Join({" ", Vec(liftBody->transform().position())});
      journal_.push_back(poses);
      for (Rigidbody* b : bodies) {
        auto* p = b->GetComponent<ContactProbe>();
        journal_.push_back(Join({"contacts ", std::to_string(p->enters.size()), " ", std::to_string(p->collisionStays), " ",
                                 std::to_string(p->collisionExits)}));
      }
    }
    return Take();
  }
};

TEST_F(IncrementalSyncTest, GivesWhatAFullResyncOnEveryQueryGives) {
  const std::vector<std::string> incremental = Run(false, 300);
  const std::vector<std::string> full = Run(true, 300);
  // Line by line first, so a failure names the earliest difference; the size check after the loop
  // catches a run whose journal merely ends sooner.
  for (std::size_t i = 0; i < std::min(full.size(), incremental.size()); ++i) {
    ASSERT_EQ(incremental[i], full[i]) << "line " << i;
  }
  ASSERT_EQ(incremental.size(), full.size());

  // The scene did what it is for: triggers began and ended, bodies touched, queries hit.
  auto count = [&](const std::string& part) {
    // Counts lines holding the text, not its occurrences. These checks keep two equal but
    // eventless journals from passing; reading full is enough, as both are equal by now.
    int n = 0;
    for (const std::string& line : full) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  };
  EXPECT_GT(count("sweeper:enter"), 5);
  EXPECT_GT(count("sweeper:exit"), 5);
  EXPECT_GT(count("lift:enter Point"), 0);
  EXPECT_GT(count(":enter Hitbox"), 0);
  EXPECT_GT(count(" rCarried"), 0);
  EXPECT_GT(count(" aNew"), 0);
  EXPECT_GT(count(" oPoint"), 0);
  EXPECT_GT(count("contacts 1"), 0);
}

}  // namespace
}  // namespace physics_test

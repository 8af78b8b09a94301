// Scenes, loads, templates and Instantiate.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "hooks_fixture.h"

namespace hooks_test {
namespace {

using Lines = std::vector<std::string>;

// Written by `prepare`, read in the reader's CreationStep.
class OwnerData : public Component {
  BC_COMPONENT(OwnerData, Component)

 public:
  int owner = 0;
};

// Needs an OwnerData on the same object, since the result of GetComponent is used without a check.
// The Seat template adds one first.
class OwnerReader : public Behaviour {
  BC_COMPONENT(OwnerReader, Behaviour)

 public:
  void CreationStep() override { Journal().Add("reader sees " + std::to_string(GetComponent<OwnerData>()->owner)); }
};

// Cannot be copied: a copy goes without it.
class Unique : public Component {
  BC_COMPONENT(Unique, Component)

 public:
  // A unique_ptr member deletes the implicit copy constructor, which is what makes this component
  // uncopyable.
  std::unique_ptr<int> value = std::make_unique<int>(1);
};

// Registration order fixes the build indices the tests use: Menu is 0 and Level is 1.
std::shared_ptr<AppContent> Content() {
  auto c = std::make_shared<AppContent>();
  c->AddScene("Menu", [] { GameObject::Create("MenuRoot")->AddComponent<Probe>("menu"); });
  c->AddSteppedScene("Level", [] {
    // Four steps, one object each; the stepper's state lives in the lambda.
    return [step = 0]() mutable {
      GameObject::Create('L' + std::to_string(step))->AddComponent<Probe>('l' + std::to_string(step));
      // Counted before the division, so the four calls return 0.25, 0.5, 0.75 and 1, and the last
      // one reports the scene as complete.
      ++step;
      return step / 4.0f;
    };
  });
  c->AddTemplate("Car", [] {
    GameObject* car = GameObject::Create("Car");
    Probe* p = car->AddComponent<Probe>("car");
    GameObject* wheel = GameObject::Create("Wheel");
    wheel->transform().SetParent(&car->transform());
    wheel->transform().SetLocalPosition({1, 0, 0});
    wheel->AddComponent<Probe>("wheel");
    // Points inside the car's own hierarchy, so a copy is only right if this handle is moved to
    // the copied wheel.
    p->target = &wheel->transform();
    return car;
  });
  c->AddTemplate("Seat", [] {
    GameObject* seat = GameObject::Create("Seat");
    seat->AddComponent<OwnerData>();
    seat->AddComponent<OwnerReader>();
    return seat;
  });
  return c;
}

class SceneTest : public DeviceTest {
 protected:
  SceneTest() : DeviceTest(Content()) {}
};

TEST(DeviceSetupTest, RunsOnEveryNewDeviceInOrderWithTheDeviceCurrent) {
  auto content = std::make_shared<AppContent>();
  std::vector<std::string> seen;
  // Notes whether the new device is already current while its setup runs, since setup code may
  // depend on Device::Current().
  content->AddDeviceSetup([&](Device& d) { seen.push_back("a " + d.name() + (Device::Current() == &d ? " current" : "")); });
  content->AddDeviceSetup([&](Device& d) { seen.push_back("b " + d.name()); });
  DeviceSettings s1, s2;
  s1.index = 1;
  s2.index = 2;
  Device one(s1, content);
  Device two(s2, content);
  EXPECT_EQ(seen, (Lines{"a device-1 current", "b device-1", "a device-2 current", "b device-2"}));
}

TEST_F(SceneTest, LoadByIndexOrNameAndUnknownScenesChangeNothing) {
  EXPECT_EQ(SceneManager::SceneCount(), 2);
  EXPECT_EQ(SceneManager::BuildIndexOf("Level"), 1);
  ASSERT_TRUE(SceneManager::LoadScene(0));
  EXPECT_EQ(SceneManager::ActiveScene().name(), "Menu");
  EXPECT_EQ(SceneManager::ActiveScene().buildIndex(), 0);
  EXPECT_EQ(Take(), (Lines{"menu:create", "menu:enable"}));

  EXPECT_FALSE(SceneManager::LoadScene("LevelName"));
  EXPECT_FALSE(SceneManager::LoadScene(7));
  EXPECT_FALSE(SceneManager::LoadSceneAsync("Nope").valid());
  EXPECT_TRUE(SceneManager::LoadSceneAsync("Nope").isDone()) << "awaiting it does not hang";
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveScene().name(), "Menu");
  EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
  // One error for each of the four refused loads above: the wrong name, the index out of range and
  // the two async calls.
  EXPECT_EQ(log().Count(LogLevel::Error), 4u);

  // Inside a frame a synchronous load waits for SceneActivation: its caller's scene runs on.
  Probe* menu = FindFirst<Probe>();
  // The hook removes itself after asking for the load, so the request is made once.
  menu->on["frame"] = [](Probe& self) {
    SceneManager::LoadScene("Level");
    self.on.erase("frame");
  };
  Take();
  Frames(1);
  const Lines lines = Take();
  // Checked with ASSERT because end() - 12 on a shorter list would be undefined.
  ASSERT_GE(lines.size(), 12u);
  const Lines tail(lines.end() - 12, lines.end());
  // The old scene finishes its late and gui steps after the request and is torn down only then.
  // All four new objects are created before the first is enabled, so an enable hook can count on
  // its neighbours having been created.
  EXPECT_EQ(tail, (Lines{"menu:late", "menu:gui", "menu:disable", "menu:destroy", "l0:create", "l1:create", "l2:create",
                         "l3:create", "l0:enable", "l1:enable", "l2:enable", "l3:enable"}));
  EXPECT_EQ(SceneManager::ActiveScene().name(), "Level");
  EXPECT_EQ(SceneManager::LoadedSceneCount(), 1);
  EXPECT_EQ(device().time().sceneTime, 0.0) << "the replace restarted the scene clock";
  Frames(1);
  EXPECT_NEAR(device().time().sceneTime, 0.02, 1e-12);
}

TEST_F(SceneTest, LoadsAskedForByHooksOutsideAFrameWaitForTheFrame) {
  // Made at once, these loads would free the objects whose hooks are still running.
  GameObject* go = GameObject::Create("Go");
  // Kept inactive while the probe is added, so that its create hook runs only at SetActive(true),
  // after the handler has been set.
  go->SetActive(false);
  // A Ref rather than a plain pointer, because it is tested after the load has destroyed the
  // object; it then reads as false.
  Ref<Probe> asker = AddProbe(*go, "asker");
  asker->on["create"] = [](Probe&) { SceneManager::LoadScene("Menu"); };
  go->SetActive(true);
  // Still -1, the index of a scene that is not in the registered list, so the load has not
  // happened yet.
  EXPECT_EQ(SceneManager::ActiveScene().buildIndex(), -1);
  EXPECT_TRUE(asker);
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveScene().name(), "Menu");
  EXPECT_FALSE(asker);

  // And so do those of the device's last destroys.
  FindFirst<Probe>()->on["destroy"] = [](Probe&) { SceneManager::LoadScene("Level"); };
  // Leaves the scope before destroying its device. The reset below then runs the destroy hook,
  // which asks for a load while the device is going away; the test passes by getting through it.
  scope_.reset();
  device_.reset();
}

// Takes the load by value, so the coroutine frame holds its own copy across the wait. The probe is
// only a reference and has to outlive the routine.
Routine AwaitLoad(Probe& p, SceneLoad load) {
  co_await load;
  p.Note("loaded at " + std::to_string(Device::Current()->time().frameCount));
}

TEST_F(SceneTest, AsyncLoadsStepOncePerFrameAndActivateWhenBuilt) {
  ASSERT_TRUE(SceneManager::LoadScene("Menu"));
  Probe* menu = FindFirst<Probe>();
  // Activating Level replaces Menu, which would destroy this probe and the routine it hosts.
  // Keeping it lets the routine resume and report.
  KeepAcrossLoads(menu->gameObject());
  Take();
  SceneLoad load = SceneManager::LoadSceneAsync("Level");
  menu->StartRoutine(AwaitLoad(*menu, load));
  // Only the first three of the four steps; the fourth reaches 1 and activates the scene within
  // the same frame, so it is checked separately.
  const float expected[] = {0.25f, 0.5f, 0.75f};
  for (float f : expected) {
    Frames(1);
    EXPECT_FLOAT_EQ(load.progress(), f);
    EXPECT_FALSE(load.isDone());
    EXPECT_TRUE(Only(Take(), "l0:create").empty()) << "built objects get no hooks before activation";
    EXPECT_EQ(SceneManager::ActiveScene().name(), "Menu");
    // Objects already built stay hidden from searches by name until activation.
    EXPECT_EQ(GameObject::Find("L0"), nullptr);
  }
  Frames(1);
  EXPECT_TRUE(load.isDone());
  EXPECT_EQ(load.progress(), 1.0f);
  EXPECT_EQ(SceneManager::ActiveScene().name(), "Level");
  const Lines activation = Take();
  // Four frames have run and the fourth has frameCount 3, as the count starts from 0.
  EXPECT_EQ(Only(activation, "loaded at 3"), (Lines{"menu:loaded at 3"}))
      << "the awaiting routine resumes in the frame whose last steps activate the scene";
  // If l0:enable were absent, find would return end() and the comparison would fail, so this also
  // proves that the activation took place.
  EXPECT_LT(std::find(activation.begin(), activation.end(), "l0:enable"),
            std::find(activation.begin(), activation.end(), "menu:loaded at 3"))
      << "and only after the activation";
}

TEST_F(SceneTest, SurvivorsSeeTheLoadEventsBeforeAnyStart) {
  GameObject* keep = GameObject::Create("Keep");
  keep->AddComponent<Probe>("keep");
  KeepAcrossLoads(*keep);
  // Both subscribers write to the same journal as the hooks, which lets the test compare the order
  // of events and hooks in one list.
  SceneManager::sceneLoaded().Subscribe([](Scene& s, LoadSceneMode) { Journal().Add("loaded " + s.name()); });
  SceneManager::activeSceneChanged().Subscribe([](Scene& s) { Journal().Add("active " + s.name()); });
  // Lets the survivor get its own start over with, so the only start seen after the load is that
  // of the new scene's probe.
  Frames(1);
  Take();
  keep->GetComponent<Probe>()->on["frame"] = [](Probe& self) {
    SceneManager::LoadScene("Menu");
    // The survivor lives through the load, so a hook left in place would load Menu again in the
    // next frame.
    self.on.erase("frame");
  };
  Frames(1);
  const Lines lines = Take();
  ASSERT_GE(lines.size(), 4u);
  const Lines tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (Lines{"menu:create", "menu:enable", "loaded Menu", "active Menu"}));
  Frames(1);
  const Lines next = Take();
  EXPECT_EQ(Only(next, "start"), (Lines{"menu:start"}));
  EXPECT_EQ(Only(next, "destroy"), Lines{}) << "the survivor is not destroyed";
  EXPECT_EQ(keep->scene(), &SceneManager::PersistentScene());
}

TEST_F(SceneTest, AdditiveLoadsKeepTheActiveScene) {
  ASSERT_TRUE(SceneManager::LoadScene("Menu"));
  SceneManager::sceneLoaded().Subscribe([](Scene& s, LoadSceneMode m) {
    Journal().Add(s.name() + (m == LoadSceneMode::Additive ? " added" : " replaced"));
  });
  ASSERT_TRUE(SceneManager::LoadScene("Level", LoadSceneMode::Additive));
  EXPECT_EQ(SceneManager::ActiveScene().name(), "Menu");
  EXPECT_EQ(SceneManager::LoadedSceneCount(), 2);
  EXPECT_EQ(SceneManager::GetLoadedScene(1)->name(), "Level");
  // The event comes after the hooks of the added objects, hence the last line of the journal.
  EXPECT_EQ(Take().back(), "Level added");
  // New objects go to the active scene.
  EXPECT_EQ(GameObject::Create("New")->scene(), &SceneManager::ActiveScene());
}

TEST_F(SceneTest, PrototypesAreHookFreeAndReadableWithoutInstantiating) {
  TemplateRef car = Templates::Get("Car");
  ASSERT_TRUE(car.valid());
  EXPECT_EQ(car, Resources::LoadTemplate("Car"));
  // Equal references must hash alike for TemplateRef to work as a key in unordered containers.
  EXPECT_EQ(std::hash<TemplateRef>{}(car), std::hash<TemplateRef>{}(Templates::Get("Car")));
  EXPECT_TRUE(Templates::Get("Boat").empty());
  GameObject* proto = car.prototype();
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(proto, car.prototype()) << "built once";
  EXPECT_EQ(proto->GetComponent<Probe>()->label, "car");
  // The prototype is inactive in the hierarchy while its own flag stays true, so its hooks are
  // held back without altering the state that copies take from it.
  EXPECT_FALSE(proto->activeInHierarchy());
  EXPECT_TRUE(proto->activeSelf());
  EXPECT_EQ(FindFirst<Probe>(), nullptr) << "scene searches do not see prototypes";
  Frames(2);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Instantiate(TemplateRef("Boat")), nullptr);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "no template called 'Boat'"));
}

TEST_F(SceneTest, InstantiateRunsTheBatchInsideTheCallAndRepointsHandles) {
  GameObject* elsewhere = GameObject::Create("Elsewhere");
  GameObject* copy = Instantiate(Templates::Get("Car"), Vector3{0, 0, 5}, Quaternion::identity);
  ASSERT_NE(copy, nullptr);
  // Create hooks run for the whole hierarchy before any enable hook, parent first, and all of it
  // is done by the time Instantiate returns.
  EXPECT_EQ(Take(), (Lines{"car:create", "wheel:create", "car:enable", "wheel:enable"}));
  EXPECT_EQ(copy->name(), "Car");
  Probe* p = copy->GetComponent<Probe>();
  Transform* wheel = copy->transform().Find("Wheel");
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(p->target.get(), wheel) << "a handle into the copied hierarchy points at the copy";
  // The wheel's local (1,0,0) under a car placed at (0,0,5) with no rotation gives (1,0,5).
  EXPECT_EQ(wheel->position().x, 1.0f);
  EXPECT_EQ(wheel->position().z, 5.0f);

  // A live object copies too; a handle outside the copied hierarchy stays as it was.
  Probe* outside = copy->AddComponent<Probe>("outside");
  // Elsewhere is not part of the car, so this handle must come through the next copy unchanged,
  // unlike the one to the wheel.
  outside->target = &elsewhere->transform();
  Take();
  GameObject* second = Instantiate(*copy);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetComponent<Probe>()->target.get(), second->transform().Find("Wheel"));
  EXPECT_EQ(second->GetComponents<Probe>()[1]->target.get(), &elsewhere->transform());
  // Copying a component copies its whole object and returns the matching component. The label
  // proves the match, since the object's first Probe is "car".
  Probe* copiedOutside = Instantiate(*outside);
  ASSERT_NE(copiedOutside, nullptr);
  EXPECT_EQ(copiedOutside->label, "outside");
  EXPECT_NE(&copiedOutside->gameObject(), copy);

  // Each copy is sequenced in pre-order (an object's components before its children);
  // later components and copies come after.
  Take();
  Frames(1);
  // Nine starts from three cars. In the first, "outside" was added after the wheel already
  // existed, so it starts last; in the two copies it was there from the beginning and comes before
  // the child.
  EXPECT_EQ(Only(Take(), ":start"), (Lines{"car:start", "wheel:start", "outside:start", "car:start", "outside:start",
                                          "wheel:start", "car:start", "outside:start", "wheel:start"}));

  // A component that cannot be copied is left out, with an error.
  copy->AddComponent<Unique>();
  // The rest of the object is still copied; only the Unique component is missing from the result.
  GameObject* third = Instantiate(*copy);
  EXPECT_EQ(third->GetComponent<Unique>(), nullptr);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "cannot be copied"));
}

TEST_F(SceneTest, InstantiateUnderAParentKeepsWorldOrLocal) {
  struct Case {
    bool keepWorld;
    Vector3 world;
  };
  // The wheel's prototype stands at (1,0,0) under its car; the parent is yawed right and
  // scaled 2 at (0,0,10).
  const Case cases[] = {{true, {1, 0, 0}}, {false, {0, 0, 8}}};
  GameObject* parent = GameObject::Create("Parent");
  parent->transform().SetPosition({0, 0, 10});
  parent->transform().SetEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  // A part of a prototype can be copied by itself. The reference stays valid after the temporary
  // TemplateRef is gone, because the prototype is built once and kept.
  const GameObject& wheel = Templates::Get("Car").prototype()->transform().GetChild(0)->gameObject();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepWorld);
    InstantiateOptions o;
    o.parent = &parent->transform();
    o.keepWorld = c.keepWorld;
    GameObject* copy = Instantiate(wheel, o);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), &parent->transform());
    // With keepWorld the copy stays at the prototype's (1,0,0). Without it that value is read as
    // local: scaled by 2 to (2,0,0), turned 90 degrees right to (0,0,-2), then moved by the
    // parent's (0,0,10) to (0,0,8).
    const Vector3 w = copy->transform().position();
    EXPECT_NEAR(w.x, c.world.x, 1e-4f);
    EXPECT_NEAR(w.y, c.world.y, 1e-4f);
    EXPECT_NEAR(w.z, c.world.z, 1e-4f);
  }
}

TEST_F(SceneTest, PrepareRunsBeforeAnyHook) {
  InstantiateOptions o;
  // Runs on the finished copy before its CreationStep, so the reader sees 42 and not the default
  // 0.
  o.prepare = [](GameObject& root) { root.GetComponent<OwnerData>()->owner = 42; };
  GameObject* seat = Instantiate(Templates::Get("Seat"), o);
  ASSERT_NE(seat, nullptr);
  EXPECT_EQ(Take(), (Lines{"reader sees 42"}));
  // The value went into the copy alone; a changed prototype would pass it on to later seats.
  EXPECT_EQ(Templates::Get("Seat").prototype()->GetComponent<OwnerData>()->owner, 0);
}

}  // namespace
}  // namespace hooks_test

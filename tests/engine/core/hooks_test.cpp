// Hooks, their order within a frame, destruction, time, lookups, messages and layers.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/invoke.h"
#include "engine/core/routine.h"
#include "hooks_fixture.h"

namespace hooks_test {
namespace {

using Lines = std::vector<std::string>;

// Writes a line after each wait, so the journal shows where the routine resumes. The part before
// the first wait runs inside `StartRoutine`; the next two lines fall in the following frame, and
// the physics line in the frame after that, because the fixed steps of the first frame are already
// over when the end-of-frame wait resumes.
Routine Steps(Probe& p) {
  p.Note("routine begin");
  co_await NextFrame();
  p.Note("routine frame");
  co_await EndOfFrame();
  p.Note("routine end-of-frame");
  co_await NextPhysicsStep();
  p.Note("routine physics");
}

class FrameOrderTest : public DeviceTest {
 protected:
  FrameOrderTest() : DeviceTest(MakeContent()) {}
  // Static because it runs before the base class is constructed. The `DeviceTest` constructor
  // starts the device with this content, so the scene is registered by then.
  static std::shared_ptr<AppContent> MakeContent() {
    auto c = std::make_shared<AppContent>();
    // Building the scene writes a line, which makes its activation visible in the journal among
    // the hooks.
    c->AddScene("Extra", [] { Journal().Add("build Extra"); });
    return c;
  }
};

// The frame stage that writes a journal line of the test below: a phase handler's line is
// the phase's name, a hook's "label:hook".
FrameStage StageOf(const std::string& line) {
  // Texts that no frame stage owns, such as "create" or "enable", are left out on purpose of the
  // order check: a line with one of them fails the lookup. A new hook or phase that appears in the
  // checked frames needs an entry here.
  static const std::map<std::string, FrameStage> kByText{
      {"Input", FrameStage::Input},
      {"BeforeFrame", FrameStage::BeforeFrame},
      {"PhysicsWorld", FrameStage::FixedSteps},
      {"BeforeUpdate", FrameStage::BeforeUpdate},
      {"AfterFrame", FrameStage::AfterFrame},
      {"AfterLate", FrameStage::AfterLate},
      {"BeforeGui", FrameStage::BeforeGui},
      {"AfterGui", FrameStage::AfterGui},
      {"Commit", FrameStage::Commit},
      {"build Extra", FrameStage::SceneActivation},
      {"blur", FrameStage::Notices},
      {"start", FrameStage::Starts},
      {"physics", FrameStage::FixedSteps},
      {"routine physics", FrameStage::FixedSteps},
      {"mark", FrameStage::DelayedCalls},
      {"frame", FrameStage::FrameHooks},
      {"routine frame", FrameStage::Routines},
      {"late", FrameStage::LateHooks},
      {"gui", FrameStage::GuiHooks},
      {"routine end-of-frame", FrameStage::EndOfFrame},
      {"disable", FrameStage::Destruction},
      {"destroy", FrameStage::Destruction},
  };
  // The label is cut at the first colon: "a:routine physics" is looked up as "routine physics",
  // while "Commit" has no colon and is looked up whole. A probe label must therefore not contain a
  // colon.
  const std::size_t colon = line.find(':');
  auto it = kByText.find(colon == std::string::npos ? line : line.substr(colon + 1));
  // `ADD_FAILURE` does not leave the function, so a value is still needed; `Clocks` is the stage
  // from which the caller starts its comparison.
  if (it == kByText.end()) ADD_FAILURE() << "no stage for \"" << line << "\"";
  return it == kByText.end() ? FrameStage::Clocks : it->second;
}

// The frame's lines are written in the order of the named stage list, and `expected` stages
// (at least) are seen.
void ExpectStagesInOrder(const Lines& lines, std::initializer_list<FrameStage> expected) {
  std::set<FrameStage> seen;
  FrameStage last = FrameStage::Clocks;
  for (const std::string& line : lines) {
    const FrameStage stage = StageOf(line);
    // Compares enum values, so the stages must be declared in the order they run. Equal values
    // pass, because several lines may belong to one stage, such as a:frame and b:frame.
    EXPECT_GE(static_cast<int>(stage), static_cast<int>(last)) << "\"" << line << "\" runs out of its stage's order";
    // Keeps the furthest stage reached. After stages 5 and 3, a line of stage 4 is reported too,
    // which it would not be if `last` simply took the latest value.
    last = std::max(last, stage);
    seen.insert(stage);
  }
  for (FrameStage stage : expected) EXPECT_TRUE(seen.contains(stage)) << "stage " << static_cast<int>(stage);
}

TEST_F(FrameOrderTest, OneFrameRunsItsStepsInOrder) {
  // Indexed by the numeric value of `Phase`, so the names must follow the enum's order and there
  // must be one for each phase.
  const char* names[] = {"Input",     "BeforeFrame", "PhysicsWorld", "BeforeUpdate", "AfterFrame",
                         "AfterLate", "BeforeGui",   "AfterGui",     "Commit"};
  for (int i = 0; i < kPhaseCount; ++i) {
    device().AddPhaseHandler(static_cast<Phase>(i), [n = std::string(names[i])](Device&) { Journal().Add(n); });
  }
  Probe* a = AddProbe(*GameObject::Create("A"), "a");
  Probe* b = AddProbe(*GameObject::Create("B"), "b");
  EXPECT_EQ(Take(), (Lines{"a:create", "a:enable", "b:create", "b:enable"}));

  // A delay of zero still waits for the delayed calls of the next frame: the journal read before
  // that frame holds just the routine's first line.
  a->Invoke("Mark", 0.0);
  a->StartRoutine(Steps(*a));
  // b is doomed in a's LateStep: it gets no LateStep or GuiStep of its own.
  a->on["late"] = [b](Probe& self) {
    // The object is marked now and torn down near the end of the same frame, so b:disable and
    // b:destroy come after a's GUI and end-of-frame lines. The scene asked for next is likewise
    // built later, after that destruction.
    Destroy(b->gameObject());
    SceneManager::LoadScene("Extra", LoadSceneMode::Additive);
    // Keeps the second frame free of these actions. It comes last because erasing the entry
    // destroys this closure together with its captured `b`.
    self.on.erase("late");
  };
  device().Notify(AppNotice::FocusLost);
  EXPECT_EQ(Take(), (Lines{"a:routine begin"}));

  Frames(1);
  const Lines first = Take();
  // One physics step fits this frame, so the physics lines occur once. Both probes start before
  // it, and the queued focus notice arrives ahead of the BeforeFrame handler.
  EXPECT_EQ(first, (Lines{"Input", "a:blur", "b:blur", "BeforeFrame", "a:start", "b:start", "a:physics", "b:physics",
                          "PhysicsWorld", "BeforeUpdate", "a:mark", "a:frame", "b:frame", "a:routine frame",
                          "AfterFrame", "a:late", "AfterLate", "BeforeGui", "a:gui", "AfterGui",
                          "a:routine end-of-frame", "b:disable", "b:destroy", "build Extra", "Commit"}));
  ExpectStagesInOrder(first, {FrameStage::Input,      FrameStage::Notices,      FrameStage::BeforeFrame,
                              FrameStage::Starts,     FrameStage::FixedSteps,   FrameStage::BeforeUpdate,
                              FrameStage::DelayedCalls, FrameStage::FrameHooks, FrameStage::Routines,
                              FrameStage::AfterFrame, FrameStage::LateHooks,    FrameStage::AfterLate,
                              FrameStage::BeforeGui,  FrameStage::GuiHooks,     FrameStage::AfterGui,
                              FrameStage::EndOfFrame, FrameStage::Destruction,  FrameStage::SceneActivation,
                              FrameStage::Commit});
  EXPECT_EQ(device().time().frameCount, 1);

  Frames(1);
  const Lines second = Take();
  // The start, the delayed call and the notice do not repeat. The routine left waiting for physics
  // resumes after the PhysicsWorld handler.
  EXPECT_EQ(second, (Lines{"Input", "BeforeFrame", "a:physics", "PhysicsWorld", "a:routine physics",
                           "BeforeUpdate", "a:frame", "AfterFrame", "a:late", "AfterLate", "BeforeGui", "a:gui",
                           "AfterGui", "Commit"}));
  // The empty list asks for the order check alone, as the exact lines were compared above.
  ExpectStagesInOrder(second, {});
}

// Stage timing: what a handler does is summed into its own stage, and nothing more is summed
// once the device lets go of the record.
std::uint64_t stageTicks = 0;
// Stands in for a real counter. It moves only when a handler or hook below adds to it, so the sums
// can be compared exactly.
std::uint64_t StageTicks() { return stageTicks; }

TEST_F(FrameOrderTest, StageTimesSumEachPhaseIntoItsStage) {
  const std::map<Phase, FrameStage> stageOf{
      {Phase::Input, FrameStage::Input},           {Phase::BeforeFrame, FrameStage::BeforeFrame},
      {Phase::PhysicsWorld, FrameStage::FixedSteps}, {Phase::BeforeUpdate, FrameStage::BeforeUpdate},
      {Phase::AfterFrame, FrameStage::AfterFrame}, {Phase::AfterLate, FrameStage::AfterLate},
      {Phase::BeforeGui, FrameStage::BeforeGui},   {Phase::AfterGui, FrameStage::AfterGui},
      {Phase::Commit, FrameStage::Commit}};
  for (const auto& [phase, stage] : stageOf) {
    // Phase number k adds 2^k ticks, so a phase summed into the wrong stage changes the total in a
    // recognisable way. Over the three recorded frames phase 3, for example, must give 3 * 8 = 24.
    device().AddPhaseHandler(phase, [n = 1ull << static_cast<int>(phase)](Device&) { stageTicks += n; });
  }
  Probe* a = AddProbe(*GameObject::Create("A"), "a");
  a->on["frame"] = [](Probe&) { stageTicks += 1000; };
  FrameStageTimes times;
  times.counter = &StageTicks;
  device().SetStageTimes(&times);
  Frames(3);  // one fixed step each
  // The handlers go on adding ticks in the two frames that follow, so an unchanged record shows
  // that the device has let go of it. The record is a local and has to outlive the time it is
  // attached.
  device().SetStageTimes(nullptr);
  Frames(2);

  EXPECT_EQ(times.frames, 3);
  std::uint64_t expected[kFrameStageCount] = {};
  // Plain assignment is enough because no two phases map to the same stage. Stages without a
  // handler or hook of this test keep an expected count of zero.
  for (const auto& [phase, stage] : stageOf) expected[static_cast<int>(stage)] = 3ull << static_cast<int>(phase);
  expected[static_cast<int>(FrameStage::FrameHooks)] = 3000;
  double total = 0.0;
  for (int s = 0; s < kFrameStageCount; ++s) {
    EXPECT_EQ(times.counts[s], expected[s]) << "stage " << s;
    // Seconds come from real elapsed time and cannot be predicted, so a stage is held to not being
    // negative and the sum to being positive.
    EXPECT_GE(times.seconds[s], 0.0) << "stage " << s;
    total += times.seconds[s];
  }
  EXPECT_GT(total, 0.0);
}

// Object-targeted hooks reach only live behaviours that override them, and a behaviour taken
// out by an earlier receiver gets nothing.
class IkReceiver : public Behaviour {
  BC_COMPONENT(IkReceiver, Behaviour)

 public:
  std::vector<int> layers;
  // Runs after the layer is recorded, so a receiver can change the object in the middle of a send
  // and still show that it was reached.
  std::function<void()> then;
  void AnimatorIKStep(int layer) override {
    layers.push_back(layer);
    if (then) then();
  }
};

TEST_F(DeviceTest, SendHookReachesLiveOverridersOverASnapshot) {
  GameObject* go = GameObject::Create("Animated");
  auto* first = go->AddComponent<IkReceiver>();
  auto* frameOnly = go->AddComponent<FrameOnly>();
  auto* second = go->AddComponent<IkReceiver>();
  auto* disabled = go->AddComponent<IkReceiver>();
  disabled->SetEnabled(false);
  // The hook bits of a type tell which hooks it overrides. `FrameOnly` lacks this bit, which is
  // why the send below can pass it by.
  EXPECT_EQ(IkReceiver::StaticType().hooks & kHookAnimatorIK, kHookAnimatorIK);
  EXPECT_EQ(FrameOnly::StaticType().hooks & kHookAnimatorIK, 0u);

  auto send = [&](int layer) {
    return SendHook(*go, kHookAnimatorIK, [layer](Behaviour& b) { b.AnimatorIKStep(layer); });
  };
  // The result counts the behaviours called: `first` and `second`, but neither the disabled
  // receiver nor `frameOnly`.
  EXPECT_EQ(send(2), 2);
  EXPECT_EQ(first->layers, std::vector<int>{2});
  EXPECT_EQ(second->layers, std::vector<int>{2});
  EXPECT_TRUE(disabled->layers.empty());
  EXPECT_EQ(frameOnly->frames, 0);

  // `second` is already due in this send when `first` destroys it, so it has to be checked again
  // just before its turn. The count drops to 1 and its list keeps the single earlier layer.
  first->then = [&] { Destroy(*second); };
  EXPECT_EQ(send(0), 1);
  EXPECT_EQ(second->layers, std::vector<int>{2});
}

TEST_F(DeviceTest, CreationBatchRunsAtFirstActivationEvenForDisabledOnes) {
  GameObject* root = GameObject::Create("Root");
  root->SetActive(false);
  GameObject* child = GameObject::Create("Child");
  // Parenting under the inactive root is what makes the child inactive too, as its own active flag
  // is never cleared. Without it, adding the child's probes would run their hooks at once.
  child->transform().SetParent(&root->transform());
  AddProbe(*root, "r");
  AddProbe(*child, "c1", /*enabled*/ false);
  AddProbe(*child, "c2");
  EXPECT_TRUE(Take().empty()) << "an inactive object gets no hooks";

  root->SetActive(true);
  // The whole hierarchy is created before anything in it is enabled, so an enable hook can count
  // on its neighbours having run their creation step. c1 is created although disabled, and then
  // gets no enable.
  EXPECT_EQ(Take(), (Lines{"r:create", "c1:create", "c2:create", "r:enable", "c2:enable"}));
  root->SetActive(false);
  EXPECT_EQ(Take(), (Lines{"r:disable", "c2:disable"}));
  root->SetActive(true);
  EXPECT_EQ(Take(), (Lines{"r:enable", "c2:enable"})) << "creation runs once";

  // On an active object the hooks run inside AddComponent.
  AddProbe(*child, "late");
  EXPECT_EQ(Take(), (Lines{"late:create", "late:enable"}));

  Frames(1);
  // c1 gets no start because it is still disabled. The others start in the first frame after they
  // were enabled, not at the moment of activation.
  EXPECT_EQ(Only(Take(), ":start"), (Lines{"r:start", "c2:start", "late:start"}));
}

TEST_F(DeviceTest, MidPassChangesSkipTheDoomedAndDelayTheNewlyEnabled) {
  Probe* a = AddProbe(*GameObject::Create("A"), "a");
  Probe* b = AddProbe(*GameObject::Create("B"), "b");
  Probe* c = AddProbe(*GameObject::Create("C"), "c");
  Frames(1);
  // Disabled after its first frame, so c has already started; enabling it again later gives
  // c:enable but no second c:start. The `Take` that follows drops the lines written so far.
  c->SetEnabled(false);
  Take();

  Ref<Probe> doomed = b;
  a->on["frame"] = [&](Probe& self) {
    Destroy(b->gameObject());
    // Skipped by lookups at once, alive until the frame ends.
    EXPECT_EQ(GameObject::Find("B"), nullptr);
    // Counts a and c: a disabled component is still found, b is doomed, and n does not exist yet.
    // Moving this check below the next two statements would change the number.
    EXPECT_EQ(FindAll<Probe>().size(), 2u);
    EXPECT_TRUE(doomed);
    c->SetEnabled(true);
    AddProbe(*GameObject::Create("N"), "n");
    self.on.erase("frame");
  };
  Frames(1);
  // b had its physics step before a's frame hook doomed it, and gets no further step. c and n are
  // enabled in the middle of the frame pass, so they get neither that pass nor the late and GUI
  // passes of this frame.
  EXPECT_EQ(Take(), (Lines{"a:physics", "b:physics", "a:frame", "c:enable", "n:create", "n:enable", "a:late",
                           "a:gui", "b:disable", "b:destroy"}));
  EXPECT_FALSE(doomed) << "a Ref reads null after the frame of its Destroy";

  // The new one starts before any physics step; the re-enabled one runs again.
  Frames(1);
  EXPECT_EQ(Take(), (Lines{"n:start", "a:physics", "c:physics", "n:physics", "a:frame", "c:frame", "n:frame",
                           "a:late", "c:late", "n:late", "a:gui", "c:gui", "n:gui"}));
}

TEST_F(DeviceTest, DestroyingComponentsAndDelayedDestroys) {
  GameObject* go = GameObject::Create("Go");
  Ref<Probe> p = AddProbe(*go, "p");
  Frames(1);
  Take();

  Destroy(go->GetComponent<Probe>());
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_TRUE(p) << "alive until the frame ends";
  // Refused with a logged error: the transform stays, and is the one component counted after the
  // probe has gone.
  Destroy(&go->transform());
  EXPECT_TRUE(log().Contains(LogLevel::Error, "cannot be destroyed alone"));
  Frames(1);
  EXPECT_EQ(Take(), (Lines{"p:disable", "p:destroy"})) << "no pass reaches it after the Destroy";
  EXPECT_EQ(go->componentCount(), 1u);
  EXPECT_FALSE(p);

  Ref<GameObject> later = GameObject::Create("Later");
  // The delay is measured in frames of 0.02 s: after four of them 0.08 s have passed and the
  // object can still be found, and the fifth reaches 0.1 s.
  Destroy(later.get(), 0.1);
  Frames(4);  // 0.08 s
  EXPECT_TRUE(later);
  EXPECT_NE(GameObject::Find("Later"), nullptr);
  Frames(1);  // 0.1 s
  EXPECT_FALSE(later);
}

// A hook of the destruction pass that moves a child out of the doomed hierarchy keeps it
// alive, enabled again; a child that was destroyed by name stays doomed.
TEST_F(DeviceTest, ChildTakenOutOfADoomedHierarchyByItsHookSurvives) {
  struct Case {
    const char* hook;
    bool childDestroyedToo;
    bool lensProbeDestroyed = false;
  };
  // The first two cases move the child from the owner's destroy or disable hook and expect it to
  // live. The third also destroys the child by name, and the fourth destroys just the probe on the
  // grandchild, which must go while its object stays.
  for (const Case& c : {Case{"destroy", false}, Case{"disable", false}, Case{"destroy", true},
                        Case{"destroy", false, true}}) {
    SCOPED_TRACE(std::string(c.hook) + (c.childDestroyedToo ? " child destroyed" : ""));
    GameObject* car = GameObject::Create("Car");
    GameObject* rig = GameObject::Create("Rig");
    GameObject* lens = GameObject::Create("Lens");
    rig->transform().SetParent(&car->transform());
    lens->transform().SetParent(&rig->transform());
    Ref<Probe> owner = AddProbe(*car, "car");
    Ref<Probe> kept = AddProbe(*rig, "rig");
    Ref<Probe> below = AddProbe(*lens, "lens");
    Ref<GameObject> rigRef = rig;
    // Runs inside the destruction pass, when the Car hierarchy is already doomed. Detaching Rig
    // takes Lens along, since Lens is parented to Rig.
    owner->on[c.hook] = [rig](Probe&) { rig->transform().SetParent(nullptr); };
    Frames(1);
    Take();

    Destroy(car);
    // Dooms Rig in its own right and not just through its parent, so leaving the hierarchy no
    // longer saves it or the Lens below it.
    if (c.childDestroyedToo) Destroy(rig);
    if (c.lensProbeDestroyed) Destroy(below.get());
    Frames(1);
    EXPECT_FALSE(owner);
    if (c.childDestroyedToo) {
      EXPECT_FALSE(rigRef);
      EXPECT_FALSE(below);
      Take();
      continue;
    }
    ASSERT_TRUE(rigRef);
    if (c.lensProbeDestroyed) {
      EXPECT_FALSE(below) << "a component destroyed by name goes all the same";
      EXPECT_EQ(lens->GetComponent<Probe>(), nullptr);
      EXPECT_TRUE(kept->isActiveAndEnabled());
      // Rig is a root by now and would live on into the next case, where its probes would add
      // lines to the journal.
      Destroy(rig);
      Frames(1);
      Take();
      continue;
    }
    ASSERT_TRUE(below);
    EXPECT_EQ(rig->transform().parent(), nullptr);
    EXPECT_FALSE(rig->pendingDestroy());
    EXPECT_TRUE(kept->isActiveAndEnabled());
    EXPECT_TRUE(below->isActiveAndEnabled());
    const Lines lines = Take();
    // Filtered to the destroy lines, because the rescued probes may also have written disable and
    // enable lines during the pass.
    EXPECT_EQ(Only(lines, ":destroy"), (Lines{"car:destroy"}));
    Frames(1);
    EXPECT_EQ(Only(Take(), ":frame"), (Lines{"rig:frame", "lens:frame"})) << "still stepped";
    Destroy(rig);
    Frames(1);
    Take();
  }
}

TEST_F(DeviceTest, RefsKeyByIdentityAndNeverReachTheirSlotsNextObject) {
  GameObject* a = GameObject::Create("A");
  Ref<GameObject> ra = a;
  Ref<Probe> probe = AddProbe(*a, "p");
  Ref<Behaviour> asBase = probe;
  EXPECT_TRUE(asBase == probe);
  // Equal handles must hash alike, or a set keyed by the base type would miss an entry made from
  // the derived one.
  EXPECT_EQ(std::hash<Ref<Behaviour>>{}(asBase), std::hash<Ref<Probe>>{}(probe));
  EXPECT_EQ(asBase.As<Probe>(), probe);
  EXPECT_FALSE(asBase.As<FrameOnly>());
  const GameObject* readOnly = a;
  EXPECT_TRUE(Ref(readOnly) == ra) << "a handle made through a pointer to const is the same key";
  // The low 32 bits are compared as the slot. A later object can share them, so a matching slot
  // alone must not make two handles equal.
  const std::uint64_t slot = a->instanceId() & 0xffffffffu;
  std::unordered_set<Ref<GameObject>> keys{ra};
  Destroy(a);
  Frames(1);

  GameObject* b = GameObject::Create("B");
  ASSERT_EQ(b->instanceId() & 0xffffffffu, slot) << "the premise: B reuses A's slot";
  Ref<GameObject> rb = b;
  EXPECT_FALSE(ra);
  // A dead handle compares equal to null, but against another handle its old identity still
  // counts. That keeps its entry in the set findable and stops B from matching it.
  EXPECT_TRUE(ra == nullptr);
  EXPECT_FALSE(ra == rb);
  EXPECT_EQ(keys.count(ra), 1u) << "a key whose target died is still its own key";
  EXPECT_EQ(keys.count(rb), 0u);
}

TEST_F(DeviceTest, DeadRefDereferenceAborts) {
  Ref<GameObject> ref = GameObject::Create("Gone");
  Destroy(ref);
  Frames(1);
  // The death test runs the dereference in a child process, so the abort does not end the test
  // run; the text is matched against what that process writes to its error output.
  EXPECT_DEATH((void)ref->name(), "destroyed");
}

// --- Time ----------------------------------------------------------------------------------

class Clocked : public Probe {
  BC_COMPONENT(Clocked, Probe)

 public:
  int physics = 0;
  int frames = 0;
  bool waited = false;
  bool waitedReal = false;
  bool invoked = false;
  static void RegisterMethods(MethodBuilder<Clocked>& m) { m.Method("Fire", &Clocked::Fire); }
  void Fire() { invoked = true; }
  // Replaces the journal line of `Probe` with a counter, as does the frame hook, since the test
  // below steps hundreds of frames and needs just the totals.
  void PhysicsStep() override { ++physics; }
  void FrameStep() override { ++frames; }
  Routine Wait() {
    co_await WaitSeconds(1.0);
    waited = true;
  }
  Routine WaitReal() {
    co_await WaitRealSeconds(1.0);
    waitedReal = true;
  }
};

TEST(TimeTest, TenSecondsAtEachTimeScale) {
  struct Case {
    double scale;
    int physics;
    bool gameTimeRuns;
  };
  // Ten real seconds at 0.02 s per fixed step give 500 steps. At scale 0.2 two game seconds pass,
  // which gives 100 steps and still outlasts the one-second wait; at scale 0 the game clock stands
  // still.
  const Case cases[] = {{1.0, 500, true}, {0.2, 100, true}, {0.0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    Device d(DeviceSettings{}, std::make_shared<AppContent>());
    // Makes this case's device current, so that the objects created below belong to it. Declared
    // after the device, it ends before the device does.
    Device::Scope scope(d);
    d.time().SetTimeScale(c.scale);
    Clocked* k = GameObject::Create("Clock")->AddComponent<Clocked>();
    FrameOnly* f = GameObject::Create("Counter")->AddComponent<FrameOnly>();
    k->StartRoutine(k->Wait());
    k->StartRoutine(k->WaitReal());
    k->Invoke("Fire", 1.0);
    // Frames of 1/60 s do not line up with the fixed step, so some hold one physics step and
    // others none, and the total depends on the remainder being carried over.
    for (int i = 0; i < 600; ++i) d.Frame(1.0 / 60.0);
    EXPECT_EQ(k->physics, c.physics);
    EXPECT_EQ(k->frames, 600) << "FrameStep runs at every scale";
    EXPECT_EQ(f->frames, 600);
    EXPECT_EQ(k->waited, c.gameTimeRuns);
    EXPECT_EQ(k->invoked, c.gameTimeRuns);
    EXPECT_TRUE(k->waitedReal);
    EXPECT_NEAR(d.time().time, 10.0 * c.scale, 1e-9);
    EXPECT_NEAR(d.time().unscaledTime, 10.0, 1e-9);
    EXPECT_NEAR(d.time().realTime, 10.0, 1e-9);
    EXPECT_EQ(d.time().frameCount, 600);
  }
}

TEST_F(DeviceTest, SmoothedFrameTimeFollowsTheUnscaledDeltaExponentially) {
  const Time& t = device().time();
  Frames(1, 0.05);
  EXPECT_DOUBLE_EQ(t.smoothUnscaledDt, 0.05) << "the first frame sets it";
  Frames(1, 0.01);
  // Each frame closes a fifth of the gap: 0.05 moves by 0.2 * -0.04 to 0.042.
  EXPECT_NEAR(t.smoothUnscaledDt, 0.05 + 0.2 * (0.01 - 0.05), 1e-12);
  // The gap shrinks by the factor 0.8 per frame. After 60 frames the remaining 0.032 has become
  // about 5e-8, well inside the tolerance.
  Frames(60, 0.01);
  EXPECT_NEAR(t.smoothUnscaledDt, 0.01, 1e-6);
  // A stall counts at most the frame cap, and the game's time scale does not reach it.
  device().time().SetTimeScale(0.0);
  Frames(1, 5.0);
  // The 5 s frame counts as 1/3 s, which gives about 0.0747. With the time scale at zero, a scaled
  // delta would have pulled the value down instead.
  EXPECT_NEAR(t.smoothUnscaledDt, 0.01 + 0.2 * (1.0 / 3.0 - 0.01), 1e-6);
}

TEST_F(DeviceTest, ClocksClampLongFramesAndTheScale) {
  device().time().SetTimeScale(250.0);
  EXPECT_EQ(device().time().timeScale, 100.0);
  device().time().SetTimeScale(-1.0);
  EXPECT_EQ(device().time().timeScale, 0.0);
  device().time().SetTimeScale(2.0);
  Frames(1, 5.0);
  // The cap applies before the scale: 5 s becomes 1/3 s, and scale 2 makes that 2/3 s of game
  // time. `realTime` is not capped and takes the full 5 s.
  EXPECT_NEAR(device().time().unscaledDt, 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(device().time().dt, 2.0 / 3.0, 1e-12);
  EXPECT_NEAR(device().time().realTime, 5.0, 1e-12);
  const std::int64_t t0 = device().UtcNowTicks();
  Frames(1, 0.25);
  // A quarter of a second is 2,500,000 ticks, so one tick is 100 ns.
  EXPECT_EQ(device().UtcNowTicks() - t0, 2500000);

  const double before = device().time().time;
  // NaN fails every ordered comparison, so a clamp must deal with it explicitly. Once added to the
  // game time it would stay there for good.
  device().time().SetTimeScale(std::nan(""));
  Frames(1);
  EXPECT_EQ(device().time().timeScale, 0.0);
  EXPECT_EQ(device().time().time, before) << "a NaN scale stops game time instead of poisoning it";
}

// --- Lookups -------------------------------------------------------------------------------

class LookupTest : public DeviceTest {
 protected:
  LookupTest() : DeviceTest(MakeContent()) {}
  static std::shared_ptr<AppContent> MakeContent() {
    auto c = std::make_shared<AppContent>();
    c->AddScene("Second", [] {
      GameObject* s = GameObject::Create("S");
      s->AddComponent<Probe>("second");
    });
    return c;
  }
};

TEST_F(LookupTest, SearchOrderIsScenesThenRootsThenPreOrderThenComponents) {
  GameObject* kept = GameObject::Create("Kept");
  kept->AddComponent<Probe>("persistent");
  // Created first but expected last: objects kept across loads are searched after the loaded
  // scenes.
  KeepAcrossLoads(*kept);
  GameObject* r1 = GameObject::Create("R1");
  GameObject* r2 = GameObject::Create("R2");
  GameObject* c1 = GameObject::Create("C1");
  c1->transform().SetParent(&r1->transform());
  GameObject* g1 = GameObject::Create("G1");
  g1->transform().SetParent(&c1->transform());
  r2->AddComponent<Probe>("r2");
  // Added before the probes of its parent C1, so the expected order can come from walking the
  // hierarchy and not from the order of creation.
  g1->AddComponent<Probe>("g1");
  c1->AddComponent<Probe>("c1a");
  c1->AddComponent<Probe>("c1b");
  // Called outside a frame, so the scene is built at once and its probe is found without stepping
  // a frame.
  ASSERT_TRUE(SceneManager::LoadScene("Second", LoadSceneMode::Additive));

  std::vector<std::string> order;
  for (Probe* p : FindAll<Probe>()) order.push_back(p->label);
  EXPECT_EQ(order, (Lines{"c1a", "c1b", "g1", "r2", "second", "persistent"}));
  EXPECT_EQ(FindFirst<Probe>()->label, "c1a");
  EXPECT_EQ(FindFirst<FrameOnly>(), nullptr);

  // Inactive objects are out of scene searches; includeInactive reaches them.
  c1->SetActive(false);
  // Switching C1 off hides G1 below it as well, which leaves the probe on R2 as the first match.
  EXPECT_EQ(FindFirst<Probe>()->label, "r2");
  EXPECT_EQ(r1->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(r1->GetComponentInChildren<Probe>(true)->label, "c1a");
  EXPECT_EQ(r1->GetComponentsInChildren<Probe>(true).size(), 3u);
  EXPECT_EQ(g1->GetComponentInParent<Probe>(), nullptr);
  // The upward search begins at the object itself, so G1 finds its own probe first. The count of
  // three below is that probe plus the two on C1.
  EXPECT_EQ(g1->GetComponentInParent<Probe>(true)->label, "g1");
  EXPECT_EQ(g1->GetComponentsInParent<Probe>(true).size(), 3u);
  EXPECT_EQ(GameObject::Find("G1"), nullptr);
  c1->SetActive(true);
  // A disabled component is still found.
  c1->GetComponent<Probe>()->SetEnabled(false);
  EXPECT_EQ(FindFirst<Probe>()->label, "c1a");

  // Is-a lookups: a Clocked is a Probe and a Behaviour.
  r2->AddComponent<Clocked>();
  EXPECT_EQ(r2->GetComponents<Probe>().size(), 2u);
  EXPECT_NE(r2->GetComponent<Behaviour>(), nullptr);
  EXPECT_EQ(r2->GetComponents<Clocked>().size(), 1u);

  EXPECT_EQ(GameObject::Find("R1/C1/G1"), g1);
  EXPECT_EQ(GameObject::Find("/R1/C1"), c1);
  EXPECT_EQ(GameObject::Find("C1/G1"), nullptr) << "a path starts at a root";
  g1->SetTag("Player");
  EXPECT_EQ(GameObject::FindWithTag("Player"), g1);
  // Kept, R1, R2, C1 and S; G1 has just been given another tag.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Untagged").size(), 5u);
}

// --- Messages and broadcasts ---------------------------------------------------------------

TEST_F(DeviceTest, SendMessageReachesEveryComponentOfAnActiveObject) {
  GameObject* go = GameObject::Create("Go");
  AddProbe(*go, "a");
  AddProbe(*go, "b", /*enabled*/ false);
  go->AddComponent<FrameOnly>();
  Take();
  go->SendMessage("Mark");
  go->SendMessage("MarkValue", 7);
  // The disabled probe receives messages as well, and one message reaches both probes before the
  // next is sent. `FrameOnly` has no such method and is passed over without an error.
  EXPECT_EQ(Take(), (Lines{"a:mark", "b:mark", "a:mark 7", "b:mark 7"}));
  go->SendMessage("Nothing");
  EXPECT_EQ(log().Count(LogLevel::Error), 0u);
  go->SendMessage("Nothing", {}, /*requireReceiver*/ true);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "SendMessage Nothing has no receiver"));
  go->SetActive(false);
  Take();
  go->SendMessage("Mark", {}, true);
  // An inactive object delivers nothing, even to components that do have the method.
  EXPECT_TRUE(Take().empty());
}

TEST_F(DeviceTest, BroadcastHooksStepsTheActiveHierarchyOneHookAtATime) {
  GameObject* root = GameObject::Create("Root");
  GameObject* child = GameObject::Create("Child");
  GameObject* hidden = GameObject::Create("Hidden");
  child->transform().SetParent(&root->transform());
  hidden->transform().SetParent(&root->transform());
  AddProbe(*root, "r");
  AddProbe(*child, "c");
  AddProbe(*hidden, "h");
  FrameOnly* f = child->AddComponent<FrameOnly>();
  hidden->SetActive(false);
  Take();
  BroadcastHooks(*root, kHookPhysics | kHookFrame);
  // The frame hook goes through the whole hierarchy before the physics hook starts, whatever the
  // order in the mask. The inactive Hidden is left out.
  EXPECT_EQ(Take(), (Lines{"r:frame", "c:frame", "r:physics", "c:physics"}));
  EXPECT_EQ(f->frames, 1);
}

// An interface of another area (trigger, collision hooks), implemented by behaviours.
struct Hittable {
  // Not derived from `Behaviour`, so the lookups have to find it by the interface a component
  // implements and not by its component type.
  virtual ~Hittable() = default;
  virtual void Hit() = 0;
};

class Target : public Probe, public Hittable {
  BC_COMPONENT(Target, Probe)

 public:
  using Probe::Probe;
  void Hit() override { Note("hit"); }
};

TEST_F(DeviceTest, InterfacesAreFoundAndVisitedInComponentOrder) {
  GameObject* go = GameObject::Create("Go");
  go->AddComponent<Target>("t1");
  AddProbe(*go, "plain");
  Target* t2 = go->AddComponent<Target>("t2", /*enabled*/ false);
  go->AddComponent<Target>("t3");
  // The cast is part of the check: the interface is a second base of `Target`, so its address can
  // differ from that of the component.
  EXPECT_EQ(go->GetComponent<Hittable>(), static_cast<Hittable*>(go->GetComponent<Target>()));
  EXPECT_EQ(go->GetComponents<Hittable>().size(), 3u);
  // Index 2 is t3, as the plain probe is not a `Target` and does not count.
  Destroy(go->GetComponents<Target>()[2]);
  Take();
  ForEach<Hittable>(*go, [](Hittable& h) { h.Hit(); });
  EXPECT_EQ(Take(), (Lines{"t1:hit", "t2:hit"})) << "disabled ones are visited, doomed ones are not";
  (void)t2;
}

// --- Notices -------------------------------------------------------------------------------

TEST_F(DeviceTest, AppNoticesReachBehavioursAndHandlersThenQuitStops) {
  AddProbe(*GameObject::Create("A"), "a");
  device().AddNoticeHandler([](Device&, AppNotice n) { Journal().Add("handler " + std::to_string(int(n))); });
  Take();
  device().Notify(AppNotice::Pause);
  device().Notify(AppNotice::FocusLost);
  EXPECT_TRUE(Take().empty()) << "notices wait for the next frame";
  Frames(1);
  const Lines lines = Take();
  ASSERT_GE(lines.size(), 4u);
  // Notices are handled one after the other, behaviours before handlers. Just the first four lines
  // are compared, because the ordinary hooks of the frame follow them.
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), (Lines{"a:pause", "handler 0", "a:blur", "handler 2"}));

  // One handler drops itself and the next adds another: the one after them still hears it.
  int once = 0;
  // `once` is captured by reference because the number is known only after the handler has been
  // added.
  once = device().AddNoticeHandler([&once](Device& d, AppNotice) { d.RemoveNoticeHandler(once); });
  device().AddNoticeHandler([](Device& d, AppNotice) { d.AddNoticeHandler([](Device&, AppNotice) {}); });
  device().AddNoticeHandler([](Device&, AppNotice n) { Journal().Add("late " + std::to_string(int(n))); });
  // Outside a frame the quit notice is delivered during the call itself, while the two handlers
  // above change the list that is being walked.
  device().Quit();
  EXPECT_EQ(Take(), (Lines{"a:quit", "handler 4", "late 4"}));
  EXPECT_TRUE(device().quitRequested());
  EXPECT_TRUE(device().stopped()) << "outside a frame, quitting stops at once";
  Frames(1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(DeviceTest, QuitInsideAFrameStopsAfterIt) {
  Probe* a = AddProbe(*GameObject::Create("A"), "a");
  a->on["frame"] = [](Probe&) { Device::Current()->Quit(); };
  Frames(1);
  EXPECT_EQ(Only(Take(), ":late"), (Lines{"a:late"})) << "the frame runs to its end";
  EXPECT_TRUE(device().stopped());
  const std::int64_t frames = device().time().frameCount;
  Frames(1);
  // Once stopped, a further frame does not even advance the counter.
  EXPECT_EQ(device().time().frameCount, frames);
}

// --- Layers --------------------------------------------------------------------------------

class LayerTest : public DeviceTest {
 protected:
  LayerTest() : DeviceTest(MakeContent()) {}
  static std::shared_ptr<AppContent> MakeContent() {
    auto c = std::make_shared<AppContent>();
    c->SetLayer(8, "Player").SetLayer(9, "Car").SetLayer(31, "GangTrigger");
    return c;
  }
};

TEST_F(LayerTest, NamesMasksAndUnknownNames) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Car"), 9);
  EXPECT_EQ(LayerMask::LayerToName(8), "Player");
  EXPECT_EQ(LayerMask::GetMask({"Player", "Car"}), (1 << 8) | (1 << 9));
  // Layer 31 occupies the sign bit of an int, so the shift is done unsigned and then converted;
  // the resulting mask is negative.
  EXPECT_EQ(LayerMask::GetMask({"GangTrigger"}), static_cast<int>(1u << 31));
  EXPECT_EQ(log().Count(LogLevel::Warning), 0u);
  // Unknown names (an unset name too) log and give -1; a mask skips them.
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(log().Count(LogLevel::Warning), 2u);
  EXPECT_EQ(LayerMask::GetMask({"Player", "Lost"}), 1 << 8);
  EXPECT_TRUE(log().Contains(LogLevel::Warning, "Lost"));
  // The mask with "Lost" adds the third warning, and its known name still sets bit 8.
  EXPECT_EQ(log().Count(LogLevel::Warning), 3u);

  GameObject* go = GameObject::Create("Go");
  go->SetLayer(9);
  // Out of range and refused, so the layer set just before is kept.
  go->SetLayer(32);
  EXPECT_EQ(go->layer(), 9);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "0 to 31"));
}

// --- Devices -------------------------------------------------------------------------------

struct Counter {
  int value = 0;
};

TEST(DeviceLocalTest, EachDeviceHasItsOwnAndTheyDieAfterTheScenes) {
  auto content = std::make_shared<AppContent>();
  DeviceSettings sa, sb;
  sa.name = "a";
  sb.index = 1;
  Device a(sa, content);
  Device b(sb, content);
  {
    Device::Scope s(a);
    DeviceLocal<Counter>::Current().value = 5;
  }
  {
    Device::Scope s(b);
    // Still the default although the other device holds 5: the value belongs to the device that is
    // current, not to the type.
    EXPECT_EQ(DeviceLocal<Counter>::Current().value, 0);
    DeviceLocal<Counter>::Current().value = 9;
  }
  EXPECT_EQ(DeviceLocal<Counter>::Of(a).value, 5);
  EXPECT_EQ(DeviceLocal<Counter>::Find(b)->value, 9);
  // Nothing has used the journal on this device, and looking for a local does not create it.
  EXPECT_EQ(a.FindLocal<HookLog>(), nullptr);
  EXPECT_EQ(a.name(), "a");

  // A behaviour's DestroyStep at teardown still finds the device's locals.
  bool sawLocal = false;
  {
    auto d = std::make_unique<Device>(DeviceSettings{}, content);
    Device::Scope s(*d);
    DeviceLocal<Counter>::Current().value = 3;
    Probe* p = AddProbe(*GameObject::Create("P"), "p");
    p->on["destroy"] = [&sawLocal](Probe&) { sawLocal = DeviceLocal<Counter>::Current().value == 3; };
    // Destroys the device while its scope is still open, which runs P's destroy hook. The probe
    // writes to the journal before its action, so that local has to be alive as well as the
    // counter.
    d.reset();
  }
  EXPECT_TRUE(sawLocal);
}

}  // namespace
}  // namespace hooks_test

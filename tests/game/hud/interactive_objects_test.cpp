/*
 * Drives interactive parts on a simulated device at 60 frames a second and checks the order of
 * their events, their final poses, their sounds and what a copied hierarchy does. The fixture's
 * Part builds an object and registers it by name with the Tapper, whose frame step carries out the
 * scripted taps and switch-offs. Watch turns the events into strings stamped with the Tapper's
 * frame number, and the tests compare those strings with an expected list. A test therefore builds
 * its parts first, then sets the script, then runs frames. The first test is a table of scenarios,
 * each on a restarted device; the others cover elapsed time, a stopped clock, calls by name, audio
 * and instantiation.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/call_name.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "game/foundation/foundation_content.h"
#include "game/hud/dependable_interactive_object.h"
#include "game/hud/depended_interactive_thumb.h"
#include "game/hud/hud_calls.h"
#include "game/hud/interactive_object.h"
#include "game/hud/interactive_sound.h"
#include "game/hud/interactive_thumb.h"
#include "game/hud/interactive_transform.h"
#include "tests/game/foundation/foundation_fixture.h"

namespace hud_test {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::InteractiveObject;
using game::InteractiveSound;
using game::InteractiveTransform;

constexpr double kFrame = 1.0 / 60.0;

std::shared_ptr<engine::AppContent> HudContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::audio::RegisterAudioContent(*content);
  game::RegisterFoundationContent(*content);
  // The template name has to equal the oneShotPrefab value that HudResources writes. Play-on-awake
  // is off, so creating an instance makes no sound by itself.
  content->AddTemplate("OneShot", [] {
    GameObject* go = GameObject::Create("OneShot");
    go->AddComponent<engine::audio::AudioSource>()->SetPlayOnAwake(false);
    return go;
  });
  return content;
}

// Resources with the audio settings whose pooled one-shot source the sounds play on.
fs::path HudResources() {
  const fs::path dir = foundation_test::MakeTempDir("hud-content");
  fs::create_directories(dir / "resources");
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before the directory is handed to the device.
  std::ofstream(dir / "resources" / "AudioSystemConfig.json")
      << R"({"$type":"GlobalAudioSystemConfig","oneShotPrefab":"OneShot","MASTER":"MASTER","FX":"FX"})";
  return dir;
}

// Counts the calls that an onInteract binding of scene data makes.
class Recorder : public engine::Behaviour {
  BC_COMPONENT(Recorder, engine::Behaviour)

 public:
  static constexpr engine::CallName<> kRecord{"Record"};
  int calls = 0;
  void Record() { ++calls; }
  // The persistent listener in the copy test is bound by the name kRecord and not by a function
  // pointer, so the method has to be registered under that name.
  static void RegisterMethods(engine::MethodBuilder<Recorder>& m) { m.Method(kRecord, &Recorder::Record); }
};

// Taps objects and switches them off from its frame step, so a tap lands inside a frame as
// a thumb's does. Frames are counted from its first frame step.
class Tapper : public engine::Behaviour {
  BC_COMPONENT(Tapper, engine::Behaviour)

 public:
  // One scripted step. The frame is relative to the Tapper's first frame step, and the object is a
  // name that Part registered.
  struct Action {
    int frame;
    std::string object;
    bool disable = false;  // else a tap
  };
  std::vector<Action> script;
  // Filled by Part. A second part with the same name takes the place of the first, and later
  // actions then reach the newer one.
  std::map<std::string, engine::Ref<InteractiveObject>> objects;
  // Device frame count at the first frame step; -1 means that no step has run yet.
  std::int64_t start = -1;

  // Gives -1 before the first frame step and 0 during it. If the device's count was 7 at the first
  // step, a count of 70 gives 63.
  int Now() const {
    return start < 0 ? -1 : static_cast<int>(engine::Device::Current()->time().frameCount - start);
  }
  void FrameStep() override {
    if (start < 0) start = engine::Device::Current()->time().frameCount;
    // The whole script is scanned in each frame, so two entries with the same frame both run, in
    // the order listed. The two-taps case depends on this.
    for (const Action& a : script) {
      if (a.frame != Now()) continue;
      // A name that no part was registered under makes at() throw, so a typo in a script does not
      // pass unnoticed.
      InteractiveObject& target = *objects.at(a.object);
      if (a.disable) {
        target.SetEnabled(false);
      } else {
        target.Interact(false);
      }
    }
  }
};

struct Pose {
  Vector3 position;
  Vector3 euler;
};

class InteractiveObjectsTest : public foundation_test::DeviceTest {
 public:  // the table's builders take the fixture
  InteractiveObjectsTest() : DeviceTest(HudContent(), HudResources()) {
    tapper_ = GameObject::Create("Tapper")->AddComponent<Tapper>();
  }
  // The device is stopped before its content directory is deleted, so the order of these two calls
  // matters.
  ~InteractiveObjectsTest() override {
    Stop();
    fs::remove_all(contentDir_);
  }

  // A part built inactive, so that its settings are in place when its hooks run.
  template <class T = InteractiveTransform>
  T* Part(const std::string& name, const std::function<void(T&)>& set = {}, Pose closed = {{1, 0, 0}, {0, 0, 0}}) {
    // Order matters here: the object is deactivated before the component is added, the defaults
    // are followed by the caller's settings, and activation comes last. Settings made after Part
    // returns arrive once the part is already active.
    GameObject* go = GameObject::Create(name);
    go->SetActive(false);
    go->transform().SetLocalPosition(closed.position);
    go->transform().SetLocalEulerAngles(closed.euler);
    T* part = go->AddComponent<T>();
    // Compiled only for types derived from InteractiveTransform, so the same builder also accepts
    // a plain InteractiveObject, which need not have these fields. The targets equal kOpen, and
    // the two must be changed together.
    if constexpr (std::is_base_of_v<InteractiveTransform, T>) {
      part->rotateOnInteract = true;
      part->moveOnInteract = true;
      part->targetLocalPosition = {1, 0, 2};
      part->targetLocalRotation = {0, 90, 0};
    }
    // Runs after the defaults, so a caller can undo them, as the lid case does with both motion
    // flags. An empty function is skipped.
    if (set) set(*part);
    go->SetActive(true);
    tapper_->objects[name] = part;
    return part;
  }
  // Logs "frame event object state" for both events and onInteract of each object, the
  // state being "open" or "closed" (or "-" for an object without one) and "online" marking
  // an event of a replay.
  void Watch(InteractiveObject& object) {
    const std::string name = object.gameObject().name();
    engine::Ref<InteractiveObject> ref(&object);
    // Evaluated when an event fires, not when Watch is called. That is why one tap on a closed
    // door logs "start door closed" and then "interact door open": the state flips between the two
    // events.
    auto state = [ref] {
      auto* part = dynamic_cast<InteractiveTransform*>(ref.get());
      return part == nullptr ? std::string("-") : std::string(part->IsOpened() ? "open" : "closed");
    };
    object.onInteractionStateChanged.Subscribe([this, name, state](bool on, bool online) {
      events_.push_back(std::to_string(tapper_->Now()) + (on ? " start " : " finish ") + name + " " + state() +
                        (online ? " online" : ""));
    });
    // This event passes no online flag, so an interact line never carries the "online" mark, even
    // during a replay.
    object.onInteract.AddListener(
        [this, name, state] { events_.push_back(std::to_string(tapper_->Now()) + " interact " + name + " " + state()); });
  }
  static Pose PoseOf(const InteractiveObject& object) {
    return {object.transform().localPosition(), object.transform().localEulerAngles()};
  }

  Tapper* tapper_;
  std::vector<std::string> events_;
};

// Rotations are compared as quaternions, because different Euler triples can describe the same
// orientation and a comparison by component could fail on equal poses.
void ExpectPose(const Pose& actual, const Pose& expected, const std::string& what) {
  EXPECT_LT(Vector3::Distance(actual.position, expected.position), 1e-5f) << what << " position " << actual.position;
  EXPECT_LT(Quaternion::Angle(Quaternion::Euler(actual.euler), Quaternion::Euler(expected.euler)), 0.01f)
      << what << " rotation " << actual.euler;
}

// Has to match the default closed pose of Part, just as kOpen has to match the targets set there.
const Pose kClosed{{1, 0, 0}, {0, 0, 0}};
const Pose kOpen{{1, 0, 2}, {0, 90, 0}};

TEST_F(InteractiveObjectsTest, EachInteractionRunsItsStepsInOrderFrameByFrame) {
  struct Case {
    const char* name;
    // Builds the parts (the tapped ones named in the script) and returns those to watch.
    std::function<std::vector<InteractiveObject*>(InteractiveObjectsTest&)> build;
    std::vector<Tapper::Action> script;
    // The complete log in order; an extra, missing or swapped event fails the case.
    std::vector<std::string> events;
    std::map<std::string, Pose> finalPoses;
    // Warnings expected while the frames run. Those logged during building are not counted, since
    // the baseline is taken afterwards.
    std::size_t warnings = 0;
  };
  // 1 s at 60 frames a second: one step a frame from the frame after the tap while the timer
  // is within the time (61 steps), the wait after the last one, then one more frame.
  const std::vector<Case> cases = {
      {"a closed door opens",
       [](InteractiveObjectsTest& t) -> std::vector<InteractiveObject*> { return {t.Part("door")}; },
       {{0, "door"}},
       {"0 start door closed", "0 interact door open", "63 finish door open"},
       {{"door", kOpen}}},
      {"a closed child opens with its closed parent",
       [](InteractiveObjectsTest& t) -> std::vector<InteractiveObject*> {
         InteractiveTransform* parent = t.Part("hood");
         // The script never taps the grille in this case, so its events can come only through
         // parentInteractiveTransform. The setter captures the parent by reference, which is fine
         // because Part calls it before returning.
         InteractiveTransform* child = t.Part<InteractiveTransform>(
             "grille", [&](InteractiveTransform& c) { c.parentInteractiveTransform = parent; });
         return {parent, child};
       },
       {{0, "hood"}},
       {"0 start grille closed", "0 interact grille open", "0 start hood closed", "0 interact hood open",
        "63 finish hood open", "63 finish grille open"},
       {{"hood", kOpen}, {"grille", kOpen}}},
      {"a child opened on its own stays open when its parent opens",
       [](InteractiveObjectsTest& t) -> std::vector<InteractiveObject*> {
         // The hood is tapped in frame 70, after the grille finished in frame 63, so the two
         // movements do not overlap. The hood then finishes in frame 70 + 63 = 133, inside the 150
         // frames that each case runs.
         InteractiveTransform* parent = t.Part("hood");
         InteractiveTransform* child = t.Part<InteractiveTransform>(
             "grille", [&](InteractiveTransform& c) { c.parentInteractiveTransform = parent; });
         return {parent, child};
       },
       {{0, "grille"}, {70, "hood"}},
       {"0 start grille closed", "0 interact grille open", "63 finish grille open", "70 start hood closed",
        "70 interact hood open", "133 finish hood open"},
       {{"hood", kOpen}, {"grille", kOpen}}},
      {"a door switched off half-way stays where it was and never finishes",
       [](InteractiveObjectsTest& t) -> std::vector<InteractiveObject*> { return {t.Part("door")}; },
       {{0, "door"}, {30, "door", true}},
       {"0 start door closed", "0 interact door open"},
       // Its last step ran in frame 29: 29 sixtieths of the way.
       {{"door", {{1, 0, 2 * 29.0f / 60},
                  Quaternion::Lerp(Quaternion::identity, Quaternion::Euler(kOpen.euler), 29.0f / 60).eulerAngles()}}}},
      {"a part that neither turns nor moves still toggles and takes its time",
       [](InteractiveObjectsTest& t) -> std::vector<InteractiveObject*> {
         return {t.Part<InteractiveTransform>("lid", [](InteractiveTransform& p) {
           p.rotateOnInteract = false;
           p.moveOnInteract = false;
         })};
       },
       {{0, "lid"}},
       {"0 start lid closed", "0 interact lid open", "63 finish lid open"},
       {{"lid", kClosed}}},
      {"a time of 0 moves the part in the first step and warns once",
       [](InteractiveObjectsTest& t) -> std::vector<InteractiveObject*> {
         // With no time to fill there is a single step in frame 1, then the wait, then the finish
         // in frame 3. The second tap in frame 10 therefore meets a part at rest, and the two
         // interactions together log one warning.
         return {t.Part<InteractiveTransform>("flap", [](InteractiveTransform& p) { p.time = 0.0f; })};
       },
       {{0, "flap"}, {10, "flap"}},
       {"0 start flap closed", "0 interact flap open", "3 finish flap open", "10 start flap open",
        "10 interact flap closed", "13 finish flap closed"},
       {{"flap", kClosed}},
       1},
      {"two taps in one frame run two interactions that end where they started",
       [](InteractiveObjectsTest& t) -> std::vector<InteractiveObject*> { return {t.Part("door")}; },
       {{0, "door"}, {0, "door"}},
       {"0 start door closed", "0 interact door open", "0 start door open", "0 interact door closed",
        "63 finish door closed", "63 finish door closed"},
       {{"door", kClosed}}},
      {"a plain object finishes one frame after the tap",
       [](InteractiveObjectsTest& t) -> std::vector<InteractiveObject*> {
         return {t.Part<InteractiveObject>("radio")};
       },
       {{0, "radio"}},
       {"0 start radio -", "0 interact radio -", "1 finish radio -"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // The new Tapper must exist before build runs, because Part registers with tapper_. Its start
    // is -1 again, so the frame numbers of each case begin at 0.
    tapper_ = GameObject::Create("Tapper")->AddComponent<Tapper>();
    events_.clear();
    for (InteractiveObject* o : c.build(*this)) Watch(*o);
    tapper_->script = c.script;
    const std::size_t warningsBefore = log().Count(engine::LogLevel::Warning);
    Frames(150, kFrame);
    EXPECT_EQ(events_, c.events);
    for (const auto& [name, pose] : c.finalPoses) ExpectPose(PoseOf(*tapper_->objects.at(name)), pose, name);
    EXPECT_EQ(log().Count(engine::LogLevel::Warning) - warningsBefore, c.warnings);
  }
}

TEST_F(InteractiveObjectsTest, ADoorThatOpensTakesItsTimeAndEndsExactlyOpen) {
  InteractiveTransform* door = Part("door");
  Watch(*door);
  tapper_->script = {{0, "door"}};
  double tapped = -1;
  double finished = -1;
  // The conditional yields a reference to one of the two variables, so the start event sets tapped
  // and the finish event sets finished. Both stay at -1 if the event never comes, which the
  // assertions below catch.
  door->onInteractionStateChanged.Subscribe([&](bool on, bool) { (on ? tapped : finished) = device().time().time; });
  Frames(100, kFrame);
  ASSERT_GE(tapped, 0.0);
  ASSERT_GE(finished, 0.0);
  EXPECT_GE(finished - tapped, 1.0 - 1e-9);
  // The finish is expected 63 frames after the tap, which is 63 / 60 = 1.05 s and so exactly the
  // upper bound; the small term absorbs rounding.
  EXPECT_LE(finished - tapped, 1.0 + 3 * kFrame + 1e-9);
  // The last step applies the whole way.
  const Vector3 at = door->transform().localPosition();
  EXPECT_TRUE(at.x == kOpen.position.x && at.y == kOpen.position.y && at.z == kOpen.position.z) << at;
}

TEST_F(InteractiveObjectsTest, AtTimeScaleZeroADoorStepsEveryFrameAndFinishesOnceTimeRuns) {
  InteractiveTransform* door = Part("door");
  Watch(*door);
  device().time().SetTimeScale(0.0);
  tapper_->script = {{0, "door"}};
  // The first frame delivers the tap and the second runs the first step, so from here on each
  // frame of the loop should contain a step.
  Frames(2, kFrame);
  for (int i = 0; i < 100; ++i) {
    // The stamp is compared because the pose cannot show a step here: with time standing still,
    // each step writes the same closed pose again.
    const std::uint64_t stamp = door->transform().poseStamp();
    Frames(1, kFrame);
    ASSERT_NE(door->transform().poseStamp(), stamp) << "frame " << i;  // a step wrote the pose
  }
  ExpectPose(PoseOf(*door), kClosed, "while time stands");
  EXPECT_EQ(events_, (std::vector<std::string>{"0 start door closed", "0 interact door open"}));
  device().time().SetTimeScale(1.0);
  Frames(70, kFrame);
  ASSERT_EQ(events_.size(), 3u);
  // The frame number is cut off, since it includes the frames spent while time stood still. The
  // text from the first space on is what matters.
  EXPECT_EQ(events_.back().substr(events_.back().find(' ')), " finish door open");
  ExpectPose(PoseOf(*door), kOpen, "once time runs");
}

TEST_F(InteractiveObjectsTest, AnInteractionByNameStartsLaterAndCarriesItsOnlineFlag) {
  InteractiveTransform* door = Part("door");
  Watch(*door);
  double started = -1;
  door->onInteractionStateChanged.Subscribe([&](bool on, bool) {
    if (on) started = device().time().time;
  });
  Frames(1, kFrame);
  const double called = device().time().time;
  door->Invoke("DoInteraction", 0.5, true);
  // The delay takes about 30 frames and the interaction 63 more, so 100 frames are enough for the
  // finish to be logged.
  Frames(100, kFrame);
  // In the first frame at least 0.5 s of game time after the call.
  EXPECT_GE(started - called, 0.5 - 1e-9);
  EXPECT_LT(started - called, 0.5 + kFrame);
  std::vector<std::string> steps;
  for (const std::string& e : events_) steps.push_back(e.substr(e.find(' ') + 1));
  EXPECT_EQ(steps, (std::vector<std::string>{"start door closed online", "interact door open",
                                             "finish door open online"}));
  // The typed name reaches the same method.
  door->Invoke(game::hud_calls::kDoInteraction, 0.0, false);
  // One frame is enough for the interact event but not for the finish, so the last entry is the
  // toggle back to closed.
  Frames(1, kFrame);
  EXPECT_EQ(events_.back().substr(events_.back().find(' ') + 1), "interact door closed");
}

TEST_F(InteractiveObjectsTest, TheSoundBesideAPartPlaysOpenOrCloseAtItsPlaceAndNothingElsewhere) {
  engine::audio::AudioClip::Create("door_open", 0.5f);
  engine::audio::AudioClip::Create("door_close", 0.5f);
  auto withSound = [](InteractiveObject& object) {
    // Differs from both the closed and the open pose of Part, so the position in the play log can
    // be told apart from those two.
    object.gameObject().transform().SetLocalPosition({3, 1, 4});
    InteractiveSound* sound = object.gameObject().AddComponent<InteractiveSound>();
    sound->open = engine::AssetRef<engine::audio::AudioClip>("door_open");
    sound->close = engine::AssetRef<engine::audio::AudioClip>("door_close");
    sound->volume = 0.7f;
    return sound;
  };
  InteractiveTransform* door = Part("door");
  withSound(*door);
  InteractiveObject* radio = Part<InteractiveObject>("radio");
  withSound(*radio);
  // A reference to the live log, so the later size checks see new plays without fetching it again.
  const auto& plays = engine::audio::AudioSystem::Current().playLog();
  // By frame 80 the opening that began in frame 0 has finished, so this tap closes the door and
  // should play the other clip.
  tapper_->script = {{0, "door"}, {0, "radio"}, {80, "door"}};

  Frames(2, kFrame);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays.back().clip, "door_open");
  EXPECT_LT(Vector3::Distance(plays.back().position, {3, 1, 4}), 1e-5f);  // where the sound is, not the part
  EXPECT_FLOAT_EQ(plays.back().level, 0.7f);
  auto* source = door->GetComponentInChildren<engine::audio::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->transform().parent(), &door->transform());
  EXPECT_EQ(source->dopplerLevel(), 0.0f);

  Frames(90, kFrame);
  ASSERT_EQ(plays.size(), 2u);  // the radio never played
  EXPECT_EQ(plays.back().clip, "door_close");

  // Without an interactive object there is nothing to listen to: one warning.
  const std::size_t warnings = log().Count(engine::LogLevel::Warning);
  GameObject::Create("speaker")->AddComponent<InteractiveSound>()->open =
      engine::AssetRef<engine::audio::AudioClip>("door_open");
  Frames(5, kFrame);
  EXPECT_EQ(log().Count(engine::LogLevel::Warning) - warnings, 1u);
  EXPECT_EQ(plays.size(), 2u);
}

TEST_F(InteractiveObjectsTest, ACopyOfADoorInteractsOnItsOwn) {
  // A car door with a window that follows it, a thumb of each kind and an onInteract binding.
  auto* door = Part<game::DependableInteractiveObject>("door");
  GameObject* windowObject = GameObject::Create("window");
  // Kept inactive until the parent reference is set, because the leaf it refers to is created
  // further down.
  windowObject->SetActive(false);
  windowObject->transform().SetParent(&door->transform(), false);
  auto* window = windowObject->AddComponent<InteractiveTransform>();
  window->moveOnInteract = true;
  window->targetLocalPosition = {0, -1, 0};
  // The window follows the door's leaf.
  GameObject* leafObject = GameObject::Create("leaf");
  leafObject->transform().SetParent(&door->transform(), false);
  auto* leaf = leafObject->AddComponent<InteractiveTransform>();
  window->parentInteractiveTransform = leaf;
  windowObject->SetActive(true);
  GameObject* anchor = GameObject::Create("anchor");
  anchor->transform().SetParent(&door->transform(), false);
  auto* thumb = anchor->AddComponent<game::InteractiveThumb>();
  auto* depended = anchor->AddComponent<game::DependedInteractiveThumb>();
  // Attaching reports whether the list changed: the first call returns true, and repeating it with
  // the same thumb returns false without a second entry.
  EXPECT_TRUE(leaf->AttachThumb(thumb));
  EXPECT_FALSE(leaf->AttachThumb(thumb));
  EXPECT_TRUE(door->AttachDependedThumb(depended));
  EXPECT_FALSE(door->AttachDependedThumb(depended));
  auto* recorder = anchor->AddComponent<Recorder>();
  leaf->onInteract.AddPersistentListener(*recorder, Recorder::kRecord);

  // The checks that follow require references within the hierarchy to point at the copy's own
  // objects: thumb lists, the window's parent link and the persistent binding. A reference still
  // aimed at the original would let one door operate the other.
  GameObject* copy = engine::Instantiate(door->gameObject());
  ASSERT_NE(copy, nullptr);
  auto* copyLeaf = copy->transform().Find("leaf")->GetComponent<InteractiveTransform>();
  auto* copyWindow = copy->transform().Find("window")->GetComponent<InteractiveTransform>();
  GameObject& copyAnchor = copy->transform().Find("anchor")->gameObject();
  ASSERT_EQ(copyLeaf->attachedThumbs.size(), 1u);
  EXPECT_EQ(copyLeaf->attachedThumbs[0].get(), copyAnchor.GetComponent<game::InteractiveThumb>());
  auto* copyDoor = copy->GetComponent<game::DependableInteractiveObject>();
  ASSERT_EQ(copyDoor->dependedObjects.size(), 1u);
  EXPECT_EQ(copyDoor->dependedObjects[0].get(), copyAnchor.GetComponent<game::DependedInteractiveThumb>());
  EXPECT_EQ(copyWindow->parentInteractiveTransform.get(), copyLeaf);

  // Only the copied leaf is tapped. The copied window has to follow through its parent link, while
  // the original leaf and window stay closed.
  copyLeaf->Interact(false);
  Frames(80, kFrame);
  // The binding was made on the original leaf with the original recorder. A count of 1 here and 0
  // there shows that the copied binding calls the copied recorder.
  EXPECT_EQ(copyAnchor.GetComponent<Recorder>()->calls, 1);
  EXPECT_EQ(recorder->calls, 0);
  EXPECT_TRUE(copyLeaf->IsOpened() && copyWindow->IsOpened());
  EXPECT_FALSE(leaf->IsOpened() || window->IsOpened());
  EXPECT_EQ(copyWindow->transform().localPosition(), Vector3(0, -1, 0));
  EXPECT_EQ(window->transform().localPosition(), Vector3::zero);

  // The thumbs come off the lists they are on.
  EXPECT_TRUE(door->DetachDependedThumb(depended));
  EXPECT_FALSE(door->DetachDependedThumb(depended));
  EXPECT_TRUE(leaf->DetachThumb(thumb));
  EXPECT_FALSE(leaf->DetachThumb(thumb));
}

}  // namespace
}  // namespace hud_test

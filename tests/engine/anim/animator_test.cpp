// The animation state machine on a three-layer body: parameters, states, time, IK, enable.

#include <filesystem>
#include <fstream>

#include "tests/engine/anim/anim_fixture.h"

namespace anim_test {
namespace {

using Type = AnimatorControllerParameterType;

// Counts its IK calls and holds the left hand at a fixed point.
class HandPlacer : public Behaviour {
  BC_COMPONENT(HandPlacer, Behaviour)

 public:
  int calls = 0;
  int lastLayer = -1;
  Vector3 target{1, 2, 3};
  // The goals are set again on every call because the weights return to 0 at the start of each
  // pass; a single call would hold the hand for one frame only.
  void AnimatorIKStep(int layer) override {
    ++calls;
    lastLayer = layer;
    auto* a = GetComponent<Animator>();
    a->SetIKPosition(AvatarIKGoal::LeftHand, target);
    a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
    a->SetLookAtPosition({0, 1, 9});
    a->SetLookAtWeight(0.95f, 0.8f, 1.0f, 1.0f, 0.75f);
  }
};

// Draws the int "seed" on entering its state.
class SeedOnEnter : public StateMachineBehaviour {
 public:
  int entered = 0, updated = 0, exited = 0;
  void OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) override {
    ++entered;
    // The counter is raised first, so the first entry stores 2 and the second 3. A test can thus
    // tell an entry from the parameter's initial value.
    animator.SetInteger("seed", 1 + entered);
  }
  void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updated; }
  void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { ++exited; }
};

class AnimatorTest : public AnimTest {
 protected:
  AnimatorTest() {
    door_ = AnimationClip::Create("DoorOpen", 1.0f);
    door_->SetCurve("Leaf", "Transform", "localEulerAngles.y", Curve::Linear(0, 0, 1, 90));

    auto& base = controller_.AddLayer("Base", 1.0f, true);
    // Idle is added after Walk, so the layer starts in it because of this name and not because of
    // the order of the states.
    base.defaultState = "Idle";
    controller_.AddState(0, "Walk", 1.0f, true);
    controller_.AddState(0, "Idle", 1.0f, true);
    // The length of 0 leaves the state to take its length from the clip, which is 1 s.
    controller_.AddState(0, "Door", 0.0f).clip = "DoorOpen";
    // The two transitions wait for the same trigger in opposite directions. If one firing did not
    // use the trigger up, the layer would swing between Idle and Walk.
    controller_.AddTransition(0, "Idle", "Walk", 0.0f).conditions = {{"ChangeState", AnimatorConditionMode::If, 0}};
    controller_.AddTransition(0, "Walk", "Idle", 0.0f).conditions = {{"ChangeState", AnimatorConditionMode::If, 0}};
    controller_.AddLayer("Upper", 0.5f);
    // No default is named for this layer or the next, and both start in the state added first.
    controller_.AddState(1, "Null");
    controller_.AddState(1, "Reload Rifle", 2.0f);
    controller_.AddLayer("Fire", 1.0f);
    controller_.AddState(2, "Null");
    controller_.AddState(2, "Fire Rifle", 0.5f);
    controller_.AddParameter("walkSpeed", Type::Float);
    controller_.AddParameter("animType", Type::Int).defaultInt = 1;
    controller_.AddParameter("aiming", Type::Bool);
    controller_.AddParameter("ChangeState", Type::Trigger);

    body_ = GameObject::Create("Body");
    GameObject* leaf = GameObject::Create("Leaf");
    leaf->transform().SetParent(&body_->transform());
    GameObject* hand = GameObject::Create("Hand");
    hand->transform().SetParent(&body_->transform());
    animator_ = body_->AddComponent<Animator>();
    animator_->SetController(&controller_);
    animator_->MapBone(HumanBodyBones::LeftHand, "Hand");
  }

  // During a cross-fade this is still the state being left; the one being entered comes from
  // GetNextAnimatorStateInfo.
  std::string Current(int layer) const { return animator_->GetCurrentAnimatorStateInfo(layer).shortName; }

  AnimatorController controller_;
  AnimationClip* door_ = nullptr;
  GameObject* body_ = nullptr;
  Animator* animator_ = nullptr;
};

TEST_F(AnimatorTest, DampedFloatApproachesWithoutOvershoot) {
  float previous = 0.0f;
  for (int i = 0; i < 15; ++i) {  // three damp times of 0.1 s
    // Each call moves the value part of the way, by a time step passed in by hand, so no frames
    // need to run.
    animator_->SetFloat("walkSpeed", 4.0f, 0.1f, 0.02f);
    const float now = animator_->GetFloat("walkSpeed");
    EXPECT_GE(now, previous);
    EXPECT_LE(now, 4.0f);
    previous = now;
  }
  // The tolerance is 5% of the target. An exponential approach would leave e^-3, about 0.0498, of
  // the distance after three damp times, or roughly 0.199 of 4.
  EXPECT_NEAR(previous, 4.0f, 0.2f);
  // Without a damp time the value is set outright, even downwards.
  animator_->SetFloat("walkSpeed", 1.0f);
  EXPECT_EQ(animator_->GetFloat("walkSpeed"), 1.0f);
}

TEST_F(AnimatorTest, ParametersByTypeAndMissingNamesLogOnce) {
  EXPECT_EQ(animator_->GetInteger("animType"), 1);
  animator_->SetInteger("animType", 2);
  animator_->SetBool("aiming", true);
  EXPECT_EQ(animator_->GetInteger("animType"), 2);
  EXPECT_TRUE(animator_->GetBool("aiming"));

  const auto before = Warnings();
  animator_->SetFloat("Vehicle", 1.0f);
  animator_->SetFloat("Vehicle", 2.0f);
  EXPECT_EQ(animator_->GetFloat("Vehicle"), 0.0f);
  animator_->SetInteger("aiming", 3);  // wrong kind
  // One warning is for "Vehicle", however often it is used, and one for writing an int to a bool.
  // The refused write leaves "aiming" as it was.
  EXPECT_EQ(Warnings(), before + 2);
  EXPECT_TRUE(animator_->GetBool("aiming"));
  EXPECT_FALSE(animator_->HasParameter("Vehicle"));
}

TEST_F(AnimatorTest, TriggerFiresOneTransitionAndIsConsumed) {
  ASSERT_EQ(Current(0), "Idle");
  animator_->SetTrigger("ChangeState");
  Frames(1);
  EXPECT_EQ(Current(0), "Walk");  // not straight back to Idle in the same pass
  Frames(3);
  EXPECT_EQ(Current(0), "Walk");  // consumed

  // Set and reset before a frame runs, so the state machine never sees the trigger and Walk stays.
  animator_->SetTrigger("ChangeState");
  animator_->ResetTrigger("ChangeState");
  Frames(1);
  EXPECT_EQ(Current(0), "Walk");
}

TEST_F(AnimatorTest, PlayActsAtOnceAndTimeGrowsPastOne) {
  // Play changes the state inside the call, so the info read next is already the new one without a
  // frame in between.
  animator_->Play("Fire Rifle", 2, 0.0f);
  AnimatorStateInfo info = animator_->GetCurrentAnimatorStateInfo(2);
  EXPECT_TRUE(info.IsName("Fire Rifle"));
  EXPECT_TRUE(info.IsName("Fire.Fire Rifle"));
  EXPECT_FALSE(info.IsName("Upper.Fire Rifle"));
  EXPECT_EQ(info.normalizedTime, 0.0f);
  Frames(40);  // 0.8 s of a 0.5 s state
  // 40 frames of 0.02 s are 0.8 s, and 0.8 / 0.5 = 1.6. The normalized time of a state that does
  // not loop is not held at 1.
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(2).normalizedTime, 1.6f, 1e-3f);

  animator_->Play("Reload Rifle");  // layer -1: the first layer holding it
  EXPECT_EQ(Current(1), "Reload Rifle");
  const auto before = Warnings();
  // A name the layer does not hold costs one warning and leaves the current state alone.
  animator_->Play("Nowhere", 1);
  EXPECT_EQ(Warnings(), before + 1);
  EXPECT_EQ(Current(1), "Reload Rifle");
}

TEST_F(AnimatorTest, CrossFadeKeepsTheOldStateCurrentForItsDuration) {
  animator_->CrossFade("Reload Rifle", 0.1f, 1);
  EXPECT_EQ(Current(1), "Null");
  EXPECT_TRUE(animator_->IsInTransition(1));
  EXPECT_EQ(animator_->GetNextAnimatorStateInfo(1).shortName, "Reload Rifle");
  Frames(4);  // 0.08 s
  EXPECT_EQ(Current(1), "Null");
  // If this second request restarted the fade, only 0.04 s of it would have passed after the next
  // two frames and Null would still be current.
  animator_->CrossFade("Reload Rifle", 0.1f, 1);  // asked again: the fade goes on
  Frames(2);  // 0.12 s
  const AnimatorStateInfo info = animator_->GetCurrentAnimatorStateInfo(1);
  EXPECT_TRUE(info.IsName("Reload Rifle") && info.IsName("Upper.Reload Rifle"));
  EXPECT_FALSE(animator_->IsInTransition(1));
  EXPECT_FALSE(animator_->GetNextAnimatorStateInfo(1).valid());
  // The incoming state's time runs from the start of the fade, not from its end: six frames of
  // 0.02 s over a 2 s state give 0.06.
  EXPECT_NEAR(info.normalizedTime, 0.12f / 2.0f, 1e-3f);
}

TEST_F(AnimatorTest, CrossFadeToTheStateStillPlayingLetsItGoOn) {
  for (int i = 0; i < 25; ++i) {  // asked every frame for half a second
    animator_->CrossFade("Idle", 0.3f, 0);
    Frames(1);
  }
  EXPECT_FALSE(animator_->IsInTransition(0));
  // 25 frames are 0.5 s of a 1 s state, so none of the 25 requests set the time back.
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-3f);

  animator_->CrossFade("Walk", 0.3f, 0);
  Frames(2);
  // Idle is still the current state while the fade to Walk runs, so asking for it cancels that
  // fade instead of starting a new one.
  animator_->CrossFade("Idle", 0.3f, 0);  // the fade away is dropped
  EXPECT_FALSE(animator_->IsInTransition(0));
  EXPECT_EQ(Current(0), "Idle");

  animator_->Play("Fire Rifle", 2);
  Frames(10);  // 0.2 of 0.5 s
  // The state is at 0.2 / 0.5 = 0.4 of its length and does not loop. Before its end, a request for
  // it changes nothing.
  animator_->CrossFade("Fire Rifle", 0.1f, 2);
  EXPECT_FALSE(animator_->IsInTransition(2));
  // 30 frames in all are 0.6 s, or 1.2 lengths. Past the end the same request does start a fade,
  // with the state entering again from 0.
  Frames(20);  // past its end: asked again, it starts over
  animator_->CrossFade("Fire Rifle", 0.1f, 2);
  EXPECT_TRUE(animator_->IsInTransition(2));
  EXPECT_EQ(animator_->GetNextAnimatorStateInfo(2).normalizedTime, 0.0f);
}

TEST_F(AnimatorTest, SpeedZeroWithPlayEachFrameHoldsAScrubbedPoseOnTheChild) {
  animator_->SetSpeed(0.0f);
  for (int i = 0; i < 5; ++i) {
    // With the speed at 0 the frames add no time, so the pose depends only on the time given here:
    // 0.3 of the way from 0 to 90 degrees is 27.
    animator_->Play("Door", 0, 0.3f);
    Frames(1);
  }
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-6f);
  EXPECT_NEAR(body_->transform().Find("Leaf")->localEulerAngles().y, 27.0f, 1e-3f);
  EXPECT_EQ(animator_->GetCurrentAnimatorStateInfo(0).length, 1.0f);  // the clip's length
}

TEST_F(AnimatorTest, IKStepRunsOncePerFrameAndPlacesTheMappedBone) {
  auto* placer = body_->AddComponent<HandPlacer>();
  Frames(3);
  // One call per frame, although the controller has three layers; the step runs for layer 0 only.
  EXPECT_EQ(placer->calls, 3);
  EXPECT_EQ(placer->lastLayer, 0);
  EXPECT_EQ(animator_->GetIKPosition(AvatarIKGoal::LeftHand), Vector3(1, 2, 3));
  EXPECT_EQ(animator_->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
  // The weight is 1, so the bone lands exactly on the target and is not blended with its animated
  // position.
  EXPECT_EQ(animator_->GetBoneTransform(HumanBodyBones::LeftHand)->position(), Vector3(1, 2, 3));
  EXPECT_EQ(animator_->GetBoneTransform(HumanBodyBones::Head), nullptr);
  EXPECT_EQ(animator_->lookAtPosition(), Vector3(0, 1, 9));
  EXPECT_EQ(animator_->lookAtWeights(), (std::array<float, 5>{0.95f, 0.8f, 1.0f, 1.0f, 0.75f}));

  // A disabled component gets no IK call, so nothing raises the weights again after the pass has
  // cleared them.
  placer->SetEnabled(false);
  Frames(1);  // weights start each pass at 0
  EXPECT_EQ(placer->calls, 3);
  EXPECT_EQ(animator_->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
  EXPECT_EQ(animator_->lookAtWeights()[0], 0.0f);
}

TEST_F(AnimatorTest, ReEnablingRestoresDefaultsUnlessKept) {
  // Each round sets the parameter and both states itself, so the second does not depend on what
  // the first left behind.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    animator_->SetKeepAnimatorStateOnDisable(keep);
    animator_->SetInteger("animType", 5);
    animator_->Play("Walk", 0);
    animator_->Play("Fire Rifle", 2);
    body_->SetActive(false);
    body_->SetActive(true);
    EXPECT_EQ(animator_->GetInteger("animType"), keep ? 5 : 1);
    EXPECT_EQ(Current(0), keep ? "Walk" : "Idle");
    EXPECT_EQ(Current(2), keep ? "Fire Rifle" : "Null");
    // Switching off just the component follows the same rule as deactivating its object: without
    // the keep flag, enabling goes back to the defaults.
    animator_->SetEnabled(false);
    Frames(5);  // a disabled animator does not advance
    animator_->SetEnabled(true);
    EXPECT_EQ(Current(0), keep ? "Walk" : "Idle");
  }
}

TEST_F(AnimatorTest, LayersAndStateBehaviours) {
  EXPECT_EQ(animator_->layerCount(), 3);
  EXPECT_EQ(animator_->GetLayerIndex("Upper"), 1);
  EXPECT_EQ(animator_->GetLayerIndex("Legs"), -1);
  EXPECT_EQ(animator_->GetLayerName(2), "Fire");
  EXPECT_EQ(animator_->GetLayerWeight(1), 0.5f);
  // Layer weights are limited to 1, so 2 is stored as 1.
  animator_->SetLayerWeight(1, 2.0f);
  EXPECT_EQ(animator_->GetLayerWeight(1), 1.0f);

  controller_.AddParameter("seed", Type::Int);
  auto seeder = std::make_shared<SeedOnEnter>();
  ASSERT_TRUE(controller_.AddBehaviour(0, "Walk", seeder));
  animator_->SetController(&controller_);
  animator_->Play("Walk");
  EXPECT_EQ(seeder->entered, 1);
  // The behaviour ran inside Play, with no frame in between, and its first entry stores 1 + 1.
  EXPECT_EQ(animator_->GetInteger("seed"), 2);
  animator_->Play("Walk", 0, 0.5f);  // scrubbing the same state does not enter it again
  EXPECT_EQ(seeder->entered, 1);
  Frames(3);
  EXPECT_EQ(seeder->updated, 3);
  animator_->CrossFade("Idle", 0.1f, 0);
  // Four frames are 0.08 s of a 0.1 s fade. Exit is reported once the fade is over, which the next
  // two frames bring about at 0.12 s.
  Frames(4);
  EXPECT_EQ(seeder->exited, 0);  // still current while the fade runs
  Frames(2);
  EXPECT_EQ(seeder->exited, 1);
  EXPECT_EQ(seeder->entered, 1);
}

TEST_F(AnimatorTest, SpeedParameterAndAnimatorSpeedScaleStateTime) {
  controller_.layers[0].FindState("Walk")->speedParameter = "walkSpeed";
  animator_->SetFloat("walkSpeed", 2.0f);
  animator_->SetSpeed(0.5f);
  animator_->Play("Walk");
  // The state's speed parameter and the animator's speed multiply: 0.2 s x 0.5 x 2 = 0.2 s.
  Frames(10);  // 0.2 s x 0.5 x 2 over a 1 s state
  EXPECT_NEAR(animator_->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);
}

TEST_F(AnimatorTest, ExitTimeTransitionAndUnscaledTime) {
  auto& t = controller_.AddTransition(2, "Fire Rifle", "Null", 0.0f);
  // The exit time is a normalized time, so 1 means the full 0.5 s of the state. The transition has
  // no other condition.
  t.hasExitTime = true;
  t.exitTime = 1.0f;
  animator_->SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
  // Scaled time stands still from here on, so any progress must come from the unscaled clock.
  device().time().SetTimeScale(0.0);
  animator_->Play("Fire Rifle", 2);
  // 0.48 / 0.5 = 0.96, just short of the exit time; two more frames make 1.04 and let the
  // transition fire.
  Frames(24);  // 0.48 s
  EXPECT_EQ(Current(2), "Fire Rifle");
  Frames(2);
  EXPECT_EQ(Current(2), "Null");
}

TEST(AnimatorAssetTest, ControllerLoadsFromItsFile) {
  const auto dir = std::filesystem::temp_directory_path() / "bc-anim-controller";
  // A run that was cut short may have left files here, so the directory is emptied before it is
  // filled.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "resources");
  std::ofstream(dir / "resources" / "Pedestrian.json") << R"({"$type":"AnimatorController",
    "parameters":[{"name":"awake","type":9}],
    "layers":[{"name":"Base","defaultState":"Sleep","states":[{"name":"Walk","clip":"Stride"},{"name":"Sleep","speed":2}],
      "transitions":[{"from":"Sleep","to":"Walk","duration":0,"conditions":[{"parameter":"awake","mode":1}]}]}]})";
  std::ofstream(dir / "resources" / "Stride.json") << R"({"$type":"AnimationClip","length":2,
    "curves":[{"path":"","type":"Transform","property":"localScale.y",
      "curve":{"keys":[{"time":0,"value":1},{"time":2,"value":3}]}}]})";
  DeviceSettings settings;
  settings.contentDir = dir;
  // The content directory is a device setting, so the test builds its own device and makes it
  // current instead of using the fixture's.
  Device device(settings, AnimContent());
  Device::Scope scope(device);
  auto* controller = Resources::Load<AnimatorController>("Pedestrian");
  ASSERT_NE(controller, nullptr);
  auto* a = GameObject::Create("Walker")->AddComponent<Animator>();
  a->SetController(controller);
  // The file lists Walk first but names Sleep as the default, and the name decides.
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).fullPath, "Base.Sleep");
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).speed, 2.0f);
  a->SetTrigger("awake");
  a->Update(0.02f);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).shortName, "Walk");
  // Stride scales y from 1 to 3 over 2 s, so 1 s in it reads 2. The step that took the transition
  // adds no time to Walk, since another 0.02 s would exceed the tolerance.
  a->Update(1.0f);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 2.0f);  // the clip's length
  EXPECT_NEAR(a->transform().localScale().y, 2.0f, 1e-4f);
  EXPECT_EQ(device.log().Count(LogLevel::Warning) + device.log().Count(LogLevel::Error), 0u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace anim_test

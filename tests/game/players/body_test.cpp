// The third-person body on one device: the weapon animations on the body's own state machine,
// the walk parameters measured from the player object's motion, the render modes, the ragdoll
// and its way back, the hub's ragdoll calls; and the camera and random helpers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/players/player_helpers.h"
#include "game/players/ragdoll_controller.h"
#include "game/players/third_person_body.h"
#include "tests/game/players/hub_fixture.h"

namespace players_test {
namespace {

using engine::render::ShadowCastingMode;
using game::Qek_PlayerBehaviour;
using game::Qek_ThirdPersonModernPlayerModel;
using Perspective = game::Qek_GameInformation::Perspective;

// A recording movement whose player moves at `velocity`.
class MovingMovement : public RecordingMovement {
 public:
  // Tests set this to choose the speed a new ragdoll starts with. It does not move the player
  // object, so the walk parameters, which are measured from positions, do not see it.
  Vector3 velocity = Vector3::zero;
  Vector3 GetVelocity(game::Qek_PlayerBehaviour&) override { return velocity; }
};

// The yard's player with the game's bodies, its hub on the recorders, so nothing but the test
// moves the player object.
class BodyTest : public OfflineYardTest {
 protected:
  void SetUp() override {
    UseRecorders(device(), recorders);
    movement.log = &recorders.log;
    // Only the name "Test/Movement" resolves, and it leads to the fixture's own member. That lets
    // a test change `velocity` after the hub has been wired up.
    engine::Resources::SetResolver<game::Qek_MovementBase>(
        device(), [this](const std::string& name) { return name == "Test/Movement" ? &movement : nullptr; });
    game::HumanPlayer* p = CreatePlayer(Vector3::zero, 0);
    ASSERT_NE(p, nullptr);
    hub = p->components.behaviour.get();
    hub->movement = engine::AssetRef<game::Qek_MovementBase>("Test/Movement");
    hub->looking = engine::AssetRef<game::Qek_MouseLookBase>("Test/Look");
    // The player was created before its movement was swapped, so any runtime data from the earlier
    // movement is dropped before Init runs on the recorder.
    hub->customMovementData.Reset();
    movement.Init(*hub);
    Frames(1);
    body = dynamic_cast<Qek_ThirdPersonModernPlayerModel*>(hub->thirdPersonPlayerModel.get());
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->enabled());
    anim = body->anim.get();
    ASSERT_NE(anim, nullptr);
  }
  std::string Current(int layer) const { return anim->GetCurrentAnimatorStateInfo(layer).shortName; }
  std::string Next(int layer) const { return anim->GetNextAnimatorStateInfo(layer).shortName; }
  ShadowCastingMode Mode() const { return body->fpShadowOnlyRenderers.at(0)->shadowCastingMode(); }
  // Moves the player object by `velocity` m/s for `seconds` at `dt` a frame.
  void Move(Vector3 velocity, double seconds, double dt) {
    // Adding 0.5 rounds to the nearest frame count. Without it a quotient just below 50, as 1.0 /
    // 0.02 could give, would be cut to 49.
    const int frames = static_cast<int>(seconds / dt + 0.5);
    for (int i = 0; i < frames; ++i) {
      // The step is written before the frame runs, so the body measures it in that same frame: 3
      // m/s at 0.02 s is 0.06 m a frame.
      hub->transform().SetPosition(hub->transform().position() + velocity * static_cast<float>(dt));
      Frames(1, dt);
    }
  }

  Recorders recorders;
  MovingMovement movement;
  Qek_PlayerBehaviour* hub = nullptr;
  // Set once in SetUp and not cleared when the body is destroyed. A test that outlives the body
  // has to hold an engine::Ref to ask whether it still exists.
  Qek_ThirdPersonModernPlayerModel* body = nullptr;
  engine::anim::Animator* anim = nullptr;
};

// Layer 2 cuts straight to the fire state, so it is read with Current(). Layer 1 fades into
// reload, melee and grenade states, so right after a call the new state is still the next one and
// is read with Next().
TEST_F(BodyTest, WeaponAnimationsPlayOnTheActionAndFireLayers) {
  body->PlayWeaponFireAnimation("Rifle");
  EXPECT_EQ(Current(2), "Fire Rifle");
  EXPECT_FLOAT_EQ(anim->GetCurrentAnimatorStateInfo(2).normalizedTime, 0.0f);
  for (const char* other : {"Pistol", "Melee"}) {
    body->PlayWeaponFireAnimation(other);
    EXPECT_EQ(Current(2), "Fire Pistol") << other;
  }
  Frames(20);  // the fire state ends into "Null"
  EXPECT_EQ(Current(2), "Null");

  body->PlayWeaponReloadAnimation("Rifle");
  EXPECT_EQ(Next(1), "Reload Rifle");
  Frames(6);  // 0.12 s: the 0.1 s fade is over
  EXPECT_EQ(Current(1), "Reload Rifle");

  struct Melee {
    int animation, state;
    const char* name;
  };
  const Melee melee[] = {{0, 0, "Stab Windup"}, {0, 1, "Stab Miss"},  {0, 2, "Stab Hit"},
                         {0, 3, "Stab Hit Object"}, {1, 0, "Charge"}, {1, 1, "Charge Windup"},
                         {1, 2, "Charge Miss"}, {1, 3, "Charge Hit"}, {1, 4, "Charge Hit Object"}};
  for (const Melee& m : melee) {
    body->PlayMeleeAnimation(m.animation, m.state);
    EXPECT_EQ(Next(1), m.name) << m.animation << " " << m.state;
    // Six frames finish the fade, so each row starts from a settled layer and Next() can only name
    // the state just asked for.
    Frames(6);
  }
  body->PlayGrenadeAnimation(0);
  EXPECT_EQ(Next(1), "PullPin");
  Frames(6);
  // State 5 is one past the last charge state, and melee animation 2 and grenade state 2 have no
  // animation. Such calls must leave the layer as it is, without even starting a fade.
  const std::string before = Current(1);
  body->PlayMeleeAnimation(1, 5);
  body->PlayMeleeAnimation(2, 0);
  body->PlayGrenadeAnimation(2);
  EXPECT_EQ(Current(1), before);
  EXPECT_FALSE(anim->IsInTransition(1));

  // Fire and the reload sound are started first, so the abort has something to stop on both layers
  // and in the audio source.
  body->PlayWeaponFireAnimation("Rifle");
  body->soundReload->Play();
  body->AbortWeaponAnimations();
  EXPECT_EQ(Next(1), "Null");
  EXPECT_EQ(Next(2), "Null");
  EXPECT_FALSE(body->soundReload->isPlaying());
  // Three frames are enough here, so the abort's fade is shorter than the 0.1 s one used for the
  // reload.
  Frames(3);  // 0.06 s
  EXPECT_EQ(Current(1), "Null");
  EXPECT_EQ(Current(2), "Null");
}

TEST_F(BodyTest, AnimationSetsSwitchByPrefixAndReplayWhenTheBodyIsEnabledAgain) {
  body->SetAnimType("Pistol", false);
  EXPECT_EQ(anim->GetInteger("animType"), 1);
  Frames(1);
  EXPECT_EQ(Next(0), "Idle 1");
  Frames(15);  // past the 0.2 s fade: a trigger left set would start it again
  EXPECT_EQ(Current(0), "Idle 1");
  EXPECT_FALSE(anim->IsInTransition(0));

  // A name that matches no set keeps the current animType of 1, but it is still remembered in
  // cachedAnim.
  body->SetAnimType("Laser", true);
  EXPECT_EQ(anim->GetInteger("animType"), 1);
  EXPECT_EQ(body->cachedAnim, "Laser");
  body->SetAnimType("Melee", false);
  body->SetEnabled(false);
  // The parameter is spoiled while the body is disabled. Only a replay of the last requested set,
  // "Melee", can bring it to 2 when the body is enabled again.
  anim->SetInteger("animType", 0);
  body->SetEnabled(true);
  EXPECT_EQ(anim->GetInteger("animType"), 2);
}

TEST_F(BodyTest, WalkParametersFollowTheMeasuredMotionAndTheRecords) {
  // The turn makes world and local directions differ. Moving along world -Z must give walkX 1 and
  // walkZ 0; unturned world values would give 0 and -1. The direction has length 1, while the 3
  // m/s shows up in walkSpeed alone.
  hub->transform().SetEulerAngles({0, 90, 0});  // local +X is world -Z
  const Vector3 localX = hub->transform().right();
  Move(localX * 3.0f, 1.0, 0.02);
  EXPECT_NEAR(anim->GetFloat("walkSpeed"), 3.0f, 0.15f);
  EXPECT_NEAR(anim->GetFloat("walkX"), 1.0f, 0.05f);
  EXPECT_NEAR(anim->GetFloat("walkZ"), 0.0f, 0.05f);

  // Standing still for 50 frames gives the smoothed parameters time to decay, which is why they
  // are compared with a small bound and not with zero.
  Move(Vector3::zero, 1.0, 0.02);
  for (const char* p : {"walkSpeed", "walkX", "walkZ"}) EXPECT_LT(std::abs(anim->GetFloat(p)), 0.05f) << p;

  hub->transform().SetPosition(hub->transform().position() + Vector3{5, 0, 0});
  // 5 m within one frame of 1/60 s is 5 * 60 = 300 m/s. rawSpeed shows it at once, without
  // smoothing.
  Frames(1, 1.0 / 60.0);
  EXPECT_NEAR(body->rawSpeed, 300.0f, 0.5f);
  // A stopped clock leaves no game time to divide a distance by. Both speeds must then be exactly
  // zero, including the smoothed one that the jump has just raised.
  device().time().SetTimeScale(0.0);
  Frames(1);
  EXPECT_EQ(body->rawSpeed, 0.0f);
  EXPECT_EQ(body->smoothedSpeed, 0.0f);
  device().time().SetTimeScale(1.0);

  auto& moving = hub->customMovementData.GetOrCreate<game::MovementRuntimeData>();
  moving.state = 1;
  moving.playSlowWalkAnimation = true;
  hub->customMouseLookData.GetOrCreate<game::BasicMouseLookRuntimeData>().finalMouseY = 20.0f;
  // The integer state is compared exactly, while stateBlend and lookY get 50 frames, or 1 s, to
  // approach their targets and are compared with a tolerance.
  Frames(50);
  EXPECT_EQ(anim->GetInteger("state"), 1);
  EXPECT_NEAR(anim->GetFloat("stateBlend"), 1.0f, 0.01f);
  EXPECT_TRUE(anim->GetBool("aiming"));
  EXPECT_NEAR(anim->GetFloat("lookY"), 20.0f, 0.2f);
}

// The modes are reached by direct calls and through the perspective callback. From the second call
// on, each one flips the mode left by the call before it, so a call that does nothing fails its
// check.
TEST_F(BodyTest, RenderModesFollowThePerspective) {
  body->FirstPerson();
  EXPECT_EQ(Mode(), ShadowCastingMode::ShadowsOnly);
  body->ThirdPerson();
  EXPECT_EQ(Mode(), ShadowCastingMode::On);
  body->FirstThirdPersonChanged(*hub, Perspective::FirstPerson);
  EXPECT_EQ(Mode(), ShadowCastingMode::ShadowsOnly);
  body->FirstThirdPersonChanged(*hub, Perspective::ThirdPerson);
  EXPECT_EQ(Mode(), ShadowCastingMode::On);
}

TEST_F(BodyTest, RagdollKeepsTheMomentumFallsAndComesBackUnderTheController) {
  // The 2 m of height give the ragdoll room to fall, so the height check further down can tell
  // falling from hanging in place.
  hub->transform().SetPosition({0, 2, 0});
  movement.velocity = {4, 0, 0};
  body->CreateRagdoll();
  ASSERT_EQ(body->rigidbodies.size(), 11u);
  for (const auto& rb : body->rigidbodies) {
    EXPECT_FALSE(rb->isKinematic());
    EXPECT_EQ(rb->velocity(), (Vector3{4, 0, 0}));
  }
  // The colliders are triggers while the animator drives the body and turn solid only for the
  // ragdoll, so that it can land on the ground.
  for (const auto& c : body->raycastColliders) EXPECT_FALSE(c->isTrigger());
  EXPECT_FALSE(anim->enabled());
  EXPECT_EQ(body->transform().parent(), nullptr);
  movement.velocity = Vector3::zero;
  Frames(100);  // 2 s
  EXPECT_LT(body->rigidbodies[0]->transform().position().y, 0.5f);

  body->DestroyRagdoll();
  for (const auto& rb : body->rigidbodies) {
    EXPECT_TRUE(rb->isKinematic());
    EXPECT_EQ(rb->velocity(), Vector3::zero);
  }
  for (const auto& c : body->raycastColliders) EXPECT_TRUE(c->isTrigger());
  EXPECT_TRUE(anim->enabled());
  // The body returns under the ragdoll controller's transform, not directly under the player. The
  // zero local position undoes whatever distance it fell or slid while detached.
  EXPECT_EQ(body->transform().parent(), &hub->player->components.RagdollController->transform());
  EXPECT_EQ(body->transform().localPosition(), Vector3::zero);
}

TEST_F(BodyTest, TheHubsDeathRagdollGoesTenGameSecondsLaterOnlyWhileTheHubRuns) {
  auto* skinned = dynamic_cast<engine::render::SkinnedMeshRenderer*>(body->fpShadowOnlyRenderers.at(0).get());
  ASSERT_NE(skinned, nullptr);
  engine::Transform* runOver = hub->player->transform().Find("RunOver");
  ASSERT_NE(runOver, nullptr);

  // Two refusals are tried in turn: a disabled hub component, then an inactive object. Both are
  // restored before the checks, which must find the body still kinematic and "RunOver" still
  // active.
  hub->SetEnabled(false);
  hub->ActivateRagdoll(true, true);
  hub->SetEnabled(true);
  hub->gameObject().SetActive(false);
  hub->ActivateRagdoll(true, true);
  hub->gameObject().SetActive(true);
  EXPECT_TRUE(body->rigidbodies[0]->isKinematic());
  EXPECT_TRUE(runOver->gameObject().activeSelf());

  // The reference turns false once the body is destroyed, which the raw pointer cannot show.
  const engine::Ref<Qek_ThirdPersonModernPlayerModel> kept(body);
  hub->ActivateRagdoll(true, true);
  EXPECT_TRUE(skinned->updateWhenOffscreen());
  EXPECT_FALSE(runOver->gameObject().activeSelf());
  // The 10 s count game time only. 250 frames give 5 s, the 500 frames at time scale 0 add
  // nothing, 240 more reach 9.8 s with the body still there, and the last 20 reach 10.2 s, when it
  // is gone.
  Frames(250);  // 5 s
  device().time().SetTimeScale(0.0);
  Frames(500);
  EXPECT_TRUE(kept);
  device().time().SetTimeScale(1.0);
  Frames(240);
  EXPECT_TRUE(kept);
  Frames(20);
  EXPECT_FALSE(kept);
}

TEST_F(BodyTest, LeftHandIndexAndForcesFromOutOfRangeIds) {
  body->leftHandPositionIndex = 2;
  EXPECT_EQ(hub->LeftHandIndex(), 2);
  // A body of another type yields index 0, even though the real body still holds 2.
  auto* other = body->gameObject().AddComponent<FakeBody>();
  hub->thirdPersonPlayerModel = other;
  EXPECT_EQ(hub->LeftHandIndex(), 0);
  hub->thirdPersonPlayerModel = body;

  // The id comes with a peer's hit; one outside the eleven bodies adds no force.
  for (int id : {11, -1}) {
    SCOPED_TRACE(id);
    // Each id gets a fresh player 8 m up, so within the two frames no contact with the ground can
    // change the sideways momentum.
    game::HumanPlayer* p = CreatePlayer({0, 8, 0}, 0);
    ASSERT_NE(p, nullptr);
    Frames(1);
    Qek_PlayerBehaviour* victim = p->components.behaviour.get();
    auto* thrown = dynamic_cast<Qek_ThirdPersonModernPlayerModel*>(victim->thirdPersonPlayerModel.get());
    ASSERT_NE(thrown, nullptr);
    thrown->CreateRagdoll();
    const std::vector<engine::Ref<engine::physics::Rigidbody>> bodies = thrown->rigidbodies;
    // With eleven bodies the valid ids are 0 to 10, so 11 and -1 are the nearest ones outside.
    // Force, direction and point are all usable, which leaves the id as the only reason for no
    // push.
    victim->ragdollId = id;
    victim->ragdollForce = 1000.0f;
    victim->ragdollForward = {1, 0, 0};
    victim->ragdollPoint = thrown->transform().position();
    thrown->StartRoutine(thrown->ApplyForce());
    Frames(2);
    // The joints move the parts against each other; only a force changes the sideways momentum
    // (1000 N for one 0.02 s step would give 20 N s).
    float momentum = 0.0f;
    for (const auto& rb : bodies) momentum += rb->mass() * rb->velocity().x;
    EXPECT_NEAR(momentum, 0.0f, 0.5f);
  }
}

// --- Helpers -----------------------------------------------------------------------------

TEST_F(BodyTest, WeaponCameraCopiesOrMapsThePlayerCamera) {
  auto* syncer = hub->camera->gameObject().GetComponent<game::Qek_DualCameraSyncer>();
  ASSERT_NE(syncer, nullptr);
  // The mapping is linear between its points and flat above 90. For example, 45 lies halfway from
  // 30 to 60 and gives 40, halfway from 30 to 50, while 120 stays at 65.
  const std::pair<float, float> table[] = {{30, 30}, {45, 40}, {60, 50}, {90, 65}, {120, 65}};
  for (auto [main, weapon] : table) {
    hub->camera->SetFieldOfView(main);
    Frames(1);
    EXPECT_FLOAT_EQ(syncer->weaponCamera->fieldOfView(), weapon) << main;
  }
  hub->camera->SetFieldOfView(90.0f);
  // With copyFov set the weapon camera takes 90 as it is, where the mapping would give 65.
  syncer->copyFov = true;
  Frames(1);
  EXPECT_FLOAT_EQ(syncer->weaponCamera->fieldOfView(), 90.0f);
}

TEST_F(BodyTest, AnimatorStateNamesMatchWithAndWithoutALayerPrefix) {
  game::AnimatorStateName names;
  names.animatorStates = {"Fire Rifle", "Throw"};
  engine::anim::AnimatorStateInfo info;
  info.shortName = "Throw";
  info.fullPath = "Actions.Throw";
  EXPECT_EQ(names.GetAnimatorState(info, ""), "Throw");
  EXPECT_EQ(names.GetAnimatorState(info, "Actions"), "Throw");
  // No listed state has the path "Fire.Throw", so the result is empty, although "Fire" also begins
  // the name of a listed state.
  EXPECT_EQ(names.GetAnimatorState(info, "Fire"), "");
  ASSERT_NE(body->animatorStates.get(), nullptr);
  EXPECT_EQ(body->animatorStates->animatorStates.size(), 17u);
  ASSERT_NE(body->information.get(), nullptr);
  // Searching backwards from position 0 can only match at the start, so this tests that the path
  // begins with the given text.
  EXPECT_EQ(body->information->prefab.rfind("Players/Body_", 0), 0u);
}

TEST_F(BodyTest, RandomSignAndVectors) {
  int negative = 0;
  // The sign is not even: about 60% of the draws are negative. Over 10000 draws the standard
  // deviation is about 0.005, so the tolerance of 0.02 is some four times that and chance failures
  // are rare.
  for (int i = 0; i < 10000; ++i) negative += game::RandomExtensions::RandomPosNeg() < 0.0f ? 1 : 0;
  EXPECT_NEAR(negative / 10000.0, 0.6, 0.02);
  // Equal bounds leave a single possible value, so the result can be compared exactly whatever is
  // drawn.
  const Vector3 v{1.5f, -2, 3};
  EXPECT_EQ(game::RandomExtensions::RandomBetweenVector3(v, v), v);
}

}  // namespace
}  // namespace players_test

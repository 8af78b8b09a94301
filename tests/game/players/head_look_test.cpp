// The head look of a body model, on one device: a body under a root with a fixture seat state
// (on foot), its look target 10 m ahead and above, and the player template's parts.

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/core/device.h"
#include "engine/core/resources.h"
#include "engine/net/view.h"
#include "game/match/kz_player_model.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_sync.h"
#include "game/players/player_seat_state.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using engine::anim::Animator;
using engine::anim::AvatarIKGoal;
using game::kz_HeatLookAnimator;
using game::kz_PlayerAnimator;

class HeadLookTest : public test_support::DeviceFixture {
 protected:
  HeadLookTest() {
    Start({}, YardContent());
    engine::SceneManager::LoadScene("Level");
    Frames(1);
  }
  // A root at (0, 0, 0) (with a seat state when `seated`), a look target 10 m ahead and 3 m up,
  // and one body model 0.5 m up with the car-body controller and the head look.
  Animator* Build(bool seated) {
    GameObject* root = GameObject::Create("Root");
    // The root stays inactive while it is put together, so its components do not begin running
    // before the target, the animator and the model list are all set.
    root->SetActive(false);
    // The seat state is the only difference between the two setups, so a head look that stays idle
    // without it can be put down to its absence.
    if (seated) root->AddComponent<game::PlayerSeatState>();
    GameObject* targetObject = GameObject::Create("Target");
    targetObject->transform().SetParent(&root->transform(), false);
    targetObject->transform().SetLocalPosition({0, 3, 10});
    target = &targetObject->transform();
    auto* body = root->AddComponent<kz_PlayerAnimator>();
    body->PlayerRoot = &root->transform();
    body->mTarget = target;
    GameObject* model = GameObject::Create("Model");
    model->transform().SetParent(&root->transform(), false);
    model->transform().SetLocalPosition({0, 0.5f, 0});
    auto* animator = model->AddComponent<Animator>();
    animator->SetController(engine::Resources::Load<engine::anim::AnimatorController>("Players/CarBodyAnimator"));
    auto* playerModel = model->AddComponent<game::kz_PlayerModel>();
    playerModel->m_Animator = animator;
    model->AddComponent<kz_HeatLookAnimator>();
    body->PlayerModels.emplace_back(playerModel);
    root->SetActive(true);
    // The index refers to the PlayerModels list filled above, so the model has to be added before
    // it is selected.
    body->SetPlayerModel(0);
    return animator;
  }
  engine::Transform* target = nullptr;
};

TEST_F(HeadLookTest, OnFootTheHeadLooksAtTheTargetAtTheModelsOwnHeight) {
  Animator* animator = Build(true);
  Frames(1);  // the head look's start step
  for (int i = 0; i < 3; ++i) {
    // The look point is smoothed from its own last value, so that value has to be read before the
    // frame moves it on.
    const Vector3 before = animator->lookAtPosition();
    Frames(1);
    const float dt = static_cast<float>(engine::Device::Current()->time().dt);
    // Each frame covers dt * 8 of the way to the target, for example 0.16 of it for a frame of
    // 0.02 s.
    Vector3 point = engine::Vector3::Slerp(before, target->position(), dt * 8.0f);
    // The height is replaced after the interpolation: the target is 3 m up, but the look point
    // stays at the model's 0.5 m. The flattened point is also where the next frame's smoothing
    // starts.
    point.y = 0.5f;
    const auto weights = animator->lookAtWeights();
    EXPECT_FLOAT_EQ(weights[0], 0.95f);
    EXPECT_FLOAT_EQ(weights[1], 0.8f);
    EXPECT_FLOAT_EQ(weights[2], 1.0f);
    EXPECT_FLOAT_EQ(weights[3], 1.0f);
    EXPECT_FLOAT_EQ(weights[4], 0.75f);
    const Vector3 look = animator->lookAtPosition();
    EXPECT_NEAR(look.x, point.x, 1e-4f) << i;
    EXPECT_NEAR(look.y, 0.5f, 1e-5f) << i;
    EXPECT_NEAR(look.z, point.z, 1e-4f) << i;
    // On foot the head look must leave the hands alone, so neither gets any IK weight.
    EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 0.0f);
    EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
  }
}

TEST_F(HeadLookTest, WithoutASeatStateNothingIsDriven) {
  Animator* animator = Build(false);
  // Five frames are more than the start step and three look frames of the test above, so a head
  // look that was going to act would have done so by now.
  Frames(5);
  EXPECT_EQ(animator->lookAtWeights()[0], 0.0f);
  EXPECT_EQ(animator->lookAtPosition(), Vector3::zero);
}

TEST_F(HeadLookTest, ThePlayerTemplateSyncsAfterTheHubAndEveryCarBodyLooks) {
  // The checks read the template's prototype, not a spawned copy, so they cover the wiring that
  // each new player starts from.
  GameObject* player = engine::Templates::Get("MPlayer3").prototype();
  ASSERT_NE(player, nullptr);
  auto* view = player->GetComponent<engine::net::NetView>();
  auto* sync = player->GetComponent<game::kz_PlayerSync>();
  ASSERT_NE(sync, nullptr);
  // The list is fixed at two entries in this order, so adding, dropping or swapping an observed
  // component fails here. The size is asserted first because both entries are then indexed.
  ASSERT_EQ(view->observed().size(), 2u);
  EXPECT_EQ(view->observed()[0].get(), player->GetComponent<game::Qek_PlayerBehaviour>());
  EXPECT_EQ(view->observed()[1].get(), sync);
  EXPECT_EQ(sync->HeatTarget.get(), player->transform().Find("FPS/Pitch/HeadTarget"));
  // The synced target and the one the body looks at must be the same transform, otherwise moving
  // one would not turn the head towards it.
  EXPECT_EQ(sync->HeatTarget.get(), player->GetComponent<kz_PlayerAnimator>()->mTarget.get());
  EXPECT_EQ(sync->player.get(), player->GetComponent<game::HumanPlayer>());
  EXPECT_EQ(sync->SmoothingDelay, 8.0f);
  const auto* models = player->transform().Find("CarBody");
  ASSERT_NE(models, nullptr);
  ASSERT_EQ(models->childCount(), 4);
  for (int i = 0; i < models->childCount(); ++i) {
    // Each of the four bodies needs its own head look, since the component drives the animator on
    // its own object; the index in the message tells which one lacks it.
    EXPECT_NE(models->GetChild(i)->gameObject().GetComponent<kz_HeatLookAnimator>(), nullptr) << i;
  }
}

}  // namespace
}  // namespace players_test

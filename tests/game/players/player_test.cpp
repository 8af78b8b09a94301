// The player object on one device: the template's content, the team look-ups, placing and
// seating a copy, the model choice, the ragdoll bodies and the pick-up receiver.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/player_templates.h"
#include "engine/core/template.h"
#include "engine/render/renderer.h"
#include "game/foundation/game_data.h"
#include "game/foundation/team.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_animator.h"
#include "game/players/ragdoll_controller.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using engine::LayerMask;
using engine::Transform;
using engine::physics::Physics;
using game::Team;

// Checks the "MPlayer3" template and the copies made from it. The first tests read the prototype
// and the layer pairs from the app content. The later ones act on a loose copy from Copy() or on a
// player made by the fixture's CreatePlayer. One index ties the parallel lists together: model,
// ragdoll body and bone root at the same position belong to one character, with 0 and 1 for Police
// and 2 and 3 for Gang. The model-choice tests need a fixed order: write the choice, run a frame,
// then create the player.
class PlayerContentTest : public test_support::DeviceFixture {
 protected:
  PlayerContentTest() { Start({}, content::MakeAppContent()); }
};

TEST_F(PlayerContentTest, LayersAndTheirPairsReadBack) {
  // Each entry pairs a layer's name with its fixed index. Both loops below draw on this list, so a
  // layer added here is also checked against each row of the table that follows.
  const std::vector<std::pair<const char*, int>> layers = {
      {"Default", 0}, {"Player", 8}, {"Car", 9}, {"PoliceTrigger", 10},
      {"GangTrigger", 11}, {"Hitbox", 12}, {"FirstPersonWeapon", 13}};
  for (const auto& [name, index] : layers) EXPECT_EQ(LayerMask::NameToLayer(name), index) << name;
  // What each layer meets among the named ones.
  const std::vector<std::pair<const char*, std::set<std::string>>> meets = {
      {"Hitbox", {"Default", "Car"}},
      {"PoliceTrigger", {"GangTrigger"}},
      {"GangTrigger", {"PoliceTrigger"}},
      {"Player", {"Default", "Player", "Car"}},
      {"FirstPersonWeapon", {}},
  };
  for (const auto& [layer, others] : meets) {
    for (const auto& [other, index] : layers) {
      // The engine stores which pairs are ignored, so the answer is negated to get the pairs that
      // meet.
      const bool meet = !Physics::GetIgnoreLayerCollision(LayerMask::NameToLayer(layer), index);
      // The comparison works in both directions: a listed pair must meet and an unlisted one must
      // not. Hitbox and Player, for example, is not listed, so count gives 0 and the pair has to
      // be ignored.
      EXPECT_EQ(meet, others.count(other) == 1) << layer << " and " << other;
    }
  }
}

TEST_F(PlayerContentTest, TheTemplateHoldsFourModelsInOneOrderAndRagdollBodiesOfElevenBones) {
  // The prototype is read directly, without making a copy, so these checks see the values as the
  // content wrote them.
  GameObject* proto = engine::Templates::Get("MPlayer3").prototype();
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(proto->layer(), LayerMask::NameToLayer("Player"));
  auto* animator = proto->GetComponent<game::kz_PlayerAnimator>();
  auto* ragdoll = proto->GetComponentInChildren<game::RagdollController>(true);
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(ragdoll, nullptr);
  // The loop below indexes all three lists from 0 to 3, so a wrong size has to stop the test here.
  ASSERT_EQ(animator->PlayerModels.size(), 4u);
  ASSERT_EQ(ragdoll->ragdollModels.size(), 4u);
  ASSERT_EQ(ragdoll->actualTransforms.size(), 4u);
  const char* tags[] = {"Police", "Police", "Gang", "Gang"};
  const char* boneNames[] = {"Hips", "Spine", "Head", "LeftUpperArm", "LeftLowerArm", "RightUpperArm",
                             "RightLowerArm", "LeftUpperLeg", "LeftLowerLeg", "RightUpperLeg", "RightLowerLeg"};
  // Masses run parallel to boneNames, so the two lists must be reordered together: index 0 is the
  // Hips with 12, index 2 the Head with 6. A whole body adds up to 72.
  const float masses[] = {12, 18, 6, 3, 2, 3, 2, 8, 5, 8, 5};
  for (int m = 0; m < 4; ++m) {
    const game::kz_PlayerModel& model = *animator->PlayerModels[m];
    // The id equals the position in the list, which is what lets the later tests use a model id as
    // an index.
    EXPECT_EQ(model.id, m);
    EXPECT_EQ(model.Name(), content::kPlayerModelNames[m]);
    EXPECT_EQ(model.tag(), tags[m]);
    ASSERT_TRUE(model.m_Animator);
    EXPECT_TRUE(model.m_Animator->HasParameter("Vehicle"));
    // The ragdoll body of the same index belongs to the same team and character.
    GameObject& body = *ragdoll->ragdollModels[m];
    EXPECT_EQ(body.name(), model.gameObject().name());
    // The bodies start hidden, so the search has to include inactive children, which the true
    // argument asks for.
    auto* skin = body.GetComponentInChildren<engine::render::SkinnedMeshRenderer>(true);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->bones().size(), 11u);
    // The transform kept for each body is its first bone, the Hips, and not the body's root
    // object.
    EXPECT_EQ(ragdoll->actualTransforms[m].get(), skin->bones()[0].get());
    for (int b = 0; b < 11; ++b) {
      const Transform& bone = *skin->bones()[b];
      // The same checks run for 44 bones, so a failure names the body and the bone it came from.
      SCOPED_TRACE(std::string(body.name()) + " bone " + std::to_string(b));
      EXPECT_EQ(bone.name(), boneNames[b]);
      EXPECT_EQ(bone.gameObject().layer(), LayerMask::NameToLayer("Hitbox"));
      EXPECT_EQ(bone.tag(), "NonDamage");
      auto* rb = bone.gameObject().GetComponent<engine::physics::Rigidbody>();
      ASSERT_NE(rb, nullptr);
      // In the template physics moves none of the bones: the rigidbodies are kinematic, and the
      // colliders checked below are triggers that push nothing away.
      EXPECT_TRUE(rb->isKinematic());
      EXPECT_FLOAT_EQ(rb->mass(), masses[b]);
      auto* hitbox = bone.gameObject().GetComponent<engine::physics::Collider>();
      ASSERT_NE(hitbox, nullptr);
      EXPECT_TRUE(hitbox->isTrigger());
      auto* joint = bone.gameObject().GetComponent<engine::physics::CharacterJoint>();
      // The Hips are the root of the chain and carry no joint; the other ten bones must have one.
      EXPECT_EQ(joint != nullptr, b != 0);
      if (joint != nullptr) {
        // Each joint hangs on the rigidbody of the parent bone, so the joint chain has to follow
        // the transform hierarchy. Moving a bone to another parent means reconnecting its joint as
        // well.
        EXPECT_EQ(joint->connectedBody().get(), bone.parent()->gameObject().GetComponent<engine::physics::Rigidbody>());
      }
    }
    // Bone 6 is RightLowerArm. The hand below it is a plain child, not one of the eleven bones,
    // and is looked up by name.
    EXPECT_NE(skin->bones()[6]->Find("RightHand"), nullptr);
  }
}

// Every reference of a copy points into that copy, never into the template or another copy.
TEST_F(PlayerContentTest, EachInstanceReferencesItsOwnHierarchy) {
  // Two copies exist at once, so a reference that leaked from one into the other would fail the
  // check.
  GameObject* a = engine::Instantiate(engine::Templates::Get("MPlayer3"));
  GameObject* b = engine::Instantiate(engine::Templates::Get("MPlayer3"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (GameObject* copy : {a, b}) {
    // The root transform is compared on its own, so components on the copy's top object count as
    // inside too. Null counts as outside, which makes an unset reference fail as well.
    auto inside = [copy](const engine::Component* c) {
      return c != nullptr && (&c->transform() == &copy->transform() || c->transform().IsChildOf(copy->transform()));
    };
    // The null test has to come first, because the object's transform is taken only after it.
    auto insideObject = [&](const GameObject* go) { return go != nullptr && inside(&go->transform()); };
    const auto& player = *copy->GetComponent<game::HumanPlayer>();
    EXPECT_TRUE(inside(player.components.NetView.get()));
    EXPECT_TRUE(inside(player.components.Animator.get()));
    EXPECT_TRUE(inside(player.components.PickUp.get()));
    EXPECT_TRUE(inside(player.components.PlayerNet.get()));
    EXPECT_TRUE(inside(player.components.RagdollController.get()));
    EXPECT_TRUE(inside(player.components.CharacterController.get()));
    EXPECT_TRUE(insideObject(player.FPSTrigger.get()));
    EXPECT_TRUE(inside(player.FPSObject.get()));
    EXPECT_TRUE(inside(player.playerModel.get()));
    // Being inside the copy is not enough here: the receiver must point back to this very player
    // component.
    EXPECT_EQ(player.components.PickUp->player.get(), &player);
    const auto& net = *player.components.PlayerNet;
    EXPECT_TRUE(insideObject(net.LocalObject.get()));
    EXPECT_TRUE(insideObject(net.RemoteObject.get()));
    EXPECT_TRUE(inside(net.PlayerCamera.get()));
    const auto& animator = *player.components.Animator;
    // The animator's root has to be the top transform itself, not just something below it.
    EXPECT_EQ(animator.PlayerRoot.get(), &copy->transform());
    EXPECT_TRUE(inside(animator.mTarget.get()));
    for (const auto& m : animator.PlayerModels) {
      EXPECT_TRUE(inside(m.get()));
      EXPECT_TRUE(inside(m->m_Animator.get()));
    }
    const auto& ragdoll = *player.components.RagdollController;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(insideObject(ragdoll.ragdollModels[i].get()));
      EXPECT_TRUE(inside(ragdoll.actualTransforms[i].get()));
      auto* skin = ragdoll.ragdollModels[i]->GetComponentInChildren<engine::render::SkinnedMeshRenderer>(true);
      for (const auto& bone : skin->bones()) EXPECT_TRUE(inside(bone.get()));
      // Joints refer to other objects of the body, so a copy whose joints kept the template's
      // rigidbodies would be tied to the wrong skeleton.
      for (auto* joint : ragdoll.ragdollModels[i]->GetComponentsInChildren<engine::physics::CharacterJoint>(true))
        EXPECT_TRUE(inside(joint->connectedBody().get()));
    }
  }
}

// --- The player component ------------------------------------------------------------------

class PlayerTest : public OfflineYardTest {
 protected:
  // A copy made outside the network, which no room member owns.
  game::HumanPlayer& Copy() {
    GameObject* go = engine::Instantiate(engine::Templates::Get("MPlayer3"));
    return *go->GetComponent<game::HumanPlayer>();
  }
};

TEST_F(PlayerTest, TeamTagAndLayer) {
  struct Case {
    Team team;
    const char* tag;
    const char* layer;
  };
  // One copy serves all three cases, since tag and layer follow the team field at the moment of
  // the call. The Default team yields the neutral "Untagged" and "Default" rather than an error.
  game::HumanPlayer& p = Copy();
  for (const Case& c : {Case{Team::Police, "Police", "PoliceTrigger"}, Case{Team::Gang, "Gang", "GangTrigger"},
                        Case{Team::Default, "Untagged", "Default"}}) {
    p.team = c.team;
    EXPECT_EQ(p.PlayerTag(), c.tag);
    EXPECT_EQ(p.PlayerLayer(), LayerMask::NameToLayer(c.layer)) << c.tag;
  }
}

TEST_F(PlayerTest, SetPositionReparentsKeepingTheLocalScale) {
  game::HumanPlayer& p = Copy();
  GameObject* holder = GameObject::Create("Holder");
  // The holder is moved, turned and scaled, so local and world values differ and a mix-up between
  // them shows in the checks.
  holder->transform().SetPosition({5, 0, 5});
  holder->transform().SetEulerAngles({0, 90, 0});
  holder->transform().SetLocalScale({2, 2, 2});
  p.transform().SetLocalScale({1.5f, 1.5f, 1.5f});

  // With a parent given, the position and the Euler angles in degrees are local to that parent.
  p.SetPosition(&holder->transform(), {1, 0, 0}, Vector3{0, 45, 0});
  EXPECT_EQ(p.transform().parent(), &holder->transform());
  EXPECT_EQ(p.transform().localPosition(), (Vector3{1, 0, 0}));
  EXPECT_NEAR(p.transform().localEulerAngles().y, 45.0f, 1e-3f);
  EXPECT_EQ(p.transform().localScale(), (Vector3{1.5f, 1.5f, 1.5f}));

  // The overload without a rotation has to keep the 45 degrees set by the call before.
  const Quaternion before = p.transform().localRotation();
  p.SetPosition(&holder->transform(), {0, 1, 0});
  EXPECT_EQ(p.transform().localPosition(), (Vector3{0, 1, 0}));
  EXPECT_TRUE(Quaternion::Angle(p.transform().localRotation(), before) < 1e-3f) << "rotation untouched";

  // With no parent, the same arguments are world values. The local scale must still be 1.5; a move
  // that kept the world size would turn it into 3, because the holder scales by 2.
  p.SetPosition(nullptr, {3, 0, 4}, Quaternion::Euler({0, 30, 0}));
  EXPECT_EQ(p.transform().parent(), nullptr);
  EXPECT_EQ(p.transform().position(), (Vector3{3, 0, 4}));
  EXPECT_NEAR(p.transform().eulerAngles().y, 30.0f, 1e-3f);
  EXPECT_EQ(p.transform().localScale(), (Vector3{1.5f, 1.5f, 1.5f}));
}

TEST_F(PlayerTest, ARemoteCopySeatedAndLeavingStandsUprightAtTheExit) {
  game::HumanPlayer& p = Copy();
  // The copy is marked as another device's player before it is seated through the remote path.
  p.SetIsLocal(false);
  ASSERT_TRUE(p.TPSTriggerObject);
  GameObject* seat = GameObject::Create("DriverHolder");
  seat->transform().SetPosition({10, 1, 0});
  seat->transform().SetEulerAngles({0, 90, 0});

  p.GetInRemote(true, &seat->transform(), {0.3f, 0.2f, 0}, {0, 10, 0});
  EXPECT_EQ(p.transform().parent(), &seat->transform());
  EXPECT_EQ(p.transform().localPosition(), (Vector3{0.3f, 0.2f, 0}));
  EXPECT_NEAR(p.transform().localEulerAngles().y, 10.0f, 1e-3f);
  EXPECT_FALSE(p.TPSTriggerObject->activeSelf()) << "a seated player is no trigger target";

  // Leaving passes world values. In the seat the player faced 90 + 10 = 100 degrees, so the zero
  // rotation has to be applied for him to stand upright again.
  p.GetInRemote(false, nullptr, {12, 0, 3}, Vector3::zero);
  EXPECT_EQ(p.transform().parent(), nullptr);
  EXPECT_EQ(p.transform().position(), (Vector3{12, 0, 3}));
  EXPECT_LT(Quaternion::Angle(p.transform().rotation(), Quaternion::identity), 1e-3f);
  EXPECT_TRUE(p.TPSTriggerObject->activeSelf());
}

TEST_F(PlayerTest, VisibilitySwitchesTheBodyOnTheOwnersCopyOnly) {
  for (const bool local : {true, false}) {
    game::HumanPlayer& p = *CreatePlayer({0, 0, 0}, 1);
    ASSERT_TRUE(p.IsLocal());
    // Without these two checks the loops below would pass on empty lists and prove nothing.
    ASSERT_FALSE(p.mainRenderers.empty());
    ASSERT_FALSE(p.renderers.empty());
    // The player is created as local in both passes; only this flag decides whether
    // Visibility(false) reaches his renderers. On a copy marked remote they stay enabled.
    p.SetIsLocal(local);
    p.Visibility(false);
    for (const auto& r : p.mainRenderers) EXPECT_EQ(r->enabled(), !local) << "local " << local;
    for (const auto& r : p.renderers) EXPECT_EQ(r->enabled(), !local) << "local " << local;
  }
}

TEST_F(PlayerTest, RagdollBodiesShowOneAtATime) {
  game::RagdollController& ragdoll = *Copy().components.RagdollController;
  // An index of -1 means that no body is shown, and CurrentTransform then gives null.
  EXPECT_EQ(ragdoll.currentIndex, -1);
  EXPECT_EQ(ragdoll.CurrentTransform(), nullptr) << "every body starts hidden";
  ragdoll.Activate(true, 2);
  EXPECT_TRUE(ragdoll.IsActive);
  EXPECT_EQ(ragdoll.CurrentTransform(), ragdoll.actualTransforms[2].get());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ragdoll.ragdollModels[i]->activeSelf(), i == 2);
  // Choosing -1 hides the body shown so far without showing another.
  ragdoll.SetModel(-1);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(ragdoll.ragdollModels[i]->activeSelf());
  EXPECT_EQ(ragdoll.CurrentTransform(), nullptr);
  // GetModel looks up by index alone, so it returns a body even while all of them are hidden.
  EXPECT_EQ(ragdoll.GetModel(3), ragdoll.ragdollModels[3].get());
  // The indexes 4 and -1 lie just outside the list on either side. Each gives null and writes one
  // error, hence the two more expected below.
  const std::size_t errors = log().Count(engine::LogLevel::Error);
  EXPECT_EQ(ragdoll.GetModel(4), nullptr);
  EXPECT_EQ(ragdoll.GetModel(-1), nullptr);
  EXPECT_EQ(log().Count(engine::LogLevel::Error), errors + 2);
}

TEST_F(PlayerTest, OnlyAmmunitionOnTheOwnersCopyWithAChosenGunIsTaken) {
  using game::PickUpObjectType;
  game::HumanPlayer& p = Copy();
  // Both -1 and 0 count as no gun chosen; of these values only 3 is a real choice.
  for (const int gun : {-1, 0, 3}) {
    game::GameData::SetChosenGun(gun);
    for (const bool local : {true, false}) {
      p.SetIsLocal(local);
      for (const auto type : {PickUpObjectType::Canister, PickUpObjectType::SpeedBooster, PickUpObjectType::RepairKit,
                              PickUpObjectType::Bomb, PickUpObjectType::Ammo}) {
        // Starting empty tells a callback that never ran apart from one that answered false. It
        // must have run by the time PickUp returns.
        std::optional<bool> taken;
        p.PickUp()->PickUp(type, 30, [&](bool ok) { taken = ok; });
        // Of the 3 x 2 x 5 = 30 combinations exactly one is taken: ammunition, on the local copy,
        // with gun 3.
        const bool expected = type == PickUpObjectType::Ammo && local && gun > 0;
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(*taken, expected) << "gun " << gun << " local " << local << " type " << static_cast<int>(type);
      }
    }
  }
  p.PickUp()->PickUp(PickUpObjectType::Ammo, 30, nullptr);  // no callback: nothing to tell
}

// --- Model choice ---------------------------------------------------------------------------

TEST_F(PlayerTest, TheModelFollowsModelNumberAndElseTheFirstOfTheTeam) {
  struct Case {
    std::optional<int> modelNumber;
    Team team;
    int modelId;
  };
  // A number that names a model wins: 2 gives model 2. A number outside the list, such as 7 or -1,
  // or none at all falls back to the team's first model, 0 for Police and 2 for Gang.
  for (const Case& c : {Case{2, Team::Gang, 2}, Case{7, Team::Police, 0}, Case{std::nullopt, Team::Gang, 2},
                        Case{-1, Team::Gang, 2}, Case{1, Team::Police, 1}}) {
    WriteChoice(c.modelNumber, c.team);
    Frames(1);
    game::HumanPlayer* p = CreatePlayer({0, 0, 0}, 1);
    ASSERT_NE(p, nullptr);
    const auto& animator = *p->components.Animator;
    const std::string label = "ModelNumber " + (c.modelNumber ? std::to_string(*c.modelNumber) : "missing");
    EXPECT_EQ(p->team, c.team) << label;
    EXPECT_EQ(animator.ModelId(), c.modelId) << label;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(animator.PlayerModels[i]->gameObject().activeSelf(), i == c.modelId) << label;
    // The player is removed and a frame is run, so the next case starts without him.
    engine::Destroy(p->gameObject());
    Frames(1);
  }
}

TEST_F(PlayerTest, AnIndexOutsideTheModelsChangesNothing) {
  // Model 3 is not the first of its team, so a silent fallback to model 2 would be noticed as
  // well.
  WriteChoice(3, Team::Gang);
  Frames(1);
  game::HumanPlayer* p = CreatePlayer({0, 0, 0}, 1);
  ASSERT_NE(p, nullptr);
  game::kz_PlayerAnimator& animator = *p->components.Animator;
  ASSERT_EQ(animator.ModelId(), 3);
  for (const int bad : {-1, 4}) {
    // The count is taken anew in each pass, so each bad index has to add exactly one warning of
    // its own.
    const std::size_t warnings = log().Count(engine::LogLevel::Warning);
    animator.SetPlayerModel(bad);
    EXPECT_EQ(animator.ModelId(), 3) << bad;
    EXPECT_TRUE(animator.PlayerModels[3]->gameObject().activeSelf()) << bad;
    EXPECT_EQ(log().Count(engine::LogLevel::Warning), warnings + 1) << bad;
  }
}

TEST_F(PlayerTest, AModelChosenBeforeTheAnimatorIsCreatedStaysShown) {
  engine::InstantiateOptions options;
  // The model is set while the copy is still being prepared. The creation that follows must keep
  // model 1 and not put a default in its place.
  options.prepare = [](GameObject& root) { root.GetComponent<game::kz_PlayerAnimator>()->SetPlayerModel(1); };
  GameObject* go = engine::Instantiate(engine::Templates::Get("MPlayer3"), options);
  ASSERT_NE(go, nullptr);
  const auto& animator = *go->GetComponent<game::kz_PlayerAnimator>();
  EXPECT_EQ(animator.ModelId(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(animator.PlayerModels[i]->gameObject().activeSelf(), i == 1);
}

}  // namespace
}  // namespace players_test

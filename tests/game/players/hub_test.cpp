// The player hub on one device: the order of the settings objects' calls in a frame, taking
// control once the body exists, and the ZelInputManager's buttons, screen centre and fire scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/players/input_managers.h"
#include "tests/game/players/hub_fixture.h"
#include "tests/support/offline_room.h"

namespace players_test {
namespace {

using game::Qek_PlayerBehaviour;
using Calls = std::vector<std::string>;

class HubTest : public test_support::DeviceFixture {
 protected:
  // Can be called again within a test to start over with a fresh device. The recorders live on
  // through that, so their log has to be cleared before it is compared.
  void Open(bool bodies) {
    Start({}, HubContent(bodies));
    UseRecorders(device(), recorders);
    game::GameData::Init();
    engine::SceneManager::LoadScene("Level");
    Frames(1);
    Client& client = Client::Current();
    client.SetNickname("solo");
    ASSERT_TRUE(test_support::JoinOfflineRoom(device()));
  }
  Qek_PlayerBehaviour* Spawn() {
    game::HumanPlayer* p = CreatePlayer(Vector3::zero, 0);
    return p == nullptr ? nullptr : p->components.behaviour.get();
  }
  // Clears the log first, so the result is what this hub did in exactly one frame.
  Calls OneFrame(Qek_PlayerBehaviour& hub) {
    recorders.log.calls.clear();
    Frames(1);
    return recorders.log.Of(hub.id());
  }
  Recorders recorders;
};

TEST_F(HubTest, OneFrameRunsTheSettingsObjectsInOrderForEachKindOfCopy) {
  Open(true);
  Qek_PlayerBehaviour* hub = Spawn();
  ASSERT_NE(hub, nullptr);
  // The template names no input recorder, so it is set here. The frame that follows lets the
  // one-time start calls pass before anything is measured.
  hub->inputManager = engine::AssetRef<game::Qek_InputManagerBase>("Test/Input");
  Frames(1);

  EXPECT_EQ(OneFrame(*hub), (Calls{"input", "movement", "look", "footsteps", "movement late", "look late"}));

  // A copy that isn't local keeps its input and footsteps calls but loses movement, look and both
  // late calls.
  hub->player->SetIsLocal(false);
  EXPECT_EQ(OneFrame(*hub), (Calls{"input", "footsteps"}));
  hub->player->SetIsLocal(true);

  // Switching the player off hides the body and stops the settings calls, while the hub itself
  // stays active and can still write its stream part.
  hub->SetIsActive(false);
  EXPECT_TRUE(hub->IsActive());
  EXPECT_FALSE(hub->thirdPersonPlayerModel->gameObject().activeSelf());
  EXPECT_EQ(OneFrame(*hub), Calls{});
  engine::net::NetStream out;
  // Opens part 0 by hand, as no network drives this call. The count below is 5 movement values + 1
  // look value + 6 = 12.
  out.BeginPart(0);
  hub->ExchangeState(out, engine::net::MessageInfo{});
  // The movement's and look's pieces, then the weapon manager's six values.
  EXPECT_EQ(out.parts().at(0).size(), 12u);
}

TEST_F(HubTest, TakingControlWaitsForTheBodyAndStopsWhenTheHubIsDisabled) {
  Open(true);
  Qek_PlayerBehaviour* hub = Spawn();
  ASSERT_NE(hub, nullptr);
  recorders.log.calls.clear();
  Frames(1);  // the start step
  auto* body = dynamic_cast<FakeBody*>(hub->thirdPersonPlayerModel.get());
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->calls, (Calls{"SetupModel", "ThirdPerson"}));
  EXPECT_TRUE(body->gameObject().activeSelf());
  // Control is taken before the first update, so "start look" leads the log.
  EXPECT_EQ(recorders.log.Of(hub->id()).front(), "start look");

  // The first round adds the body while the hub is waiting for it, the second after the hub was
  // disabled during the wait.
  for (bool disable : {false, true}) {
    SCOPED_TRACE(disable ? "disabled before the body" : "body 3 frames later");
    Open(false);
    hub = Spawn();
    ASSERT_NE(hub, nullptr);
    Frames(1);
    EXPECT_FALSE(hub->thirdPersonPlayerModel);
    if (disable) hub->SetEnabled(false);
    Frames(2);
    // The body named by the player's model index, added now.
    engine::GameObject* object =
        hub->player->components.RagdollController->GetModel(hub->player->components.Animator->ModelId());
    ASSERT_NE(object, nullptr);
    auto* added = object->AddComponent<FakeBody>();
    // The test hands the body to the hub itself, which is why only ThirdPerson is expected of it
    // below and not SetupModel.
    hub->thirdPersonPlayerModel = added;
    recorders.log.calls.clear();
    Frames(1);
    const Calls started = recorders.log.Of(hub->id());
    const bool lookStarted = std::find(started.begin(), started.end(), "start look") != started.end();
    EXPECT_EQ(lookStarted, !disable);
    EXPECT_EQ(added->calls, disable ? Calls{} : Calls{"ThirdPerson"});
  }
}

}  // namespace
}  // namespace players_test

// The networked helper base and the callback hub on one device.

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "game/match/kz_net_callbacks.h"
#include "game/match/kz_net_helper.h"
#include "match_fixture.h"

namespace match_test {
namespace {

using game::kz_NetCallbacks;
using game::kz_NetHelper;

// Checks what the networked helper base answers without a connection, in an offline room and as
// objects come and go, and how the callback hub turns client callbacks into events. CarPart serves
// as the concrete helper: on a plain object it has no network view, while a car created through
// the client carries one. The hub tests fetch the registered instance, subscribe to its events,
// then call it directly or let client calls drive it. The default name "Loose" matters, since a
// lookup test uses it as the first part of an object path.
CarPart& LooseHelper(const char* name = "Loose") { return *GameObject::Create(name)->AddComponent<CarPart>(); }

TEST_F(OneDeviceTest, DisconnectedAnswers) {
  CarPart& part = LooseHelper();
  // The nickname is set first, so the "None" below comes from the missing connection and not from
  // an empty name.
  client().SetNickname("Ann");
  // Offline, an object counts as this device's own although the device is not master, so the two
  // answers cannot stand in for each other.
  EXPECT_TRUE(part.isMine());
  EXPECT_FALSE(part.isConnected());
  EXPECT_FALSE(part.IsMaster());
  EXPECT_EQ(part.LocalName(), "None");
  EXPECT_TRUE(part.AllPlayerList().empty());
  EXPECT_EQ(part.FindPlayerView(1), nullptr);
  EXPECT_EQ(part.FindPlayerRoot(1), nullptr);

  // Switching the room needs a connection: an error, and nothing is sent.
  kz_NetHelper::SetRoomActive(true);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                             "kz_NetHelper.SetRoomActive(): no connection, the room cannot be switched"));
  // A count of zero shows that the call stopped before it reached the network, not that a sent
  // request was refused.
  EXPECT_EQ(client().messagesSent(), 0u);
}

TEST_F(OneDeviceTest, OfflineRoomAnswers) {
  client().SetNickname("Ann");
  OfflineRoom();
  CarPart& loose = LooseHelper();
  EXPECT_TRUE(loose.isMine());
  EXPECT_TRUE(loose.IsMaster());
  EXPECT_EQ(loose.LocalName(), "Ann");

  // A new list each time, in actor order.
  std::vector<const Player*> list = loose.AllPlayerList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], local());
  // Emptying the returned list must not touch what the helper reads from, so the next call still
  // finds one player.
  list.clear();
  EXPECT_EQ(loose.AllPlayerList().size(), 1u);

  GameObject* car = client().Create("Car", {0, 0, 0}, engine::Quaternion::identity);
  ASSERT_NE(car, nullptr);
  CarPart& part = *car->GetComponent<CarPart>();
  EXPECT_TRUE(part.isMine());
  const int id = car->GetComponent<NetView>()->id();
  EXPECT_EQ(part.FindPlayerView(id), car->GetComponent<NetView>());
  EXPECT_EQ(part.FindPlayerRoot(id), car);
  EXPECT_EQ(part.FindPlayerRoot(id + 1000), nullptr);

  // Switching off first makes the switch back on a real change; checking only the second step
  // could pass on a room that was open already. No frame runs between, so offline the flags change
  // at once.
  kz_NetHelper::SetRoomActive(false);
  EXPECT_FALSE(room()->isOpen);
  EXPECT_FALSE(room()->isVisible);
  kz_NetHelper::SetRoomActive(true);
  EXPECT_TRUE(room()->isOpen && room()->isVisible);

  part.NetworkDestroy(*car);
  // The lookup waits a frame for the destroy to go through, and asks the loose helper because part
  // belonged to the destroyed car.
  Frames(1);
  EXPECT_EQ(loose.FindPlayerView(id), nullptr);
}

TEST_F(OneDeviceTest, ObjectLookupsAndTheirCaches) {
  CarPart& part = LooseHelper();
  GameObject* child = GameObject::Create("Child");
  child->transform().SetParent(&part.transform());
  CarPart& inner = *child->AddComponent<CarPart>();
  EXPECT_EQ(&inner.Root(), &part.transform());
  EXPECT_EQ(inner.Parent(), &part.transform());
  EXPECT_EQ(part.Parent(), nullptr);

  // Sound source: looked up while the cache is empty.
  EXPECT_EQ(part.Source(), nullptr);
  // The null answer just before must not be remembered, or a source added later would never be
  // found.
  auto* source = part.gameObject().AddComponent<engine::audio::AudioSource>();
  EXPECT_EQ(part.Source(), source);

  // The game controller object: two caches, each refilled once its object is gone.
  EXPECT_EQ(part.GameManager(), nullptr);
  GameObject* controller = GameObject::Create("Controller");
  controller->SetTag("GameController");
  EXPECT_EQ(part.GameManager(), controller);
  // Asking here fills the second cache too; otherwise the LobbyManager() check after the destroy
  // would be a first lookup and prove nothing about refilling.
  EXPECT_EQ(part.LobbyManager(), controller);
  engine::Destroy(*controller);
  Frames(1);
  GameObject* next = GameObject::Create("Next");
  next->SetTag("GameController");
  EXPECT_EQ(part.GameManager(), next);
  EXPECT_EQ(part.LobbyManager(), next);

  // A nickname is a whole object name, never a path.
  GameObject::Create("Ann");
  GameObject* nested = GameObject::Create("Bob");
  nested->transform().SetParent(&part.transform());
  const Player ann = MakePlayer(1, "Ann");
  const Player path = MakePlayer(2, "Loose/Bob");
  EXPECT_EQ(part.FindNetPlayer(&ann), GameObject::Find("Ann"));
  // "Loose/Bob" is a real path to the nested object, so a null answer shows the name was not
  // followed as a path.
  EXPECT_EQ(part.FindNetPlayer(&path), nullptr);
  EXPECT_EQ(part.FindNetPlayer(nullptr), nullptr);
}

TEST_F(OneDeviceTest, HubOfTheNewSceneAfterALoad) {
  kz_NetCallbacks* first = kz_NetCallbacks::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().name(), "LevelHub");
  // The reference turns false once the hub is gone, whereas the raw pointer would dangle after the
  // load and must not be used again.
  engine::Ref<kz_NetCallbacks> old(first);

  SceneManager::LoadScene("Menu");
  Frames(2);
  EXPECT_FALSE(old);
  kz_NetCallbacks* second = kz_NetCallbacks::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject().name(), "MenuHub");

  // A second hub beside a live one stays unregistered, and still passes its callbacks on.
  GameObject* extra = GameObject::Create("Extra");
  kz_NetCallbacks* other = extra->AddComponent<kz_NetCallbacks>();
  EXPECT_EQ(kz_NetCallbacks::Instance(), second);
  HubLog heard;
  heard.Listen(*other);
  OfflineRoom();
  EXPECT_TRUE(heard.Has("joined room"));

  // No hub in the open scenes: none.
  engine::Destroy(second->gameObject());
  // The extra hub goes as well, so that no live hub is left to be found.
  engine::Destroy(*extra);
  Frames(1);
  EXPECT_EQ(kz_NetCallbacks::Instance(), nullptr);
}

TEST_F(OneDeviceTest, HubEventsKeepTheirListenersRules) {
  kz_NetCallbacks& hub = *kz_NetCallbacks::Instance();
  // Nothing listens: a callback does nothing.
  hub.OnJoinedLobby();

  std::vector<std::string> calls;
  // Declared ahead of the handler, which captures it by reference and reads it only when called,
  // after Subscribe() has filled it in.
  engine::EventToken selfToken;
  selfToken = hub.OnJoinLobby.Subscribe([&] {
    calls.push_back("self");
    hub.OnJoinLobby.Unsubscribe(selfToken);
    calls.push_back("self done");
  });
  auto twice = [&] { calls.push_back("twice"); };
  hub.OnJoinLobby.Subscribe(twice);
  hub.OnJoinLobby.Subscribe(twice);
  hub.OnJoinedLobby();
  hub.OnJoinedLobby();
  // The first callback gives self, self done, twice, twice; the second gives twice, twice. So a
  // handler that unsubscribes itself still finishes, the next one is not skipped, and the same
  // callable subscribed twice runs twice.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "self done", "twice", "twice", "twice", "twice"}));
}

TEST_F(OneDeviceTest, OfflineCallbacksReachTheHubsEvents) {
  HubLog heard;
  heard.Listen(*kz_NetCallbacks::Instance());
  OfflineRoom();
  ASSERT_TRUE(client().SetRoomProperties({{"C0", engine::Value(1)}}));
  Frames(1);
  ASSERT_TRUE(client().LeaveRoom());
  // Leaving completes some frames later, so the test waits for the event before it disconnects.
  ASSERT_TRUE(FramesUntil([&] { return heard.Has("left room"); }, 10));
  client().Disconnect();
  Frames(2);
  EXPECT_TRUE(heard.Has("joined room"));
  EXPECT_TRUE(heard.Has("properties C0=1"));
  EXPECT_TRUE(heard.Has("disconnected Requested")) << testing::PrintToString(heard.lines);
}

}  // namespace
}  // namespace match_test

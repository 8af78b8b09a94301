// Networked object glue on two devices joined in one room through the in-process service.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"
#include "foundation_fixture.h"
#include "game/foundation/network_component.h"
#include "game/foundation/network_object.h"
#include "sim/harness.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using engine::net::Client;
using engine::net::NetView;
using game::NetworkComponent;
using game::NetworkObject;
using Type = NetworkObject::ObjectType;

// Drives both the building and the checking of parts: AddParts names a part by its type and Active
// finds it by that name. An object type left out here is not tested.
const std::map<Type, const char*> kParts = {
    {Type::LocalOnly, "LocalOnly"},          {Type::NetworkOnly, "NetworkOnly"},
    {Type::NetworkLocal, "NetworkLocal"},    {Type::NetworkOpponent, "NetworkOpponent"},
    {Type::NetworkSwap, "NetworkSwap"},      {Type::OnlySelf, "OnlySelf"},
};

// One ExchangeState serves both directions: the owner's side puts rpm into the stream, the other
// side takes it out and overwrites its own.
class EngineSound : public NetworkComponent {
  BC_COMPONENT(EngineSound, NetworkComponent)

 public:
  float rpm = 0.0f;
  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo&) override {
    stream.Exchange(rpm);
  }
};

// A part of each type under `root`, named by its type.
void AddParts(GameObject& root) {
  for (const auto& [type, name] : kParts) {
    GameObject* part = GameObject::Create(name);
    part->transform().SetParent(&root.transform());
    part->AddComponent<NetworkObject>()->type = type;
  }
}

// The two joined devices share this content, so a Car created by name on one can be built on the
// other. The offline scene has the same parts with no network view above them.
std::shared_ptr<engine::AppContent> GlueContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::net::RegisterNetContent(*content);
  content->AddScene("Offline", [] {
    GameObject* root = GameObject::Create("Parts");
    AddParts(*root);
    GameObject::Create("Loose")->AddComponent<EngineSound>();
  });
  content->AddTemplate("Car", [] {
    GameObject* car = GameObject::Create("Car");
    NetView* view = car->AddComponent<NetView>();
    AddParts(*car);
    GameObject* body = GameObject::Create("Body");
    body->transform().SetParent(&car->transform());
    // Already observed by the template, as an editor might have set it up.
    view->Observe(*body->AddComponent<EngineSound>());
    // Sits two levels below the view and is not observed by the template, so its sound has to find
    // the car's view and join by itself.
    GameObject* wheel = GameObject::Create("Wheel");
    wheel->transform().SetParent(&body->transform());
    wheel->AddComponent<EngineSound>();
    return car;
  });
  return content;
}

// Which parts under `root` are active.
std::map<std::string, bool> Active(GameObject& root) {
  std::map<std::string, bool> out;
  // The result of Find is used directly, so root must have been filled by AddParts first.
  for (const auto& [type, name] : kParts) out[name] = root.transform().Find(name)->gameObject().activeSelf();
  return out;
}

TEST(NetworkGlue, OfflinePartsAndALostComponent) {
  auto content = GlueContent();
  engine::Device device(engine::DeviceSettings{}, content);
  engine::Device::Scope scope(device);
  ASSERT_TRUE(engine::SceneManager::LoadScene("Offline"));
  // Without a network view, NetworkSwap and OnlySelf parts behave like LocalOnly ones; the rest
  // are off.
  EXPECT_EQ(Active(*GameObject::Find("Parts")),
            (std::map<std::string, bool>{{"LocalOnly", true}, {"NetworkOnly", false}, {"NetworkLocal", false},
                                         {"NetworkOpponent", false}, {"NetworkSwap", true}, {"OnlySelf", true}}));
  // No view above it: logged, nothing else.
  EXPECT_FALSE(GameObject::Find("Loose")->GetComponent<EngineSound>()->attachedTo);
  EXPECT_TRUE(device.log().Contains(engine::LogLevel::Warning, "no network view on Loose"));
}

TEST(NetworkGlue, OwnerAndOpponentSeeOppositeParts) {
  sim::Harness harness(GlueContent());
  for (int i = 0; i < 2; ++i) harness.AddDevice();
  // Static calls such as NetView::Find act on the current device, so code for device i has to run
  // inside its scope.
  auto on = [&](int i, auto&& action) {
    engine::Device::Scope scope(*harness.device(i));
    return action();
  };
  auto until = [&](const char* what, const std::function<bool()>& done) {
    auto r = harness.RunUntil(done, 10.0);
    ASSERT_TRUE(r) << what << ": " << r.message;
  };
  for (int i = 0; i < 2; ++i) {
    Client& client = Client::Of(*harness.device(i));
    ASSERT_TRUE(client.Connect("eu"));
    until("connected", [&] { return client.IsReady() && client.state() == engine::net::ClientState::Online; });
  }
  Client& owner = Client::Of(*harness.device(0));
  Client& other = Client::Of(*harness.device(1));
  ASSERT_TRUE(owner.CreateRoom("room"));
  until("room made", [&] { return owner.IsInRoom(); });
  ASSERT_TRUE(other.JoinRoom("room"));
  // Both sides are checked: the joiner is inside and the owner already lists two players before
  // the car is made.
  until("joined", [&] { return other.IsInRoom() && owner.PlayerList().size() == 2; });

  // The devices hold separate copies of the car; the view's id is what names the same car on both.
  int viewId = 0;
  on(0, [&] { viewId = owner.Create("Car", {0, 0, 0}, engine::Quaternion::identity)->GetComponent<NetView>()->id(); });
  until("copy made", [&] { return on(1, [&] { return NetView::Find(viewId) != nullptr; }); });

  const std::map<std::string, bool> ownerSees{{"LocalOnly", false},      {"NetworkOnly", true},
                                              {"NetworkLocal", true},    {"NetworkOpponent", false},
                                              {"NetworkSwap", false},    {"OnlySelf", true}};
  std::map<std::string, bool> otherSees = ownerSees;
  // LocalOnly is off and NetworkOnly on for both players. The other four depend on ownership:
  // NetworkLocal and OnlySelf go to the owner, NetworkOpponent and NetworkSwap to the other
  // player.
  for (const char* flipped : {"NetworkLocal", "NetworkOpponent", "NetworkSwap", "OnlySelf"}) {
    otherSees[flipped] = !otherSees[flipped];
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    on(i, [&] {
      NetView* view = NetView::Find(viewId);
      EXPECT_EQ(Active(view->gameObject()), i == 0 ? ownerSees : otherSees);
      // Each stream component joins its car's view once.
      ASSERT_EQ(view->observed().size(), 2u);
      // The two are Body's sound, observed by the template, and Wheel's, which joined by itself;
      // adding Body's again would make three.
      for (EngineSound* part : view->gameObject().GetComponentsInChildren<EngineSound>(true)) {
        EXPECT_EQ(part->attachedTo.get(), view);
      }
    });
  }

  // The owner's state reaches the other copy through the joined stream.
  on(0, [&] {
    for (EngineSound* part : NetView::Find(viewId)->gameObject().GetComponentsInChildren<EngineSound>(true)) {
      part->rpm = 4200.0f;
    }
  });
  // rpm starts at 0 and 4200 is exact as a float, so the comparison holds only once the value has
  // arrived.
  until("streamed", [&] {
    return on(1, [&] {
      return NetView::Find(viewId)->gameObject().GetComponentInChildren<EngineSound>(true)->rpm == 4200.0f;
    });
  });
}

}  // namespace
}  // namespace foundation_test

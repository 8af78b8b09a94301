/*
 * Lets a test read back, as text, which calls a player hub made and in what order. HubContent
 * changes the yard's player template so that its hub refers to movement and look objects by name,
 * and UseRecorders makes those names lead to one device's Recorders. The movement, look and input
 * recorders of a device append to one shared log, so their relative order is kept, while each fake
 * body keeps its own list. The resolvers hold a reference to the Recorders, which must therefore
 * stay alive and in place for as long as the device can load by name.
 */
#pragma once
// The player hub's test pieces: movement and look settings objects that record each call and
// write a known stream piece, a third-person body that records its calls, and the yard content
// whose player template uses them ("Test/Movement", "Test/Look", resolved per device by
// UseRecorders).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/third_person_body.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {

// Calls of one device's settings objects, as "<owner actor> <call>".
struct CallLog {
  // Holds the calls of every hub on the device in the order they came; a look update of actor 2
  // adds "2 look".
  std::vector<std::string> calls;
  void Add(const game::Qek_PlayerBehaviour& pb, const char* call) { calls.push_back(std::to_string(pb.id()) + " " + call); }
  // The calls recorded for `actor`'s hub, without the actor.
  std::vector<std::string> Of(int actor) const {
    std::vector<std::string> out;
    // The space belongs to the prefix: without it, actor 1 would also collect the entries of actor
    // 12.
    const std::string prefix = std::to_string(actor) + " ";
    for (const auto& c : calls) {
      // Searching backwards from position 0 can match only at the start, so this is a plain
      // "starts with" test.
      if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
    }
    return out;
  }
};

class RecordingMovement : public game::Qek_MovementBase {
 public:
  // Set by the Recorders constructor. The recording methods use it unchecked, so an object made on
  // its own needs a log before its first call.
  CallLog* log = nullptr;
  // Sounds and animations go here with their arguments instead of into the log, so they don't
  // disturb comparisons of a frame's call order. The actor isn't noted.
  std::vector<std::string> relayed;

  // Creates the runtime data but leaves no log entry, so Init never shows up in an expected call
  // list.
  void Init(game::Qek_PlayerBehaviour& pb) override { pb.customMovementData.GetOrCreate<game::MovementRuntimeData>(); }
  void CalculateMovementUpdate(game::Qek_PlayerBehaviour& pb) override { log->Add(pb, "movement"); }
  void CalculateMovementLateUpdate(game::Qek_PlayerBehaviour& pb) override { log->Add(pb, "movement late"); }
  bool CanFire(game::Qek_PlayerBehaviour&) override { return true; }
  bool IsRunning(game::Qek_PlayerBehaviour&) override { return false; }
  int GetCurrentWeaponMoveAnimation(game::Qek_PlayerBehaviour&) override { return 0; }
  float GetCurrentWalkAnimationSpeed(game::Qek_PlayerBehaviour&) override { return 0.0f; }
  engine::Vector3 GetMovementDirection(game::Qek_PlayerBehaviour&) override { return engine::Vector3::zero; }
  void CalculateFootstepsUpdate(game::Qek_PlayerBehaviour& pb) override { log->Add(pb, "footsteps"); }
  // Writes a fixed movement piece; a reader stores it in the remote record.
  void ExchangeState(game::Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                     const engine::net::MessageInfo&) override {
    // The order and types of these five values are the format: the reading half below must take
    // them back in the same sequence, or each later value is misread.
    if (stream.isWriting()) {
      stream.Write(engine::Vector3{1, 2, 3});
      stream.Write(true);
      stream.Write(1);
      stream.Write(std::string("Grass"));
      stream.Write(true);
      return;
    }
    // Runs on the receiving copy. A test can take the presence of this data type on a remote hub
    // as the sign that a piece was read.
    auto& d = pb.customMovementData.GetOrCreate<game::BootsOnGroundSyncRuntimeData>();
    d.velocity = stream.Read<engine::Vector3>();
    d.isGrounded = stream.Read<bool>();
    d.state = stream.Read<int>();
    d.currentMaterial = stream.Read<std::string>();
    d.playSlowWalkAnimation = stream.Read<bool>();
  }
  engine::Vector3 GetVelocity(game::Qek_PlayerBehaviour&) override { return engine::Vector3::zero; }
  void PlaySound(game::Qek_PlayerBehaviour&, int id, int id2, int arrayID) override {
    relayed.push_back("sound " + std::to_string(id) + " " + std::to_string(id2) + " " + std::to_string(arrayID));
  }
  void PlayAnimation(game::Qek_PlayerBehaviour&, int id, int id2) override {
    relayed.push_back("animation " + std::to_string(id) + " " + std::to_string(id2));
  }
};

class RecordingLook : public game::Qek_MouseLookBase {
 public:
  CallLog* log = nullptr;

  void StartLocalPlayer(game::Qek_PlayerBehaviour& pb) override { log->Add(pb, "start look"); }
  void CalculateLookUpdate(game::Qek_PlayerBehaviour& pb) override { log->Add(pb, "look"); }
  bool ReachedYMax(game::Qek_PlayerBehaviour&) override { return false; }
  void CalculateLookLateUpdate(game::Qek_PlayerBehaviour& pb) override { log->Add(pb, "look late"); }
  void ExchangeState(game::Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                     const engine::net::MessageInfo&) override {
    if (stream.isWriting()) {
      // One float, so movement and look together write 5 + 1 = 6 values.
      stream.Write(12.5f);
      return;
    }
    pb.customMouseLookData.GetOrCreate<game::BasicMouseLookOthersRuntimeData>().mouseY = stream.Read<float>();
  }
  float GetSpeedMultiplier(game::Qek_PlayerBehaviour&) override { return 1.0f; }
  game::Qek_GameInformation::Perspective GetPerspective(game::Qek_PlayerBehaviour&) override {
    return game::Qek_GameInformation::Perspective::FirstPerson;
  }
};

// Records the hub's calls on it.
class RecordingInput : public game::Qek_InputManagerBase {
 public:
  CallLog* log = nullptr;
  void InitializeControls(game::Qek_PlayerBehaviour& pb) override { log->Add(pb, "initialize"); }
  void WriteToPlayerInput(game::Qek_PlayerBehaviour& pb) override { log->Add(pb, "input"); }
};

// Notes only SetupModel and ThirdPerson. The other overrides are empty, so tests can compare the
// whole list without allowing for weapon or perspective calls.
class FakeBody : public game::Qek_ThirdPersonPlayerModel {
  BC_COMPONENT(FakeBody, game::Qek_ThirdPersonPlayerModel)

 public:
  std::vector<std::string> calls;
  void SetupModel(game::Qek_PlayerBehaviour&) override { calls.push_back("SetupModel"); }
  void FirstPerson() override {}
  void ThirdPerson() override { calls.push_back("ThirdPerson"); }
  void SetAnimType(const std::string&, bool) override {}
  void PlayWeaponFireAnimation(const std::string&) override {}
  void PlayWeaponReloadAnimation(const std::string&) override {}
  void PlayMeleeAnimation(int, int) override {}
  void PlayGrenadeAnimation(int) override {}
  void AbortWeaponAnimations() override {}
  void CreateRagdoll() override {}
  void FirstThirdPersonChanged(game::Qek_PlayerBehaviour&, game::Qek_GameInformation::Perspective) override {}
};

// One device's recorders, bound to the names the test template uses.
struct Recorders {
  CallLog log;
  RecordingMovement movement;
  RecordingLook look;
  RecordingInput input;
  // The three pointers aim at this object's own log. A copied Recorders would go on writing into
  // the log of the one it was copied from, so it is built where it stays.
  Recorders() {
    movement.log = &log;
    look.log = &log;
    input.log = &log;
  }
};

inline void UseRecorders(engine::Device& device, Recorders& r) {
  engine::Resources::SetResolver<game::Qek_MovementBase>(
      device, [&r](const std::string& name) { return name == "Test/Movement" ? &r.movement : nullptr; });
  engine::Resources::SetResolver<game::Qek_MouseLookBase>(
      device, [&r](const std::string& name) { return name == "Test/Look" ? &r.look : nullptr; });
  // The return type is spelled out because the two returns have different pointer types, from
  // which a lambda can't deduce one.
  engine::Resources::SetResolver<game::Qek_InputManagerBase>(
      device, [&r, &device](const std::string& name) -> game::Qek_InputManagerBase* {
        if (name == "Test/Input") return &r.input;
        return engine::Resources::Load<game::Qek_InputManagerBase>(device, name);
      });
}

// The yard with a template whose hub uses the recorders; `bodies`: each ragdoll body carries
// a FakeBody.
inline std::shared_ptr<engine::AppContent> HubContent(bool bodies) {
  auto app = YardContent();
  // Copies the present builder before the same name is registered again; the new builder calls
  // this copy to make the original player and then alters the result.
  engine::TemplateBuilder player = app->templates.at("MPlayer3");
  app->AddTemplate("MPlayer3", [player, bodies] {
    GameObject* root = player();
    auto* hub = root->GetComponent<game::Qek_PlayerBehaviour>();
    // These references carry names, not pointers, so one content object can serve several devices
    // and each finds its own recorders.
    hub->movement = engine::AssetRef<game::Qek_MovementBase>("Test/Movement");
    hub->looking = engine::AssetRef<game::Qek_MouseLookBase>("Test/Look");
    for (const auto& body : root->GetComponentInChildren<game::RagdollController>(true)->ragdollModels) {
      // The game's body class leaves the copies: these bodies are the fake one or none.
      engine::Destroy(body->GetComponent<game::Qek_ThirdPersonPlayerModel>());
      engine::Destroy(body->GetComponent<game::Qek_ThirdPersonModernIKRelay>());
    }
    // With false the hub starts without any third-person body, which lets a test add one later and
    // watch what the hub does then.
    if (bodies) {
      for (const auto& body : root->GetComponentInChildren<game::RagdollController>(true)->ragdollModels) {
        body->AddComponent<FakeBody>();
      }
    }
    return root;
  });
  return app;
}

}  // namespace players_test

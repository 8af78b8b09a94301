#pragma once
// kz_PlayerNet: the switch between the owner's copy of a player object and the remote copies.
// At creation the owner's copy takes his nickname and the tag "Player", loses the scripts only
// remote copies need and hides the remote-visible body; a remote copy takes the tag
// "NetworkPlayer", loses the owner's scripts and hides the first-person rig. The roles never
// change afterwards.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "game/match/kz_net_helper.h"

namespace game {

class kz_PlayerNet : public kz_NetHelper {
  BC_COMPONENT(kz_PlayerNet, kz_NetHelper)

 public:
  static constexpr const char* PlayerTag = "Player";
  static constexpr const char* RemoteTag = "NetworkPlayer";

  // Destroyed on the owner's copy.
  std::vector<engine::Ref<engine::Component>> Local_DisabledScripts;
  // Destroyed on remote copies.
  std::vector<engine::Ref<engine::Component>> Remote_DisabledScripts;
  // Shown on the owner's copy only (the first-person rig).
  engine::Ref<engine::GameObject> LocalObject;
  // Shown on remote copies only (the body seen in a car).
  engine::Ref<engine::GameObject> RemoteObject;
  // The player's camera; the car's canvases and driving camera use it.
  engine::Ref<engine::render::Camera> PlayerCamera;

  // The view is this device's.
  bool isLocalPlayer() const { return isMine(); }

  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

/*
 * Turns a new player object into its owner's or a remote version, choosing once in CreationStep by
 * isLocalPlayer: one script list is destroyed, one child object is switched off and the tag is
 * set.
 */
#include "game/players/kz_player_net.h"

namespace game {

namespace {
void DestroyAll(const std::vector<engine::Ref<engine::Component>>& scripts) {
  for (const auto& script : scripts) {
    // Empty references are skipped, so a list may have gaps.
    if (script) engine::Destroy(script);
  }
}
}  // namespace

void kz_PlayerNet::CreationStep() {
  engine::GameObject& root = gameObject();
  if (isLocalPlayer()) {
    root.SetName(LocalName());
    DestroyAll(Local_DisabledScripts);
    if (RemoteObject) RemoteObject->SetActive(false);
    root.SetTag(PlayerTag);
  } else {
    DestroyAll(Remote_DisabledScripts);
    if (LocalObject) LocalObject->SetActive(false);
    root.SetTag(RemoteTag);
  }
}

void kz_PlayerNet::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  for (auto& script : Local_DisabledScripts) script = map.Map(script);
  for (auto& script : Remote_DisabledScripts) script = map.Map(script);
  LocalObject = map.Map(LocalObject);
  RemoteObject = map.Map(RemoteObject);
  PlayerCamera = map.Map(PlayerCamera);
}

}  // namespace game

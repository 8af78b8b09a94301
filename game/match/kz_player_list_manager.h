#pragma once
// kz_PlayerListManager: the spectators' player list panel. It slides the panel in and out with
// its legacy clip and switches the join and respawn buttons.

#include <string>

#include "engine/anim/animation.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class kz_PlayerListManager : public engine::Behaviour {
  BC_COMPONENT(kz_PlayerListManager, engine::Behaviour)

 public:
  engine::Ref<engine::anim::Animation> m_Animation;
  std::string AnimationName;
  float ShowSpeed = 1.3f;  // kept for scene data; the show speed is fixed
  engine::Ref<engine::GameObject> JoinButton;
  engine::Ref<engine::GameObject> RespawnButton;

  // false: shows the panel and plays the clip forwards at 1.3; true: plays it backwards from
  // its end (when it stands at 0). Both cross-fade over 0.25 s.
  void ShowPlayerList(bool forward);
  // Hides both buttons.
  void SpawnEvent(bool firstTime);
  // 1 hides the respawn button, anything else shows it.
  void HideButton(int hide);

  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

#pragma once

#include <vector>

#include "engine/core/object.h"
#include "game/foundation/mobile_behaviour.h"

namespace game {

class BackButton : public MobileBehaviour {
  BC_COMPONENT(BackButton, MobileBehaviour)

 public:
  // The enabled back buttons in the order they were enabled.
  static std::vector<engine::Ref<BackButton>>& backButtons();
  static bool IsActive();
  static void SetIsActive(bool active);

  // Clicks the button when this is the back button enabled last, once per back-key release.
  void OnBackPressed() override;
  // Makes its button not interactable.
  void ClickProtection();

  static void RegisterMethods(engine::MethodBuilder<BackButton>& m);
  void EnableStep() override;
  void DisableStep() override;
};

}  // namespace game

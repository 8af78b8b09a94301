#pragma once
// FPSCanvas: the on-foot touch layer. Its buttons press and release named buttons of the
// device's virtual input registry, which the local player's input manager reads once per
// frame; the stick's direction and the look drags go to the local player's
// FPSInputController. The match controller hands it that controller at each spawn and
// switches it on; it is switched off at death and for a spectator.
//
// The canvas remembers the names its handlers pressed and releases them when it is disabled,
// so no button stays held behind a hidden layer; names pressed by others are left alone.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/event_system.h"

namespace game {

class FPSInputController;

class FPSCanvas : public engine::Behaviour {
  BC_COMPONENT(FPSCanvas, engine::Behaviour)

 public:
  // The seconds after a synthetic tap's call at which its button goes down and up again.
  static constexpr double kTapDownDelay = 0.1;
  static constexpr double kTapUpDelay = 0.4;

  // The local player's touch-input holder; none until the first local spawn.
  FPSInputController* FpsInput() const;
  void SetFpsInput(FPSInputController* input);

  // Generic handlers: the name comes from the scene's binding.
  void OnPointerDown(const std::string& name);
  void OnPointerUp(const std::string& name);
  void OnPointerDownJumpButton();
  void OnPointerUpJumpButton();
  void OnPointerDownViewButton();
  void OnPointerUpViewButton();
  void OnPointerDownAiming();
  void OnPointerUpAiming();
  void OnPointerDownPrimary();
  void OnPointerUpPrimary();
  void OnPointerDownSecondary();
  void OnPointerUpSecondary();
  void OnPointerDownReload();
  void OnPointerUpReload();
  void PrimaryDown();
  void PrimaryUp();
  void SecondaryDown();
  void SecondaryUp();

  // The stick's direction; dropped while there is no FpsInput.
  void OnMove(float x, float y, float z);
  // A look drag; dropped while there is no FpsInput.
  void OnDrag(engine::ui::PointerEventData* data);

  // Synthetic taps of the weapon buttons: down after 0.1 s, up after 0.4 s of game time.
  void SetPrimary();
  void SetSecondary();

  // The names this canvas holds down now.
  const std::vector<std::string>& pressed() const { return pressed_; }

  static void RegisterMethods(engine::MethodBuilder<FPSCanvas>& m);
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Press(std::string_view name);
  void Release(std::string_view name);

  engine::Ref<FPSInputController> fpsInput_;
  std::vector<std::string> pressed_;
};

}  // namespace game

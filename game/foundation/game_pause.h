#pragma once
// Pause and the back key.
//
// MobileBehaviour turns the back key and the app's pause and focus changes into overridable
// operations. GamePause stops and resumes the game (for the pause menu and on focus loss),
// PauseUI is the pause menu, PauseImage its low-resolution backdrop of the game, and
// BackButton maps the back key to the button of the screen opened last.

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "game/foundation/mobile_behaviour.h"

namespace game {

class GamePause : public MobileBehaviour {
  BC_COMPONENT(GamePause, MobileBehaviour)

 public:
  using PauseDelegate = engine::Event<bool>;

  // The pause menu, active exactly while paused.
  engine::Ref<engine::ui::RectTransform> pauseUI;
  // Listener volume while paused (with the sound switched on).
  float audioVolumeAtPause = 0.0f;
  // Whether a pause stops time while connected to the networking service.
  bool pauseInMultiplayer = false;
  bool OnLostFocusInEditor = true;  // not read

  static bool Paused();
  static void SetPaused(bool paused);
  static GamePause* Instance();
  static void SetInstance(GamePause* instance);
  // Raised on every SetPause.
  static PauseDelegate& onGamePaused();

  // Applies a pause state: time scale, the real-time updater of the menu, the menu, the
  // listener volume (never above what the saved sound switch allows), the event.
  void SetPause(bool value);

  static void RegisterMethods(engine::MethodBuilder<GamePause>& m);
  void CreationStep() override;
  void ApplicationFocusChanged(bool focused) override;
  void ClonedStep(const engine::CloneMap& map) override { pauseUI = map.Map(pauseUI); }
};

}  // namespace game

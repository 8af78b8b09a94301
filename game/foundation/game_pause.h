#pragma once
// Pause and the back key.
//
// MobileBehaviour turns the back key and the app's pause and focus changes into overridable
// operations. GamePause stops and resumes the game (for the pause menu and on focus loss),
// PauseUI is the pause menu, PauseImage its low-resolution backdrop of the game, and
// BackButton maps the back key to the button of the screen opened last.

#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/gui_group.h"

namespace game {

class MobileBehaviour : public engine::Behaviour {
  BC_COMPONENT(MobileBehaviour, engine::Behaviour)

 public:
  virtual void ApplicationPauseChanged(bool paused) { (void)paused; }
  virtual void ApplicationFocusChanged(bool focused) { (void)focused; }
  virtual void OnBackPressed() {}
  // Calls OnBackPressed when the back key was released this frame.
  void FrameStep() override;

  void ApplicationPauseStep(bool paused) override { ApplicationPauseChanged(paused); }
  void ApplicationFocusStep(bool focused) override { ApplicationFocusChanged(focused); }
};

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

class PauseUI : public engine::Behaviour {
  BC_COMPONENT(PauseUI, engine::Behaviour)

 public:
  engine::Ref<GUIGroup> mainUI;
  engine::Ref<GUIGroup> exitDialogUI;
  engine::Ref<engine::GameObject> playerList;
  bool playerListActive = false;

  void Show();
  void Hide();

  static void RegisterMethods(engine::MethodBuilder<PauseUI>& m);
  void ClonedStep(const engine::CloneMap& map) override;
};

// The pause menu's backdrop: the active camera drawn at a fifteenth of the screen's size.
class PauseImage : public engine::Behaviour {
  BC_COMPONENT(PauseImage, engine::Behaviour)

 public:
  static constexpr int SCALE = 15;
  engine::Ref<engine::ui::RawImage> rawImage;

  // The device's shared backdrop texture; null before the first backdrop.
  static std::shared_ptr<engine::render::RenderTexture> texture();

  void CreationStep() override;
  // Points the active camera (if any) at the shared texture, made or remade to the screen's
  // size, and remembers that camera.
  void EnableStep() override;
  // Gives the remembered camera back to the screen.
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override { rawImage = map.Map(rawImage); }

 private:
  engine::Ref<engine::render::Camera> redirected_;
};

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

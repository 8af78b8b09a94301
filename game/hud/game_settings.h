#pragma once
// GameSettings: the settings screen. Its panel opens from a settings button; the screen asks
// every settings item below it to apply its option, and closing it (its component disabled)
// tells the rest of the game that the options may have changed.

#include "engine/core/bound_event.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"

namespace game {

class GUIGroup;

class GameSettings : public engine::Behaviour {
  BC_COMPONENT(GameSettings, engine::Behaviour)

 public:
  // Raised whenever a settings screen closes, also when nothing changed; per device.
  static engine::Event<>& onSettingsClosed();

  engine::Ref<GUIGroup> ui;
  engine::BoundEvent<> onClose;
  // Kept from the scene data; nothing reads it.
  bool showInFirstLaunch = false;

  // Shows the panel, when there is one.
  void Show();
  // ApplySettings of every settings item among the screen's children, inactive ones included,
  // in hierarchy order.
  void Apply();
  // One Apply when the screen's scene is loaded, before any start step, shown or hidden: the
  // saved options are in effect before the player opens the screen.
  void ApplyWhenSceneLoads();

  static void RegisterMethods(engine::MethodBuilder<GameSettings>& m);
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);
  void SceneEventUnsubscribe();
  engine::EventToken loadToken_;
};

}  // namespace game

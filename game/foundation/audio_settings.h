#pragma once
// The player's one sound switch, kept in the progress record as the int "AudioSettings"
// (1 on, the default; 0 off). It sets the listener volume, which silences the world; the
// interface sounds ignore the listener and test the switch before they play.

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace game {

class AudioSettings : public engine::Behaviour {
  BC_COMPONENT(AudioSettings, engine::Behaviour)

 public:
  static constexpr float Min = 0.0f;
  static constexpr float Max = 1.0f;

  // The settings screen's toggle of the switch.
  engine::Ref<engine::ui::Toggle> toggle;

  // Listener volume 1 when on, else 0; the switch is written and the record saved at once.
  static void SetVolume(bool on);
  // The saved switch is on.
  static bool IsOn();
  // The listener volume the saved switch asks for: 1 when on, 0 when off.
  static float ListenerVolume() { return IsOn() ? Max : Min; }

  // Start: the toggle shows the saved switch, which then reaches the listener volume. While
  // enabled, the toggle switches it.
  void StartStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override { toggle = map.Map(toggle); }

 private:
  engine::EventToken listening_;
};

}  // namespace game

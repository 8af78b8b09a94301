#pragma once
// The interface side of the sound switch: click and toggle sounds of UI controls, a setter a
// scene control can bind, and the helper that tells whether the car camera looks from the
// driver's seat. Interface sounds play on the interface source, which ignores the listener
// volume, so each of them tests the saved switch before it plays.

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "game/foundation/bool_event.h"
#include "game/vehicles/tyx_camera.h"

namespace game {

// Sets the sound switch from a scene control.
class AudioSetter : public engine::Behaviour {
  BC_COMPONENT(AudioSetter, engine::Behaviour)

 public:
  // Listener volume 1 or 0, the switch written and the record saved at once.
  void SetState(bool on);
  static void RegisterMethods(engine::MethodBuilder<AudioSetter>& m);
};

// The click of the button on its object.
class ButtonAudio : public engine::Behaviour {
  BC_COMPONENT(ButtonAudio, engine::Behaviour)

 public:
  // The audio settings' `buttonClip`, else `clip`.
  bool useDefault = true;
  engine::AssetRef<engine::audio::AudioClip> clip;

  void OnButtonClick();
  void StartStep() override;
};

// The tick of the toggle on its object.
class ToggleAudio : public engine::Behaviour {
  BC_COMPONENT(ToggleAudio, engine::Behaviour)

 public:
  // The audio settings' `toggleClip`, else the clip of the new value.
  bool useDefault = true;
  engine::AssetRef<engine::audio::AudioClip> clipChecked;
  engine::AssetRef<engine::audio::AudioClip> clipUnchecked;

  void OnValueChanged(bool value);
  void StartStep() override;
};

// Raises onPlayerInCar with whether the driving camera on its object is in first person.
class AudioManager : public engine::Behaviour {
  BC_COMPONENT(AudioManager, engine::Behaviour)

 public:
  BoolEvent onPlayerInCar;
  engine::Ref<Tyx_Camera> carCamera;

  // A camera change: the camera is remembered when none is, then the event follows the mode.
  void OnCameraChanged(Tyx_Camera* camera, Tyx_Camera::CameraMode mode);
  // The player got into or out of a car: the event follows the current mode.
  void OnPlayerCar(bool inCar);

  void CreationStep() override;
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Raise(Tyx_Camera::CameraMode mode) { onPlayerInCar.Invoke(mode == Tyx_Camera::CameraMode::FPS); }
};

}  // namespace game

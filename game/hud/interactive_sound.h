#pragma once
// InteractiveSound: plays an open or a close sound beside an interactive part, chosen by the
// part's state just after an interaction toggled it. It listens to the onInteract of the
// InteractiveObject on its own object while enabled. Beside an object that has no open state
// it plays nothing; without any interactive object it warns once at enable.

#include "engine/audio/audio.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace game {

class InteractiveObject;

class InteractiveSound : public engine::Behaviour {
  BC_COMPONENT(InteractiveSound, engine::Behaviour)

 public:
  engine::AssetRef<engine::audio::AudioClip> open;
  engine::AssetRef<engine::audio::AudioClip> close;
  float volume = 1.0f;
  // The interactive object on this object, found at enable.
  engine::Ref<InteractiveObject> interactive;

  void EnableStep() override;
  void DisableStep() override;
  // `open` or `close` once at this object's position, attached to it, doppler level 0.
  void OnInteraction();

  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Ref<InteractiveObject> listenedTo_;
  engine::EventToken listening_;
};

}  // namespace game

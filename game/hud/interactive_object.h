#pragma once
// InteractiveObject: a world object the player uses through a touch control over it (a door,
// a hood, a wiper, the radio). Each use is one interaction, a routine on the component that
// runs, in this order:
//   1. the object's `clip`, once, at its position;
//   2. StartInteraction (the start event, which still sees the old state);
//   3. onInteract;
//   4. InteractionProcess, awaited as a child routine;
//   5. FinishInteraction (the finish event).
// Steps 1 to 3 and the process's first step run inside the Interact call; with the base
// process the finish comes one frame later. Interactions never queue: each call starts one,
// and several run side by side. Disabling the component stops them all without their finish.
//
// `isOnline` tells a local use (a tap, a parent object) from the replay of another player's;
// it is handed through every step to the state event, whose listeners decide what it means.
// Derived classes override the virtuals below; an override that changes the object's state in
// StartInteraction calls the base first, so start listeners see the state before the change.

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/bound_event.h"
#include "engine/core/event.h"
#include "engine/core/methods.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace game {

class InteractiveThumb;

class InteractiveObject : public engine::Behaviour {
  BC_COMPONENT(InteractiveObject, engine::Behaviour)

 public:
  // (isOnInteraction, isOnline): true when an interaction starts, false when it finishes.
  using InteractionStateDelegate = engine::Event<bool, bool>;

  // Length of the interaction's animation, seconds (read by the animated kinds).
  float time = 1.0f;
  // Played once at the start of every interaction; none skips it.
  engine::AssetRef<engine::audio::AudioClip> clip;
  float volume = 1.0f;
  // Raised once per interaction, right after the start event: scene bindings, then code.
  engine::BoundEvent<> onInteract;
  // Thumbs that registered with this object; kept, never read back.
  std::vector<engine::Ref<InteractiveThumb>> attachedThumbs;
  InteractionStateDelegate onInteractionStateChanged;

  // Hooks: the base's disable stops every running interaction, without its finish.
  void EnableStep() override;
  void DisableStep() override;

  // Starts one interaction and returns; it runs over the following frames. Overrides may
  // filter or redirect; they start the sequence through DoInteraction.
  virtual void Interact(bool isOnline);
  // The body of an interaction. Base: waits one frame.
  virtual engine::Routine InteractionProcess();
  // Raises onInteractionStateChanged with (true, isOnline).
  virtual void StartInteraction(bool isOnline);
  // Raises onInteractionStateChanged with (false, isOnline).
  virtual void FinishInteraction(bool isOnline);
  // Whether the object may be used now; every kind of the game answers true.
  virtual bool IsAvailable();

  // The base Interact, not virtual; also called by name ("DoInteraction", a bool).
  void DoInteraction(bool isOnline);

  // Adds the thumb; false when it was already listed (or is none).
  bool AttachThumb(InteractiveThumb* thumb);
  // Removes the thumb; true when it was listed.
  bool DetachThumb(InteractiveThumb* thumb);

  static void RegisterMethods(engine::MethodBuilder<InteractiveObject>& m);
  // A copy's thumbs and onInteract bindings point into the copy where they pointed into the
  // copied hierarchy.
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine InteractionRoutine(bool isOnline);
};

}  // namespace game

/*
 * Keeps a radio and its on/off toggle in agreement: a new control takes its value from the radio,
 * and an interaction goes through only when the two differ.
 */
#include "game/hud/interactive_music_thumb.h"

#include "game/hud/music_player.h"

namespace game {

MusicPlayer* InteractiveMusicThumb::Radio() const {
  InteractiveObject* object = attachedObject.get();
  // Null also when the attached object is of another kind; both callers then leave the toggle and
  // the radio alone.
  return object == nullptr ? nullptr : dynamic_cast<MusicPlayer*>(object);
}

void InteractiveMusicThumb::OnThumbCreated(engine::GameObject& control) {
  InteractiveToggleThumb::OnThumbCreated(control);
  InteractiveThumbToggle* part = toggle.get();
  engine::ui::Toggle* t = part == nullptr ? nullptr : part->toggle();
  const MusicPlayer* radio = Radio();
  // A change here raises the value event; the interaction then finds the two agreeing.
  if (t != nullptr && radio != nullptr) t->SetIsOn(radio->IsPlaying());
}

void InteractiveMusicThumb::OnInteract() {
  InteractiveThumbToggle* part = toggle.get();
  const engine::ui::Toggle* t = part == nullptr ? nullptr : part->toggle();
  const MusicPlayer* radio = Radio();
  if (t == nullptr || radio == nullptr) return;
  if (t->isOn() != radio->IsPlaying()) InteractiveToggleThumb::OnInteract();
}

}  // namespace game

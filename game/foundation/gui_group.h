#pragma once
// GUIGroup is the panel most screens are built on: it fades in and out (optionally scaling,
// or sliding from and to reference rectangles) by the real frame time, so that it animates
// while the game is paused.

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace game {

class GUIGroup : public engine::Behaviour {
  BC_COMPONENT(GUIGroup, engine::Behaviour)

 public:
  enum class Stage : std::int32_t { NONE = 0, SHOWING = 1, SHOWN = 2, HIDING = 3 };
  using Clip = engine::AssetRef<engine::audio::AudioClip>;
  // A parameterless callback for screens built on panels; the panel itself calls none.
  using Delegate = std::function<void()>;

  bool autoShow = false;
  Clip showClip;
  Clip hideClip;
  float volume = 1.0f;
  bool fade = true;
  float fadeDuration = 0.1f;
  bool useScale = false;
  float minScale = 0.5f;
  float maxScale = 1.0f;
  engine::Ref<engine::ui::RectTransform> showFrom;
  engine::Ref<engine::ui::RectTransform> hideTo;

  // Animation clock: 0 at the hidden end, fadeDuration at the shown end.
  float timer = 0.0f;
  Stage stage = Stage::NONE;

  // Activates the panel and starts showing; nothing when it is already shown.
  void Show();
  // Starts hiding, shown or not.
  void Hide();
  // "Show" / "Hide" by name after `delay` seconds of game time.
  void Show(float delay);
  void Hide(float delay);
  // Show or Hide, only when `visible` differs from IsShown.
  void SetVisible(bool visible);
  // Active by itself and not hiding (a panel that is showing counts as shown).
  bool IsShown() const;
  // The panel's canvas group, looked up on first use; null when it has none.
  engine::ui::CanvasGroup* Group();

  static void RegisterMethods(engine::MethodBuilder<GUIGroup>& m);
  void CreationStep() override;
  void EnableStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 protected:
  virtual void OnHiding() {}
  virtual void OnHidden();
  virtual void OnShowing();
  virtual void OnShown();
  virtual void Refresh();
  // Starts showing: the show sound, then the first stage.
  void OnShowInvoked();
  // timer / fadeDuration kept in [0, 1]; a zero duration is at one end or the other at once.
  float Fraction() const;

 private:
  // Sets the layout between `from`'s and the recorded one by `t`.
  void Slide(const engine::ui::RectTransform& from, float t);

  engine::Ref<engine::ui::CanvasGroup> group_;
  engine::Ref<engine::ui::RectTransform> self_;
  engine::Vector2 originPos_;
  engine::Vector2 originScale_;
  engine::Vector3 originRot_;
  engine::Vector2 originSize_;
  engine::Vector2 originAnchorMax_;
  engine::Vector2 originAnchorMin_;
};

}  // namespace game

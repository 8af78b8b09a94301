/*
 * The behaviours share one pattern: public fields hold settings, references and often the running
 * state, while overridden engine steps do the work. References are either assigned from outside or
 * looked up in a creation or enable step, and the later steps test them before use. ClonedStep
 * passes them through the clone map so that a copy can refer to its own counterparts. Classes with
 * RegisterMethods also offer methods that can be called by a registered id.
 */
#pragma once
// Small components that screens put on buttons, toggles, sliders, texts and images to
// animate or colour them, a few utilities, and the development-build debug screen.
// Timing is game time unless a comment says otherwise.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/bound_event.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace game {

// Scene-bindable events with one bool (BoolStateEvent carries traffic-light phases).
class BoolEvent : public engine::BoundEvent<bool> {};
// A separate type from BoolEvent although both have the same base, so neither can be passed where
// the other is expected.
class BoolStateEvent : public engine::BoundEvent<bool> {};

// Axis directions have length 1, with y up and z forward.
struct VectorUtil {
  static inline const engine::Vector3 Forward{0.0f, 0.0f, 1.0f};
  static inline const engine::Vector3 Back{0.0f, 0.0f, -1.0f};
  static inline const engine::Vector3 Right{1.0f, 0.0f, 0.0f};
  static inline const engine::Vector3 Left{-1.0f, 0.0f, 0.0f};
  static inline const engine::Vector3 Up{0.0f, 1.0f, 0.0f};
  static inline const engine::Vector3 Down{0.0f, -1.0f, 0.0f};
  static inline const engine::Vector3 Zero{0.0f, 0.0f, 0.0f};
  static inline const engine::Vector3 One{1.0f, 1.0f, 1.0f};
};

// Parameters and stages of a character animator.
struct AnimationUtil {
  static constexpr const char* STAGE_TAG = "stage";
  static constexpr const char* AWAKE_TRIGGER = "awake";
  static constexpr int STAGE_IDLE = 0;
  static constexpr int STAGE_SIT = 1;
  static constexpr int STAGE_ENGRY = 2;
  static constexpr int STAGE_HELLO = 3;
  // Dead is the one negative stage; the others run from 0 to 3.
  static constexpr int STAGE_DEAD = -1;
};

class RendererHolder : public engine::Behaviour {
  BC_COMPONENT(RendererHolder, engine::Behaviour)

 public:
  int materialIndex = 0;
  // The mesh renderer on its object, looked up on every call.
  engine::render::MeshRenderer* Renderer() const { return GetComponent<engine::render::MeshRenderer>(); }
};

// Colours an image by its fill amount.
class ImageFillGradient : public engine::Behaviour {
  BC_COMPONENT(ImageFillGradient, engine::Behaviour)

 public:
  engine::Gradient gradient;
  engine::Ref<engine::ui::Image> image;

  // CreationStep and GuiStep go through these two virtual methods, so a subclass can change where
  // the image comes from or how it is coloured without overriding the steps.
  virtual void CacheImage();
  virtual void Recolor();
  void CreationStep() override { CacheImage(); }
  void GuiStep() override { Recolor(); }
  void ClonedStep(const engine::CloneMap& map) override { image = map.Map(image); }
};

// Shows a list of sprites in an endless loop while enabled, changing once per timePeriod.
class AnimatedButton : public engine::Behaviour {
  BC_COMPONENT(AnimatedButton, engine::Behaviour)

 public:
  float timePeriod = 1.0f;
  std::vector<std::shared_ptr<engine::render::Sprite>> sprites;
  engine::Ref<engine::ui::Image> image;
  // Also serves as the starting sprite, since StartStep shows whatever it points at.
  int index = 0;

  void StartStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override { image = map.Map(image); }

 private:
  // Never finishes by itself; it runs from EnableStep until DisableStep.
  engine::Routine Cycle();
  void ShowSprite();
};

// Writes the product name into the text on its own object once, at creation.
class ApplicationNameText : public engine::Behaviour {
  BC_COMPONENT(ApplicationNameText, engine::Behaviour)

 public:
  void CreationStep() override;
};

// Keeps its button from being clicked twice within a second.
class ButtonClickPropection : public engine::Behaviour {
  BC_COMPONENT(ButtonClickPropection, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Button> button;
  // True from a click until the button is unlocked again, even while the object is disabled and
  // the timer has been cancelled.
  bool hasRunningCoroutine = false;

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;

 private:
  void OnClick();
  void EndProtection();
  engine::RoutineHandle pending_;
};

// Eases a button's scale and a group's alpha between a resting and a pressed look. The pointer
// handlers just flip isPressed, and LateStep does all the movement, so a press released early
// turns back smoothly from wherever it had got to. Either reference may be empty.
class ButtonPressAnimation : public engine::Behaviour,
                             public engine::ui::IPointerDownHandler,
                             public engine::ui::IPointerUpHandler {
  BC_COMPONENT(ButtonPressAnimation, engine::Behaviour)

 public:
  static constexpr float FADE_SPEED = 10.0f;
  engine::Ref<engine::ui::RectTransform> button;
  engine::Ref<engine::ui::CanvasGroup> group;
  // This default and the alpha of 1 match an unscaled, opaque button, so such a button shows no
  // press effect until they are changed.
  engine::Vector3 pressedScale = engine::Vector3::one;
  float pressedAlpha = 1.0f;
  bool isPressed = false;

  void OnPointerDown(engine::ui::PointerEventData& data) override;
  void OnPointerUp(engine::ui::PointerEventData& data) override;
  void CreationStep() override;
  // Drops a press whose release did not arrive because the object was disabled while held.
  void EnableStep() override { isPressed = false; }
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // Both resting values are replaced in CreationStep when the matching reference is set.
  engine::Vector3 originScale_ = engine::Vector3::one;
  float originAlpha_ = 1.0f;
};

// The game-services buttons never show.
class GoogleButton : public engine::Behaviour {
  BC_COMPONENT(GoogleButton, engine::Behaviour)

 public:
  void OnAchivement();
  void OnLeaderboard();
  static void RegisterMethods(engine::MethodBuilder<GoogleButton>& m);
  void EnableStep() override { gameObject().SetActive(false); }
};

// Applies its render queue to the material of the renderer on the same object at each enable.
// Disabling does not put the former queue back.
class MaterialRenderQueue : public engine::Behaviour {
  BC_COMPONENT(MaterialRenderQueue, engine::Behaviour)

 public:
  int renderQueue = 3000;
  void EnableStep() override;
};

// On entering its state, sets the animator's int `seedParameterName` to a draw in [0, maxSeed).
class RandomSeedStateMachine : public engine::anim::StateMachineBehaviour {
 public:
  std::string seedParameterName = "seed";
  int maxSeed = 2;
  void OnStateEnter(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo& state,
                    int layer) override;
};

// Makes its own rectangle follow another one, copied again on every frame.
class RectTransformCopy : public engine::Behaviour {
  BC_COMPONENT(RectTransformCopy, engine::Behaviour)

 public:
  engine::Ref<engine::ui::RectTransform> fromTransform;
  engine::Ref<engine::ui::RectTransform> self;

  void CreationStep() override { self = GetComponent<engine::ui::RectTransform>(); }
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Rotator : public engine::Behaviour {
  BC_COMPONENT(Rotator, engine::Behaviour)

 public:
  float speed = 0.0f;
  // Not normalised when used, so its length multiplies the speed: an axis of (0, 2, 0) with speed
  // 45 turns at 90.
  engine::Vector3 axis = engine::Vector3::up;
  // Computed once in StartStep; later changes to speed or axis do not reach the rotation.
  engine::Vector3 cashedSpeed;

  void StartStep() override { cashedSpeed = axis * speed; }
  void FrameStep() override;
};

// A marker with no behaviour.
class Selector : public engine::Behaviour {
  BC_COMPONENT(Selector, engine::Behaviour)
};

// Colours the image on its own object by how full the slider above it is.
class SliderFillGradient : public engine::Behaviour {
  BC_COMPONENT(SliderFillGradient, engine::Behaviour)

 public:
  engine::Gradient gradient;
  engine::Ref<engine::ui::Image> image;
  engine::Ref<engine::ui::Slider> slider;

  void EnableStep() override;
  void GuiStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// Writes a slider's state into the text on its own object, as a percentage, a value or a value
// with its maximum, and colours it by the slider's share of the maximum.
class SliderText : public engine::Behaviour {
  BC_COMPONENT(SliderText, engine::Behaviour)

 public:
  enum class SliderTextType : std::int32_t { NONE = 0, PERCENT = 1, SHOW_WITH_MAX = 2, SHOW_VALUE_ONLY = 3 };
  SliderTextType type = SliderTextType::PERCENT;
  // Cuts off fractions, without rounding, for every number shown.
  bool integerOnly = false;
  std::string format = "{0}";
  engine::Gradient gradient;
  engine::Ref<engine::ui::Slider> slider;
  engine::Ref<engine::ui::Text> text;

  void EnableStep() override;
  void GuiStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// Has no frame work: the colour changes when Change is called and stays until something else sets
// it. Both colours start white, so they must be set before the switch is visible.
class TextColorSwitcher : public engine::Behaviour {
  BC_COMPONENT(TextColorSwitcher, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Text> text;
  engine::Color active = engine::Color::white;
  engine::Color inactive = engine::Color::white;

  void Change(bool activate);
  static void RegisterMethods(engine::MethodBuilder<TextColorSwitcher>& m);
  void ClonedStep(const engine::CloneMap& map) override { text = map.Map(text); }
};

// Shows the first four of its objects exactly while the toggle is off.
class ToggleName : public engine::Behaviour {
  BC_COMPONENT(ToggleName, engine::Behaviour)

 public:
  // Order matters, since the first four entries alone are switched; empty references among them
  // are skipped.
  std::vector<engine::Ref<engine::GameObject>> nameEffectText;

  void ToggleChanged(bool on);
  static void RegisterMethods(engine::MethodBuilder<ToggleName>& m);
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void SetFirstFour(bool active);
};

// Grows its object while the toggle is on and shrinks it back when off, by polling the toggle in
// LateStep.
class ToggleScaler : public engine::Behaviour {
  BC_COMPONENT(ToggleScaler, engine::Behaviour)

 public:
  float defaultScale = 1.0f;
  float selectedScale = 1.1f;
  // Change of dot per unit of game time: at 1 a full fade takes one second, at 4 a quarter of one.
  float fadeSpeed = 1.0f;
  engine::Ref<engine::ui::Toggle> toggle;
  engine::Ref<engine::ui::RectTransform> rect;
  // Fade position from 0 for off to 1 for on. It starts at 0, so a toggle that begins on still
  // fades in.
  float dot = 0.0f;

  void CreationStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// The colour counterpart of ToggleScaler: the same fade position picks a colour from the gradient.
// Its default speed of 10 completes the fade in a tenth of a second.
class ToggleText : public engine::Behaviour {
  BC_COMPONENT(ToggleText, engine::Behaviour)

 public:
  float fadeSpeed = 10.0f;
  engine::Gradient gradient;
  engine::Ref<engine::ui::Text> text;
  engine::Ref<engine::ui::Toggle> toggle;
  float dot = 0.0f;

  void CreationStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// Sweeps a graphic's colour back and forth along a gradient for as long as it is enabled,
// beginning at the gradient's start on each enable.
class UIBlincker : public engine::Behaviour {
  BC_COMPONENT(UIBlincker, engine::Behaviour)

 public:
  static constexpr float MaxGradientTime = 1.0f;
  static constexpr float MinGradientTime = 0.0f;
  // Width of the turning zone at each end. It must stay under half the gradient range, or the two
  // zones would overlap.
  static constexpr float Eps = 0.05f;
  engine::Gradient gradient;
  float speed = 1.0f;
  engine::Ref<engine::ui::Graphic> target;
  float currentGragientTime = 0.0f;
  // The end being approached; it doubles as the memory of the current direction.
  float targetTime = 1.0f;

  void EnableStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { target = map.Map(target); }
};

// Pulses the scale of its target between two uniform sizes in x and y, heading for the larger one
// first.
class UIResizer : public engine::Behaviour {
  BC_COMPONENT(UIResizer, engine::Behaviour)

 public:
  // Keep the two scale values more than 0.1 apart, so that upper_ stays above lower_; 1.2 and 1.0
  // give 1.15 and 1.05.
  static constexpr float Eps = 0.05f;
  engine::Ref<engine::Transform> target;
  float maxScaleValue = 1.0f;
  float minScaleValue = 1.0f;
  float speed = 1.0f;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { target = map.Map(target); }

 private:
  engine::Vector3 maxScale_;
  engine::Vector3 minScale_;
  engine::Vector3 targetScale_;
  float upper_ = 0.0f;
  float lower_ = 0.0f;
};

// Shakes a loot box picture for a while, then shows it opened and stops.
class UIShaker : public engine::Behaviour {
  BC_COMPONENT(UIShaker, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Image> lootboxImage;
  std::shared_ptr<engine::render::Sprite> lootboxSprite;
  std::shared_ptr<engine::render::Sprite> lootboxOpenSprite;
  // Largest tilt to either side, so the full swing covers twice this value.
  float angle = 0.0f;
  float speed = 1.0f;
  // Length of the shaking in game time; at zero the opened picture appears on the first frame.
  float waitTime = 0.0f;
  // Set once the opened picture is shown and cleared on the next enable, so other code can poll
  // it.
  bool End = false;

  void EnableStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { lootboxImage = map.Map(lootboxImage); }

 private:
  // An absolute clock reading, kept as a double because a float would lose fine steps as the clock
  // grows.
  double endTime_ = 0.0;
};

class URLLinker : public engine::Behaviour {
  BC_COMPONENT(URLLinker, engine::Behaviour)

 public:
  // Opens the address in the system browser.
  void OpenLink(const std::string& url);
  static void RegisterMethods(engine::MethodBuilder<URLLinker>& m);
};

// Editor-view drawing and inspector decorations: nothing in the game.
struct GizmosUtility {
  static void DrawGizmoArrow(engine::Vector3 centre, engine::Vector3 direction) { (void)centre, (void)direction; }
};
struct InspectorButtonAttribute {
  static constexpr float kDefaultButtonWidth = 150.0f;
  std::string MethodName;
  float ButtonWidth = kDefaultButtonWidth;
};
struct SeparatorAttribute {
  std::string title;
};

// Deactivates its object in development builds.
class DebugBehaviour : public engine::Behaviour {
  BC_COMPONENT(DebugBehaviour, engine::Behaviour)

 public:
  void EnableStep() override;
};

// The development-build debug panel. Its car and material controls do nothing.
class DebugScreen : public engine::Behaviour {
  BC_COMPONENT(DebugScreen, engine::Behaviour)

 public:
  enum class CarMaterial : std::int32_t { SIMPLE = 0, MEDIUM = 1, HEAVY = 2 };
  engine::Ref<engine::GameObject> ui;
  engine::Ref<engine::GameObject> renderOptions;
  engine::Ref<engine::GameObject> utils;
  // Not read.
  std::shared_ptr<engine::render::Material> simpleCarMaterial;
  std::shared_ptr<engine::render::Material> mediumCarMaterial;
  std::shared_ptr<engine::render::Material> origin;

  void SetCarEnabled(bool) {}
  void SetCarMeshesEnabled(bool) {}
  void SetCarWheelsEnabled(bool) {}
  void SetGasoline(float) {}
  void SetMediumMaterial(bool) {}
  void SetHeavyMaterial(bool) {}
  void SetSimpleMaterial(bool) {}
  void SetCarMaterialType(CarMaterial) {}

  // Decides visibility once at creation; no later step revisits it.
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

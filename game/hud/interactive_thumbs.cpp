// The thumb anchors, their control kinds and the parts inside the control templates.

#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "game/hud/dependable_interactive_object.h"
#include "game/hud/interactive_canvas.h"
#include "game/hud/interactive_object.h"
#include "game/hud/thumbs.h"

namespace game {

namespace {

using engine::Color;
using engine::Ref;

// The image's colour with its alpha set to origin x factor.
void ApplyAlpha(engine::ui::Image* image, float origin, float factor) {
  if (image == nullptr) return;
  Color c = image->color();
  // The factor multiplies the stored origin, not the current alpha, so repeated calls don't
  // compound: origin 0.8 with factor 0.5 gives 0.4 however often it is applied, and factor 1
  // restores 0.8.
  c.a = origin * factor;
  image->SetColor(c);
}

// Binds a click of `event` to the thumb's OnInteract for as long as the thumb lives.
template <class E>
void CallOnInteract(E& event, InteractiveThumb& thumb) {
  // The lambda holds a Ref instead of a raw pointer because no token is kept to remove the
  // subscription; once the thumb is gone, a click finds null and does nothing. OnInteract is
  // virtual, so the derived kind's version runs.
  event.Subscribe([ref = Ref<InteractiveThumb>(&thumb)] {
    if (InteractiveThumb* t = ref.get()) t->OnInteract();
  });
}

}  // namespace

// --- InteractiveThumb ------------------------------------------------------------------------

void InteractiveThumb::CreationStep() {
  visible_ = true;
  selfTransform_ = &transform();
  if (InteractiveObject* object = attachedObject.get()) object->AttachThumb(this);
  for (const Ref<InteractiveObject>& o : attachedObjects) {
    if (InteractiveObject* object = o.get()) object->AttachThumb(this);
  }
  if (auto* sphere = GetComponent<engine::physics::SphereCollider>()) {
    // The radius has to be read before the collider goes; AddTriggerSphere later builds the
    // replacement from it.
    colliderRadius = sphere->radius();
    engine::Destroy(sphere);
  } else {
    colliderRadius = 0.1f;
  }
}

void InteractiveThumb::EnableStep() {
  // The sphere destroyed at creation is no longer found here, so the trigger comes after the
  // next physics step.
  if (GetComponent<engine::physics::SphereCollider>() == nullptr) StartRoutine(AddTriggerSphere());
}

engine::Routine InteractiveThumb::AddTriggerSphere() {
  co_await engine::NextPhysicsStep{};
  // Checked again because a sphere can have been added during the wait, and a second one would
  // double the trigger.
  if (GetComponent<engine::physics::SphereCollider>() != nullptr) co_return;
  auto* sphere = gameObject().AddComponent<engine::physics::SphereCollider>();
  sphere->SetIsTrigger(true);
  sphere->SetRadius(colliderRadius);
}

void InteractiveThumb::DestroyStep() { Hide(); }

void InteractiveThumb::Show() {
  canvas = InteractiveCanvas::Instance();
  InteractiveCanvas* shownOn = canvas.get();
  // Returning when the control is already up keeps a repeated Show from creating and binding it
  // twice; without a canvas nothing happens.
  if (shownOn == nullptr || shownOn->IsThumbShown(*this)) return;
  engine::GameObject* control = shownOn->ShowInteractive(*this, prefab);
  thumbObject = control;
  if (control == nullptr) return;
  control->transform().SetLocalScale({scale, scale, 0.0f});
  OnThumbCreated(*control);
  // The order matters: RefreshThumb can record the image's alpha as the origin and write a new
  // colour, and SetAlpha then scales from that origin. Run the other way round, the refresh would
  // read an alpha that SetAlpha had already changed.
  RefreshThumb();
  if (!ignoreCanvasAlpha) SetAlpha(shownOn->interactiveUIAlpha);
  // Replays the last SetVisible, so a thumb hidden before its control existed gets an inactive
  // control.
  OnVisibleStateChanged(visible_);
}

void InteractiveThumb::Hide() {
  InteractiveCanvas* shownOn = canvas.get();
  // OnThumbDestroyed follows only when DestroyInteractive returns true, so the bound parts are not
  // forgotten while a control is still up; a thumb that was never shown has no canvas and skips
  // both.
  if (shownOn != nullptr && shownOn->DestroyInteractive(*this)) OnThumbDestroyed();
}

void InteractiveThumb::SetVisible(bool visible) {
  visible_ = visible;
  OnVisibleStateChanged(visible);
}

void InteractiveThumb::OnInteract() {
  if (InteractiveObject* object = attachedObject.get()) object->Interact(false);
  for (const Ref<InteractiveObject>& o : attachedObjects) {
    if (InteractiveObject* object = o.get()) object->Interact(false);
  }
}

void InteractiveThumb::OnVisibleStateChanged(bool visible) {
  if (engine::GameObject* control = thumbObject.get()) control->SetActive(visible);
}

void InteractiveThumb::WarnMissingPart(const engine::GameObject& control, const char* part) const {
  engine::Log::Warning(std::string(GetType().name) + ": '" + gameObject().name() + "' got the control '" +
                       control.name() + "' without " + part + "; it stays unbound");
}

void InteractiveThumb::ClonedStep(const engine::CloneMap& map) {
  attachedObject = map.Map(attachedObject);
  for (Ref<InteractiveObject>& o : attachedObjects) o = map.Map(o);
}

void DependedInteractiveThumb::CreationStep() {
  InteractiveThumb::CreationStep();
  if (DependableInteractiveObject* object = dependedObject.get()) object->AttachDependedThumb(this);
}

void DependedInteractiveThumb::ClonedStep(const engine::CloneMap& map) {
  InteractiveThumb::ClonedStep(map);
  dependedObject = map.Map(dependedObject);
}

// --- Buttons ---------------------------------------------------------------------------------

namespace {

// The control's button part with its click bound to the thumb, or null (with a warning).
InteractiveThumbButton* BindButton(InteractiveThumb& thumb, engine::GameObject& control) {
  auto* part = control.GetComponentInChildren<InteractiveThumbButton>(true);
  engine::ui::Button* button = part == nullptr ? nullptr : part->button();
  if (button == nullptr) {
    thumb.WarnMissingPart(control, "a thumb button");
    return nullptr;
  }
  CallOnInteract(button->onClick, thumb);
  return part;
}

}  // namespace

void ButtonThumb::EnableStep() {
  DependedInteractiveThumb::EnableStep();
  if (InteractiveObject* object = attachedObject.get()) {
    // Remembered separately so that DisableStep unsubscribes from the object it subscribed to,
    // even if attachedObject is reassigned in between.
    subscribed_ = object;
    stateToken_ = object->onInteractionStateChanged.Subscribe(this, &ButtonThumb::OnInteractionStateChanged);
  }
}

void ButtonThumb::DisableStep() {
  if (InteractiveObject* object = subscribed_.get()) object->onInteractionStateChanged.Unsubscribe(stateToken_);
  subscribed_ = nullptr;
  stateToken_ = {};
}

void ButtonThumb::OnInteractionStateChanged(bool isOnInteraction, bool isOnline) {
  (void)isOnline;
  if (InteractiveThumbButton* part = button.get()) {
    if (engine::ui::Button* b = part->button()) b->SetInteractable(!isOnInteraction);
  }
}

void ButtonThumb::OnInteract() {
  InteractiveThumb::OnInteract();
  onClick.Invoke();
}

void ButtonThumb::OnThumbCreated(engine::GameObject& control) { button = BindButton(*this, control); }

void ButtonThumb::OnThumbDestroyed() { button = nullptr; }

void ButtonThumb::RefreshThumb() {
  InteractiveThumb::RefreshThumb();
  InteractiveThumbButton* part = button.get();
  engine::ui::Image* image = part == nullptr ? nullptr : part->image.get();
  if (image == nullptr) return;
  image->SetSprite(buttonSprite);
  // The origin is taken from the image before customColor replaces it, unless useCustomAlpha keeps
  // the value already in originButtonAlpha. A later SetAlpha overwrites customColor's own alpha:
  // with an origin of 1 and a factor of 0.6 the image ends at 0.6.
  if (!useCustomAlpha) originButtonAlpha = image->color().a;
  if (useCustomColor) image->SetColor(customColor);
}

void ButtonThumb::SetAlpha(float alpha) {
  if (InteractiveThumbButton* part = button.get()) ApplyAlpha(part->image.get(), originButtonAlpha, alpha);
}

void ButtonThumb::ClonedStep(const engine::CloneMap& map) {
  DependedInteractiveThumb::ClonedStep(map);
  button = map.Map(button);
}

void InteractiveButtonThumb::OnInteract() {
  InteractiveThumb::OnInteract();
  onClick.Invoke();
}

void InteractiveButtonThumb::OnThumbCreated(engine::GameObject& control) {
  button = BindButton(*this, control);
  engine::ui::Image* image = button ? button->image.get() : nullptr;
  if (image == nullptr) return;
  image->SetSprite(buttonSprite);
  // Read before customColor is written, so fading scales the template's alpha rather than that of
  // the custom colour.
  originButtonAlpha = image->color().a;
  if (useCustomColor) image->SetColor(customColor);
}

void InteractiveButtonThumb::OnThumbDestroyed() { button = nullptr; }

void InteractiveButtonThumb::SetAlpha(float alpha) {
  if (InteractiveThumbButton* part = button.get()) ApplyAlpha(part->image.get(), originButtonAlpha, alpha);
}

void InteractiveButtonThumb::ClonedStep(const engine::CloneMap& map) {
  InteractiveThumb::ClonedStep(map);
  button = map.Map(button);
}

// --- Toggle ----------------------------------------------------------------------------------

engine::ui::Image* InteractiveThumbToggle::checkMark() const {
  engine::ui::Toggle* t = toggle();
  // Null when there is no toggle, when it has no graphic, or when the graphic is of another type
  // than Image; the toggle thumb's methods accept that.
  return t == nullptr ? nullptr : dynamic_cast<engine::ui::Image*>(t->graphic.get());
}

void InteractiveToggleThumb::CreationStep() {
  InteractiveThumb::CreationStep();
  // The value lives in the thumb, not in the control: it starts from the default, is written into
  // each new toggle and is read back when that toggle is destroyed, so hiding and showing keeps
  // the player's choice.
  currentValue = defaultValue;
}

void InteractiveToggleThumb::OnThumbCreated(engine::GameObject& control) {
  auto* part = control.GetComponentInChildren<InteractiveThumbToggle>(true);
  engine::ui::Toggle* t = part == nullptr ? nullptr : part->toggle();
  if (t == nullptr) {
    WarnMissingPart(control, "a thumb toggle");
    return;
  }
  toggle = part;
  boundToggle_ = t;
  // Set before listening: restoring the value is not a use.
  t->SetIsOnWithoutNotify(currentValue);
  t->onValueChanged.AddListener([ref = Ref<InteractiveToggleThumb>(this)](bool value) {
    if (InteractiveToggleThumb* thumb = ref.get()) thumb->OnToggleValueChanged(value);
  });
  engine::ui::Image* image = part->image.get();
  if (image == nullptr) return;
  engine::ui::Image* mark = part->checkMark();
  // Both origins come from the template's images before imageColor and checkMarkColor are written,
  // so later fades scale the template's alpha.
  originButtonAlpha = image->color().a;
  image->SetSprite(buttonSprite);
  image->SetColor(imageColor);
  if (mark != nullptr) {
    originMarkAlpha = mark->color().a;
    mark->SetSprite(buttonSprite);
    mark->SetColor(checkMarkColor);
  }
}

void InteractiveToggleThumb::OnThumbDestroyed() {
  // Has to be read before boundToggle_ is cleared; if the toggle is already gone, the last known
  // value stays.
  if (engine::ui::Toggle* t = boundToggle_.get()) currentValue = t->isOn();
  toggle = nullptr;
  boundToggle_ = nullptr;
}

void InteractiveToggleThumb::SetAlpha(float alpha) {
  InteractiveThumbToggle* part = toggle.get();
  if (part == nullptr) return;
  ApplyAlpha(part->image.get(), originButtonAlpha, alpha);
  ApplyAlpha(part->checkMark(), originMarkAlpha, alpha);
}

void InteractiveToggleThumb::OnToggleValueChanged(bool value) {
  // Listeners get the new value before the attached objects interact, the reverse of the button
  // kinds. Switching off counts as a use just like switching on.
  onValueChanged.Invoke(value);
  OnInteract();
}

void InteractiveToggleThumb::ClonedStep(const engine::CloneMap& map) {
  InteractiveThumb::ClonedStep(map);
  toggle = map.Map(toggle);
  boundToggle_ = map.Map(boundToggle_);
}

// --- Hold circle -----------------------------------------------------------------------------

void CircleThumb::OnInteract() {
  InteractiveThumb::OnInteract();
  onClick.Invoke();
}

void CircleThumb::OnThumbCreated(engine::GameObject& control) {
  auto* circle = control.GetComponentInChildren<InteractiveThumbCircleButton>(true);
  if (circle == nullptr) {
    WarnMissingPart(control, "a hold circle");
    return;
  }
  interactiveCircle = circle;
  CallOnInteract(circle->onClick, *this);
}

void CircleThumb::OnThumbDestroyed() { interactiveCircle = nullptr; }

void CircleThumb::RefreshThumb() {
  DependedInteractiveThumb::RefreshThumb();
  InteractiveThumbCircleButton* circle = interactiveCircle.get();
  if (circle == nullptr) return;
  if (engine::ui::Image* image = circle->image.get()) {
    image->SetSprite(sprite);
    originButtonAlpha = image->color().a;
  }
  // The circle animates from its own copies of these values, so a change on the thumb takes effect
  // only at the next refresh.
  circle->idleColor = idleColor;
  circle->pressedColor = pressedColor;
  circle->pressedScale = pressedScale;
  circle->timeToClick = timeToClick;
  // The resting scale is the one Show gave the control; a different value would make the circle
  // drift to another size while idle.
  circle->idleScale = scale;
}

void CircleThumb::SetAlpha(float alpha) {
  if (InteractiveThumbCircleButton* circle = interactiveCircle.get()) {
    ApplyAlpha(circle->image.get(), originButtonAlpha, alpha);
  }
}

void CircleThumb::ClonedStep(const engine::CloneMap& map) {
  DependedInteractiveThumb::ClonedStep(map);
  interactiveCircle = map.Map(interactiveCircle);
}

void InteractiveThumbCircleButton::OnPointerDown(engine::ui::PointerEventData& data) {
  (void)data;
  pressed_ = true;
}

void InteractiveThumbCircleButton::OnPointerUp(engine::ui::PointerEventData& data) {
  (void)data;
  pressed_ = false;
}

void InteractiveThumbCircleButton::OnPointerExit(engine::ui::PointerEventData& data) {
  (void)data;
  // Sliding off the circle counts as a release: the hold starts over, and coming back needs a new
  // press.
  pressed_ = false;
}

void InteractiveThumbCircleButton::FrameStep() {
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  // Once per press: holding on past the time neither fires again nor restarts the use.
  if (timer_ >= timeToClick && !fired_) {
    fired_ = true;
    onClick.Raise();
  }
  engine::ui::Image* fill = fillImage.get();
  if (pressed_) {
    if (fill != nullptr) fill->SetFillAmount(timeToClick > 0.0f ? timer_ / timeToClick : 1.0f);
    timer_ += dt;
  } else {
    if (fill != nullptr) fill->SetFillAmount(0.0f);
    timer_ = 0.0f;
    // Letting go clears the timer and re-arms the click, so a short press leaves no progress
    // behind for the next one.
    fired_ = false;
  }
  // Share of the remaining distance covered this frame, so the change slows as it nears its
  // target. A slow frame of 0.5 seconds with fadeSpeed 10 would give 5; the clamp makes that 1 and
  // lands on the target without overshooting.
  const float step = engine::Mathf::Clamp01(dt * fadeSpeed);
  if (engine::ui::Image* img = image.get()) {
    img->SetColor(Color::Lerp(img->color(), pressed_ ? pressedColor : idleColor, step));
  }
  engine::Transform& t = transform();
  const float target = pressed_ ? pressedScale : idleScale;
  t.SetLocalScale(engine::Vector3::Lerp(t.localScale(), engine::Vector3::one * target, step));
}

void InteractiveThumbCircleButton::ClonedStep(const engine::CloneMap& map) {
  image = map.Map(image);
  fillImage = map.Map(fillImage);
}

// --- Colour picker ---------------------------------------------------------------------------

void ColorPickerBySliders::FrameStep() {
  // An unset slider counts as 0, so with only the red one at 1 the result is pure red; alpha is
  // fixed at 1.
  auto value = [](const Ref<engine::ui::Slider>& s) { return s ? s->value() : 0.0f; };
  color = Color{value(redSlider), value(greenSlider), value(blueSlider), 1.0f};
}

void ColorPickerBySliders::ClonedStep(const engine::CloneMap& map) {
  redSlider = map.Map(redSlider);
  greenSlider = map.Map(greenSlider);
  blueSlider = map.Map(blueSlider);
}

}  // namespace game

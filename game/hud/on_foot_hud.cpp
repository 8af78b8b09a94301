// The on-foot touch layer and its buttons, the interaction scanner and the markers' reach
// distance.

#include <algorithm>
#include <string>

#include "engine/core/device.h"
#include "engine/input/input.h"
#include "game/foundation/game_data.h"
#include "game/hud/camera_target_v2.h"
#include "game/hud/fps_canvas.h"
#include "game/hud/grenade_button.h"
#include "game/hud/gun_button.h"
#include "game/hud/hud_calls.h"
#include "game/hud/interactive_thumb.h"
#include "game/hud/player_behaviour.h"
#include "game/players/fps_input_controller.h"
#include "game/players/qek_game_settings.h"

namespace game {

namespace {

using engine::input::VirtualInput;

// The press and the release of a button share one of these names, so both reach the same virtual
// input.
constexpr const char* kJump = "Jump";
constexpr const char* kChangePerspective = "Change Perspective";
constexpr const char* kAim = "Aim";
constexpr const char* kPrimary = "Prim";
constexpr const char* kSecondary = "Sec";
constexpr const char* kReload = "Reload";

// Held through DeviceLocal, so each device has its own distance, which is the default until
// SetClosestDistance is called.
struct ClosestDistanceValue {
  float value = CameraTargetV2::kDefaultClosestDistance;
};

}  // namespace

// --- CameraTargetV2 ----------------------------------------------------------------------------

float CameraTargetV2::ClosestDistance() { return engine::DeviceLocal<ClosestDistanceValue>::Current().value; }

void CameraTargetV2::SetClosestDistance(float distance) {
  engine::DeviceLocal<ClosestDistanceValue>::Current().value = distance;
}

// --- FPSCanvas ---------------------------------------------------------------------------------

FPSInputController* FPSCanvas::FpsInput() const { return fpsInput_.get(); }

void FPSCanvas::SetFpsInput(FPSInputController* input) { fpsInput_ = input; }

void FPSCanvas::Press(std::string_view name) {
  VirtualInput::Press(name);
  // The press is forwarded on every call, but the name is recorded once. The record is what
  // DisableStep uses to let go of buttons still held.
  if (std::find(pressed_.begin(), pressed_.end(), name) == pressed_.end()) pressed_.emplace_back(name);
}

void FPSCanvas::Release(std::string_view name) {
  VirtualInput::Release(name);
  // Removing a name that is not recorded changes nothing, so a release without a press is harmless
  // to the list.
  std::erase(pressed_, name);
}

void FPSCanvas::OnPointerDown(const std::string& name) { Press(name); }
void FPSCanvas::OnPointerUp(const std::string& name) { Release(name); }
void FPSCanvas::OnPointerDownJumpButton() { Press(kJump); }
void FPSCanvas::OnPointerUpJumpButton() { Release(kJump); }
void FPSCanvas::OnPointerDownViewButton() { Press(kChangePerspective); }
void FPSCanvas::OnPointerUpViewButton() { Release(kChangePerspective); }
void FPSCanvas::OnPointerDownAiming() { Press(kAim); }
void FPSCanvas::OnPointerUpAiming() { Release(kAim); }
void FPSCanvas::OnPointerDownPrimary() { PrimaryDown(); }
void FPSCanvas::OnPointerUpPrimary() { PrimaryUp(); }
void FPSCanvas::OnPointerDownSecondary() { SecondaryDown(); }
void FPSCanvas::OnPointerUpSecondary() { SecondaryUp(); }
void FPSCanvas::OnPointerDownReload() { Press(kReload); }
void FPSCanvas::OnPointerUpReload() { Release(kReload); }
// Reached both from the pointer handler and from the delayed call that SetPrimary schedules by
// name.
void FPSCanvas::PrimaryDown() { Press(kPrimary); }
void FPSCanvas::PrimaryUp() { Release(kPrimary); }
void FPSCanvas::SecondaryDown() { Press(kSecondary); }
void FPSCanvas::SecondaryUp() { Release(kSecondary); }

void FPSCanvas::OnMove(float x, float y, float z) {
  // The vector replaces the last direction and is not added to it. Without an attached controller
  // the move is dropped.
  if (FPSInputController* input = FpsInput()) input->moveDirection = {x, y, z};
}

void FPSCanvas::OnDrag(engine::ui::PointerEventData* data) {
  FPSInputController* input = FpsInput();
  if (input == nullptr || data == nullptr) return;
  input->OnDrag(*data);
}

void FPSCanvas::SetPrimary() {
  // Delayed calls fire on an inactive canvas too, so the release always follows.
  Invoke(hud_calls::kPrimaryDown, kTapDownDelay);
  // The tap is two separate timed calls, so kTapUpDelay has to be longer than kTapDownDelay for
  // the release to come second.
  Invoke(hud_calls::kPrimaryUp, kTapUpDelay);
}

void FPSCanvas::SetSecondary() {
  Invoke(hud_calls::kSecondaryDown, kTapDownDelay);
  Invoke(hud_calls::kSecondaryUp, kTapUpDelay);
}

void FPSCanvas::DisableStep() {
  // A button held while the canvas goes away may get no pointer-up, so its input would stay
  // pressed. The list is moved out first, which leaves the member free to change during the loop,
  // and clear() gives the moved-from vector a definite empty state.
  const std::vector<std::string> held = std::move(pressed_);
  pressed_.clear();
  for (const std::string& name : held) VirtualInput::Release(name);
}

void FPSCanvas::ClonedStep(const engine::CloneMap& map) { fpsInput_ = map.Map(fpsInput_); }

void FPSCanvas::RegisterMethods(engine::MethodBuilder<FPSCanvas>& m) {
  using namespace hud_calls;
  // Binds the call names to methods. SetPrimary and SetSecondary schedule by name, so they depend
  // on the Down and Up entries at the end of this list.
  m.Method(kOnPointerDown, &FPSCanvas::OnPointerDown);
  m.Method(kOnPointerUp, &FPSCanvas::OnPointerUp);
  m.Method(kOnPointerDownJumpButton, &FPSCanvas::OnPointerDownJumpButton);
  m.Method(kOnPointerUpJumpButton, &FPSCanvas::OnPointerUpJumpButton);
  m.Method(kOnPointerDownViewButton, &FPSCanvas::OnPointerDownViewButton);
  m.Method(kOnPointerUpViewButton, &FPSCanvas::OnPointerUpViewButton);
  m.Method(kOnPointerDownAiming, &FPSCanvas::OnPointerDownAiming);
  m.Method(kOnPointerUpAiming, &FPSCanvas::OnPointerUpAiming);
  m.Method(kOnPointerDownPrimary, &FPSCanvas::OnPointerDownPrimary);
  m.Method(kOnPointerUpPrimary, &FPSCanvas::OnPointerUpPrimary);
  m.Method(kOnPointerDownSecondary, &FPSCanvas::OnPointerDownSecondary);
  m.Method(kOnPointerUpSecondary, &FPSCanvas::OnPointerUpSecondary);
  m.Method(kOnPointerDownReload, &FPSCanvas::OnPointerDownReload);
  m.Method(kOnPointerUpReload, &FPSCanvas::OnPointerUpReload);
  m.Method(kPrimaryDown, &FPSCanvas::PrimaryDown);
  m.Method(kPrimaryUp, &FPSCanvas::PrimaryUp);
  m.Method(kSecondaryDown, &FPSCanvas::SecondaryDown);
  m.Method(kSecondaryUp, &FPSCanvas::SecondaryUp);
  m.Method(kOnMove, &FPSCanvas::OnMove);
}

// --- GrenadeButton and GunButton ---------------------------------------------------------------

void GrenadeButton::SetAmount(int amount) {
  if (engine::ui::Text* text = amountText.get()) text->SetText(std::to_string(amount));
  // An amount of 0 writes "0" and switches the button off; a later 3 writes "3" and switches it on
  // again.
  gameObject().SetActive(amount > 0);
}

void GrenadeButton::ClonedStep(const engine::CloneMap& map) { amountText = map.Map(amountText); }

// Decided once, at start: a chosen gun of 0 or less switches the button off.
void GunButton::StartStep() { gameObject().SetActive(GameData::ChosenGun() > 0); }

// --- PlayerBehaviour ---------------------------------------------------------------------------

float PlayerBehaviour::Radius() const { return Qek_GameSettings::Get().isThirdPersonActive ? TPSRadius : radius; }

void PlayerBehaviour::EnableStep() {
  scan_ = StartRoutine(ScanRoutine());
  CameraTargetV2::SetClosestDistance(radius);
}

void PlayerBehaviour::DisableStep() {
  // The scan ends before the controls are hidden, so no later pass can show them again.
  StopRoutine(scan_);
  scan_ = {};
  HideAll();
}

engine::Routine PlayerBehaviour::ScanRoutine() {
  for (;;) {
    // Scanning comes before the wait, so the first pass is not delayed. The loop has no exit of
    // its own; DisableStep stops it through scan_.
    Scan();
    co_await engine::WaitSeconds(UPDATE_TIME);
  }
}

// Compares one physics query with the list of shown controls. If the list holds A and B and the
// query finds B and C, A is hidden and dropped, B is left alone, and C is shown and added.
void PlayerBehaviour::Scan() {
  const std::vector<engine::physics::Collider*> found =
      engine::physics::Physics::OverlapSphere(transform().position(), Radius(), interactiveLayer);
  const auto isFound = [&](const engine::Ref<engine::physics::Collider>& collider) {
    engine::physics::Collider* c = collider.get();
    // A destroyed collider gives null here and so counts as not found, which removes its entry.
    return c != nullptr && std::find(found.begin(), found.end(), c) != found.end();
  };
  // Out of reach, deactivated or destroyed: hidden (a destroyed thumb has no control left).
  std::erase_if(interactiveThumbs, [&](const auto& entry) {
    if (isFound(entry.first)) return false;
    if (InteractiveThumb* thumb = entry.second.get()) thumb->Hide();
    return true;
  });
  for (engine::physics::Collider* collider : found) {
    const engine::Ref<engine::physics::Collider> ref(collider);
    const bool shown = std::any_of(interactiveThumbs.begin(), interactiveThumbs.end(),
                                   [&](const auto& entry) { return entry.first == ref; });
    // Entries already listed are skipped, so Show is called when an anchor comes into reach and
    // not at every pass.
    if (shown) continue;
    InteractiveThumb* thumb = collider->GetComponent<InteractiveThumb>();
    // The layer mask also lets through colliders without a thumb. They are not recorded, so each
    // pass looks at them again.
    if (thumb == nullptr) continue;
    thumb->Show();
    interactiveThumbs.emplace_back(ref, thumb);
  }
}

void PlayerBehaviour::HideAll() {
  // The list is taken out before the calls, so the member is already empty while Hide runs and
  // changes to it cannot disturb the loop.
  const auto shown = std::move(interactiveThumbs);
  interactiveThumbs.clear();
  for (const auto& entry : shown) {
    if (InteractiveThumb* thumb = entry.second.get()) thumb->Hide();
  }
}

void PlayerBehaviour::ClonedStep(const engine::CloneMap& map) {
  for (auto& entry : interactiveThumbs) {
    entry.first = map.Map(entry.first);
    entry.second = map.Map(entry.second);
  }
  // The handle belongs to the source's routine. The copy drops it and gets its own in EnableStep.
  scan_ = {};
}

}  // namespace game

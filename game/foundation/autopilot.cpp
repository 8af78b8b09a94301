#include "game/foundation/autopilot.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/input/input_state.h"
#include "engine/ui/canvas.h"

namespace game {

namespace {

// The pilot's finger, apart from the ones a test or a person would use.
constexpr int kFinger = Autopilot::kTapFinger;
// Mixed into the device's seed, so that the pilot's draws differ from the device's own.
constexpr std::uint64_t kPilotSeedMix = 0x9e3779b97f4a7c15ULL;
// A press needs a few frames to reach the screen (down, up, click); the pilot does not press
// the menu again sooner than this.
constexpr double kPressSpacing = 1.0;

engine::GameObject* Shown(engine::Transform* t) {
  return t != nullptr && t->gameObject().activeInHierarchy() ? &t->gameObject() : nullptr;
}

// The privacy notice's accept button while the notice shows, or null.
engine::GameObject* NoticeAccept() {
  engine::GameObject* notice = engine::GameObject::Find("PrivacyPolicy");
  if (notice == nullptr) return nullptr;
  return Shown(notice->transform().Find("Accept"));
}

// A control of the menu lobby's screen while it shows, or null.
engine::GameObject* LobbyControl(std::string_view path) {
  engine::GameObject* canvas = engine::GameObject::Find("MenuCanvas");
  if (canvas == nullptr) return nullptr;
  engine::Transform* lobby = canvas->transform().Find("Lobby");
  return lobby == nullptr ? nullptr : Shown(lobby->Find(path));
}

}  // namespace

Autopilot::Autopilot(engine::Device& device) : device_(device), random_(device.settings().seed ^ kPilotSeedMix) {
  phase_ = device_.AddPhaseHandler(engine::Phase::Commit, [this](engine::Device&) { AfterFrame(); });
}

Autopilot::~Autopilot() {
  if (phase_ >= 0) device_.RemovePhaseHandler(phase_);
}

Autopilot& Autopilot::Install(engine::Device& device) { return device.Local<Autopilot>(); }

void Autopilot::SetQuickPlay(double delaySeconds, int matches) {
  quickPlayDelay_ = std::max(0.0, delaySeconds);
  matches_ = std::max(0, matches);
}

engine::Vector2 Autopilot::ScreenCentre(engine::GameObject& control) {
  const auto corners = engine::ui::RectOf(control).GetWorldCorners();
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

void Autopilot::Tap(engine::GameObject& control) {
  fingerAt_ = ScreenCentre(control);
  engine::input::DeviceInput::Of(device_).InjectTouchBegin(kFinger, fingerAt_);
  fingerDown_ = true;
}

void Autopilot::AddStep(Step step) { steps_.push_back(std::move(step)); }

void Autopilot::FingerDown(int finger, engine::Vector2 point) {
  if (fingers_.contains(finger)) {
    FingerMove(finger, point);
    return;
  }
  fingers_[finger] = point;
  engine::input::DeviceInput::Of(device_).InjectTouchBegin(finger, point);
}

void Autopilot::FingerMove(int finger, engine::Vector2 point) {
  const auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  it->second = point;
  engine::input::DeviceInput::Of(device_).InjectTouchMove(finger, point);
}

void Autopilot::FingerUp(int finger) {
  const auto it = fingers_.find(finger);
  if (it == fingers_.end()) return;
  engine::input::DeviceInput::Of(device_).InjectTouchEnd(finger, it->second);
  fingers_.erase(it);
}

engine::Vector2 Autopilot::FingerAt(int finger) const {
  const auto it = fingers_.find(finger);
  return it == fingers_.end() ? engine::Vector2::zero : it->second;
}

void Autopilot::AfterFrame() {
  OwnSteps();
  for (std::size_t i = 0; i < steps_.size(); ++i) steps_[i](*this);
}

void Autopilot::OwnSteps() {
  // A tap lasts one frame: the finger that went down is lifted at the end of the next.
  if (fingerDown_) {
    engine::input::DeviceInput::Of(device_).InjectTouchEnd(kFinger, fingerAt_);
    fingerDown_ = false;
    return;
  }
  if (engine::GameObject* accept = NoticeAccept()) {
    Tap(*accept);
    ++noticeAccepts_;
    return;
  }
  MenuStep(device_.time().realTime);
}

bool Autopilot::MenuStep(double now) {
  const std::string& scene = engine::SceneManager::ActiveScene().name();
  // A press that took the device out of the menu started a match.
  if (!pressedInScene_.empty() && scene != pressedInScene_) {
    ++matchesStarted_;
    pressedInScene_.clear();
  }
  engine::GameObject* main = LobbyControl("Main");
  const bool idle = main != nullptr && LobbyControl("QuickPlayUI") == nullptr && LobbyControl("FailToConnect") == nullptr;
  if (!idle) mainSince_ = -1.0;
  if (now - lastPress_ < kPressSpacing) return false;

  if (engine::GameObject* ok = LobbyControl("PlayerNameWindow/NameOk")) {
    Tap(*ok);
    lastPress_ = now;
    ++nameAccepts_;
    return true;
  }
  if (!idle || matchesStarted_ >= matches_) return false;
  if (mainSince_ < 0.0) mainSince_ = now;
  if (now - mainSince_ < quickPlayDelay_) return false;
  engine::GameObject* quickPlay = LobbyControl("Main/QuickPlay");
  if (quickPlay == nullptr) return false;
  Tap(*quickPlay);
  lastPress_ = now;
  mainSince_ = -1.0;
  pressedInScene_ = scene;
  ++quickPlays_;
  return true;
}

}  // namespace game

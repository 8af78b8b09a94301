#include "game/foundation/autopilot.h"

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/input/input_state.h"
#include "engine/ui/canvas.h"

namespace game {

namespace {

// The pilot's finger, apart from the ones a test or a person would use.
constexpr int kFinger = 9;

// The privacy notice's accept button while the notice shows, or null.
engine::GameObject* NoticeAccept() {
  engine::GameObject* notice = engine::GameObject::Find("PrivacyPolicy");
  if (notice == nullptr) return nullptr;
  engine::Transform* accept = notice->transform().Find("Accept");
  if (accept == nullptr || !accept->gameObject().activeInHierarchy()) return nullptr;
  return &accept->gameObject();
}

}  // namespace

Autopilot::Autopilot(engine::Device& device) : device_(device) {
  phase_ = device_.AddPhaseHandler(engine::Phase::Commit, [this](engine::Device&) { AfterFrame(); });
}

Autopilot::~Autopilot() {
  if (phase_ >= 0) device_.RemovePhaseHandler(phase_);
}

Autopilot& Autopilot::Install(engine::Device& device) { return device.Local<Autopilot>(); }

void Autopilot::AfterFrame() {
  engine::input::InputState& input = engine::input::DeviceInput::Of(device_);
  // A tap lasts one frame: the finger that went down is lifted at the end of the next.
  if (fingerDown_) {
    input.InjectTouchEnd(kFinger, fingerAt_);
    fingerDown_ = false;
    return;
  }
  engine::GameObject* accept = NoticeAccept();
  if (accept == nullptr) return;
  const auto corners = engine::ui::RectOf(*accept).GetWorldCorners();
  fingerAt_ = {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  input.InjectTouchBegin(kFinger, fingerAt_);
  fingerDown_ = true;
  ++noticeAccepts_;
}

}  // namespace game

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/foundation/timed_popup.h"

namespace game {

// The scene's message popup: a title and a message on a TimedPopup.
class UIPopup : public engine::Behaviour {
  BC_COMPONENT(UIPopup, engine::Behaviour)

 public:
  struct PopupConfig {
    enum class Type : std::int32_t {
      OPEN_TRUNK = 0,
      TRUNK_FULL = 1,
      DISCONNECTED = 2,
      OPEN_OIL_TANK = 3,
      MISSION_UNAVAILABLE_WITHOUT_TRUNK = 4,
    };
    Type type = Type::OPEN_TRUNK;
    std::string title;
    std::string message;
    bool localized = false;
  };

  engine::Ref<engine::ui::RectTransform> popupTransform;
  engine::Ref<engine::ui::Text> title;
  engine::Ref<engine::ui::Text> message;
  // Offered to callers; the popup itself does not read them.
  float defaultTime = 8.0f;
  float defaultFadeTime = 0.2f;
  std::vector<PopupConfig> popups;
  engine::Ref<TimedPopup> timedPopup;

  // The enabled popup of the device, or null.
  static UIPopup* Instance();
  // On the enabled popup, if any.
  static void ShowPopup(const std::string& title, const std::string& message, bool localized, float time,
                        float fadeTime);
  // Every configured entry of `type`, in order (the last stays up).
  static void ShowPopup(PopupConfig::Type type, float time, float fadeTime);
  // Shows the texts (localized when asked) for `time` seconds with fades of `fadeTime`.
  void Show(const std::string& title, const std::string& message, bool localized, float time, float fadeTime);

  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

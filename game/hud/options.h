#pragma once
// Options: the older options screen, with its own keys: the input choice "FPSInput" and the
// look speed "Sensitivity". Placed in no scene.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class Options : public engine::Behaviour {
  BC_COMPONENT(Options, engine::Behaviour)

 public:
  static constexpr const char* kInputKey = "FPSInput";
  static constexpr const char* kSensitivityKey = "Sensitivity";

  float speedLook = 1.0f;
  // Kept from the scene data; nothing reads it.
  float speedMove = 1.5f;
  engine::Ref<engine::ui::Slider> sensitivitySlider;
  int fpsInput = 0;

  void LoadConfig();
  // Saves both keys, commits the store and reports the input choice to the analytics.
  void SaveConfig();
  void SetFPSInput(int n) { fpsInput = n; }
  void ValueChangeCheck();

  static void RegisterMethods(engine::MethodBuilder<Options>& m);
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnSliderChanged(float value) { speedLook = value; }
};

}  // namespace game

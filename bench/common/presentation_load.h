#pragma once
// The presentation load of a phone in a full match, built on a device: box renderers on 32
// layers with per-layer cull distances over a 1,024 m city centred on the origin, a sixteenth
// of them cars driving, seen by 4 moving cameras; 200 three-layer animators with IK on bodies
// of seven bones; 300 sound sources (looping engines on cars, sirens, ambience, one-shots);
// 64 particle systems; a 500-widget overlay canvas taking 10 touch events a frame; a chat box
// in the immediate-mode GUI; a 1,024-section skid mesh rebuilt every frame.

#include <cstdint>
#include <memory>

#include "engine/core/device.h"
#include "engine/core/scene.h"

namespace bench_common {

// Render, animation and audio types in `content`.
void RegisterPresentationContent(engine::AppContent& content);

class PresentationScene {
 public:
  static constexpr float kCityHalf = 512.0f;  // half the side of the renderers' city

  PresentationScene();
  // Declared before the device it is built on, so it goes after it: the device's animators
  // use its controller.
  ~PresentationScene();
  PresentationScene(const PresentationScene&) = delete;
  PresentationScene& operator=(const PresentationScene&) = delete;

  // Builds the scene on `device`, which is current, with `renderers` box renderers.
  void Build(engine::Device& device, int renderers);
  // The touch events of the coming frame: ten fingers, each one event a frame.
  void InjectTouches();

  std::int64_t visibilityChanges() const;
  int clicks() const;
  int VisibleRenderers();

 private:
  struct Builder;
  std::unique_ptr<Builder> builder_;
};

}  // namespace bench_common

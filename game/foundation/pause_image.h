#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"

namespace game {

// The pause menu's backdrop: the active camera drawn at a fifteenth of the screen's size.
class PauseImage : public engine::Behaviour {
  BC_COMPONENT(PauseImage, engine::Behaviour)

 public:
  static constexpr int SCALE = 15;
  engine::Ref<engine::ui::RawImage> rawImage;

  // The device's shared backdrop texture; null before the first backdrop.
  static std::shared_ptr<engine::render::RenderTexture> texture();

  void CreationStep() override;
  // Points the active camera (if any) at the shared texture, made or remade to the screen's
  // size, and remembers that camera.
  void EnableStep() override;
  // Gives the remembered camera back to the screen.
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override { rawImage = map.Map(rawImage); }

 private:
  engine::Ref<engine::render::Camera> redirected_;
};

}  // namespace game

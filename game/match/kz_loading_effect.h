#pragma once
// kz_LoadingEffect, the spinning loading mark: while Loading it turns its object about the
// world z axis at m_Speed degrees per second and fades its image in; while not, it fades out.

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace game {

class kz_LoadingEffect : public engine::Behaviour {
  BC_COMPONENT(kz_LoadingEffect, engine::Behaviour)

 public:
  float m_Speed = 500.0f;  // degrees per second
  bool Loading = false;

  void CreationStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { image_ = map.Map(image_); }

 private:
  engine::Ref<engine::ui::Image> image_;
};

}  // namespace game

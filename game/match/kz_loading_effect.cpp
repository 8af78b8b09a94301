/*
 * Each frame turns the object while Loading and moves the image's alpha 2 * dt of the way to 1 or
 * 0, so the fade slows near its end.
 */
#include "game/match/kz_loading_effect.h"

#include "engine/core/device.h"
#include "engine/core/math.h"

namespace game {

void kz_LoadingEffect::CreationStep() { image_ = GetComponent<engine::ui::Image>(); }

void kz_LoadingEffect::FrameStep() {
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  if (Loading) transform().Rotate({0.0f, 0.0f, m_Speed * dt}, engine::Space::World);
  if (!image_) return;
  engine::Color color = image_->color();
  color.a = engine::Mathf::Lerp(color.a, Loading ? 1.0f : 0.0f, 2.0f * dt);
  image_->SetColor(color);
}

}  // namespace game

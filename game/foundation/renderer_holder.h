#pragma once

#include "engine/core/object.h"
#include "engine/render/renderer.h"

namespace game {

class RendererHolder : public engine::Behaviour {
  BC_COMPONENT(RendererHolder, engine::Behaviour)

 public:
  int materialIndex = 0;
  // The mesh renderer on its object, looked up on every call.
  engine::render::MeshRenderer* Renderer() const { return GetComponent<engine::render::MeshRenderer>(); }
};

}  // namespace game

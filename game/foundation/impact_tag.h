#pragma once
// ImpactTag: the surface material of a collider, which the hit effects read. A collider
// without a tag counts as Default.

#include <cstdint>

#include "engine/core/object.h"

namespace game {

// The surface material number; a negative one means a body.
enum class ImpactType : std::int32_t { Blood = -1, Default = 0, Dirt = 1, Metal = 2, Wood = 3 };

class ImpactTag : public engine::Behaviour {
  BC_COMPONENT(ImpactTag, engine::Behaviour)

 public:
  ImpactType type = ImpactType::Default;

  ImpactType Type() const { return type; }
  // The tag's type, Default for no tag.
  static ImpactType TypeValue(const ImpactTag* tag) { return tag != nullptr ? tag->type : ImpactType::Default; }
};

}  // namespace game

#pragma once
// Brisk::Korvane::MinimapController (namespace game): the level's map holder. It owns the list of the level's
// maps (the full map and the minimap), points them all at one target and gives the marker
// colour of each team. The match controller reaches it as `mapController`.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/hud/interactive_map.h"

namespace game::Brisk::Korvane {

class MinimapController : public engine::Behaviour {
  BC_COMPONENT(Brisk::Korvane::MinimapController, engine::Behaviour)

 public:
  engine::Color policeColor = engine::Color::blue;
  engine::Color gangColor = engine::Color::red;
  std::vector<engine::Ref<InteractiveMap>> maps;

  void ClonedStep(const engine::CloneMap& map) override;
  // Sets `target` of every map (none clears it).
  void SetMapsTarget(engine::Transform* target);
  // 1 (Police) gives policeColor, 2 (Gang) gangColor, anything else white.
  engine::Color TeamColor(std::uint8_t team) const;
};

}  // namespace game::Brisk::Korvane

#pragma once
// MapProjectable: puts its object on the HUD's maps as a marker (an icon with a colour, an
// optional blink, a size and an optional turn with the object's heading). Player, place and
// car markers derive from it.

#include <optional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "game/hud/interactive_map.h"

namespace game {

class MapProjectable : public engine::Behaviour {
  BC_COMPONENT(MapProjectable, engine::Behaviour)

 public:
  // --- Scene settings ---------------------------------------------------------------------
  bool applyToAllMaps = false;  // register on every map of the match's map holder
  engine::Ref<InteractiveMap> mainMap;
  std::vector<engine::Ref<InteractiveMap>> additionalMaps;
  bool staticMarker = false;
  bool holdInMap = false;  // on a minimap: stay on the rim when outside, drawn on top
  bool projectOnEnable = false;
  bool calculateRotation = false;
  float rotationOffset = 0.0f;  // degrees added to the heading
  engine::Gradient color;       // the marker takes its value at 1
  std::shared_ptr<engine::render::Sprite> icon;
  bool isBlink = false;
  float blinkPeriod = 0.0f;  // seconds of game time per phase
  engine::TemplateRef customTemplate;
  float markerScale = 1.0f;

  // --- Run-time state -----------------------------------------------------------------------
  engine::Ref<engine::Transform> selfTransform;
  bool IsProjeted = false;
  std::optional<engine::Color> CustomColor;
  engine::Color BlinkColor = engine::Color::red;

  void ClonedStep(const engine::CloneMap& map) override;
  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  // Called with each new or re-applied marker object; empty here.
  virtual void OnCreateProjection(engine::GameObject& marker);
  // Scale, colour, picture and blink of a marker object.
  virtual void OnApplyProjection(engine::GameObject& marker);
  // When projected: removes the markers and projects again, taking new colours and icons.
  virtual void Refresh();

  // On mainMap and every additional map.
  void Project();
  // On one map; the marker object, or null without a map.
  engine::GameObject* Project(InteractiveMap* map);
  void StopProjection();

 protected:
  // The map whose marker is being applied (set around OnApplyProjection).
  engine::Ref<InteractiveMap> applyingMap_;

 private:
  engine::Routine Blink(engine::Ref<engine::ui::Image> image, engine::Color one, engine::Color two);
  void StopBlink(const InteractiveMap* map);
  void StopOn(InteractiveMap* map);

  // One blink routine per map.
  std::vector<std::pair<engine::Ref<InteractiveMap>, engine::RoutineHandle>> blinks_;
};

}  // namespace game

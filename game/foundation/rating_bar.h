/*
 * Holds a star rating over a list of toggles. CleanRating goes through ChangeRating with -1, the
 * value for no lit star, and the private counter, unlike a flag, can track ChangeRating calls
 * nested inside one another.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/bound_event.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace game {

class RatingBar : public engine::Behaviour {
  BC_COMPONENT(RatingBar, engine::Behaviour)

 public:
  using IntegerEvent = engine::BoundEvent<std::int32_t>;

  std::int32_t defaultRating = 5;
  // The highest lit star, 0-based; -1 with none.
  std::int32_t Rating = 0;
  IntegerEvent onRatingChanged;
  std::vector<engine::Ref<engine::ui::Toggle>> toggles;
  bool changinRating = false;

  void ChangeRating(std::int32_t rating);
  void CleanRating() { ChangeRating(-1); }

  static void RegisterMethods(engine::MethodBuilder<RatingBar>& m);
  void EnableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void StarChanged(std::int32_t star, bool on);
  // ChangeRating calls under way.
  int changing_ = 0;
};

}  // namespace game

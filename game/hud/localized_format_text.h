#pragma once
// LocalizedFormatText: a label that shows its argument in a localized format. The text lookup
// gives the empty text for every id, so the label shows the empty text.

#include <string>

#include "engine/core/object.h"

namespace game {

class LocalizedFormatText : public engine::Behaviour {
  BC_COMPONENT(LocalizedFormatText, engine::Behaviour)

 public:
  std::string formatId;
  std::string arg;

  void EnableStep() override;
};

}  // namespace game

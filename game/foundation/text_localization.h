#pragma once
// The game's text lookup. No translations are shipped: every id, known or not, gives the
// empty text, so texts that ask for localization come out empty.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace game {

class TextLocalization : public engine::Behaviour {
  BC_COMPONENT(TextLocalization, engine::Behaviour)

 public:
  static std::string Localize(std::string_view id);
  static std::string LocalizeFormat(std::string_view formatId, const std::vector<std::string>& args);
};

}  // namespace game

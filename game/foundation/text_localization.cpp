/*
 * Both lookups discard their arguments and return a new empty string, so no format is parsed and
 * no argument count matters.
 */
#include "game/foundation/text_localization.h"

namespace game {

std::string TextLocalization::Localize(std::string_view id) {
  (void)id;
  return std::string();
}

std::string TextLocalization::LocalizeFormat(std::string_view formatId, const std::vector<std::string>& args) {
  (void)formatId, (void)args;
  return std::string();
}

}  // namespace game

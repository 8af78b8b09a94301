#pragma once

#include <string>

#include "engine/core/object.h"

namespace game {

class URLLinker : public engine::Behaviour {
  BC_COMPONENT(URLLinker, engine::Behaviour)

 public:
  // Opens the address in the system browser.
  void OpenLink(const std::string& url);
  static void RegisterMethods(engine::MethodBuilder<URLLinker>& m);
};

}  // namespace game

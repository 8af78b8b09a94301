#pragma once

#include "engine/core/bound_event.h"

namespace game {

// Scene-bindable events with one bool (BoolStateEvent carries traffic-light phases).
class BoolEvent : public engine::BoundEvent<bool> {};

class BoolStateEvent : public engine::BoundEvent<bool> {};

}  // namespace game

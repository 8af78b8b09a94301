#pragma once

#include <vector>

#include "engine/core/device.h"

namespace game {

struct ListExtensions {
  // The element at a uniformly random index, from the current device's generator; the list
  // must not be empty.
  template <class T>
  static T GetRandomElement(const std::vector<T>& list) {
    engine::Device* device = engine::Device::Current();
    if (device == nullptr) engine::AbortNoDevice("ListExtensions::GetRandomElement");
    return device->random().Pick(list);
  }
};

}  // namespace game

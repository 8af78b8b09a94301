#pragma once
// The vehicle layer's shared assets are loaded once per device by resource path. A missing or
// unreadable file (the resources log it) leaves the device with an asset of the new-asset
// defaults instead of null, so no car, wheel or camera dereferences an empty asset.

#include <memory>

#include "engine/core/device.h"
#include "engine/core/resources.h"

namespace game::vehicle_assets {

template <class T>
struct Slot {
  bool loaded = false;
  T* asset = nullptr;
  std::unique_ptr<T> fallback;
};

// The current device's T from `path`; `onFirstLoad` runs once per device on the asset it keeps.
template <class T, class OnFirstLoad>
T* Load(const char* path, OnFirstLoad&& onFirstLoad) {
  Slot<T>& slot = engine::DeviceLocal<Slot<T>>::Current();
  if (!slot.loaded) {
    slot.loaded = true;
    slot.asset = engine::Resources::Load<T>(path);
    if (slot.asset == nullptr) {
      slot.fallback = std::make_unique<T>();
      slot.asset = slot.fallback.get();
    }
    onFirstLoad(*slot.asset);
  }
  return slot.asset;
}

}  // namespace game::vehicle_assets

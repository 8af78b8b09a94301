#pragma once
// The vehicle layer's effect templates: the ground particles the wheels emit while they skid.

#include "engine/core/scene.h"

namespace content {

inline constexpr const char* kWheelSmokeTemplate = "TyxWheelSmoke";
inline constexpr const char* kWheelDustTemplate = "TyxWheelDust";

void AddVehicleTemplates(engine::AppContent& app);

}  // namespace content

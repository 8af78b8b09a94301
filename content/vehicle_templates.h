#pragma once
// The vehicle layer's effect templates: the ground particles the wheels emit while they skid.

#include "engine/core/scene.h"

namespace content {

inline constexpr const char* kWheelSmokeTemplate = "TyxWheelSmoke";
inline constexpr const char* kWheelDustTemplate = "TyxWheelDust";
// The scene's skid-mark mesh, created by the first wheel that needs one.
inline constexpr const char* kSkidmarksTemplate = "TyxSkidmarks";
inline constexpr const char* kSkidmarkMaterial = "TyxSkidmark";

void AddVehicleTemplates(engine::AppContent& app);

}  // namespace content

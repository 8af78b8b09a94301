#pragma once
// The vehicle layer's templates: the ground particles the wheels emit while they skid, the
// contact sparks and the driving camera rig.

#include "engine/core/scene.h"

namespace content {

inline constexpr const char* kWheelSmokeTemplate = "TyxWheelSmoke";
inline constexpr const char* kWheelDustTemplate = "TyxWheelDust";
// The scene's skid-mark mesh, created by the first wheel that needs one.
inline constexpr const char* kSkidmarksTemplate = "TyxSkidmarks";
inline constexpr const char* kSkidmarkMaterial = "TyxSkidmark";
// A root with Tyx_Camera, its child "Pivot" and the camera below that. It offers the chase,
// hood, wheel and alternative chase views, pulls in front of walls on every layer but the
// cars', players' and team triggers', and chases the car's own frame in the alternative view.
inline constexpr const char* kDrivingCameraTemplate = "TyxDrivingCamera";

// The sparks a car plays at a hard hit's contact: 30 orange sparks over 0.1 s, played once.
inline constexpr const char* kContactSparksTemplate = "TyxContactSparks";

// A body on a configurable joint that lets a car's body mesh pitch and roll a little; used
// when the settings' chassis joint is switched on.
inline constexpr const char* kChassisJointTemplate = "TyxChassisJoint";

// The touch driving canvas: an overlay canvas scaled from 1920 x 1080 (match 0.5), drawn over
// the match HUD, with Tyx_MobileButtons on its root and its controls: gas, brake, left, right,
// handbrake, the two nitro buttons, the steering wheel, the joystick, the gear button's place
// and, behind them, the camera drag area over the upper 60 % of the screen.
inline constexpr const char* kDrivingCanvasTemplate = "TyxDrivingCanvas";
inline constexpr int kDrivingCanvasSortingOrder = 1;

void AddVehicleTemplates(engine::AppContent& app);

}  // namespace content

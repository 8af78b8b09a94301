#pragma once
// Tyx_Settings: the vehicle layer's one settings asset ("Tyx Assets/Tyx_Settings"): handling
// preset, input source and touch sensitivities, key bindings, layers, shared templates and the
// car sounds. Every car, wheel, light and camera of the layer reads it.
//
// Instance() loads it once per device and applies the player's saved control kind and
// steering sensitivity to it at that moment, so the touch controls drive as chosen even before
// the settings screen has been opened. The asset is the device's own and mutable: the settings
// screen writes its touch fields, and every reader sees the change at once. When the file is
// missing or unreadable (logged once by the resources), Instance() keeps a device-local asset
// with the new-asset defaults, so callers never meet a null asset.

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/input/keys.h"

namespace game {

class Tyx_Settings : public engine::Asset {
 public:
  enum class BehaviorType : int { Simulator = 0, Racing = 1, SemiArcade = 2, Drift = 3, Fun = 4, Custom = 5 };
  enum class ControllerType : int { Keyboard = 0, Mobile = 1, Custom = 2 };
  enum class MobileController : int { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };
  enum class Units : int { KMH = 0, MPH = 1 };
  enum class UIType : int { UI = 0, NGUI = 1, None = 2 };

  using Key = engine::input::KeyCode;
  using Clip = engine::AssetRef<engine::audio::AudioClip>;
  using Template = engine::TemplateRef;

  // The resource path of the shipped asset.
  static constexpr const char* kResourcePath = "Tyx Assets/Tyx_Settings";

  std::string TyxVersion = "3.2b";
  int toolbarSelectedIndex = 0;
  bool overrideFixedTimeStep = true;
  float fixedTimeStep = 0.02f;
  float maxAngularVelocity = 6.0f;
  BehaviorType behaviorType = BehaviorType::Simulator;
  bool useFixedWheelColliders = true;
  ControllerType controllerType = ControllerType::Keyboard;
  std::string verticalInput = "Vertical";
  std::string horizontalInput = "Horizontal";
  Key handbrakeKB = Key::Space;
  Key startEngineKB = Key::I;
  Key lowBeamHeadlightsKB = Key::L;
  Key highBeamHeadlightsKB = Key::K;
  Key rightIndicatorKB = Key::E;
  Key leftIndicatorKB = Key::Q;
  Key hazardIndicatorKB = Key::Z;
  Key shiftGearUp = Key::LeftShift;
  Key shiftGearDown = Key::LeftControl;
  Key NGear = Key::N;
  Key boostKB = Key::F;
  Key slowMotionKB = Key::G;
  Key changeCameraKB = Key::C;
  Key recordKB = Key::R;
  Key playbackKB = Key::P;
  Key lookBackKB = Key::B;
  bool useAutomaticGear = true;
  bool runEngineAtAwake = true;
  bool autoReverse = true;
  bool autoReset = true;
  Template contactParticles;
  Units units = Units::KMH;
  UIType uiType = UIType::UI;
  bool useTelemetry = false;
  MobileController mobileController = MobileController::TouchScreen;
  float UIButtonSensitivity = 3.0f;
  float UIButtonGravity = 5.0f;
  float gyroSensitivity = 2.0f;
  bool useLightsAsVertexLights = true;
  bool useLightProjectorForLightingEffect = false;
  bool setTagsAndLayers = false;
  std::string TyxLayer;
  std::string TyxTag;
  bool tagAllChildrenGameobjects = false;
  Template chassisJoint;
  Template exhaustGas;
  Template skidmarksManager;
  Template projector;
  int projectorIgnoreLayer = 0;  // layer mask
  Template headLights;
  Template brakeLights;
  Template reverseLights;
  Template indicatorLights;
  Template mirrors;
  Template TyxMainCamera;
  Template hoodCamera;
  Template cinematicCamera;
  Template TyxCanvas;
  bool dontUseAnyParticleEffects = false;
  bool dontUseChassisJoint = false;
  bool dontUseSkidmarks = false;
  std::vector<Clip> gearShiftingClips;
  std::vector<Clip> crashClips;
  Clip reversingClip;
  Clip windClip;
  Clip brakeClip;
  Clip NOSClip;
  Clip turboClip;
  Clip indicatorClip;
  std::vector<Clip> blowoutClip;
  std::vector<Clip> exhaustFlameClips;
  bool useSharedAudioSources = true;
  float maxGearShiftingSoundVolume = 0.25f;
  float maxCrashSoundVolume = 1.0f;
  float maxWindSoundVolume = 0.1f;
  float maxBrakeSoundVolume = 0.1f;
  bool foldGeneralSettings = false;
  bool foldBehaviorSettings = false;
  bool foldControllerSettings = false;
  bool foldUISettings = false;
  bool foldWheelPhysics = false;
  bool foldOptimization = false;
  bool foldTagsAndLayers = false;

  template <class V>
  void Fields(V& v) {
    v("TyxVersion", TyxVersion);
    v("toolbarSelectedIndex", toolbarSelectedIndex);
    v("overrideFixedTimeStep", overrideFixedTimeStep);
    v("fixedTimeStep", fixedTimeStep);
    v("maxAngularVelocity", maxAngularVelocity);
    v("behaviorType", behaviorType);
    v("useFixedWheelColliders", useFixedWheelColliders);
    v("controllerType", controllerType);
    v("verticalInput", verticalInput);
    v("horizontalInput", horizontalInput);
    v("handbrakeKB", handbrakeKB);
    v("startEngineKB", startEngineKB);
    v("lowBeamHeadlightsKB", lowBeamHeadlightsKB);
    v("highBeamHeadlightsKB", highBeamHeadlightsKB);
    v("rightIndicatorKB", rightIndicatorKB);
    v("leftIndicatorKB", leftIndicatorKB);
    v("hazardIndicatorKB", hazardIndicatorKB);
    v("shiftGearUp", shiftGearUp);
    v("shiftGearDown", shiftGearDown);
    v("NGear", NGear);
    v("boostKB", boostKB);
    v("slowMotionKB", slowMotionKB);
    v("changeCameraKB", changeCameraKB);
    v("recordKB", recordKB);
    v("playbackKB", playbackKB);
    v("lookBackKB", lookBackKB);
    v("useAutomaticGear", useAutomaticGear);
    v("runEngineAtAwake", runEngineAtAwake);
    v("autoReverse", autoReverse);
    v("autoReset", autoReset);
    v("contactParticles", contactParticles);
    v("units", units);
    v("uiType", uiType);
    v("useTelemetry", useTelemetry);
    v("mobileController", mobileController);
    v("UIButtonSensitivity", UIButtonSensitivity);
    v("UIButtonGravity", UIButtonGravity);
    v("gyroSensitivity", gyroSensitivity);
    v("useLightsAsVertexLights", useLightsAsVertexLights);
    v("useLightProjectorForLightingEffect", useLightProjectorForLightingEffect);
    v("setTagsAndLayers", setTagsAndLayers);
    v("TyxLayer", TyxLayer);
    v("TyxTag", TyxTag);
    v("tagAllChildrenGameobjects", tagAllChildrenGameobjects);
    v("chassisJoint", chassisJoint);
    v("exhaustGas", exhaustGas);
    v("skidmarksManager", skidmarksManager);
    v("projector", projector);
    v("projectorIgnoreLayer", projectorIgnoreLayer);
    v("headLights", headLights);
    v("brakeLights", brakeLights);
    v("reverseLights", reverseLights);
    v("indicatorLights", indicatorLights);
    v("mirrors", mirrors);
    v("TyxMainCamera", TyxMainCamera);
    v("hoodCamera", hoodCamera);
    v("cinematicCamera", cinematicCamera);
    v("TyxCanvas", TyxCanvas);
    v("dontUseAnyParticleEffects", dontUseAnyParticleEffects);
    v("dontUseChassisJoint", dontUseChassisJoint);
    v("dontUseSkidmarks", dontUseSkidmarks);
    v("gearShiftingClips", gearShiftingClips);
    v("crashClips", crashClips);
    v("reversingClip", reversingClip);
    v("windClip", windClip);
    v("brakeClip", brakeClip);
    v("NOSClip", NOSClip);
    v("turboClip", turboClip);
    v("indicatorClip", indicatorClip);
    v("blowoutClip", blowoutClip);
    v("exhaustFlameClips", exhaustFlameClips);
    v("useSharedAudioSources", useSharedAudioSources);
    v("maxGearShiftingSoundVolume", maxGearShiftingSoundVolume);
    v("maxCrashSoundVolume", maxCrashSoundVolume);
    v("maxWindSoundVolume", maxWindSoundVolume);
    v("maxBrakeSoundVolume", maxBrakeSoundVolume);
    v("foldGeneralSettings", foldGeneralSettings);
    v("foldBehaviorSettings", foldBehaviorSettings);
    v("foldControllerSettings", foldControllerSettings);
    v("foldUISettings", foldUISettings);
    v("foldWheelPhysics", foldWheelPhysics);
    v("foldOptimization", foldOptimization);
    v("foldTagsAndLayers", foldTagsAndLayers);
  }

  // The device's asset, loaded on first use with the saved control kind and sensitivity
  // applied; never null on a device.
  static Tyx_Settings* Instance();

  // With overrideFixedTimeStep, sets the device's physics step to fixedTimeStep. A step that
  // is not a finite number above 0 would stop the physics world: it is refused, logged once
  // per device, and the device keeps its step.
  void ApplyFixedTimeStep();

 private:
  bool loggedBadTimeStep_ = false;
};

}  // namespace game

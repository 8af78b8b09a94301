/*
 * Holds the default shape, wheels, drive and sound of a car as plain values and offers them by
 * name to a visitor. Every value appears twice: as a member with its default, and as a name paired
 * with a reference in Fields, through which a visitor can read or write it. The friction curve has
 * a Fields of its own, so the two curves are visited as nested records. Nothing is checked or
 * derived here: values stay as the visitor leaves them, and Curve only repacks a record into the
 * physics engine's type.
 */
#pragma once
// CarBodyTuning: the editor values of one car body ("Tyx Assets/Bodies/NAME"), read by the
// body builder: the body's size and mass, where the wheels sit, the wheels' suspension and
// tyre values and the controller's tuning. A member a file lacks keeps the value of a new
// controller (or of a new wheel made by the controller's wheel helper).

#include <string>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

// To add a value, declare it with a default and also name it in Fields. A member left out of
// Fields is never shown to the visitor and so stays at its default whatever a file says.
struct CarBodyTuning : engine::Asset {
  // The friction curve as a record of its own, for the files.
  struct FrictionCurve {
    // The curve peaks at extremumSlip and settles at asymptoteSlip, so the first slip must stay
    // below the second. With these defaults the peak is 1.0 at slip 0.3, falling to 0.6 at slip
    // 0.8.
    float extremumSlip = 0.3f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.6f;
    float stiffness = 1.5f;
    template <class V>
    void Fields(V& v) {
      v("extremumSlip", extremumSlip);
      v("extremumValue", extremumValue);
      v("asymptoteSlip", asymptoteSlip);
      v("asymptoteValue", asymptoteValue);
      v("stiffness", stiffness);
    }
    // The braces fill the engine's struct by position, so the five values must stay in the order
    // in which that struct declares them.
    engine::physics::WheelFrictionCurve Curve() const {
      return {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness};
    }
  };

  // The trailing slash matters: the body's name follows it directly to form the resource path.
  static constexpr const char* kResourceFolder = "Tyx Assets/Bodies/";

  // Body (metres, kilograms): the box is width (x), height (y), length (z).
  float mass = 1200.0f;
  // The length should exceed the wheelbase. With the defaults, and the axles centred, 4.4 - 2.6
  // leaves 1.8 m, or 0.9 m of overhang at each end.
  engine::Vector3 size{1.8f, 1.4f, 4.4f};
  float wheelbase = 2.6f;
  // Distance between the left and right wheel centres: 1.55 puts each 0.775 m off the centre line,
  // inside the body's half width of 0.9 m.
  float track = 1.55f;
  float wheelRadius = 0.33f;
  // Measured from the wheel centres, not the ground, so a larger wheelRadius raises it too: 0.33 +
  // 0.15 puts it 0.48 m above the road by default.
  float comHeight = 0.15f;  // centre of mass above the wheel centres at rest
  float comForward = 0.0f;  // centre of mass ahead of mid-wheelbase

  // Wheels.
  float suspensionSpring = 40000.0f;
  float suspensionDamper = 1500.0f;
  float suspensionTarget = 0.5f;
  float suspensionDistance = 0.2f;
  float forceAppPointDistance = 0.0f;
  float wheelMass = 40.0f;
  float wheelDampingRate = 1.0f;
  float camber = 0.0f;  // degrees
  FrictionCurve forwardFriction;
  // Filled by position in the member order of FrictionCurve, so reordering those members would
  // silently change this default. It differs from the forward curve in its tail, which reaches 0.8
  // at slip 0.5 instead of 0.6 at slip 0.8.
  FrictionCurve sidewaysFriction{0.3f, 1.0f, 0.5f, 0.8f, 1.5f};

  // Controller.
  Tyx_CarControllerV3::WheelType wheelType = Tyx_CarControllerV3::WheelType::RWD;
  // The default wheelType is RWD, so this share matters only once a file picks BIASED. At 100 the
  // front axle gets nothing; 60 would send 60% to the rear and 40% to the front.
  float biasedWheelTorque = 100.0f;  // % to the rear axle under BIASED
  float engineTorque = 2000.0f;
  float brakeTorque = 2000.0f;
  // Keep this below maxEngineRPM: the two are the ends of one range, and a file may set either
  // alone, leaving the other at its default.
  float minEngineRPM = 1000.0f;
  float maxEngineRPM = 7000.0f;
  float engineInertia = 1.0f;
  bool useRevLimiter = true;
  bool useExhaustFlame = true;
  float steerAngle = 40.0f;
  float highspeedsteerAngle = 15.0f;
  float highspeedsteerAngleAtspeed = 100.0f;
  float antiRollFrontHorizontal = 5000.0f;
  float antiRollRearHorizontal = 5000.0f;
  float antiRollVertical = 0.0f;
  float downForce = 25.0f;
  float maxspeed = 220.0f;
  int totalGears = 6;
  float gearShiftingDelay = 0.35f;
  float gearShiftingThreshold = 0.85f;
  float clutchInertia = 0.25f;
  bool autoGenerateGearCurves = true;
  bool autoGenerateTargetSpeedsForChangingGear = true;
  float fuelTankCapacity = 62.0f;
  bool useFuelConsumption = false;
  bool useEngineHeat = false;
  bool useDamage = true;
  bool useNOS = false;
  bool useTurbo = false;
  bool ABS = true;
  bool TCS = true;
  bool ESP = true;
  bool steeringHelper = true;
  bool tractionHelper = true;
  float steerHelperLinearVelStrength = 0.1f;
  float steerHelperAngularVelStrength = 0.1f;
  float tractionHelperStrength = 0.1f;
  // Like the engine clips further down, this has no default clip, so it stays unset until a file
  // names one.
  engine::AssetRef<engine::audio::AudioClip> engineStartClip;

  // Engine sound: the layer kind, the off-throttle choice, the engine clips and the ranges.
  Tyx_CarControllerV3::AudioType audioType = Tyx_CarControllerV3::AudioType::OneSource;
  bool autoCreateEngineOffSounds = true;
  engine::AssetRef<engine::audio::AudioClip> engineClipHigh;
  engine::AssetRef<engine::audio::AudioClip> engineClipMed;
  engine::AssetRef<engine::audio::AudioClip> engineClipLow;
  engine::AssetRef<engine::audio::AudioClip> engineClipIdle;
  engine::AssetRef<engine::audio::AudioClip> engineClipHighOff;
  engine::AssetRef<engine::audio::AudioClip> engineClipMedOff;
  engine::AssetRef<engine::audio::AudioClip> engineClipLowOff;
  float minEngineSoundPitch = 0.75f;
  float maxEngineSoundPitch = 1.75f;
  float minEngineSoundVolume = 0.05f;
  float maxEngineSoundVolume = 0.85f;
  float gasSoundVolume = 0.3f;
  // These three mark successive points of one range and should stay in ascending order, as 0.25,
  // 0.5 and 0.8 do.
  float soundLowStart = 0.25f;
  float soundLowMax = 0.5f;
  float soundLowEnd = 0.8f;
  float minHighSoundPitch = 1.0f;
  float maxHighSoundPitch = 1.5f;
  float minHighSoundVolume = 0.05f;
  float maxHighSoundVolume = 0.5f;
  float minLowSoundPitch = 0.1f;
  float maxLowSoundPitch = 1.5f;
  float minLowSoundVolume = 0.05f;
  float maxLowSoundVolume = 0.3f;
  float minIdleSoundPitch = 1.0f;
  float maxIdleSoundPitch = 1.5f;
  float minIdleSoundVolume = 0.1f;
  float maxIdleSoundVolume = 0.3f;

  // Exhaust pipes at the rear bumper: 0 none, 1 on the centre line, 2 either side of it.
  int exhaustCount = 0;

  // The quoted names are the file format: renaming one makes existing files lose that value
  // without an error, since a missing member just keeps its default. The visitor must accept every
  // type passed here: numbers, bools, enums, vectors, clip references and the nested curve
  // records.
  template <class V>
  void Fields(V& v) {
    v("mass", mass);
    v("size", size);
    v("wheelbase", wheelbase);
    v("track", track);
    v("wheelRadius", wheelRadius);
    v("comHeight", comHeight);
    v("comForward", comForward);
    v("suspensionSpring", suspensionSpring);
    v("suspensionDamper", suspensionDamper);
    v("suspensionTarget", suspensionTarget);
    v("suspensionDistance", suspensionDistance);
    v("forceAppPointDistance", forceAppPointDistance);
    v("wheelMass", wheelMass);
    v("wheelDampingRate", wheelDampingRate);
    v("camber", camber);
    // The whole curve is passed as one value; its own Fields then supplies the five inner names,
    // which are therefore the same for both curves.
    v("forwardFriction", forwardFriction);
    v("sidewaysFriction", sidewaysFriction);
    v("wheelType", wheelType);
    v("biasedWheelTorque", biasedWheelTorque);
    v("engineTorque", engineTorque);
    v("brakeTorque", brakeTorque);
    v("minEngineRPM", minEngineRPM);
    v("maxEngineRPM", maxEngineRPM);
    v("engineInertia", engineInertia);
    v("useRevLimiter", useRevLimiter);
    v("useExhaustFlame", useExhaustFlame);
    v("steerAngle", steerAngle);
    v("highspeedsteerAngle", highspeedsteerAngle);
    v("highspeedsteerAngleAtspeed", highspeedsteerAngleAtspeed);
    v("antiRollFrontHorizontal", antiRollFrontHorizontal);
    v("antiRollRearHorizontal", antiRollRearHorizontal);
    v("antiRollVertical", antiRollVertical);
    v("downForce", downForce);
    v("maxspeed", maxspeed);
    v("totalGears", totalGears);
    v("gearShiftingDelay", gearShiftingDelay);
    v("gearShiftingThreshold", gearShiftingThreshold);
    v("clutchInertia", clutchInertia);
    v("autoGenerateGearCurves", autoGenerateGearCurves);
    v("autoGenerateTargetSpeedsForChangingGear", autoGenerateTargetSpeedsForChangingGear);
    v("fuelTankCapacity", fuelTankCapacity);
    v("useFuelConsumption", useFuelConsumption);
    v("useEngineHeat", useEngineHeat);
    v("useDamage", useDamage);
    v("useNOS", useNOS);
    v("useTurbo", useTurbo);
    v("ABS", ABS);
    v("TCS", TCS);
    v("ESP", ESP);
    v("steeringHelper", steeringHelper);
    v("tractionHelper", tractionHelper);
    v("steerHelperLinearVelStrength", steerHelperLinearVelStrength);
    v("steerHelperAngularVelStrength", steerHelperAngularVelStrength);
    v("tractionHelperStrength", tractionHelperStrength);
    v("engineStartClip", engineStartClip);
    v("audioType", audioType);
    v("autoCreateEngineOffSounds", autoCreateEngineOffSounds);
    v("engineClipHigh", engineClipHigh);
    v("engineClipMed", engineClipMed);
    v("engineClipLow", engineClipLow);
    v("engineClipIdle", engineClipIdle);
    v("engineClipHighOff", engineClipHighOff);
    v("engineClipMedOff", engineClipMedOff);
    v("engineClipLowOff", engineClipLowOff);
    v("minEngineSoundPitch", minEngineSoundPitch);
    v("maxEngineSoundPitch", maxEngineSoundPitch);
    v("minEngineSoundVolume", minEngineSoundVolume);
    v("maxEngineSoundVolume", maxEngineSoundVolume);
    v("gasSoundVolume", gasSoundVolume);
    v("soundLowStart", soundLowStart);
    v("soundLowMax", soundLowMax);
    v("soundLowEnd", soundLowEnd);
    v("minHighSoundPitch", minHighSoundPitch);
    v("maxHighSoundPitch", maxHighSoundPitch);
    v("minHighSoundVolume", minHighSoundVolume);
    v("maxHighSoundVolume", maxHighSoundVolume);
    v("minLowSoundPitch", minLowSoundPitch);
    v("maxLowSoundPitch", maxLowSoundPitch);
    v("minLowSoundVolume", minLowSoundVolume);
    v("maxLowSoundVolume", maxLowSoundVolume);
    v("minIdleSoundPitch", minIdleSoundPitch);
    v("maxIdleSoundPitch", maxIdleSoundPitch);
    v("minIdleSoundVolume", minIdleSoundVolume);
    v("maxIdleSoundVolume", maxIdleSoundVolume);
    v("exhaustCount", exhaustCount);
  }
};

}  // namespace game

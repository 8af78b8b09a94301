#pragma once
// Qek_BasicMouseLook: the on-foot look. On the local player it turns the body (yaw) and the
// camera's pitch node from the gathered look input plus weapon recoil, keeps the pitch within
// its limits, blends the camera between first person and an over-the-shoulder third person
// that pulls in before obstacles, tells the body when the view changes, publishes the
// third-person flag and casts the world crosshair ray. It streams the applied pitch; remote
// copies keep it for their body.
//
// The perspective (desired, current, set once) is per device and outlives the player: a new
// life keeps the perspective of the last.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/players/qek_game_settings.h"
#include "game/players/qek_player_settings.h"

namespace game {

// The device's perspective state, shared by every local player it has.
struct BasicMouseLookPerspective {
  Qek_GameInformation::Perspective desiredPerspective = Qek_GameInformation::Perspective::FirstPerson;
  Qek_GameInformation::Perspective currentPerspective = Qek_GameInformation::Perspective::FirstPerson;
  bool wasPerspectiveSetInitially = false;

  static BasicMouseLookPerspective& Get();
};

class Qek_BasicMouseLook : public Qek_MouseLookBase {
 public:
  float basicSensitivityX = 1.0f;
  float basicSensitivityY = 1.0f;
  float minY = -85.0f;
  float maxY = 85.0f;
  engine::Vector3 cameraFirstPersonPosition = engine::Vector3::zero;
  engine::Vector3 cameraThirdPersonPosition = engine::Vector3::zero;
  float firstThirdPersonChangeSpeed = 4.0f;
  bool enableCameraClippingAvoidment = true;
  // Layer names.
  std::vector<std::string> clippingAvoidmentMask;
  float clippingAvoidmentCorrection = 0.01f;
  bool enableWorldPositionCrosshair = true;
  std::vector<std::string> worldPositionCrosshairMask;
  float worldPositionCrosshairMaxDistance = 100.0f;

  void StartLocalPlayer(Qek_PlayerBehaviour& pb) override;
  void CalculateLookUpdate(Qek_PlayerBehaviour& pb) override;
  bool ReachedYMax(Qek_PlayerBehaviour& pb) override;
  void ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                     const engine::net::MessageInfo& info) override;
  float GetSpeedMultiplier(Qek_PlayerBehaviour& pb) override;
  Qek_GameInformation::Perspective GetPerspective(Qek_PlayerBehaviour& pb) override;

  template <class V>
  void Fields(V& v) {
    v("basicSensitivityX", basicSensitivityX);
    v("basicSensitivityY", basicSensitivityY);
    v("minY", minY);
    v("maxY", maxY);
    v("cameraFirstPersonPosition", cameraFirstPersonPosition);
    v("cameraThirdPersonPosition", cameraThirdPersonPosition);
    v("firstThirdPersonChangeSpeed", firstThirdPersonChangeSpeed);
    v("enableCameraClippingAvoidment", enableCameraClippingAvoidment);
    v("clippingAvoidmentMask", clippingAvoidmentMask);
    v("clippingAvoidmentCorrection", clippingAvoidmentCorrection);
    v("enableWorldPositionCrosshair", enableWorldPositionCrosshair);
    v("worldPositionCrosshairMask", worldPositionCrosshairMask);
    v("worldPositionCrosshairMaxDistance", worldPositionCrosshairMaxDistance);
  }

 private:
  // Tells the body (and, once the player has one, the weapon manager) of the view.
  void PerspectiveChanged(Qek_PlayerBehaviour& pb, Qek_GameInformation::Perspective perspective);
  void PlaceCamera(Qek_PlayerBehaviour& pb, BasicMouseLookRuntimeData& d, bool thirdPerson);
  void CastCrosshair(Qek_PlayerBehaviour& pb, BasicMouseLookRuntimeData& d, bool thirdPerson);
  bool loggedPacket_ = false;
};

}  // namespace game

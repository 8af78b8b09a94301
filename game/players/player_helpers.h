#pragma once
// Small pieces around the player hub: the vitals, spawn-protection and name-plate settings
// objects (the hub has no slot for them, so nothing calls them; health, death and name tags
// live in the player's own components), the weapon camera that follows the main camera's
// field of view, a periodic look ray from a camera, the death-camera base, the on-screen
// player marker record and the random helpers of the firearms' spread and recoil.

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/players/qek_player_settings.h"

namespace game {

class Qek_ThirdPersonPlayerModel;

// --- Vitals ----------------------------------------------------------------------------------

class Qek_VitalsBase : public engine::Asset {
 public:
  virtual void Setup(Qek_PlayerBehaviour& pb) = 0;
  virtual void ApplyFallDamage(Qek_PlayerBehaviour& pb, float dmg) = 0;
  virtual void ApplyEnvironmentalDamage(Qek_PlayerBehaviour& pb, float dmg, int deathSoundCategory) = 0;
  virtual void Suicide(Qek_PlayerBehaviour& pb) = 0;
  virtual void ApplyDamage(Qek_PlayerBehaviour& pb, float dmg, bool botShot, int idWhoShot, int gunID,
                           engine::Vector3 shotFrom) = 0;
  virtual void ApplyDamage(Qek_PlayerBehaviour& pb, float dmg, bool botShot, int idWhoShot,
                           const std::string& deathCause, engine::Vector3 shotFrom) = 0;
  virtual void ApplyHeal(Qek_PlayerBehaviour& pb, float heal) = 0;
  virtual void CustomUpdate(Qek_PlayerBehaviour& pb) = 0;
};

// Vitals whose operations all do nothing.
class Qek_InertVitals : public Qek_VitalsBase {
 public:
  void Setup(Qek_PlayerBehaviour&) override {}
  void ApplyFallDamage(Qek_PlayerBehaviour&, float) override {}
  void ApplyEnvironmentalDamage(Qek_PlayerBehaviour&, float, int) override {}
  void Suicide(Qek_PlayerBehaviour&) override {}
  void ApplyDamage(Qek_PlayerBehaviour&, float, bool, int, int, engine::Vector3) override {}
  void ApplyDamage(Qek_PlayerBehaviour&, float, bool, int, const std::string&, engine::Vector3) override {}
  void ApplyHeal(Qek_PlayerBehaviour&, float) override {}
  void CustomUpdate(Qek_PlayerBehaviour&) override {}
};

struct VitalsRuntimeData : QekRuntimeData {
  float hitPoints = 0.0f;
  float hitAlpha = 0.0f;
};

class Qek_SimpleVitals : public Qek_InertVitals {
 public:
  float bloodyScreenTime = 3.0f;
  bool hitReactionEnabled = true;
  float hitReactionsIntensity = 1.2f;
  float hitReactionsReturnSpeed = 5.0f;
  int fallDamageSoundCatID = 0;
  int outOfMapSoundCatID = 0;
};

struct BloodyScreenVitalsRuntimeData : QekRuntimeData {
  float hitPoints = 0.0f;
  float lastHit = 0.0f;
  float hitAlpha = 0.0f;
};

class Qek_BloodyScreenVitals : public Qek_InertVitals {
 public:
  float simpleBloodyScreenTime = 3.0f;
  float timeUntilHealthIsRegenerated = 5.0f;
  float healthRegenerationSpeed = 25.0f;
  bool hitReactionEnabled = true;
  float hitReactionsIntensity = 1.2f;
  float hitReactionsReturnSpeed = 5.0f;
  bool displayHealthLikeSimple = false;
  int fallDamageSoundCatID = 0;
  int outOfMapSoundCatID = 0;
};

// --- Spawn protection ------------------------------------------------------------------------

class Qek_SpawnProtectionBase : public engine::Asset {
 public:
  virtual void CustomStart(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void CustomUpdate(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void PlayerMoved(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void GunFired(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual bool CanTakeDamage(Qek_PlayerBehaviour& pb) = 0;
  virtual void ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                             const engine::net::MessageInfo& info) {
    (void)pb;
    (void)stream;
    (void)info;
  }
};

struct SpawnProtectionRuntimeData : QekRuntimeData {
  float timeLeft = 0.0f;
};

class Qek_SpawnProtectionDefault : public Qek_SpawnProtectionBase {
 public:
  float spawnProtectionTime = 10.0f;
  bool CanTakeDamage(Qek_PlayerBehaviour&) override { return true; }
};

// --- Name plates -----------------------------------------------------------------------------

class Qek_PlayerNameUIBase : public engine::Asset {
 public:
  virtual void StartRelay(Qek_PlayerBehaviour& pb) = 0;
  virtual void UpdateFriendly(Qek_PlayerBehaviour& pb) = 0;
  virtual void UpdateEnemy(Qek_PlayerBehaviour& pb) = 0;
  virtual void OnDestroyRelay(Qek_PlayerBehaviour& pb) = 0;
  virtual void PlayerSpotted(Qek_PlayerBehaviour& pb, float validFor) = 0;
};

struct PlayerNameRuntimeData : QekRuntimeData {
  int myId = 0;
  float lastTimeSeen = 0.0f;
};

class Qek_PlayerNameDefault : public Qek_PlayerNameUIBase {
 public:
  float visibleTimeThreshold = 0.4f;
  float nameDistance = 15.0f;
  void StartRelay(Qek_PlayerBehaviour&) override {}
  void UpdateFriendly(Qek_PlayerBehaviour&) override {}
  void UpdateEnemy(Qek_PlayerBehaviour&) override {}
  void OnDestroyRelay(Qek_PlayerBehaviour&) override {}
  void PlayerSpotted(Qek_PlayerBehaviour&, float) override {}
};

// --- Camera helpers --------------------------------------------------------------------------

// Keeps the weapon camera's field of view in step with the main camera's: copied, or mapped
// piecewise-linearly from lerpFovReference onto lerpFovCopy.
class Qek_DualCameraSyncer : public engine::Behaviour {
  BC_COMPONENT(Qek_DualCameraSyncer, engine::Behaviour)

 public:
  engine::Ref<engine::render::Camera> mainCamera;
  engine::Ref<engine::render::Camera> weaponCamera;
  bool copyFov = false;
  engine::Vector3 lerpFovReference{30.0f, 60.0f, 90.0f};
  engine::Vector3 lerpFovCopy{30.0f, 50.0f, 65.0f};

  // The weapon camera's field of view for a main field of view `fov`.
  float WeaponFov(float fov) const;

  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// Casts a look ray every rayTime seconds; a hit on a player is recognised and nothing more.
class Qek_CameraPlayerLookSender : public engine::Behaviour {
  BC_COMPONENT(Qek_CameraPlayerLookSender, engine::Behaviour)

 public:
  float rayLength = 100.0f;
  int rayMask = engine::physics::kAllLayers;
  float rayTime = 0.0f;
  float lastCheck = 0.0f;
  engine::physics::RaycastHit hit;

  void FrameStep() override;
};

// The death camera a body keeps; the shooter framework's cameras derive from it.
class Qek_DeathCameraBase : public engine::Behaviour {
  BC_COMPONENT(Qek_DeathCameraBase, engine::Behaviour)

 public:
  virtual void SetupDeathCamera(Qek_ThirdPersonPlayerModel& body) { (void)body; }
};

// An on-screen marker record, filled by the shooter framework's HUD.
class Qek_PlayerMarker : public engine::Behaviour {
  BC_COMPONENT(Qek_PlayerMarker, engine::Behaviour)

 public:
  engine::Ref<engine::ui::RectTransform> markerRoot;
  engine::Ref<engine::ui::Text> markerText;
  engine::Ref<engine::ui::Image> markerArrow;
  bool used = false;

  void ClonedStep(const engine::CloneMap& map) override;
};

// --- Random helpers --------------------------------------------------------------------------

// Draws from the device's seeded generator, so one seed gives one spread pattern.
struct RandomExtensions {
  // -1 with probability 0.6, +1 with 0.4.
  static float RandomPosNeg();
  // Each component uniform between its min and max, both included (x first).
  static engine::Vector2 RandomBetweenVector2(engine::Vector2 min, engine::Vector2 max);
  static engine::Vector3 RandomBetweenVector3(engine::Vector3 min, engine::Vector3 max);
};

}  // namespace game

#pragma once
// Qek_Movement_BootsOnGround: the on-foot movement. On the local player it moves the capsule
// controller from the input record (walk, crouch, jump, gravity, ceiling bounce) and eases the
// camera between standing and crouching height; on every copy it plays footsteps, from the
// controller on the local player and from the received motion elsewhere; it writes and reads
// the movement piece of the player stream.
//
// Lists of the asset may be short or empty: a jump number without a sound entry sends index 0
// and plays nothing, an empty jump animation list fires no trigger, and a surface without a
// footstep set (or a set without clips) plays nothing; each is logged once per name.

#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "game/players/qek_player_settings.h"

namespace game {

struct NestedSound {
  std::vector<engine::AssetRef<engine::audio::AudioClip>> clips;
  template <class V>
  void Fields(V& v) {
    v("clips", clips);
  }
};

struct Footstep {
  std::vector<engine::AssetRef<engine::audio::AudioClip>> clips;
  float maxDistance = 20.0f;
  engine::Curve rollOff = engine::Curve::EaseInOut(0.0f, 1.0f, 20.0f, 0.0f);
  template <class V>
  void Fields(V& v) {
    v("clips", clips);
    v("maxDistance", maxDistance);
    v("rollOff", rollOff);
  }
};

// Surface name to footstep set, kept as the ordered entries the asset lists.
struct StringFootstepDictionary {
  struct Entry {
    std::string key;
    Footstep value;
    template <class V>
    void Fields(V& v) {
      v("key", key);
      v("value", value);
    }
  };
  std::vector<Entry> entries;

  // The set of `key`, or null.
  const Footstep* Find(const std::string& key) const;
  bool ContainsKey(const std::string& key) const { return Find(key) != nullptr; }

  template <class V>
  void Fields(V& v) {
    v("entries", entries);
  }
};

// A terrain's texture layers by index to surface names.
class Qek_TerrainFootstepConverter : public engine::Behaviour {
  BC_COMPONENT(Qek_TerrainFootstepConverter, engine::Behaviour)

 public:
  std::vector<std::string> textureToString;
};

class Qek_Movement_BootsOnGround : public Qek_MovementBase {
 public:
  float walkSpeed = 6.0f;
  float crouchSpeed = 6.0f;
  bool airControlEnabled = false;
  float gravityMultiplier = 1.0f;
  float jumpSpeed = 8.0f;
  int jumpMaxCount = 1;
  std::vector<std::string> jumpAnimations;
  std::vector<NestedSound> jumpSound;
  std::vector<NestedSound> jumpLandSound;
  float standHeight = 1.8f;
  float crouchHeight = 1.2f;
  float camPosSmoothSpeed = 6.0f;
  engine::Vector3 camPosStand{0.0f, 1.65f, 0.0f};
  engine::Vector3 camPosCrouch{0.0f, 1.05f, 0.0f};
  float defaultYmove = -2.0f;
  float footstepsWalkTime = 0.4f;
  float footstepsCrouchTime = 0.7f;
  float footstepsWalkVolume = 0.4f;
  float footstepsCrouchVolume = 0.1f;
  StringFootstepDictionary allFootsteps;
  float fallDownReturnSpeed = 1.0f;
  // Set by Init.
  float halfStandHeight = 0.0f;
  float halfCrouchHeight = 0.0f;

  void Init(Qek_PlayerBehaviour& pb) override;
  void CalculateMovementUpdate(Qek_PlayerBehaviour& pb) override;
  void OnControllerColliderHitRelay(Qek_PlayerBehaviour& pb, const engine::physics::ControllerColliderHit& hit) override;
  bool CanFire(Qek_PlayerBehaviour& pb) override;
  bool IsRunning(Qek_PlayerBehaviour& pb) override;
  int GetCurrentWeaponMoveAnimation(Qek_PlayerBehaviour& pb) override;
  float GetCurrentWalkAnimationSpeed(Qek_PlayerBehaviour& pb) override;
  engine::Vector3 GetMovementDirection(Qek_PlayerBehaviour& pb) override;
  void CalculateFootstepsUpdate(Qek_PlayerBehaviour& pb) override;
  void ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                     const engine::net::MessageInfo& info) override;
  engine::Vector3 GetVelocity(Qek_PlayerBehaviour& pb) override;
  void PlaySound(Qek_PlayerBehaviour& pb, int soundID, int id2, int arrayID) override;
  void PlayAnimation(Qek_PlayerBehaviour& pb, int id, int id2) override;

  // The index of the first largest of `weights` (ties keep the lower index; none gives 0).
  static int MainTexture(const std::vector<float>& weights);

  template <class V>
  void Fields(V& v) {
    v("walkSpeed", walkSpeed);
    v("crouchSpeed", crouchSpeed);
    v("airControlEnabled", airControlEnabled);
    v("gravityMultiplier", gravityMultiplier);
    v("jumpSpeed", jumpSpeed);
    v("jumpMaxCount", jumpMaxCount);
    v("jumpAnimations", jumpAnimations);
    v("jumpSound", jumpSound);
    v("jumpLandSound", jumpLandSound);
    v("standHeight", standHeight);
    v("crouchHeight", crouchHeight);
    v("camPosSmoothSpeed", camPosSmoothSpeed);
    v("camPosStand", camPosStand);
    v("camPosCrouch", camPosCrouch);
    v("defaultYmove", defaultYmove);
    v("footstepsWalkTime", footstepsWalkTime);
    v("footstepsCrouchTime", footstepsCrouchTime);
    v("footstepsWalkVolume", footstepsWalkVolume);
    v("footstepsCrouchVolume", footstepsCrouchVolume);
    v("allFootsteps", allFootsteps);
    v("fallDownReturnSpeed", fallDownReturnSpeed);
  }

 private:
  void Jump(Qek_PlayerBehaviour& pb, MovementRuntimeData& d, bool grounded);
  // A random clip index of `sounds`[number] drawn by the sender; 0 for a missing entry or an
  // empty list.
  int ClipIndex(const std::vector<NestedSound>& sounds, int number, const char* list);
  void LogOnce(const std::string& key, const std::string& text);
  std::set<std::string> logged_;
};

// The player's movement and look asset types ("Qek_Movement_BootsOnGround",
// "Qek_BasicMouseLook").
void RegisterMotionContent(engine::AppContent& app);

}  // namespace game

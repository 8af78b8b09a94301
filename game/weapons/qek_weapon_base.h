#pragma once
// Qek_WeaponBase: every weapon of the game (firearms, the bat, grenades, the swimming arms) is
// one shared settings asset of a class derived from it. The asset holds tuning only; what
// belongs to one player's copy of the weapon is a runtime record the asset makes at set-up and
// is handed back with every call. An operation given a record of the wrong class does nothing
// and answers its neutral value (false, 0, none); so do the base's operations that each weapon
// kind overrides.
//
// The asset is also a garage item: its id, name, picture, lock type and price, with the saved
// unlock flag under the hashed key "gun_available_{weaponName}".

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"
#include "engine/physics/physics.h"
#include "engine/render/texture.h"
#include "game/foundation/selectable_item.h"
#include "game/players/qek_game_settings.h"
#include "game/players/qek_player_settings.h"

namespace game {

class Qek_PlayerBehaviour;
class Qek_WeaponBase;
// The shooter framework's ammunition pick-up.
class Qek_AmmoPickup;

// Base of every weapon runtime record: the scene objects the weapon made for this player, so
// that a replaced weapon can take them away.
struct Qek_WeaponRuntimeData : QekRuntimeData {
  std::vector<engine::Ref<engine::GameObject>> instantiatedObjects;
  // Made by a replace: the weapon never writes the saved ammunition or grenade counts from it.
  bool madeByReplace = false;
};

// `rd` as a T (or a class derived from T), else null.
template <class T>
T* RecordAs(QekRuntimeData* rd) {
  return dynamic_cast<T*>(rd);
}
// `rd` when it is exactly a T, else null.
template <class T>
T* RecordExactly(QekRuntimeData* rd) {
  return rd != nullptr && typeid(*rd) == typeid(T) ? static_cast<T*>(rd) : nullptr;
}

// One weapon of one player; it owns the record, which dies with the holder.
struct WeaponReference {
  Qek_WeaponBase* behaviour = nullptr;
  std::unique_ptr<Qek_WeaponRuntimeData> runtimeData;
};

// The HUD line of a weapon.
struct WeaponDisplayData {
  const engine::render::Sprite* sprite = nullptr;
  std::string name;
  bool selected = false;
};

// The HUD line of a quick-use item.
struct WeaponQuickUseDisplayData {
  const engine::render::Sprite* sprite = nullptr;
  std::string name;
  int amount = 0;
};

// What the third-person body's left hand reaches for.
struct WeaponIKValues {
  engine::Ref<engine::Transform> leftHandIK;
  bool canUseIK = false;
  // No target, false.
  static const WeaponIKValues empty;
};

// Values for menus.
struct WeaponStats {
  float damage = 0.0f;
  float fireRate = 0.0f;
  float recoil = 0.0f;
  float reach = 0.0f;
  static const WeaponStats empty;
};

class Qek_WeaponBase : public engine::Asset, public ISelectableItem<int>, public IBuyableItem {
 public:
  static constexpr const char* PFormat = "gun_available_{0}";

  std::string weaponName;
  engine::AssetRef<engine::render::Sprite> weaponPicture;
  engine::AssetRef<engine::render::Sprite> weaponHudPicture;
  engine::AssetRef<engine::render::Sprite> weaponQuickUsePicture;
  std::string weaponType = "Primary";
  std::vector<int> canFitIntoSlots{0};
  int levelToUnlockAt = -1;
  engine::AssetRef<engine::render::Sprite> unlockImage;
  engine::TemplateRef firstPersonPrefab;
  engine::TemplateRef thirdPersonPrefab;
  engine::TemplateRef dropPrefab;
  std::string thirdPersonAnimType = "Rifle";
  float drawTime = 0.5f;
  float putawayTime = 0.5f;
  int deathSoundCategory = 0;
  int id = 0;
  int cost = 0;
  game::LockType type = game::LockType::NONE;

  template <class V>
  void Fields(V& v) {
    v("weaponName", weaponName);
    v("weaponPicture", weaponPicture);
    v("weaponHudPicture", weaponHudPicture);
    v("weaponQuickUsePicture", weaponQuickUsePicture);
    v("weaponType", weaponType);
    v("canFitIntoSlots", canFitIntoSlots);
    v("levelToUnlockAt", levelToUnlockAt);
    v("unlockImage", unlockImage);
    v("firstPersonPrefab", firstPersonPrefab);
    v("thirdPersonPrefab", thirdPersonPrefab);
    v("dropPrefab", dropPrefab);
    v("thirdPersonAnimType", thirdPersonAnimType);
    v("drawTime", drawTime);
    v("putawayTime", putawayTime);
    v("deathSoundCategory", deathSoundCategory);
    v("id", id);
    v("cost", cost);
    v("type", type);
  }

  // --- Garage item ----------------------------------------------------------------------------
  int ID() const override { return id; }
  std::string Name() const override { return weaponName; }
  const engine::render::Sprite* Sprite() const override { return weaponPicture.get(); }
  game::Team Team() const override { return game::Team::Default; }
  game::LockType LockType() const override { return type; }
  // True unless the saved flag under the hashed "gun_available_{weaponName}" is exactly 1.
  bool Locked() const override;
  // Stores the flag 1 and saves the progress record.
  void Unlock() override;
  int Cost() const override { return cost; }

  // --- Weapon behaviour, in slot order ------------------------------------------------------------
  virtual bool SupportsCustomization() { return true; }
  virtual bool CanBeSelected(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual bool SupportsQuickUse(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual bool QuickUseSkipsPutaway(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual float BeginQuickUse(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual float EndQuickUse(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void EndQuickUseAfter(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual float BeginQuickUseOthers(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual float EndQuickUseOthers(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void EndQuickUseAfterOthers(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual bool WaitForQuickUseButtonRelease() { return true; }
  virtual void CalculateWeaponUpdate(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void CalculateWeaponLateUpdate(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  // Null when the weapon has no HUD line.
  virtual std::unique_ptr<WeaponDisplayData> GetWeaponDisplayData(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual std::unique_ptr<WeaponQuickUseDisplayData> GetWeaponQuickUseDisplayData(Qek_PlayerBehaviour& pb,
                                                                                   QekRuntimeData* rd);
  virtual void CalculateWeaponUpdateOthers(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void CalculateWeaponLateUpdateOthers(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  // `id`: 0 idle, 1 walking, 2 running; `speed` the walk animation speed.
  virtual void AnimateWeapon(Qek_PlayerBehaviour& pb, QekRuntimeData* rd, int id, float speed);
  virtual void FallDownEffect(Qek_PlayerBehaviour& pb, QekRuntimeData* rd, bool wasFallDamageApplied);
  virtual void OnControllerColliderHitCallback(Qek_PlayerBehaviour& pb, QekRuntimeData* rd,
                                               const engine::physics::ControllerColliderHit& hit);
  virtual void DrawWeapon(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void PutawayWeapon(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void PutawayWeaponHide(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void DrawWeaponOthers(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void PutawayWeaponOthers(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void PutawayWeaponHideOthers(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  // Called with the catalogue id before every set-up.
  virtual void SetupValues(int id);
  // The local record with the first-person objects; null where the weapon makes none.
  virtual std::unique_ptr<Qek_WeaponRuntimeData> SetupFirstPerson(Qek_PlayerBehaviour& pb);
  // `ws` is this asset when it is a firearm, else null.
  virtual void SetupThirdPerson(Qek_PlayerBehaviour& pb, Qek_WeaponBase* ws, QekRuntimeData* rd);
  virtual std::unique_ptr<Qek_WeaponRuntimeData> SetupThirdPersonOthers(Qek_PlayerBehaviour& pb, Qek_WeaponBase* ws);
  virtual void FirstThirdPersonChanged(Qek_PlayerBehaviour& pb, Qek_GameInformation::Perspective perspective,
                                       QekRuntimeData* rd);
  virtual void ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                             const engine::net::MessageInfo& info, QekRuntimeData* rd);
  virtual void NetworkSemiRPCReceived(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void NetworkBoltActionRPCReceived(Qek_PlayerBehaviour& pb, QekRuntimeData* rd, int state);
  virtual void NetworkBurstRPCReceived(Qek_PlayerBehaviour& pb, QekRuntimeData* rd, int burstLength);
  virtual void NetworkReloadRPCReceived(Qek_PlayerBehaviour& pb, bool isEmpty, QekRuntimeData* rd);
  virtual void NetworkProceduralReloadRPCReceived(Qek_PlayerBehaviour& pb, int stage, QekRuntimeData* rd);
  virtual void NetworkPhysicalBulletFired(Qek_PlayerBehaviour& pb, engine::Vector3 pos, engine::Vector3 dir,
                                          QekRuntimeData* rd);
  virtual void NetworkMeleeChargeRPCReceived(Qek_PlayerBehaviour& pb, QekRuntimeData* rd, int id, int slot);
  virtual void NetworkMeleeStabRPCReceived(Qek_PlayerBehaviour& pb, QekRuntimeData* rd, int state, int slot);
  virtual void NetworkGrenadePullPinRPCReceived(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void NetworkGrenadeThrowRPCReceived(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual bool IsWeaponAiming(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual bool ForceIntoFirstPerson(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual float AimInTime(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual float SpeedMultiplier(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual float Sensitivity(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual WeaponIKValues GetIK(Qek_PlayerBehaviour& pb, engine::anim::Animator* animator, QekRuntimeData* rd);
  virtual WeaponStats GetStats();
  virtual bool SupportsStats() { return true; }
  // 0 ready, 1 magazine empty with reserve, 2 all empty.
  virtual int WeaponState(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual int GetWeaponType(Qek_PlayerBehaviour& pb, QekRuntimeData* rd);
  virtual void OnAmmoPickup(Qek_PlayerBehaviour& pb, Qek_AmmoPickup* pickup, QekRuntimeData* rd);

  // --- Not virtual ----------------------------------------------------------------------------
  // Whether `level` reaches levelToUnlockAt.
  bool IsWeaponUnlocked(int level) const { return level >= levelToUnlockAt; }

  // The hashed save key of the unlock flag.
  std::string UnlockKey() const;
};

}  // namespace game

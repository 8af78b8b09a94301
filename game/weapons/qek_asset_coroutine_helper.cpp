/*
 * Registers one routine host per device and supplies the timed rotation kick and the hit marker
 * call. CreationStep puts the host into a device-local slot, and instance() reads it back from
 * there.
 */
#include "game/weapons/qek_asset_coroutine_helper.h"

#include "engine/core/device.h"
#include "game/match/kz_ui_manager.h"

namespace game {

namespace {
// The host created last on this device.
struct HostSlot {
  engine::Ref<Qek_AssetCoroutineHelper> host;
};
}  // namespace

Qek_AssetCoroutineHelper* Qek_AssetCoroutineHelper::instance() {
  return engine::DeviceLocal<HostSlot>::Current().host.get();
}

void Qek_AssetCoroutineHelper::CreationStep() { engine::DeviceLocal<HostSlot>::Current().host = this; }

// A kick running on this host stops where it is; its transform keeps the rotation set last.
void Qek_AssetCoroutineHelper::DisableStep() { StopAllRoutines(); }

engine::Routine Qek_AssetCoroutineHelper::Kick(engine::Ref<engine::Transform> transform, engine::Vector3 targetEuler,
                                               float time) {
  if (transform.get() == nullptr) co_return;
  const engine::Quaternion start = transform->localRotation();
  const engine::Quaternion end = start * engine::Quaternion::Euler(targetEuler);
  // A kick of no length ends at once, also at time scale 0 (no 0 x infinity).
  const bool instant = !(time > 0.0f);
  // A time of 0.1 gives a rate of 10, so a frame of 0.02 seconds moves t by 0.2.
  const float rate = instant ? 0.0f : 1.0f / time;
  float t = 0.0f;
  while (transform.get() != nullptr && t < 1.0f) {
    t = instant ? 1.0f : t + static_cast<float>(engine::Device::Current()->time().dt) * rate;
    if (t > 1.0f) t = 1.0f;
    transform->SetLocalRotation(t >= 1.0f ? end : engine::Quaternion::Slerp(start, end, t));
    // Leaves at once, so the routine does not wait one more frame after landing.
    if (t >= 1.0f) break;
    co_await engine::NextFrame{};
  }
}

void Qek_AssetCoroutineHelper::DisplayHitmarker(Qek_PlayerBehaviour& pb) {
  (void)pb;
  if (kz_UIManager* ui = kz_UIManager::Instance()) ui->DisplayHitmarker();
}

}  // namespace game

/*
 * Reacts to colliders entering and leaving three kinds of trigger volume. The out-of-map volume
 * lists each player hub that enters with its remaining time, counts that down every frame and
 * drops the entry on exit. The water volume gives entering rigidbody objects a buoyancy component
 * and destroys it when they leave. The camera volume keeps no list and passes its contacts to the
 * movement settings object of its hub.
 */
#include "game/players/qek_trigger_zones.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "game/players/human_player.h"

namespace game {

namespace {

// The hub on the root object of a collider, or null.
Qek_PlayerBehaviour* HubOf(const engine::Ref<engine::physics::Collider>& other) {
  if (!other) return nullptr;
  // Looks on the root, so a collider on any child object of a player resolves to the same hub.
  return other->transform().root().gameObject().GetComponent<Qek_PlayerBehaviour>();
}

}  // namespace

// --- Out of the map ----------------------------------------------------------------------------

void Qek_OutOfMapTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  Qek_PlayerBehaviour* hub = HubOf(other);
  if (hub == nullptr) return;
  const engine::Ref<Qek_PlayerBehaviour> ref(hub);
  // One entry per hub: a further collider of a listed player does not restart the countdown.
  const bool listed = std::any_of(playersOutOfMap.begin(), playersOutOfMap.end(),
                                  [&](const OutOfMapPlayer& p) { return p.pb == ref; });
  if (!listed) playersOutOfMap.push_back({ref, timeUntilDeath});
}

void Qek_OutOfMapTrigger::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  // Runs before the hub lookup, so entries of destroyed hubs go even when the leaving collider
  // belongs to no player.
  std::erase_if(playersOutOfMap, [](const OutOfMapPlayer& p) { return !p.pb; });
  Qek_PlayerBehaviour* hub = HubOf(other);
  if (hub == nullptr) return;
  const engine::Ref<Qek_PlayerBehaviour> ref(hub);
  auto it = std::find_if(playersOutOfMap.begin(), playersOutOfMap.end(),
                         [&](const OutOfMapPlayer& p) { return p.pb == ref; });
  if (it != playersOutOfMap.end()) playersOutOfMap.erase(it);
}

void Qek_OutOfMapTrigger::FrameStep() {
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  // Runs backwards because erasing entry i shifts only the entries after it, which are already
  // done.
  for (std::size_t i = playersOutOfMap.size(); i-- > 0;) {
    OutOfMapPlayer& entry = playersOutOfMap[i];
    if (!entry.pb) {
      playersOutOfMap.erase(playersOutOfMap.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // The countdown stops at 0; nothing follows it.
    if (entry.timeLeft > 0.0f) entry.timeLeft = std::max(0.0f, entry.timeLeft - dt);
  }
}

// --- Water -----------------------------------------------------------------------------------

void Qek_SwimmingTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  if (!enableBouyancyForEnteringRigidbodies || !other || !col) return;
  if (other->attachedRigidbody() == nullptr) return;
  engine::GameObject& object = other->gameObject();
  // An object that already has buoyancy keeps its component and water height.
  if (object.GetComponent<engine::physics::Buoyancy>() != nullptr) return;
  // Clamping a point infinitely high to the bounds yields their upper face: a volume spanning y -2
  // to 3 gives 3.
  const engine::Vector3 at = transform().position();
  auto* buoyancy = object.AddComponent<engine::physics::Buoyancy>();
  // The top of the water volume.
  buoyancy->waterHeight = col->bounds().ClosestPoint({at.x, engine::Mathf::Infinity, at.z}).y;
}

void Qek_SwimmingTrigger::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  if (!enableBouyancyForEnteringRigidbodies || !other || other->attachedRigidbody() == nullptr) return;
  if (auto* buoyancy = other->gameObject().GetComponent<engine::physics::Buoyancy>()) engine::Destroy(buoyancy);
}

// --- Camera contacts ---------------------------------------------------------------------------

void Qek_CameraTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  if (!pb || !other) return;
  // The settings object is shared between players, so the hub goes along to identify whose contact
  // this is.
  if (Qek_MovementBase* movement = pb->movement.get()) movement->OnCameraTriggerEnterRelay(*pb, *other);
}

void Qek_CameraTrigger::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  if (!pb || !other) return;
  if (Qek_MovementBase* movement = pb->movement.get()) movement->OnCameraTriggerExitRelay(*pb, *other);
}

}  // namespace game

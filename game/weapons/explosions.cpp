/*
 * Runs the explosions and the camera shake. The frag explosion reduces the colliders in its radius
 * to one hit per player and per enemy car, with damage that changes with distance, and only on the
 * shooter's client. The blinding one pushes rigid bodies as soon as it starts and leaves a routine
 * waiting on those marked for it. Both play their effects on start and remove their object
 * liveTime after Explode. The shake stands apart: overlapping calls feed one running routine.
 */
#include "game/weapons/explosions.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/device.h"
#include "engine/net/client.h"
#include "game/cars/car_health.h"
#include "game/foundation/game_data.h"
#include "game/foundation/team.h"
#include "game/players/human_player.h"
#include "game/players/input_managers.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/impacts.h"

namespace game {

namespace {

using engine::Vector3;
using engine::physics::Collider;
using engine::physics::Physics;
using engine::physics::QueryTriggerInteraction;

float Dt() { return static_cast<float>(engine::Device::Current()->time().dt); }

// Whether a collider of `mask` lies between `from` and `to`; `target` itself does not count.
bool Shielded(Vector3 from, Vector3 to, int mask, const Collider* target = nullptr) {
  engine::physics::RaycastHit hit;
  if (!Physics::Linecast(from, to, hit, mask)) return false;
  // The line may end on the target's own surface, so a hit on it means a clear view. Without a
  // target, a hit on anything in the mask shields.
  return hit.collider.get() != target;
}

// What the explosion at `centre` reaches: every collider within `radius` on `layers`,
// triggers included.
std::vector<Collider*> InRange(Vector3 centre, float radius, int layers) {
  return Physics::OverlapSphere(centre, radius, layers, QueryTriggerInteraction::Collide);
}

// The nearest hitbox in range of one player.
struct Nearest {
  Qek_PlayerDamageMultiplier* hitbox = nullptr;
  float distance = 0.0f;
};

// Looks only at the topmost object of the hierarchy, so a player parented under something else is
// not found through his hitboxes.
Qek_PlayerBehaviour* HubOf(const Collider& collider) {
  return collider.transform().root().gameObject().GetComponent<Qek_PlayerBehaviour>();
}

}  // namespace

void ExplosionShow::Play() {
  if (source && !clips.empty()) {
    // The pick indexes the list directly, so it must stay below the size: 3 clips allow 0 to 2.
    const int pick = engine::Device::Current()->random().Range(0, static_cast<int>(clips.size()));
    source->SetClip(clips[static_cast<std::size_t>(pick)].get());
    source->Play();
  }
  if (system) system->Play(true);
}

// Points a clone at its own audio source and particles instead of the original's. The clips are
// not remapped.
void ExplosionShow::Remap(const engine::CloneMap& map) {
  source = map.Map(source);
  system = map.Map(system);
}

// --- Frag explosion -------------------------------------------------------------------------

void Qek_Explosion::StartStep() { show.Play(); }

void Qek_Explosion::ClonedStep(const engine::CloneMap& map) {
  Behaviour::ClonedStep(map);
  show.Remap(map);
}

void Qek_Explosion::Explode(bool doDamage, int idWhoShot, int gunID) {
  const int local = engine::net::Client::Current().localActor();
  // Without the actor test, each client that runs this explosion would deal the damage again. It
  // also makes the local team below the shooter's team.
  if (doDamage && idWhoShot == local) {
    const Vector3 centre = transform().position();
    // Players are collected first: each is hurt once, by his nearest hitbox in range.
    std::unordered_map<Qek_PlayerBehaviour*, Nearest> players;
    // Keeps the order in which players were found, since iterating a map keyed by pointers gives
    // no dependable order.
    std::vector<Qek_PlayerBehaviour*> order;
    std::unordered_set<const engine::Transform*> cars;
    const Team myTeam = GameData::Team();
    const std::string enemyCarTag = myTeam == Team::Police ? "Gang" : "Police";
    for (Collider* collider : InRange(centre, radius, layers)) {
      auto* hitbox = collider->GetComponent<Qek_PlayerDamageMultiplier>();
      if (hitbox != nullptr) {
        Qek_PlayerBehaviour* victim = HubOf(*collider);
        if (victim == nullptr) continue;
        const float distance = Vector3::Distance(centre, collider->transform().position());
        // An existing entry is left as it is, so only a closer hitbox replaces it. Hitboxes at 4,
        // 2.5 and 3 leave 2.5 stored, and the victim is in the order list once.
        auto [it, added] = players.try_emplace(victim, Nearest{hitbox, distance});
        if (added) {
          order.push_back(victim);
        } else if (distance < it->second.distance) {
          it->second = Nearest{hitbox, distance};
        }
      } else if (ZelInputManager::CheckCar(*collider, enemyCarTag) &&
                 cars.insert(&collider->transform().root()).second) {
        // An enemy car is hurt once, by its first collider in range, and always as by a grenade.
        if (CarHealth* health = collider->GetComponentInParent<CarHealth>()) {
          const float distance = Vector3::Distance(centre, collider->transform().position());
          // Half the radius gives the midpoint: with maxDamage 100, minDamage 20, radius 10 and
          // distance 5 the result is 60. Cover is not tested for cars, only for players.
          const float dmg = engine::Mathf::SmoothStep(maxDamage, minDamage, distance / radius);
          health->Damage(static_cast<int>(std::floor(dmg)), local, DamageType::Grenade);
        }
      }
    }
    for (Qek_PlayerBehaviour* victim : order) {
      const Nearest& nearest = players[victim];
      HumanPlayer* player = victim->Player();
      // Teammates take no damage, and a hub that has no player behind it yet is passed over.
      if (player == nullptr || player->team == myTeam) continue;
      // A body without its camera node is judged at the hitbox itself.
      const engine::Transform* eye = victim->playerCameraTransform.get();
      const Vector3 target = eye != nullptr ? eye->position() : nearest.hitbox->transform().position();
      if (Shielded(centre, target, linecastLayers)) continue;
      // The distance runs to the hitbox's origin, not its surface, so a large collider can be in
      // range with a ratio above 1.
      const float dmg = engine::Mathf::SmoothStep(maxDamage, minDamage, nearest.distance / radius);
      victim->LocalDamage(dmg, gunID, centre, nearest.hitbox->transform().position() - centre, ragdollForce, centre,
                          nearest.hitbox->ragdollId, idWhoShot);
    }
  }
  // Outside the damage branch, so the object also goes on clients that deal none.
  engine::Destroy(gameObject(), liveTime);
}

// --- Blinding explosion ---------------------------------------------------------------------

void Qek_ExplosionRigidbody::ClonedStep(const engine::CloneMap& map) {
  Behaviour::ClonedStep(map);
  body = map.Map(body);
}

void Qek_FlashbangExplosion::ClonedStep(const engine::CloneMap& map) {
  Behaviour::ClonedStep(map);
  show.Remap(map);
}

void Qek_FlashbangExplosion::StartStep() {
  show.Play();
  const Vector3 centre = transform().position();
  for (Collider* collider : InRange(centre, radius, layers)) {
    engine::physics::Rigidbody* body = collider->attachedRigidbody();
    // The collider is passed as the target because the line ends at it and would otherwise count
    // it as its own cover.
    if (body == nullptr || Shielded(centre, collider->transform().position(), linecastLayers, collider)) continue;
    auto* waits = body->GetComponent<Qek_ExplosionRigidbody>();
    if (waits == nullptr) waits = collider->GetComponent<Qek_ExplosionRigidbody>();
    if (waits != nullptr) {
      StartRoutine(ApplyExplosionForceNetworked(engine::Ref<Qek_ExplosionRigidbody>(waits), ragdollForce, centre,
                                                radius));
    } else {
      body->AddExplosionForce(ragdollForce, centre, radius);
    }
  }
}

// The reference is taken by value, so it lives in the coroutine's frame across the waits. A body
// that is not kinematic is pushed at once; one still kinematic after about a second gets no push,
// since forces do not move kinematic bodies.
engine::Routine Qek_FlashbangExplosion::ApplyExplosionForceNetworked(engine::Ref<Qek_ExplosionRigidbody> body,
                                                                      float explosionForce, Vector3 explosionPosition,
                                                                      float explosionRadius) {
  // Tests both references on each pass, so the wait ends early if either becomes empty.
  const auto kinematic = [&] { return body && body->body && body->body->isKinematic(); };
  float waited = 0.0f;
  while (kinematic() && waited < 1.0f) {
    co_await engine::NextFrame{};
    waited += Dt();
  }
  if (body && body->body && !body->body->isKinematic()) {
    body->body->AddExplosionForce(explosionForce, explosionPosition, explosionRadius);
  }
}

void Qek_FlashbangExplosion::Explode(bool /*doDamage*/, int /*idWhoShot*/, int /*gunID*/) {
  // The enemy test and the hit marker belong to the shooter framework's match controller, which
  // no scene of the team match holds: without it no player counts as an enemy, so nobody is
  // blinded and no marker shows.
  engine::Destroy(gameObject(), liveTime);
}

// --- Camera shake ---------------------------------------------------------------------------

void Qek_CameraShake::ShakeCamera(float amount, float duration) {
  shakeAmount += amount;
  shakeDuration += duration;
  // The fade restarts from the sums. A shake of amount 4 and duration 1 that has faded to 2 and
  // 0.5 becomes 6 and 1.5 after another call with 4 and 1, and its percentage returns to 1.
  startAmount = shakeAmount;
  startDuration = shakeDuration;
  gameObject().SetActive(true);
  // A running routine picks up the new values from the fields; a second one would shrink the
  // duration twice per frame.
  if (!isRunning) StartRoutine(Shake());
}

engine::Routine Qek_CameraShake::Shake() {
  isRunning = true;
  while (shakeDuration > 0.01f) {
    const Vector3 offset = engine::Device::Current()->random().insideUnitSphere();
    const float amount = shakeAmount;
    // The divisor cannot be zero here: the loop needs a duration above 0.01, and startDuration is
    // at least as large.
    shakePercentage = shakeDuration / startDuration;
    shakeAmount = shakePercentage * startAmount;
    const float dt = Dt();
    // Takes off a share of what is left, not a fixed step, so the duration is no count of seconds:
    // from 1 it needs roughly 4.6 seconds to reach 0.01.
    shakeDuration = engine::Mathf::Lerp(shakeDuration, 0.0f, dt);
    engine::Transform& t = transform();
    if (t.parent() != nullptr) {
      const engine::Quaternion target = engine::Quaternion::Euler(offset.x * amount, offset.y * amount, 0.0f);
      // This overwrites the local rotation, so the view direction has to come from the parent.
      // Without a parent nothing is turned, though the shake still runs down.
      t.SetLocalRotation(smooth ? engine::Quaternion::Slerp(t.localRotation(), target, dt * smoothAmount) : target);
    }
    co_await engine::NextFrame{};
  }
  // Clears the last random tilt, which would otherwise stay on the camera.
  if (transform().parent() != nullptr) transform().SetLocalRotation(engine::Quaternion::identity);
  isRunning = false;
}

}  // namespace game

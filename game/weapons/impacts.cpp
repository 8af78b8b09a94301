/*
 * Turns hits into pooled effects, bullet marks and shell sounds. A ray hit on this device enters
 * through Impact, is shown here first and is then sent to the other devices with its material
 * number. The sign of that number picks the path: negative leads to a body effect, zero or more to
 * a surface effect and a mark, both found by the same index. Marks, timed effects and shells each
 * schedule their own return to PrefabPool.
 */
#include "game/weapons/impacts.h"

#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/view.h"
#include "game/foundation/prefab_pool.h"
#include "game/match/kz_game_controller.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"

namespace game {

namespace {

// Whether this device has already logged a material number the processor lacks.
struct MissingMaterialLog {
  // One flag serves all numbers: once a missing 7 is logged, a missing 9 stays silent on this
  // device.
  bool logged = false;
};

engine::Random& DeviceRandom() { return engine::Device::Current()->random(); }

// A uniformly chosen entry of a list that may be empty (then none).
template <class T>
const T* PickFrom(const std::vector<T>& list) {
  if (list.empty()) return nullptr;
  // The index must stay within 0 to size - 1, so this counts on the integer Range leaving out its
  // upper bound.
  return &list[static_cast<std::size_t>(DeviceRandom().Range(0, static_cast<int>(list.size())))];
}

}  // namespace

void Qek_SimpleImpactProcessor::ProcessImpact(engine::Vector3 pos, engine::Vector3 normal, int materialType,
                                              engine::Transform* parent) {
  // Both lists must cover the number: with three effects and two mark lists, number 2 shows
  // nothing at all, not even its effect.
  const bool covered = materialType >= 0 && static_cast<std::size_t>(materialType) < impactParticles.size() &&
                       static_cast<std::size_t>(materialType) < bulletMarksMaterials.size();
  if (!covered) {
    bool& logged = engine::DeviceLocal<MissingMaterialLog>::Current().logged;
    if (!logged) {
      logged = true;
      engine::Log::Warning("Qek_SimpleImpactProcessor: no effect for material " + std::to_string(materialType) +
                           "; the hit is not shown");
    }
    return;
  }
  const auto index = static_cast<std::size_t>(materialType);
  const engine::Quaternion rotation = engine::Quaternion::FromToRotation(engine::Vector3::up, normal);
  PrefabPool::Instantiate(impactParticles[index], pos, rotation, parent);
  // The offset lifts the mark off the surface along the normal, while the effect stays at the hit
  // point itself.
  engine::GameObject* mark =
      PrefabPool::Instantiate(bulletMarksPrefab, pos + normal * bulletMarksNormalOffset, rotation, parent);
  if (mark == nullptr) return;
  auto* marks = mark->GetComponent<Qek_BulletMarks>();
  const engine::AssetRef<engine::render::Material>* material = PickFrom(bulletMarksMaterials[index].materials);
  if (marks != nullptr) {
    // An empty material list still leads to this call, with null, because SetMaterial is also what
    // schedules the mark's return.
    marks->SetMaterial(material != nullptr ? engine::render::Material::Find(material->refName()) : nullptr,
                       bulletMarksLifetime);
  }
}

void Qek_SimpleImpactProcessor::ProcessEnemyImpact(engine::Vector3 pos, engine::Vector3 normal) {
  const engine::TemplateRef* effect = PickFrom(enemyImpactParticles);
  if (effect == nullptr) return;
  // With no parent the effect stays where the body was hit and does not follow it.
  PrefabPool::Instantiate(*effect, pos, engine::Quaternion::FromToRotation(engine::Vector3::up, normal), nullptr);
}

int Qek_SimpleImpactProcessor::ProcessAnyImpact(engine::Vector3 pos, engine::Vector3 normal,
                                                const engine::physics::Collider* collider,
                                                engine::Transform* parentObject) {
  const int materialType =
      static_cast<int>(ImpactTag::TypeValue(collider != nullptr ? collider->GetComponent<ImpactTag>() : nullptr));
  if (materialType < 0) {
    ProcessEnemyImpact(pos, normal);
  } else {
    ProcessImpact(pos, normal, materialType, parentObject);
  }
  return materialType;
}

void Qek_SimpleImpactProcessor::Impact(Qek_PlayerBehaviour& pb, const engine::physics::RaycastHit& hit) {
  kz_GameController* controller = kz_GameController::Instance();
  Qek_ImpactParticleProcessor* processor = controller != nullptr ? controller->impactProcessor.get() : nullptr;
  if (processor == nullptr || !hit.collider) return;
  // The number returned here is what gets sent, so the other devices need neither the collider nor
  // its tag.
  const int materialType = processor->ProcessAnyImpact(hit.point, hit.normal, hit.collider.get(), hit.transform.get());
  engine::net::NetView* view = pb.NetworkView();
  if (view == nullptr) return;
  view->Call(weapons_calls::kWeaponRaycastHit, engine::net::CallOptions(engine::net::Target::Others), hit.point,
             hit.normal, static_cast<std::int32_t>(materialType));
}

void Qek_BulletMarks::SetMaterial(std::shared_ptr<engine::render::Material> material, float lifeTime) {
  engine::Transform& t = transform();
  // ProcessImpact has turned the mark's up axis onto the surface normal, so this spin varies the
  // look of repeated marks without tilting them.
  t.Rotate(engine::Vector3::up, DeviceRandom().Range(0.0f, 360.0f), engine::Space::Self);
  if (bulletMarksRenderer) bulletMarksRenderer->SetSharedMaterial(std::move(material));
  t.SetLocalScale(engine::Vector3::one);
  PrefabPool::Destroy(gameObject(), lifeTime);
}

void Qek_BulletMarks::ClonedStep(const engine::CloneMap& map) {
  Behaviour::ClonedStep(map);
  // Without the mapping the clone would go on naming the renderer of the object it was copied
  // from.
  bulletMarksRenderer = map.Map(bulletMarksRenderer);
}

void Qek_DestroyTimed::EnableStep() { PrefabPool::Destroy(gameObject(), destroyAfter); }

void Qek_WeaponShell::EnableStep() {
  // Delayed calls outlive a disable: only this take's return may stay pending.
  CancelInvoke(weapons_calls::kDestoyByPool);
  Invoke(weapons_calls::kDestoyByPool, lifeTime);
}

void Qek_WeaponShell::DestoyByPool() { PrefabPool::Destroy(gameObject()); }

void Qek_WeaponShell::CollisionEnterStep(const engine::physics::Collision& collision) {
  // The threshold itself is silent: at 2.0 a landing at exactly 2 m/s makes no sound.
  if (impactSounds.empty() || !(collision.relativeVelocity.magnitude() > impactSoundThreshold)) return;
  auto* source = GetComponent<engine::audio::AudioSource>();
  const engine::AssetRef<engine::audio::AudioClip>* clip = PickFrom(impactSounds);
  if (source != nullptr && clip != nullptr) source->PlayOneShot(clip->get());
}

}  // namespace game

// The controller's collision damage: the set-up on creation, the collision handler (event,
// sparks, dents, crash sound), the dent of one mesh and the gradual repair.

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/template.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_create_audio_source.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

namespace {

using engine::Vector3;
using engine::render::Mesh;
using engine::render::MeshFilter;
using engine::render::ParticleSystem;

constexpr float kDentScale = 1.0f / 50.0f;   // impact (m/s) to dent offset
constexpr float kNoiseScale = 1.0f / 500.0f;  // of randomizeVertices

// Writes the working vertices into the mesh with its normals and bounds.
void WriteBack(Mesh& mesh, const std::vector<Vector3>& vertices) {
  mesh.SetVertices(vertices);
  // Normals and bounds are derived from the vertices, so both must follow SetVertices; old ones
  // would light and cull the mesh by its former shape.
  mesh.RecalculateNormals();
  mesh.RecalculateBounds();
}

}  // namespace

void Tyx_CarControllerV3::DamageSetUp() {
  // A list filled beforehand is kept as it is; the wheel exclusion applies only to the automatic
  // search.
  if (deformableMeshFilters.empty()) {
    const engine::Transform* wheels[] = {FrontLeftWheelTransform.get(), FrontRightWheelTransform.get(),
                                         RearLeftWheelTransform.get(), RearRightWheelTransform.get()};
    for (MeshFilter* filter : GetComponentsInChildren<MeshFilter>(true)) {
      bool underWheel = false;
      for (const engine::Transform* wheel : wheels) {
        if (wheel != nullptr && filter->transform().IsChildOf(*wheel)) underWheel = true;
      }
      if (!underWheel) deformableMeshFilters.emplace_back(filter);
    }
  }
  // Must follow the filling of the list, since the shape data is matched to it by index.
  LoadOriginalMeshData();

  const engine::TemplateRef& sparks = TyxSettings().contactParticles;
  if (!sparks.valid()) return;
  engine::Transform* holder = allContactParticles ? &allContactParticles->transform() : &transform();
  for (int i = 0; i < maximumContactSparkle; ++i) {
    engine::GameObject* copy = engine::Instantiate(sparks, transform().position(), transform().rotation(), holder);
    if (copy == nullptr) continue;
    ParticleSystem* system = copy->GetComponent<ParticleSystem>();
    if (system == nullptr) continue;
    // The sparks wait silently until CollisionParticles switches their emission on.
    system->emission().enabled = false;
    contactSparkeList.emplace_back(system);
  }
}

void Tyx_CarControllerV3::LoadOriginalMeshData() {
  // Null filters keep an empty entry, so index i means the same mesh in both lists. The shape
  // found now becomes the undamaged one: a call after a dent would make that dent the target of
  // Repair.
  originalMeshData.assign(deformableMeshFilters.size(), {});
  for (std::size_t i = 0; i < deformableMeshFilters.size(); ++i) {
    MeshFilter* filter = deformableMeshFilters[i].get();
    if (filter == nullptr) continue;
    // The first mesh() read makes this car's own copy: only it is dented.
    const std::vector<Vector3>& vertices = filter->mesh()->vertices();
    originalMeshData[i].meshVerts = vertices;
    originalMeshData[i].working = vertices;
  }
}

void Tyx_CarControllerV3::CollisionEnterStep(const engine::physics::Collision& collision) {
  // This first gate uses the full relative speed and also guarantees that front() below has a
  // contact to return.
  if (collision.contacts.empty() || collision.relativeVelocity.magnitude() < minimumCollisionForce) return;

  // The event comes before the damage switch and the layer filter, so listeners hear of hits that
  // cause no damage.
  if (OnTyxPlayerCollision().HasListeners()) {
    Tyx_SceneManager* registry = Tyx_SceneManager::Instance();
    if (registry != nullptr && registry->activePlayerVehicle.get() == this) OnTyxPlayerCollision().Raise(this, collision);
  }

  if (!useDamage) return;
  const engine::GameObject* other = collision.gameObject.get();
  const int layer = other != nullptr ? other->layer() : 0;
  // The range test comes first because shifting by a negative count or by 32 is undefined. Layer
  // 8, for example, needs bit 256 in damageFilter.
  if (layer < 0 || layer >= 32 || (damageFilter & (1 << layer)) == 0) return;

  const engine::physics::ContactPoint& first = collision.contacts.front();
  // Sparks need only the first gate and the filter; a glancing hit can spark and sound without
  // denting.
  CollisionParticles(first.point);

  // Hits from above or below count less; a square hit counts fully.
  const Vector3 impact = collision.relativeVelocity * (1.0f - std::abs(Vector3::Dot(transform().up(), first.normal)));
  const float cos = std::abs(Vector3::Dot(first.normal, impact.normalized()));
  // Only the part of the impact along the normal counts. At 10 m/s against a level normal 60
  // degrees off, cos is 0.5 and 5 must reach the minimum.
  if (impact.magnitude() * cos >= minimumCollisionForce) {
    repaired = false;
    // Kept in the car's own axes for DeformMesh. An impact of 10 m/s with a multiplier of 1 gives
    // an offset of 0.2.
    localVector = transform().InverseTransformDirection(impact) * (damageMultiplier * kDentScale);
    // The list may have changed size since set-up; without fresh data the index below could run
    // past the end.
    if (originalMeshData.size() != deformableMeshFilters.size()) LoadOriginalMeshData();
    for (std::size_t i = 0; i < deformableMeshFilters.size(); ++i) {
      MeshFilter* filter = deformableMeshFilters[i].get();
      if (filter == nullptr) continue;
      DeformMesh(*filter->mesh(), originalMeshData[i], collision, cos, filter->transform(), rot);
    }
  }

  const Tyx_Settings& settings = TyxSettings();
  if (settings.crashClips.empty()) return;
  const engine::Transform* parent = transform().parent();
  const engine::physics::Collider* own = first.thisCollider.get();
  // A hit taken by a collider on the parent object itself makes no crash sound.
  if (parent != nullptr && own != nullptr && &own->gameObject() == &parent->gameObject()) return;
  engine::audio::AudioClip* clip = engine::Device::Current()->random().Pick(settings.crashClips).get();
  crashSound = Tyx_CreateAudioSource::NewAudioSource(gameObject(), kCrashSoundName, 5.0f, 20.0f,
                                                     settings.maxCrashSoundVolume, clip, false, true, true);
}

void Tyx_CarControllerV3::DeformMesh(Mesh& mesh, originalMeshVerts& originalVertices,
                                     const engine::physics::Collision& collision, float cos,
                                     const engine::Transform& meshTransform, const engine::Quaternion& rotation) {
  const std::vector<Vector3>& undamaged = originalVertices.meshVerts;
  std::vector<Vector3>& vertices = originalVertices.working;
  // Starting from the mesh's present shape lets dents from earlier collisions add up; assign
  // reuses the buffer's storage.
  vertices.assign(mesh.vertices().begin(), mesh.vertices().end());
  if (vertices.size() != undamaged.size()) return;  // the mesh was replaced since its shape was taken
  for (const engine::physics::ContactPoint& contact : collision.contacts) {
    const Vector3 point = meshTransform.InverseTransformPoint(contact.point);
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      Vector3& v = vertices[k];
      const float d = (point - v).magnitude();
      // Distance and radius are in the mesh's local space. A radius of 0 skips every vertex, so
      // the division by it below is not reached; the negated test also skips a NaN distance.
      if (!(d < damageRadius)) continue;
      // The noise depends on the vertex position alone, so vertices sharing a position move
      // together and the surface does not tear along seams.
      const Vector3 noise =
          Vector3{std::sin(v.y * 1000.0f), std::sin(v.z * 1000.0f), std::sin(v.x * 100.0f)}.normalized() *
          (randomizeVertices * kNoiseScale);
      // The dent fades linearly: radius 0.5 and distance 0.1 give 0.8, so an offset of 0.2 with
      // cos 1 moves the vertex 0.16. The noise does not fade.
      v += rotation * (localVector * ((damageRadius - d) / damageRadius * cos) + noise);
      // The limit is measured from the undamaged vertex, so repeated hits cannot exceed it. With a
      // maximum of 0.5, an offset of 0.8 is shortened to 0.5 in the same direction. Zero or less
      // means no limit.
      if (maximumDamage > 0.0f) {
        const Vector3 offset = v - undamaged[k];
        if (offset.magnitude() > maximumDamage) v = undamaged[k] + offset.normalized() * maximumDamage;
      }
    }
  }
  // Written once after all contacts, since recalculating normals for each would repeat the work.
  WriteBack(mesh, vertices);
}

void Tyx_CarControllerV3::CollisionParticles(Vector3 contactPoint) {
  for (const auto& entry : contactSparkeList) {
    ParticleSystem* sparks = entry.get();
    if (sparks == nullptr) continue;
    if (sparks->isPlaying()) break;
    sparks->transform().SetPosition(contactPoint);
    sparks->emission().enabled = true;
    sparks->Play();
  }
}

void Tyx_CarControllerV3::Repair(float dt) {
  if (repaired || !repairNow) return;
  // Assumed done until a vertex below proves otherwise.
  repaired = true;
  // Each step closes a share of the remaining gap: at 0.2, a gap of 0.10 shrinks to 0.08, then
  // 0.064. It approaches zero without reaching it, hence the minimum distance that ends the
  // repair.
  const float share = dt * kRepairRate;
  for (std::size_t i = 0; i < deformableMeshFilters.size() && i < originalMeshData.size(); ++i) {
    MeshFilter* filter = deformableMeshFilters[i].get();
    if (filter == nullptr) continue;
    Mesh& mesh = *filter->mesh();
    const std::vector<Vector3>& undamaged = originalMeshData[i].meshVerts;
    std::vector<Vector3>& vertices = originalMeshData[i].working;
    vertices.assign(mesh.vertices().begin(), mesh.vertices().end());
    // A replaced mesh has no matching target; skipping it also keeps it from holding the repair
    // open.
    if (vertices.size() != undamaged.size()) continue;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      vertices[k] += (undamaged[k] - vertices[k]) * share;
      if ((vertices[k] - undamaged[k]).magnitude() >= minimumVertDistanceForDamagedMesh) repaired = false;
    }
    WriteBack(mesh, vertices);
  }
  // Clears the request, so a later dent stays until repairNow is set again.
  if (repaired) repairNow = false;
}

}  // namespace game

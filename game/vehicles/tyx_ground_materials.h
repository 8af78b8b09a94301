#pragma once
// Tyx_GroundMaterials: the vehicle layer's table of ground surfaces
// ("Tyx Assets/Tyx_GroundMaterials"), one row per surface with its tyre grip, skid threshold,
// wheel damping, skid effect and skid sound. A wheel finds its row by the physic material of
// the collider under it, compared by identity: level surfaces take the same per-device asset
// the row names. The first row is the fallback for a surface without a row of its own.
//
// Instance() loads it once per device; when the file is missing or unreadable it keeps a
// device-local table with the new-asset defaults (no rows), so callers never meet null.

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"

namespace game {

class Tyx_GroundMaterials : public engine::Asset {
 public:
  static constexpr const char* kResourcePath = "Tyx Assets/Tyx_GroundMaterials";

  using Material = engine::AssetRef<engine::physics::PhysicMaterial>;

  struct GroundMaterialFrictions {
    Material groundMaterial;
    float forwardStiffness = 1.0f;
    float sidewaysStiffness = 1.0f;
    float slip = 0.25f;  // above it the wheel counts as skidding and leaves marks
    float damp = 1.0f;   // wheel damping rate on this surface
    engine::TemplateRef groundParticles;
    engine::AssetRef<engine::audio::AudioClip> groundSound;

    template <class V>
    void Fields(V& v) {
      v("groundMaterial", groundMaterial);
      v("forwardStiffness", forwardStiffness);
      v("sidewaysStiffness", sidewaysStiffness);
      v("slip", slip);
      v("damp", damp);
      v("groundParticles", groundParticles);
      v("groundSound", groundSound);
    }
  };

  std::vector<GroundMaterialFrictions> frictions;
  bool useTerrainSplatMapForGroundFrictions = false;
  Material terrainPhysicMaterial;

  template <class V>
  void Fields(V& v) {
    v("frictions", frictions);
    v("useTerrainSplatMapForGroundFrictions", useTerrainSplatMapForGroundFrictions);
    v("terrainPhysicMaterial", terrainPhysicMaterial);
  }

  // The device's table, loaded on first use; never null on a device.
  static Tyx_GroundMaterials* Instance();
};

}  // namespace game

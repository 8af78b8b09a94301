/*
 * Registers the city levels and builds each one from its layout record. AddLevelScenes pairs each
 * level name with a builder, and the layout is loaded inside that builder. The sections share no
 * handles here; a later one finds earlier objects through the scene being built.
 */
#include "content/match_scenes.h"

#include <string>

#include "content/audio_content.h"
#include "content/vehicle_scenes.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/prefs/json_resource.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace content {

namespace {

using engine::GameObject;

// Each name is both the scene name and the layout's key under "Levels/", so an added level needs a
// layout of the same name.
constexpr const char* kLevels[] = {"City1", "City2"};

// One static box under the whole map: what players, cars and the picture stand on.
void Ground(const LevelLayout& layout) {
  GameObject* ground = GameObject::Create("Ground");
  ground->SetLayer(engine::LayerMask::NameToLayer("Default"));
  // With top 0 and thickness 1 the centre lies at y = -0.5, which leaves the upper face at 0.
  ground->transform().SetPosition(layout.GroundCenter());
  engine::physics::BoxCollider* box = ground->AddComponent<engine::physics::BoxCollider>();
  box->SetSize(layout.GroundSize());
  // The renderer draws a unit cube scaled by a child, so the collider keeps the real size.
  GameObject* look = GameObject::Create("GroundRenderer");
  look->transform().SetParent(&ground->transform(), false);
  look->transform().SetLocalScale(layout.GroundSize());
  look->AddComponent<engine::render::MeshFilter>(engine::render::Mesh::Find("Levels/Cube"));
  look->AddComponent<engine::render::MeshRenderer>()->SetSharedMaterial(engine::render::Material::Find("Levels/Ground"));
}

void BuildLevel(const std::string& name) {
  const LevelLayout* layout = engine::Resources::Load<LevelLayout>("Levels/" + name);
  // Checked before any object is created, so a missing layout adds nothing to the scene.
  if (layout == nullptr) {
    engine::Log::Error("Level '" + name + "': no layout \"Levels/" + name + "\"");
    return;
  }
  Ground(*layout);
  AddVehicleSceneManager();
  AddMatchObjects(*layout, name);
  AddSpectatorObjects();
  // Must follow AddMatchObjects: it searches the scene's roots for that section's controller to
  // hand it the spawn manager, and skips the link silently if none is found.
  AddSpawnPoints(*layout);
  AddRoomObjects();
  AddWeaponObjects();
  AddKillVolumes(*layout);
  AddRadios(*layout);
}

}  // namespace

void AddLevelScenes(engine::AppContent& app) {
  app.AddResourceType("LevelLayout", engine::prefs::JsonResourceType<LevelLayout>());
  for (const char* level : kLevels) {
    const std::string name = level;
    // Captures the name by value, since the loop's string dies with each pass.
    app.AddScene(name, [name] { BuildLevel(name); });
  }
}

}  // namespace content

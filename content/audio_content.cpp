/*
 * Builds the radio as a template, places copies of it in a level, and gives interface controls
 * their sound components. The template is registered under one name and looked up again by that
 * name, so registration has to come before any radio is placed. Interface sounds are independent
 * of the radio and work on whatever object tree the caller passes in.
 */
#include "content/audio_content.h"

#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/ui/widgets.h"
#include "game/foundation/team.h"
#include "game/hud/audio_feedback.h"
#include "game/hud/interactive_music_thumb.h"
#include "game/hud/music_player.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector3;

constexpr const char* kRadioTemplate = "Radio";
constexpr Vector3 kRadioSize{0.4f, 0.25f, 0.15f};
// Beside the spawn point, on the side away from its car place.
constexpr float kRadioOffset = 3.0f;

GameObject* BuildRadio() {
  GameObject* radio = GameObject::Create(kRadioTemplate);
  radio->SetLayer(engine::LayerMask::NameToLayer("Default"));
  radio->AddComponent<engine::physics::BoxCollider>()->SetSize(kRadioSize);
  // The scale sits on this child, not on the root, so the thumb anchor's 0.4 height and 0.5
  // trigger radius are not shrunk with the box.
  GameObject* look = GameObject::Create("RadioRenderer");
  look->transform().SetParent(&radio->transform(), false);
  look->transform().SetLocalScale(kRadioSize);
  look->AddComponent<engine::render::MeshFilter>(engine::render::Mesh::Find("Levels/Cube"));
  look->AddComponent<engine::render::MeshRenderer>()->SetSharedMaterial(engine::render::Material::Find("Levels/Ground"));
  auto* player = radio->AddComponent<game::MusicPlayer>();

  GameObject* anchor = GameObject::Create("RadioThumb");
  anchor->transform().SetParent(&radio->transform(), false);
  anchor->transform().SetLocalPosition({0.0f, 0.4f, 0.0f});
  anchor->SetLayer(engine::LayerMask::NameToLayer("Interactive"));
  // The thumb takes the sphere's radius for its trigger at creation.
  anchor->AddComponent<engine::physics::SphereCollider>()->SetRadius(0.5f);
  auto* thumb = anchor->AddComponent<game::InteractiveMusicThumb>();
  thumb->prefab = engine::TemplateRef("ThumbToggle");
  thumb->buttonSprite = engine::render::Sprite::Find("icon_radio");
  // Ties the toggle to the player built above on the same radio.
  thumb->attachedObject = player;
  return radio;
}

}  // namespace

void AddRadioTemplate(engine::AppContent& app) { app.AddTemplate(kRadioTemplate, BuildRadio); }

// A team without a spawn entry gets no radio.
void AddRadios(const LevelLayout& layout) {
  for (const game::Team team : {game::Team::Police, game::Team::Gang}) {
    for (const SpawnEntry& spawn : layout.spawns) {
      if (spawn.team != team) continue;
      const engine::Quaternion heading = engine::Quaternion::Euler(0.0f, spawn.yaw, 0.0f);
      // The offset turns with the spawn's yaw, and half the box height rests its base at spawn
      // level: a spawn at (10, 0, 5) with yaw 0 gives (7, 0.125, 5).
      const Vector3 at = spawn.position + heading * Vector3{-kRadioOffset, kRadioSize.y / 2.0f, 0.0f};
      if (GameObject* radio = engine::Instantiate(engine::Templates::Get(kRadioTemplate), at, heading)) {
        radio->SetName(kRadioTemplate);
        radio->SetActive(true);
      }
      // Leaves after the team's first spawn even if no radio was made, so later spawns are not
      // tried.
      break;
    }
  }
}

// Repeated calls on one root add nothing twice, because each control is checked for its component
// first.
void AddInterfaceSounds(GameObject& root, bool toggles) {
  for (engine::ui::Button* button : root.GetComponentsInChildren<engine::ui::Button>(true)) {
    GameObject& go = button->gameObject();
    if (go.GetComponent<game::ButtonAudio>() == nullptr) go.AddComponent<game::ButtonAudio>();
  }
  if (!toggles) return;
  for (engine::ui::Toggle* toggle : root.GetComponentsInChildren<engine::ui::Toggle>(true)) {
    GameObject& go = toggle->gameObject();
    if (go.GetComponent<game::ToggleAudio>() == nullptr) go.AddComponent<game::ToggleAudio>();
  }
}

}  // namespace content

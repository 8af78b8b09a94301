/*
 * Registers the weapon models, built from scaled boxes, under names made of a prefix and the
 * weapon's name: FP_ for the first-person view, TP_ for the third-person one. A builder creates
 * the root with its renderer component, then adds the parts, which enter themselves in that
 * component's renderer list, and last the points for flash, shells and hands. BarrelLength feeds
 * both views of a gun, so its box and muzzle stay in step. The sway, impact and projectile
 * templates are registered by the same call.
 */
#include "content/weapon_templates.h"

#include "content/impact_templates.h"
#include "content/object_parts.h"
#include "content/projectile_templates.h"

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/weapons/weapon_renderers.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector3;
namespace render = engine::render;

// These strings are template name suffixes and also the keys compared in BarrelLength, AimingFov
// and the gun builders. A name added only here gets the defaults: a 0.55 m barrel, a field of view
// of 50 and the two long-gun grips.
const char* const kGuns[] = {"Pistol", "Rifle", "Carbine", "Shotgun", "Sniper"};

// A box mesh of `size` under `parent`, added to `renderers`.
void Part(GameObject& parent, const char* name, Vector3 at, Vector3 size, const char* material,
          game::RendererList& renderers) {
  GameObject* go = Child(parent, name, at);
  // The size is applied as scale, so anything parented to a part would be stretched with it;
  // flash, shell and grip points hang on the root instead.
  go->transform().SetLocalScale(size);
  go->AddComponent<render::MeshFilter>(render::Mesh::Find("Levels/Cube"));
  auto* r = go->AddComponent<render::MeshRenderer>();
  r->SetSharedMaterial(render::Material::Find(material));
  // `renderers` has to be the list of the model on the same root, as that is how the model reaches
  // its meshes.
  renderers.emplace_back(r);
}

// Returns the animator so that a model can keep it; the sway template needs no pointer and drops
// it.
engine::anim::Animator* AddAnimator(GameObject& go, const char* controller) {
  auto* animator = go.AddComponent<engine::anim::Animator>();
  animator->SetController(engine::Resources::Load<engine::anim::AnimatorController>(controller));
  return animator;
}

// A short burst that plays only when asked.
render::ParticleSystem* MuzzleFlash(GameObject& parent, Vector3 at) {
  GameObject* go = Child(parent, "MuzzleFlash", at);
  auto* flash = go->AddComponent<render::ParticleSystem>();
  flash->main().playOnAwake = false;
  flash->main().loop = false;
  flash->main().duration = 0.05f;
  flash->main().startLifetime = 0.05f;
  return flash;
}

// Gun dimensions: barrel length grows from the pistol to the sniper.
float BarrelLength(const std::string& gun) {
  if (gun == "Pistol") return 0.18f;
  if (gun == "Shotgun") return 0.7f;
  if (gun == "Sniper") return 0.9f;
  // The rifle and the carbine land here, as does an unknown name.
  return 0.55f;
}

// A smaller angle magnifies more: the sniper's 20 is the strongest zoom, and the pistol and
// shotgun share the final 50.
float AimingFov(const std::string& gun) {
  if (gun == "Rifle" || gun == "Carbine") return 45.0f;
  if (gun == "Sniper") return 20.0f;
  return 50.0f;
}

// Gives first-person models their own layer, which third-person models do not get.
GameObject* FirstPersonRoot(const std::string& name) {
  GameObject* root = GameObject::Create(name);
  root->SetLayer(engine::LayerMask::NameToLayer("FirstPersonWeapon"));
  return root;
}

// Arms and gun; the sight sits 0.1 m above the gun's axis, so aiming lowers the model by it
// and brings it to the view's middle.
GameObject* FirstPersonGun(const std::string& gun) {
  GameObject* root = FirstPersonRoot("FP_" + gun);
  auto* model = root->AddComponent<game::Qek_WeaponRenderer>();
  const float length = BarrelLength(gun);
  Part(*root, "Arms", {0.12f, -0.2f, 0.1f}, {0.12f, 0.1f, 0.5f}, "Weapons/Arms", model->allWeaponRenderers);
  // The box is centred on its position, so half the length is added to hold its rear end at z 0.2
  // for any gun. A rifle of 0.55 has its centre at 0.475 and its muzzle at 0.75, where the flash
  // is placed below.
  Part(*root, "Gun", {0.12f, -0.12f, 0.2f + length / 2.0f}, {0.05f, 0.08f, length}, "Weapons/GunMetal",
       model->allWeaponRenderers);
  model->anim = AddAnimator(*root, "Anim/FPGun");
  model->muzzleFlash = MuzzleFlash(*root, {0.12f, -0.12f, 0.2f + length});
  model->shellEjectTransform = &Child(*root, "ShellEject", {0.15f, -0.1f, 0.25f})->transform();
  model->cameraAnimationEnabled = false;
  model->useRunPosRot = true;
  model->runPos = {0.05f, -0.05f, 0.0f};
  model->runRot = {-10.0f, 30.0f, 0.0f};
  model->runSmooth = 3.0f;
  // The x of -0.12 is the opposite of the gun's 0.12 offset to the right; change the two together.
  model->aimingPos = {-0.12f, 0.07f, 0.0f};
  model->aimingRot = Vector3::zero;
  model->aimingFov = AimingFov(gun);
  // Of the five guns only the sniper sets this.
  model->aimingFullscreen = gun == "Sniper";
  return root;
}

// Here the gun's rear end is the root's origin and the barrel runs along +z, so the flash sits at
// z equal to the length: 0.18 for the pistol, whose box is centred at 0.09.
GameObject* ThirdPersonGun(const std::string& gun) {
  GameObject* root = GameObject::Create("TP_" + gun);
  auto* model = root->AddComponent<game::Qek_ThirdPersonWeaponRenderer>();
  const float length = BarrelLength(gun);
  Part(*root, "Gun", {0.0f, 0.0f, length / 2.0f}, {0.05f, 0.08f, length}, "Weapons/GunMetal", model->allWeaponRenderers);
  model->muzzleFlash = MuzzleFlash(*root, {0.0f, 0.0f, length});
  model->shellEjectTransform = &Child(*root, "ShellEject", {0.03f, 0.02f, 0.05f})->transform();
  // The pistol has one fixed grip point. Longer guns get two at fractions of the barrel length,
  // fore-end first: for the shotgun's 0.7 m they lie at z 0.49 and 0.21.
  if (gun == "Pistol") {
    model->leftHandIK.emplace_back(&Child(*root, "GripSlide", {-0.03f, 0.02f, 0.05f})->transform());
  } else {
    model->leftHandIK.emplace_back(&Child(*root, "GripForeEnd", {0.0f, -0.05f, length * 0.7f})->transform());
    model->leftHandIK.emplace_back(&Child(*root, "GripMagazine", {0.0f, -0.08f, length * 0.3f})->transform());
  }
  return root;
}

// A first-person melee-like model (the bat, the swimming arms).
GameObject* FirstPersonMelee(const char* name, const char* controller, bool bat) {
  // `bat` only decides whether the bat's box is added; the arms, the renderer type and the wiring
  // are shared, and the controller sets the movement apart.
  GameObject* root = FirstPersonRoot(name);
  auto* model = root->AddComponent<game::Qek_MeleeRenderer>();
  Part(*root, "Arms", {0.12f, -0.2f, 0.1f}, {0.12f, 0.1f, 0.5f}, "Weapons/Arms", model->allWeaponRenderers);
  if (bat) Part(*root, "Bat", {0.15f, 0.1f, 0.3f}, {0.06f, 0.8f, 0.06f}, "Weapons/GunMetal", model->allWeaponRenderers);
  model->anim = AddAnimator(*root, controller);
  return root;
}

// Both grenade kinds get the same shape and animator controller; only the root's name differs.
GameObject* FirstPersonGrenade(const std::string& name) {
  GameObject* root = FirstPersonRoot("FP_" + name);
  auto* model = root->AddComponent<game::Qek_GrenadeRenderer>();
  Part(*root, "Arms", {0.12f, -0.2f, 0.1f}, {0.12f, 0.1f, 0.5f}, "Weapons/Arms", model->allWeaponRenderers);
  Part(*root, "Grenade", {0.12f, -0.12f, 0.35f}, {0.07f, 0.1f, 0.07f}, "Weapons/GunMetal", model->allWeaponRenderers);
  model->anim = AddAnimator(*root, "Anim/FPGrenade");
  return root;
}

// `Renderer` must offer allWeaponRenderers and a single leftHandIK transform; the gun renderer
// keeps a list there, so it cannot be used. The origin is the mesh's bottom: a bat 0.8 high has
// its centre at 0.4 and its grip at 0.24.
template <class Renderer>
GameObject* ThirdPersonHeld(const std::string& name, Vector3 size) {
  GameObject* root = GameObject::Create(name);
  auto* model = root->AddComponent<Renderer>();
  Part(*root, "Mesh", {0.0f, size.y / 2.0f, 0.0f}, size, "Weapons/GunMetal", model->allWeaponRenderers);
  model->leftHandIK = &Child(*root, "Grip", {0.0f, size.y * 0.3f, 0.0f})->transform();
  return root;
}

}  // namespace

void AddWeaponTemplates(engine::AppContent& app) {
  // Carries an animator and no mesh, so it supplies motion only.
  app.AddTemplate("GenericWeaponSway", [] {
    GameObject* root = GameObject::Create("GenericWeaponSway");
    AddAnimator(*root, "Anim/GenericSway");
    return root;
  });
  for (const char* gun : kGuns) {
    const std::string name = gun;
    // The name is captured by value because the lambda outlives this pass of the loop; a reference
    // would dangle by the time the template is built.
    app.AddTemplate("FP_" + name, [name] { return FirstPersonGun(name); });
    app.AddTemplate("TP_" + name, [name] { return ThirdPersonGun(name); });
  }
  app.AddTemplate("FP_Bat", [] { return FirstPersonMelee("FP_Bat", "Anim/FPMelee", true); });
  app.AddTemplate("TP_Bat",
                  [] { return ThirdPersonHeld<game::Qek_ThirdPersonMeleeRenderer>("TP_Bat", {0.06f, 0.8f, 0.06f}); });
  for (const char* grenade : {"FragGrenade", "SmokeGrenade"}) {
    const std::string name = grenade;
    app.AddTemplate("FP_" + name, [name] { return FirstPersonGrenade(name); });
    app.AddTemplate("TP_" + name, [name] {
      return ThirdPersonHeld<game::Qek_ThirdPersonGrenadeRenderer>("TP_" + name, {0.07f, 0.1f, 0.07f});
    });
  }
  app.AddTemplate("FP_SwimmingArms", [] { return FirstPersonMelee("FP_SwimmingArms", "Anim/FPArms", false); });
  // Registered from here, so one call to AddWeaponTemplates also brings in what the shots leave
  // behind.
  AddImpactTemplates(app);
  // Bullets, rockets and explosions.
  AddProjectileTemplates(app);
}

}  // namespace content

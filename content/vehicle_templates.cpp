#include "content/vehicle_templates.h"

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/hud/audio_feedback.h"
#include "game/vehicles/tyx_skidmarks.h"
#include "game/vehicles/tyx_camera.h"

namespace content {

namespace {

using engine::Color;
using engine::GameObject;

// A looping emitter that starts silent; the wheel switches its emission while it skids.
GameObject* GroundParticles(const char* name, Color color, float rate, float lifetime, float size) {
  GameObject* go = GameObject::Create(name);
  auto* particles = go->AddComponent<engine::render::ParticleSystem>();
  particles->main().loop = true;
  particles->main().startLifetime = lifetime;
  particles->main().startSize = size;
  particles->main().startColor = color;
  particles->emission().enabled = false;
  particles->emission().rateOverTime = rate;
  go->AddComponent<engine::render::ParticleSystemRenderer>();
  return go;
}

// The layers the driving camera never pulls in front of or clips against.
int DrivingCameraMask() {
  int mask = engine::physics::kAllLayers;
  for (const char* name : {"Car", "Player", "PoliceTrigger", "GangTrigger"}) {
    const int layer = engine::LayerMask::NameToLayer(name);
    if (layer >= 0 && layer < 32) mask &= ~(1 << layer);
  }
  return mask;
}

GameObject* DrivingCamera() {
  GameObject* root = GameObject::Create(kDrivingCameraTemplate);
  GameObject* pivot = GameObject::Create(game::Tyx_Camera::kPivotName);
  pivot->transform().SetParent(&root->transform(), false);
  GameObject* lens = GameObject::Create("Camera");
  lens->transform().SetParent(&pivot->transform(), false);
  auto* camera = lens->AddComponent<engine::render::Camera>();
  auto* rig = root->AddComponent<game::Tyx_Camera>();
  rig->pivot = pivot;
  rig->thisCam = camera;
  rig->useTPSCameraMode = true;
  rig->useHoodCameraMode = true;
  rig->useWheelCameraMode = true;
  rig->useOcclusion = true;
  rig->occlusionLayerMask = DrivingCameraMask();
  rig->clipMask = rig->occlusionLayerMask;
  // Chases the car's own heading; looking back would face world yaw 180 whatever it does.
  rig->isLookingBack = false;
  // The in-car sound event follows the rig's first-person view.
  root->AddComponent<game::AudioManager>();
  return root;
}

}  // namespace

void AddVehicleTemplates(engine::AppContent& app) {
  app.AddTemplate(kWheelSmokeTemplate, [] {
    return GroundParticles(kWheelSmokeTemplate, Color{0.6f, 0.6f, 0.6f, 0.8f}, 40.0f, 2.0f, 1.5f);
  });
  app.AddTemplate(kWheelDustTemplate, [] {
    return GroundParticles(kWheelDustTemplate, Color{0.55f, 0.4f, 0.25f, 0.8f}, 30.0f, 1.5f, 1.2f);
  });
  // One mesh of every wheel's marks, at the origin; the material takes its alpha from the
  // vertex colours.
  app.AddTemplate(kSkidmarksTemplate, [] {
    GameObject* go = GameObject::Create(kSkidmarksTemplate);
    go->AddComponent<engine::render::MeshFilter>();
    go->AddComponent<engine::render::MeshRenderer>()->SetSharedMaterial(
        engine::render::Material::Find(kSkidmarkMaterial));
    go->AddComponent<game::Tyx_Skidmarks>();
    return go;
  });
  app.AddTemplate(kDrivingCameraTemplate, [] { return DrivingCamera(); });
  // The sprung body's joint: the body may only pitch and roll, 3 degrees either way, on a
  // stiff spring.
  app.AddTemplate(kChassisJointTemplate, [] {
    GameObject* go = GameObject::Create(kChassisJointTemplate);
    go->AddComponent<engine::physics::Rigidbody>();
    auto* joint = go->AddComponent<engine::physics::ConfigurableJoint>();
    using Motion = engine::physics::ConfigurableJointMotion;
    joint->xMotion = joint->yMotion = joint->zMotion = Motion::Locked;
    joint->angularXMotion = joint->angularZMotion = Motion::Limited;
    joint->angularYMotion = Motion::Locked;
    joint->lowAngularXLimit.limit = -3.0f;
    joint->highAngularXLimit.limit = 3.0f;
    joint->angularZLimit.limit = 3.0f;
    joint->angularXDrive = joint->angularYZDrive = engine::physics::JointDrive{20000.0f, 500.0f};
    return go;
  });
  // A short burst of orange sparks that plays once where a car's body hits hard.
  app.AddTemplate(kContactSparksTemplate, [] {
    GameObject* go = GameObject::Create(kContactSparksTemplate);
    auto* sparks = go->AddComponent<engine::render::ParticleSystem>();
    sparks->main().loop = false;
    sparks->main().duration = 0.1f;
    sparks->main().startLifetime = 0.4f;
    sparks->main().startSpeed = 6.0f;
    sparks->main().startSize = 0.05f;
    sparks->main().startColor = Color{1.0f, 0.55f, 0.1f, 1.0f};
    sparks->main().playOnAwake = false;
    sparks->emission().rateOverTime = 300.0f;
    sparks->emission().enabled = false;
    go->AddComponent<engine::render::ParticleSystemRenderer>();
    return go;
  });
}

}  // namespace content

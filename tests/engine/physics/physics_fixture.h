#pragma once
// One device made current, with helpers that build colliders and bodies, and a probe that
// writes the trigger and collision hooks it gets.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "tests/support/device_fixture.h"

namespace physics_test {

using namespace engine;
using namespace engine::physics;

// Writes "label:enter other", "label:stay other", "label:exit other" (other's object name, or
// "null" once destroyed) and keeps the collisions it receives.
class ContactProbe : public Behaviour {
  BC_COMPONENT(ContactProbe, Behaviour)

 public:
  std::string label = "p";
  std::vector<std::string>* journal = nullptr;
  std::vector<Collision> enters;
  int collisionStays = 0;
  int collisionExits = 0;

  void TriggerEnterStep(const Ref<Collider>& other) override { Note("enter", other); }
  void TriggerStayStep(const Ref<Collider>& other) override { Note("stay", other); }
  void TriggerExitStep(const Ref<Collider>& other) override { Note("exit", other); }
  void CollisionEnterStep(const Collision& c) override { enters.push_back(c); }
  void CollisionStayStep(const Collision&) override { ++collisionStays; }
  void CollisionExitStep(const Collision&) override { ++collisionExits; }

  void Note(const char* what, const Ref<Collider>& other) {
    if (journal == nullptr) return;
    journal->push_back(label + ":" + what + " " + (other ? other->gameObject().name() : std::string("null")));
  }
};

class PhysicsTest : public test_support::DeviceFixture {
 protected:
  PhysicsTest() {
    content_ = std::make_shared<AppContent>();
    RegisterPhysicsContent(*content_);
    content_->SetLayer(8, "Hitbox");
    content_->SetLayer(9, "Player");
    DeviceSettings settings;
    settings.consoleLogLevel = LogLevel::Off;
    // The world's own defaults: the game's PhysicsSettings.json keeps pairs of the layers that
    // these tests use for their own ends from meeting.
    settings.contentDir = "tests/engine/physics/no-content";
    Start(settings, content_);
  }
  // Probes write into journal_ until the device is gone.
  ~PhysicsTest() override { Stop(); }

  // Frames of 0.02 s: exactly one fixed step each.
  void Steps(int n) { Frames(n); }

  static GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, Quaternion rot = Quaternion::identity) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPositionAndRotation(pos, rot);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  }
  static GameObject* Sphere(const std::string& name, Vector3 pos, float radius, bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(pos);
    auto* s = go->AddComponent<SphereCollider>();
    s->SetRadius(radius);
    s->SetIsTrigger(trigger);
    return go;
  }
  static Rigidbody* Body(GameObject* go, float mass = 1.0f) {
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }
  ContactProbe* Probe(GameObject* go, const std::string& label) {
    auto* p = go->AddComponent<ContactProbe>();
    p->label = label;
    p->journal = &journal_;
    return p;
  }
  std::vector<std::string> Take() { return std::exchange(journal_, {}); }

  std::shared_ptr<AppContent> content_;
  std::vector<std::string> journal_;
};

}  // namespace physics_test

/*
 * Gives render tests a running device and the pieces they put in it. RenderTest starts the device
 * with the render content, and a test then places cameras and boxes and advances time through
 * Frame. Tests that need several devices, or their own settings, skip the fixture and pass
 * RenderContent() to each Device they build. RenderProbe turns render hooks into counters and,
 * when it is given a journal, into text entries whose order can be compared.
 */
#pragma once
// One device with the render content registered, made current, and helpers that build
// cameras and boxes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/render_content.h"
#include "engine/render/renderer.h"
#include "tests/support/device_fixture.h"

namespace render_test {

using namespace engine;
using namespace engine::render;

inline std::shared_ptr<AppContent> RenderContent() {
  auto content = std::make_shared<AppContent>();
  RegisterRenderContent(*content);
  return content;
}

// A unit cube centred on the origin, shared by every box of a device.
inline std::shared_ptr<Mesh> UnitCube() {
  auto mesh = std::make_shared<Mesh>("Cube");
  std::vector<Vector3> corners;
  // The three low bits of i choose the sign of x, y and z. Corner 5, binary 101, is (0.5, -0.5,
  // 0.5), and corner 0 has all three negative.
  for (int i = 0; i < 8; ++i) corners.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
  mesh->SetVertices(corners);
  mesh->SetTriangles({0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6});
  return mesh;
}

// Records the render and visibility hooks of its object.
class RenderProbe : public Behaviour {
  BC_COMPONENT(RenderProbe, Behaviour)

 public:
  // Not owned: the vector has to outlive the probe. While this is null, only the counters run.
  std::vector<std::string>* journal = nullptr;
  std::string label = "p";
  int visible = 0, invisible = 0;
  void PreRenderStep() override { Note("pre"); }
  void PostRenderStep() override { Note("post"); }
  void BecameVisibleStep() override {
    ++visible;
    Note("visible");
  }
  void BecameInvisibleStep() override {
    ++invisible;
    Note("invisible");
  }
  void Note(const std::string& what) {
    // An entry reads like "box3:visible:cam0", with "-" in the last place when no camera is
    // current.
    if (journal != nullptr) journal->push_back(label + ":" + what + ":" + (Camera::current() ? Camera::current()->name() : "-"));
  }
};

class RenderTest : public test_support::DeviceFixture {
 protected:
  explicit RenderTest(DeviceSettings settings = {}) : DeviceFixture(1.0 / 60.0) {
    Start(std::move(settings), RenderContent());
  }

  void Frame(double dt = 1.0 / 60.0) { Frames(1, dt); }

  Camera* MakeCamera(const std::string& name, Vector3 position = Vector3::zero, Vector3 euler = Vector3::zero) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(position);
    go->transform().SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }

  MeshRenderer* MakeBox(const std::string& name, Vector3 position, Vector3 size = Vector3::one, int layer = 0) {
    // The mesh is made with the first box, so cube_ is null in a test that has not made one yet.
    if (cube_ == nullptr) cube_ = UnitCube();
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform().SetPosition(position);
    go->transform().SetLocalScale(size);
    go->AddComponent<MeshFilter>(cube_);
    return go->AddComponent<MeshRenderer>();
  }

  std::shared_ptr<Mesh> cube_;
};

}  // namespace render_test

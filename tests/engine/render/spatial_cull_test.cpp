// The grid cull and the full cull that keeps unchanged bounds, against the full cull that reads
// every renderer's bounds at every pass: three devices build the same moving scene from the
// same seed and must see the same renderers and send the same visibility hooks, in the same
// order, frame after frame.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/render_fixture.h"

namespace render_test {
namespace {

// One device with its own copy of the moving scene. Copies built with different cull modes stay in
// step because each draws from its own generator with the same fixed seed, and no draw depends on
// what is visible. Any new random change must keep to that, or the copies drift apart and the
// comparison means nothing.
class CullScene {
 public:
  explicit CullScene(bool spatial, bool keepBounds = true)
      : device_(std::make_unique<Device>(DeviceSettings{}, RenderContent())) {
    Device::Scope scope(*device_);
    RenderSystem::Of(*device_).SetSpatialCulling(spatial);
    RenderSystem::Of(*device_).SetKeepPassBounds(keepBounds);
    cube_ = UnitCube();
    // A second mesh whose bounds are changed at random during the run. This moves renderer bounds
    // without touching a transform, which a cull that keeps bounds has to notice.
    ownMesh_ = UnitCube();
    for (int i = 0; i < 3; ++i) {
      Camera* cam = GameObject::Create("cam" + std::to_string(i))->AddComponent<Camera>();
      // The far planes are 120, 180 and 240, so the cameras differ in reach, and the depths 0 to 2
      // give them a fixed order.
      cam->SetFarClipPlane(120.0f + 60.0f * static_cast<float>(i));
      cam->SetDepth(static_cast<float>(i));
      cameras_.push_back(cam);
    }
    cameras_[1]->SetOrthographic(true);
    cameras_[1]->SetOrthographicSize(40.0f);
    // A carrier whose children move with it, a skinned body placed by a bone of its own, and a
    // ground wider than the grid takes in a column.
    carrier_ = GameObject::Create("carrier");
    for (int i = 0; i < 4; ++i) {
      MeshRenderer* child = Box("carried" + std::to_string(i));
      child->transform().SetParent(&carrier_->transform(), false);
      child->transform().SetLocalPosition({3.0f * static_cast<float>(i), 0.0f, 0.0f});
    }
    bone_ = GameObject::Create("bone");
    auto* skinned = GameObject::Create("skinned")->AddComponent<SkinnedMeshRenderer>();
    // This renderer's place comes from the bone, so its own transform stays still while its bounds
    // travel.
    skinned->SetRootBone(&bone_->transform());
    skinned->SetLocalBounds(Bounds({0, 0, 0}, {2, 2, 2}));
    Probe(*skinned);
    MeshRenderer* ground = Box("ground");
    ground->transform().SetLocalScale({600.0f, 0.1f, 600.0f});
    for (int i = 0; i < 150; ++i) Box("box" + std::to_string(next_++))->transform().SetPosition(Spot());
  }
  // One frame of changes, then the device's frame; the same seed gives the same changes.
  void Frame() {
    Device::Scope scope(*device_);
    std::uniform_int_distribution<int> pick(0, 99);
    for (int k = 0; k < 12; ++k) {
      // One draw out of 100 picks the change: 40 move an object, 10 scale, 8 toggle a renderer, 6
      // toggle an object, 8 change a layer, 6 destroy, 8 create, 4 alter the shared mesh's bounds
      // and 10 alter a camera. Creation outweighs destruction, so the scene does not run dry.
      const int what = pick(rng_);
      GameObject* go = Any();
      if (go == nullptr) continue;
      if (what < 40) {
        go->transform().SetPosition(go->transform().position() + Vector3{Step(), Step() * 0.2f, Step()});
      } else if (what < 50) {
        go->transform().SetLocalScale({1.0f + Unit() * 20.0f, 1.0f + Unit() * 5.0f, 1.0f + Unit() * 3.0f});
      } else if (what < 58) {
        if (auto* r = go->GetComponent<MeshRenderer>()) r->SetEnabled(!r->enabled());
      } else if (what < 64) {
        go->SetActive(!go->activeSelf());
      } else if (what < 72) {
        go->SetLayer(pick(rng_) % 6);
      } else if (what < 78) {
        Destroy(go);
        // Dropped from the list at once, so that a later step cannot pick an object that is being
        // destroyed. The entry in renderers_ stays, and Visible() skips it once its reference is
        // empty.
        Forget(go);
      } else if (what < 86) {
        Box("box" + std::to_string(next_++))->transform().SetPosition(Spot());
      } else if (what < 90) {
        ownMesh_->SetBounds(Bounds({0, Unit() * 4.0f, 0}, {1.0f + Unit() * 6.0f, 1, 1}));
      } else if (what < 94) {
        Camera* cam = cameras_[static_cast<std::size_t>(pick(rng_) % 3)];
        // About 30 in 100 draws show every layer. The others keep six pseudo-random low bits, one
        // for each layer from 0 to 5 that boxes are given: a draw of 10 makes 79190, whose low
        // bits are 22, so layers 1, 2 and 4 show.
        cam->SetCullingMask(pick(rng_) < 30 ? -1 : (pick(rng_) * 7919) & 0x3F);
      } else {
        Camera* cam = cameras_[static_cast<std::size_t>(pick(rng_) % 3)];
        Camera::LayerDistances d{};
        // About half the layers get 0 and the others a distance between 20 and 120, so one camera
        // mixes both kinds.
        for (int layer = 0; layer < 6; ++layer) d[static_cast<std::size_t>(layer)] = pick(rng_) < 50 ? 0.0f : 20.0f + Unit() * 100.0f;
        cam->SetLayerCullDistances(d);
        cam->SetLayerCullSpherical(pick(rng_) < 50);
      }
    }
    // Over 400 frames t reaches about 8, so the carrier makes a little more than one full circle
    // of radius 60.
    const float t = static_cast<float>(frame_) * 0.02f;
    carrier_->transform().SetPosition({std::cos(t) * 60.0f, 0.0f, std::sin(t) * 60.0f});
    carrier_->transform().SetEulerAngles({0.0f, t * 40.0f, 0.0f});
    bone_->transform().SetPosition({std::sin(t) * 90.0f, 1.0f, 20.0f});
    cameras_[0]->transform().SetPosition({std::cos(t * 0.5f) * 30.0f, 2.0f, std::sin(t * 0.5f) * 30.0f});
    cameras_[0]->transform().SetEulerAngles({0.0f, t * 25.0f, 0.0f});
    cameras_[1]->transform().SetPosition({std::sin(t) * 50.0f, 60.0f, 0.0f});
    cameras_[1]->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    cameras_[2]->transform().SetPosition({0.0f, 40.0f, -150.0f + std::fmod(t * 10.0f, 100.0f)});
    cameras_[2]->transform().SetEulerAngles({20.0f, t * 10.0f, 0.0f});
    // Toggles in frames 0, 37, 74 and so on, so the renderers that only this camera sees must
    // change visibility as it comes and goes.
    if (frame_ % 37 == 0) cameras_[2]->SetEnabled(!cameras_[2]->enabled());
    device_->Frame(1.0 / 60.0);
    ++frame_;
  }

  // What each renderer's visibility is now, in creation order.
  std::string Visible() {
    Device::Scope scope(*device_);
    std::string out;
    for (const auto& ref : renderers_) {
      // Destroyed renderers add no character, so the string gets shorter over time. Two scenes can
      // still be compared because they destroy the same objects.
      if (Renderer* r = ref.get()) out += r->isVisible() ? '1' : '0';
    }
    return out;
  }

  // Every probe holds the address of this vector, so a scene must stay where it was built. Being
  // declared ahead of device_, it is also destroyed after it, and hooks sent while the device
  // shuts down still find it.
  std::vector<std::string> journal;

 private:
  float Unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_); }
  float Step() { return std::uniform_real_distribution<float>(-15.0f, 15.0f)(rng_); }
  Vector3 Spot() {
    std::uniform_real_distribution<float> across(-200.0f, 200.0f);
    const float x = across(rng_);
    return {x, Unit() * 10.0f, across(rng_)};
  }
  MeshRenderer* Box(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    // The callers that number their boxes raise next_ before this runs, so box4, box9, box14 and
    // so on get the changing mesh. The carried boxes and the ground are made while next_ is 0 and
    // get it too.
    go->AddComponent<MeshFilter>(next_ % 5 == 0 ? ownMesh_ : cube_);
    auto* r = go->AddComponent<MeshRenderer>();
    Probe(*r);
    objects_.push_back(go);
    return r;
  }
  void Probe(Renderer& r) {
    auto* probe = r.gameObject().AddComponent<RenderProbe>();
    probe->journal = &journal;
    probe->label = r.gameObject().name();
    renderers_.emplace_back(&r);
  }
  // Draws nothing from the generator when the list is empty. The carrier, the bone, the skinned
  // body and the cameras are not in the list, so the random changes to objects cannot remove them.
  GameObject* Any() {
    if (objects_.empty()) return nullptr;
    return objects_[std::uniform_int_distribution<std::size_t>(0, objects_.size() - 1)(rng_)];
  }
  void Forget(GameObject* go) { std::erase(objects_, go); }

  std::unique_ptr<Device> device_;
  std::shared_ptr<Mesh> cube_, ownMesh_;
  std::vector<Camera*> cameras_;
  std::vector<GameObject*> objects_;
  std::vector<Ref<Renderer>> renderers_;
  GameObject* carrier_ = nullptr;
  GameObject* bone_ = nullptr;
  std::mt19937 rng_{2024};
  int next_ = 0;
  int frame_ = 0;
};

TEST(SpatialCullTest, SeesWhatTheFullCullSeesOverAMovingScene) {
  // The grid runs with kept bounds, the second scene does the full cull with kept bounds, and the
  // third reads all bounds anew and serves as the reference.
  CullScene grid(true), kept(false), full(false, false);
  int changes = 0;
  for (int frame = 0; frame < 400; ++frame) {
    grid.Frame();
    kept.Frame();
    full.Frame();
    // Stops at the first frame that differs, which is the one where the cause lies. Visible()
    // compares the resulting state and the journal compares the hooks and their order.
    ASSERT_EQ(grid.Visible(), full.Visible()) << "frame " << frame;
    ASSERT_EQ(grid.journal, full.journal) << "frame " << frame;
    ASSERT_EQ(kept.Visible(), full.Visible()) << "frame " << frame;
    ASSERT_EQ(kept.journal, full.journal) << "frame " << frame;
    changes += static_cast<int>(full.journal.size());
    // Emptied in every frame, so each comparison covers the hooks of that frame alone.
    grid.journal.clear();
    kept.journal.clear();
    full.journal.clear();
  }
  // The scene keeps renderers coming into and going out of view.
  EXPECT_GT(changes, 400);
}

}  // namespace
}  // namespace render_test

/*
 * Fills a device with a busy city and keeps it moving, so that rendering, animation, audio and
 * interface all have work each frame. Builder makes the objects in a fixed order, because the
 * boxes laid out first supply the cars and materials that sounds, smoke and HUD markers use later.
 * From then on small behaviours move things by frame count or device time, while InjectTouches
 * plays scripted fingers on the rects collected as targets. Listeners and probes write into
 * counters inside the Builder, which the public methods read back.
 */
#include "bench/common/presentation_load.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_content.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/gui.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace bench_common {
namespace {

using engine::Behaviour;
using engine::Color;
using engine::Device;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
namespace anim = engine::anim;
namespace audio = engine::audio;
namespace render = engine::render;
namespace ui = engine::ui;

constexpr float kCityHalf = PresentationScene::kCityHalf;
constexpr int kLayers = 32;
constexpr int kCarEvery = 16;    // one renderer in 16 is a driving car
constexpr int kProbeEvery = 8;   // one in 8 has game code listening to its visibility
constexpr int kAnimators = 200;
constexpr int kSources = 300;
constexpr int kParticleSystems = 64;
constexpr int kWidgets = 500;
// Also the length of targets_, so each finger needs at least one rect there; BuildCanvas supplies
// them.
constexpr int kFingers = 10;     // one touch event per finger per frame
constexpr int kTouchCycle = 8;   // frames of one touch: press, six moves, release
constexpr int kSkidSections = 1024;

double FrameDt() { return Device::Current()->time().dt; }
std::int64_t FrameCount() { return Device::Current()->time().frameCount; }

// --- Game-side behaviours that keep the scene moving -------------------------------------------

// Drives along its street, coming back in at the far edge of the city.
struct CarMover : Behaviour {
  BC_COMPONENT(CarMover, Behaviour)
  float speed = 12.0f;  // m/s
  void FrameStep() override {
    Vector3 p = transform().position();
    p.x += speed * static_cast<float>(FrameDt());
    // Subtracting the full width instead of setting the far edge keeps the overshoot: a car 0.2 m
    // past the limit comes back 0.2 m inside the other side.
    if (p.x > kCityHalf) p.x -= 2.0f * kCityHalf;
    transform().SetPosition(p);
  }
};

// Listens to its renderer's visibility, as the game's markers and sleeping props do.
struct VisibilityProbe : Behaviour {
  BC_COMPONENT(VisibilityProbe, Behaviour)
  std::int64_t* changes = nullptr;
  // Both directions add to the same counter, so a renderer that appears and disappears again
  // counts as two.
  void BecameVisibleStep() override { ++*changes; }
  void BecameInvisibleStep() override { ++*changes; }
};

// Moves the four cameras: the player's chase camera on a loop through the city, the minimap
// above it, the rear mirror behind it and a spectator circling high above the centre.
struct CameraRig : Behaviour {
  BC_COMPONENT(CameraRig, Behaviour)
  engine::Ref<render::Camera> chase, minimap, mirror, spectator;
  void FrameStep() override {
    const float t = static_cast<float>(Device::Current()->time().time);
    // The angle comes from the clock, not from a running sum, so the path does not depend on the
    // frame rate. At 0.3 radians a second on a 180 m circle the player moves at 54 m/s and comes
    // round in about 21 seconds.
    const float a = t * 0.3f;
    const Vector3 player{std::cos(a) * 180.0f, 0.0f, std::sin(a) * 180.0f};
    // The circle's tangent, already of unit length, so the factors 8 and 20 below are metres. At a
    // = 0 the player stands at (180, 0, 0) and heads along +z.
    const Vector3 heading{-std::sin(a), 0.0f, std::cos(a)};
    chase->transform().SetPosition(player - heading * 8.0f + Vector3{0.0f, 3.0f, 0.0f});
    // LookAt turns a camera from where it stands, so each position is set first.
    chase->transform().LookAt(player + heading * 20.0f);
    minimap->transform().SetPosition(player + Vector3{0.0f, 120.0f, 0.0f});
    minimap->transform().SetEulerAngles({90.0f, a * engine::Mathf::Rad2Deg, 0.0f});
    mirror->transform().SetPosition(player + Vector3{0.0f, 1.5f, 0.0f});
    // The target has the same 1.5 m lift as the camera, which keeps the view level.
    mirror->transform().LookAt(player - heading * 20.0f + Vector3{0.0f, 1.5f, 0.0f});
    const float b = t * 0.1f;
    spectator->transform().SetPosition({std::cos(b) * 400.0f, 90.0f, std::sin(b) * 400.0f});
    spectator->transform().LookAt(Vector3::zero);
  }
};

// A fighter's animation inputs: damped walking speed, shots and reloads, hands on the weapon
// and the head on the target in the IK pass.
struct Fighter : Behaviour {
  BC_COMPONENT(Fighter, Behaviour)
  int phase = 0;
  anim::Animator* animator = nullptr;
  void FrameStep() override {
    // The phase shifts each fighter along the same script. Its steps of 13 share no factor with
    // the 30-frame shot beat, so the 200 fighters spread over it and six or seven fire in any
    // frame.
    const std::int64_t frame = FrameCount() + phase;
    // Integer division cuts time into blocks of 90 frames, and every third block is a stop: stand
    // for frames 0-89, walk for 90-269, stand again from 270.
    const float target = (frame / 90) % 3 == 0 ? 0.0f : 4.0f;
    animator->SetFloat("walkSpeed", target, 0.2f, static_cast<float>(FrameDt()));
    animator->SetBool("aiming", (frame / 45) % 2 == 0);
    if (frame % 30 == 0) animator->SetTrigger("Fire");
    // True at 120, 360, 600 and so on. These are multiples of 30 too, so a shot is triggered in
    // the same frame; the two triggers drive different layers.
    if (frame % 240 == 120) animator->SetTrigger("Reload");
  }
  // The goals are split by layer: the base layer gets the gaze and the feet, the other one the
  // hands. They are set anew at each call from the fighter's current position.
  void AnimatorIKStep(int layer) override {
    const Vector3 at = transform().position();
    if (layer == 0) {
      animator->SetLookAtPosition(at + Vector3{0.0f, 1.6f, 10.0f});
      animator->SetLookAtWeight(1.0f, 0.2f, 1.0f, 0.0f, 0.5f);
      for (anim::AvatarIKGoal foot : {anim::AvatarIKGoal::LeftFoot, anim::AvatarIKGoal::RightFoot}) {
        animator->SetIKPosition(foot, at);
        // Half weight leaves the foot midway between the clip's pose and the goal, so the walk
        // cycle still shows.
        animator->SetIKPositionWeight(foot, 0.5f);
      }
    } else {
      // The offset runs along the world's axes and is not turned with the body; BuildFighters
      // leaves the bodies unrotated.
      animator->SetIKPosition(anim::AvatarIKGoal::LeftHand, at + Vector3{-0.2f, 1.3f, 0.5f});
      animator->SetIKPositionWeight(anim::AvatarIKGoal::LeftHand, 1.0f);
      animator->SetIKRotation(anim::AvatarIKGoal::RightHand, transform().rotation());
      animator->SetIKRotationWeight(anim::AvatarIKGoal::RightHand, 1.0f);
    }
  }
};

// Shots, footsteps and horns: each source plays a one-shot on its own beat; engines follow
// their car's speed with their pitch.
struct SoundDriver : Behaviour {
  BC_COMPONENT(SoundDriver, Behaviour)
  std::vector<engine::Ref<audio::AudioSource>> oneShots;
  std::vector<audio::AudioClip*> clips;
  std::vector<engine::Ref<audio::AudioSource>> engines;
  void FrameStep() override {
    const std::int64_t frame = FrameCount();
    for (std::size_t i = 0; i < oneShots.size(); ++i) {
      // Each source has a beat of 40 frames, shifted by 7 per index: source 0 plays at frame 0,
      // source 1 at 33, source 2 at 26. As 7 and 40 share no factor, the 100 sources give two or
      // three sounds in every frame.
      if ((frame + static_cast<std::int64_t>(i) * 7) % 40 == 0) {
        // The index picks the clip, so a source repeats one sound for the whole run.
        oneShots[i]->PlayOneShot(clips[i % clips.size()], 0.8f);
      }
    }
    for (std::size_t i = 0; i < engines.size(); ++i) {
      // A sawtooth of the frame count: over 60 frames the pitch climbs from 0.8 to about 1.19,
      // then drops back. Neighbouring engines are one frame apart.
      engines[i]->SetPitch(0.8f + 0.4f * static_cast<float>((frame + static_cast<std::int64_t>(i)) % 60) / 60.0f);
    }
  }
};

// The skid marks of one car: a ring of sections rebuilt into the mesh every frame, old marks
// fading out.
struct SkidMarks : Behaviour {
  BC_COMPONENT(SkidMarks, Behaviour)
  render::Mesh* mesh = nullptr;
  std::vector<Vector3> left, right;  // per section, ring
  int head = 0;
  std::vector<Vector3> vertices, normals;
  std::vector<Color> colors;
  std::vector<Vector2> uv;
  std::vector<int> triangles;

  // Must run before the first LateStep, which indexes into these arrays and never grows them. Each
  // section owns four vertices and six indices, 4096 and 6144 in all, and shares none with its
  // neighbour, so its colour can differ.
  void Init(render::Mesh& target) {
    mesh = &target;
    left.assign(kSkidSections, Vector3::zero);
    right.assign(kSkidSections, Vector3::zero);
    vertices.resize(kSkidSections * 4);
    normals.resize(kSkidSections * 4);
    colors.resize(kSkidSections * 4);
    uv.resize(kSkidSections * 4);
    triangles.resize(kSkidSections * 6);
  }
  // Writes one new section, then rebuilds the whole trail from the ring, newest first, so the work
  // is the same however much of the ring is filled. Slots not yet written stay at the origin, and
  // a quad between two of them has no area.
  void LateStep() override {
    // Advances by frame, not by time: 0.01 radians on a 60 m circle is 0.6 m per section. The 1024
    // sections cover 10.24 radians, about 1.6 turns, so a full trail overlaps itself.
    const float a = static_cast<float>(FrameCount()) * 0.01f;
    const Vector3 centre{std::cos(a) * 60.0f, 0.02f, std::sin(a) * 60.0f};
    const Vector3 side{std::cos(a) * 0.15f, 0.0f, std::sin(a) * 0.15f};
    left[head] = centre - side;
    right[head] = centre + side;
    for (int s = 0; s < kSkidSections; ++s) {
      // s is the section's age in frames. Adding the ring size before the remainder keeps the
      // index from going negative: head 0 and s 1 give slot 1023.
      const int at = (head - s + kSkidSections) % kSkidSections;
      const int before = (at - 1 + kSkidSections) % kSkidSections;
      const int v = s * 4;
      vertices[v] = left[before];
      vertices[v + 1] = right[before];
      vertices[v + 2] = left[at];
      vertices[v + 3] = right[at];
      // Alpha falls in a straight line with age: 1 for the newest quad, 0.5 at s = 512, just above
      // 0 at s = 1023.
      const Color c{0.1f, 0.1f, 0.1f, 1.0f - static_cast<float>(s) / kSkidSections};
      for (int k = 0; k < 4; ++k) {
        normals[v + k] = Vector3::up;
        colors[v + k] = c;
      }
      uv[v] = {0.0f, 0.0f};
      uv[v + 1] = {1.0f, 0.0f};
      uv[v + 2] = {0.0f, 1.0f};
      uv[v + 3] = {1.0f, 1.0f};
      const int t = s * 6;
      // Both triangles turn the same way and share the edge between v + 1 and v + 2, so the quad
      // faces one side.
      triangles[t] = v;
      triangles[t + 1] = v + 2;
      triangles[t + 2] = v + 1;
      triangles[t + 3] = v + 2;
      triangles[t + 4] = v + 3;
      triangles[t + 5] = v + 1;
    }
    head = (head + 1) % kSkidSections;
    // Every array goes over in full, since each section moves one place down the strip per frame.
    // Vertices come first because the triangles index into them.
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetColors(colors);
    mesh->SetUV(uv);
    mesh->SetTriangles(triangles);
  }
};

// The interface's per-frame game code: markers over the cars, the scoreboard's ping column.
struct Hud : Behaviour {
  BC_COMPONENT(Hud, Behaviour)
  std::vector<engine::Ref<ui::RectTransform>> markers;
  std::vector<engine::Ref<GameObject>> tracked;
  std::vector<engine::Ref<ui::Text>> pings;
  float scale = 1.0f;
  void FrameStep() override {
    render::Camera* camera = render::Camera::main();
    for (std::size_t i = 0; i < markers.size() && !tracked.empty(); ++i) {
      // With fewer cars than markers the index wraps: given 50 cars, marker 50 follows car 0
      // again.
      const Vector3 p = camera->WorldToScreenPoint(tracked[i % tracked.size()]->transform().position());
      // Screen pixels become canvas units, measured from the bottom-left corner where the markers
      // are anchored. At a scale of 1.5, pixel 960 lands at 640.
      markers[i]->SetAnchoredPosition({p.x / scale, p.y / scale});
    }
    const std::int64_t frame = FrameCount();
    for (int k = 0; k < 8; ++k) {
      // Eight rows a frame in turn, so the 32 pings take four frames for a full round. The list
      // must not be empty, as its size is the divisor.
      const std::size_t i = static_cast<std::size_t>((frame * 8 + k) % static_cast<std::int64_t>(pings.size()));
      // Values run from 40 to 129. A row's next turn comes four frames later with a different
      // number, so each write really changes the text.
      pings[i]->SetText(std::to_string(40 + (frame + k) % 90));
    }
  }
};

// The chat line and a few debug labels, drawn in the GUI pass.
struct ChatBox : Behaviour {
  BC_COMPONENT(ChatBox, Behaviour)
  std::string line;
  int sent = 0;
  std::shared_ptr<render::Texture> icon;
  void GuiStep() override {
    // Using the key first keeps it from the controls drawn after it in this pass.
    if (ui::GUI::KeyDown(engine::input::KeyCode::Return)) ui::GUI::UseKey(engine::input::KeyCode::Return);
    ui::GUILayout::BeginArea(engine::Rect{810, 1030, 400, 40});
    ui::GUILayout::BeginHorizontal();
    ui::GUILayout::TextField("ChatInput", line);
    if (ui::GUILayout::Button("Send", "box")) ++sent;
    ui::GUILayout::EndHorizontal();
    ui::GUILayout::EndArea();
    ui::GUI::DrawTexture(engine::Rect{10, 10, 32, 32}, icon, Color{1, 1, 1, 0.8f});
    ui::GUI::Label(engine::Rect{50, 10, 200, 20}, "Police 3 : 2 Gang");
    ui::GUI::Label(engine::Rect{50, 30, 200, 20}, "02:41");
  }
};

std::shared_ptr<render::Mesh> UnitCube() {
  auto mesh = std::make_shared<render::Mesh>("Cube");
  std::vector<Vector3> corners;
  // The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is binary 101
  // and lies at (0.5, -0.5, 0.5). The triangle indices below depend on this numbering.
  for (int i = 0; i < 8; ++i) corners.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
  mesh->SetVertices(corners);
  mesh->SetTriangles({0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4, 2, 6, 3, 3, 6, 7});
  return mesh;
}

// Per-layer cull distances: buildings (layer 0) at the far plane, props and details closer.
render::Camera::LayerDistances CullDistances(float scale) {
  render::Camera::LayerDistances d{};
  // The distances repeat every 16 layers: at scale 1, layer 1 gets 70 m, layer 15 gets 490 and
  // layer 16 starts over at 40. Layer 0 keeps its zero, which stands for no distance of its own.
  for (int layer = 1; layer < kLayers; ++layer) d[layer] = scale * (40.0f + 30.0f * static_cast<float>(layer % 16));
  return d;
}

}  // namespace

// The interface is not covered here; Build installs it on the device through ui::Install.
void RegisterPresentationContent(engine::AppContent& content) {
  render::RegisterRenderContent(content);
  anim::RegisterAnimContent(content);
  audio::RegisterAudioContent(content);
}

// Keeps what the scene needs after it is built: touch targets, counters and the objects that
// components share. Listeners and probes hold its address, so it must neither move nor die while
// the device can still call them.
struct PresentationScene::Builder {
  Builder() : controller_(std::make_unique<anim::AnimatorController>()) {}

  // Meant to be called once, with the device already current, since GameObject::Create is given
  // none. BuildRenderers has to come first: it fills cars_ and materials_, from which BuildSounds
  // takes the hosts of its engines, BuildEffects a material and BuildCanvas the cars to track.
  void Build(Device& device, int renderers) {
    device_ = &device;
    ui::Install(device);
    BuildRenderers(renderers);
    BuildCameras();
    BuildFighters();
    BuildSounds();
    BuildEffects();
    BuildCanvas();
    BuildGui();
  }

  void BuildRenderers(int count) {
    // A fixed seed repeats the same draws, so runs with the same count build the same boxes.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto shader = render::Shader::Find("Standard");
    for (int m = 0; m < 8; ++m) {
      auto material = std::make_shared<render::Material>("City" + std::to_string(m), shader);
      material->SetColor(Color{0.2f + 0.1f * m, 0.8f - 0.08f * m, 0.3f + 0.05f * m, 1.0f});
      render::Material::Register(*device_, material);
      materials_.push_back(material);
    }
    cube_ = UnitCube();
    // The smallest square grid that holds them all: 1000 boxes need 32 by 32 cells, and the last
    // row holds 8.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const float spacing = 2.0f * kCityHalf / static_cast<float>(side);
    for (int i = 0; i < count; ++i) {
      GameObject* go = GameObject::Create("Box");
      go->SetLayer(i % kLayers);
      // The remainder is the column and the integer quotient the row; the half step centres the
      // box in its cell.
      const float x = -kCityHalf + (static_cast<float>(i % side) + 0.5f) * spacing;
      const float z = -kCityHalf + (static_cast<float>(i / side) + 0.5f) * spacing;
      // The product of two draws leans towards low values: heights range from 2 to 40 m but
      // average 11.5.
      const float height = 2.0f + 38.0f * unit(rng) * unit(rng);
      // The cube is centred on its origin, so half the height puts its foot at y = 0.
      go->transform().SetPosition({x, height / 2.0f, z});
      // A footprint takes 0.4 to 0.8 of its cell, which leaves gaps between standing boxes. The
      // braces also fix the order of the draws, x before z.
      go->transform().SetLocalScale({spacing * (0.4f + 0.4f * unit(rng)), height, spacing * (0.4f + 0.4f * unit(rng))});
      go->AddComponent<render::MeshFilter>(cube_);
      go->AddComponent<render::MeshRenderer>()->SetSharedMaterial(materials_[i % materials_.size()]);
      // As multiples of 16, cars sit on layers 0 and 16 and share the first material.
      if (i % kCarEvery == 0) {
        go->AddComponent<CarMover>()->speed = 8.0f + 12.0f * unit(rng);
        cars_.push_back(go);
      }
      // The remainder 1 keeps probes off the cars, whose indices are multiples of 8.
      if (i % kProbeEvery == 1) go->AddComponent<VisibilityProbe>()->changes = &visibilityChanges_;
    }

    GameObject* skid = GameObject::Create("SkidMarks");
    skid->SetLayer(1);
    auto* filter = skid->AddComponent<render::MeshFilter>();
    skid->AddComponent<render::MeshRenderer>()->SetSharedMaterial(materials_[0]);
    // The mesh is rewritten every frame, so it has to be this object's own and not the cube that
    // the boxes share.
    skid->AddComponent<SkidMarks>()->Init(*filter->mesh());
  }

  void BuildCameras() {
    auto* rig = GameObject::Create("CameraRig")->AddComponent<CameraRig>();
    auto make = [](const char* name) { return GameObject::Create(name)->AddComponent<render::Camera>(); };
    render::Camera* chase = make("PlayerCamera");
    chase->gameObject().SetTag("MainCamera");
    chase->SetLayerCullDistances(CullDistances(1.0f));
    // Sounds are heard from this moving camera, so the distances to the sources keep changing.
    chase->gameObject().AddComponent<audio::AudioListener>();
    render::Camera* minimap = make("MinimapCamera");
    minimap->SetOrthographic(true);
    minimap->SetOrthographicSize(150.0f);
    minimap->SetFarClipPlane(300.0f);
    minimap->SetDepth(1.0f);
    // Keeps layers 0 to 15. Half of the boxes' layers drop out, among them the cars on layer 16,
    // while the skid marks on layer 1 and the smoke on layer 2 stay in.
    minimap->SetCullingMask(0x0000FFFF);
    minimap->SetTargetTexture(std::make_shared<render::RenderTexture>(256, 256, 0));
    render::Camera* mirror = make("MirrorCamera");
    mirror->SetDepth(-1.0f);
    mirror->SetFarClipPlane(300.0f);
    mirror->SetLayerCullSpherical(true);
    mirror->SetLayerCullDistances(CullDistances(0.5f));
    // This gives 128 by 72 pixels, the shape of a 1920 by 1080 screen.
    mirror->SetTargetTexture(std::make_shared<render::RenderTexture>(1920 / 15, 1080 / 15, 0));
    render::Camera* spectator = make("SpectatorCamera");
    spectator->SetDepth(2.0f);
    spectator->SetRect({0.75f, 0.75f, 0.25f, 0.25f});
    spectator->SetFarClipPlane(800.0f);
    // Doubled distances reach 980 m, so for the farthest layers the 800 m far plane decides.
    spectator->SetLayerCullDistances(CullDistances(2.0f));
    rig->chase = chase;
    rig->minimap = minimap;
    rig->mirror = mirror;
    rig->spectator = spectator;
  }

  // Three layers (legs with IK, upper body with IK, the weapon), clips keyed on the bones.
  void BuildFighters() {
    using Type = anim::AnimatorControllerParameterType;
    using Mode = anim::AnimatorConditionMode;
    // Curves name their bone by path, so these names must match the children made below. The bones
    // hang directly under the body, which makes each path a bare name.
    anim::AnimationClip* idle = anim::AnimationClip::Create("Idle", 2.0f);
    idle->SetCurve("Hips", "Transform", "localPosition.y", engine::Curve::EaseInOut(0, 1.0f, 2, 1.02f));
    anim::AnimationClip* walk = anim::AnimationClip::Create("Walk", 1.0f);
    // The feet swing in opposite phase: the left starts at -0.3 while the right starts at 0.3, and
    // they pass each other at half a second.
    walk->SetCurve("LeftFoot", "Transform", "localPosition.z", engine::Curve::Linear(0, -0.3f, 1, 0.3f));
    walk->SetCurve("RightFoot", "Transform", "localPosition.z", engine::Curve::Linear(0, 0.3f, 1, -0.3f));
    walk->SetCurve("Hips", "Transform", "localEulerAngles.y", engine::Curve::EaseInOut(0, -5, 1, 5));
    anim::AnimationClip* reload = anim::AnimationClip::Create("Reload", 2.0f);
    reload->SetCurve("LeftHand", "Transform", "localPosition.y", engine::Curve::EaseInOut(0, 1.2f, 2, 1.0f));
    anim::AnimationClip* fire = anim::AnimationClip::Create("Fire", 0.5f);
    fire->SetCurve("RightHand", "Transform", "localEulerAngles.x", engine::Curve::Linear(0, -10, 0.5f, 0));

    // One controller serves all 200 animators; what differs between fighters is set through each
    // one's own Animator. The parameter names must match the strings used in Fighter.
    anim::AnimatorController& c = *controller_;
    c.AddParameter("walkSpeed", Type::Float);
    c.AddParameter("aiming", Type::Bool);
    c.AddParameter("Fire", Type::Trigger);
    c.AddParameter("Reload", Type::Trigger);
    c.AddLayer("Base", 1.0f, true).defaultState = "Idle";
    c.AddState(0, "Idle", 0.0f, true).clip = "Idle";
    c.AddState(0, "Walk", 0.0f, true).clip = "Walk";
    c.AddTransition(0, "Idle", "Walk", 0.2f).conditions = {{"walkSpeed", Mode::Greater, 0.5f}};
    // Both directions share the threshold 0.5, so the damped speed crosses it on its way between 0
    // and 4 and the switch comes a little after the target changes.
    c.AddTransition(0, "Walk", "Idle", 0.2f).conditions = {{"walkSpeed", Mode::Less, 0.5f}};
    c.AddLayer("Upper", 0.5f, true);
    c.AddState(1, "Null");
    c.AddState(1, "Reload Rifle", 0.0f).clip = "Reload";
    c.AddTransition(1, "", "Reload Rifle", 0.1f).conditions = {{"Reload", Mode::If, 0}};
    // There is no condition on the way back: the state is left on its exit time, so Fighter only
    // has to start a reload, not end it.
    c.AddTransition(1, "Reload Rifle", "Null", 0.1f).hasExitTime = true;
    c.AddLayer("Fire", 1.0f);
    c.AddState(2, "Null");
    c.AddState(2, "Fire Rifle", 0.0f).clip = "Fire";
    c.AddTransition(2, "", "Fire Rifle", 0.05f).conditions = {{"Fire", Mode::If, 0}};
    c.AddTransition(2, "Fire Rifle", "Null", 0.05f).hasExitTime = true;

    const std::array<std::pair<anim::HumanBodyBones, const char*>, 6> bones{{
        {anim::HumanBodyBones::Hips, "Hips"},
        {anim::HumanBodyBones::Head, "Head"},
        {anim::HumanBodyBones::LeftHand, "LeftHand"},
        {anim::HumanBodyBones::RightHand, "RightHand"},
        {anim::HumanBodyBones::LeftFoot, "LeftFoot"},
        {anim::HumanBodyBones::RightFoot, "RightFoot"},
    }};
    for (int i = 0; i < kAnimators; ++i) {
      GameObject* body = GameObject::Create("Fighter");
      // 200 steps of 0.0314 radians make one full circle. The radius runs from 150 to 199 m, so
      // the chase camera on its 180 m loop passes among the fighters.
      const float a = static_cast<float>(i) * 0.0314f;
      body->transform().SetPosition({std::cos(a) * (150.0f + i % 50), 0.0f, std::sin(a) * (150.0f + i % 50)});
      GameObject* root = GameObject::Create("Root");
      root->transform().SetParent(&body->transform(), false);
      for (const auto& bone : bones) {
        GameObject* b = GameObject::Create(bone.second);
        b->transform().SetParent(&body->transform(), false);
      }
      auto* animator = body->AddComponent<anim::Animator>();
      animator->SetController(&c);
      for (const auto& bone : bones) animator->MapBone(bone.first, bone.second);
      auto* fighter = body->AddComponent<Fighter>();
      fighter->animator = animator;
      fighter->phase = i * 13;
    }
  }

  void BuildSounds() {
    auto& system = audio::AudioSystem::Of(*device_);
    audio::AudioClip* engineClip = audio::AudioClip::Create("CarEngine", 2.0f);
    audio::AudioClip* siren = audio::AudioClip::Create("Siren", 3.0f);
    audio::AudioClip* ambience = audio::AudioClip::Create("CityAmbience", 30.0f, 2);
    std::vector<audio::AudioClip*> shots{audio::AudioClip::Create("Shot", 0.5f), audio::AudioClip::Create("Footstep", 0.3f),
                                         audio::AudioClip::Create("Horn", 0.8f)};
    auto* driver = GameObject::Create("Sounds")->AddComponent<SoundDriver>();
    driver->clips = shots;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-kCityHalf, kCityHalf);
    for (int i = 0; i < kSources; ++i) {
      GameObject* host = nullptr;
      // With fewer than 100 cars the remaining indices become sirens, so the total stays at 300:
      // 800 boxes give 50 cars, hence 50 engines and 100 sirens.
      const bool isEngine = i < 100 && static_cast<std::size_t>(i) < cars_.size();
      if (isEngine) {
        // An engine sits on the car's own object and so moves with it; the other sources stay
        // where they are placed.
        host = cars_[i];
      } else {
        host = GameObject::Create("Sound");
        host->transform().SetPosition({across(rng), 1.0f, across(rng)});
      }
      auto* source = host->AddComponent<audio::AudioSource>();
      source->SetSpatialBlend(1.0f);
      if (isEngine) {
        source->SetClip(engineClip);
        source->SetLoop(true);
        source->SetOutputAudioMixerGroup(system.group("CAR_SOUND"));
        source->Play();
        // SoundDriver is given only the engines and the one-shots. Sirens and ambience loop with
        // no further calls.
        driver->engines.emplace_back(source);
      } else if (i < 150) {
        source->SetClip(siren);
        source->SetLoop(true);
        source->SetRolloffMode(audio::AudioRolloffMode::Custom);
        source->SetMaxDistance(20.0f);
        source->SetCustomRolloff(engine::Curve::Linear(0, 1, 20, 0));
        source->SetOutputAudioMixerGroup(system.group("FX"));
        source->Play();
      } else if (i < 200) {
        source->SetClip(ambience);
        source->SetLoop(true);
        // Replaces the full spatial blend set above, so the ambience does not depend on where the
        // listener is.
        source->SetSpatialBlend(0.0f);
        source->SetOutputAudioMixerGroup(system.group("AMBIENT"));
        source->Play();
      } else {
        source->SetRolloffMode(audio::AudioRolloffMode::Linear);
        source->SetMaxDistance(100.0f);
        source->SetOutputAudioMixerGroup(system.group("WEAPON"));
        driver->oneShots.emplace_back(source);
      }
    }
  }

  void BuildEffects() {
    for (int i = 0; i < kParticleSystems; ++i) {
      GameObject* go = GameObject::Create("Smoke");
      go->SetLayer(2);
      const float a = static_cast<float>(i) * 0.098f;
      go->transform().SetPosition({std::cos(a) * 170.0f, 0.5f, std::sin(a) * 170.0f});
      // A pitch of 90 looks straight down, as for the minimap, so -80 tips the forward axis to
      // within 10 degrees of straight up.
      go->transform().SetEulerAngles({-80.0f, 0.0f, 0.0f});
      auto* ps = go->AddComponent<render::ParticleSystem>();
      ps->main().startLifetime = 2.0f;
      ps->main().startSpeed = 1.5f;
      ps->main().maxParticles = 100;
      // Twenty a second, each living two seconds, settle at about 40 live particles per system,
      // well under the cap of 100.
      ps->emission().rateOverTime = 20.0f;
      go->AddComponent<render::ParticleSystemRenderer>()->SetSharedMaterial(materials_[1]);
      ps->Play();
    }
  }

  // --- The canvas -------------------------------------------------------------------------------

  // A rect under `parent` anchored at its bottom-left, with its bottom-left corner at `at`.
  ui::RectTransform& Box(const char* name, GameObject& parent, Vector2 at, Vector2 size) {
    ui::RectTransform& r = Child(name, parent);
    r.SetAnchorMin(Vector2::zero);
    r.SetAnchorMax(Vector2::zero);
    r.SetPivot(Vector2::zero);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(at);
    return r;
  }
  // A rect under `parent` placed by the parent's layout group (or left at its defaults).
  ui::RectTransform& Child(const char* name, GameObject& parent) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&parent.transform(), false);
    // Box, Stretch and Label all come through here, so each rect is counted once. The canvas root
    // is made elsewhere and not counted.
    ++widgets_;
    return ui::RectOf(*go);
  }
  // Anchors at opposite corners with a zero size delta give the rect its parent's exact size, also
  // after a layout group has resized the parent.
  ui::RectTransform& Stretch(const char* name, GameObject& parent) {
    ui::RectTransform& r = Child(name, parent);
    r.SetAnchorMin(Vector2::zero);
    r.SetAnchorMax(Vector2::one);
    r.SetSizeDelta(Vector2::zero);
    return r;
  }
  ui::Text& Label(const char* name, GameObject& parent, std::string text, int fontSize) {
    auto* t = Stretch(name, parent).gameObject().AddComponent<ui::Text>();
    t->SetText(std::move(text));
    t->SetFontSize(fontSize);
    return *t;
  }

  void BuildCanvas() {
    GameObject* root = GameObject::Create("HUD");
    auto* canvas = root->AddComponent<ui::Canvas>();
    ui::RectOf(*root);
    auto* scaler = root->AddComponent<ui::CanvasScaler>();
    scaler->uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280.0f, 720.0f};
    scaler->matchWidthOrHeight = 0.5f;
    root->AddComponent<ui::GraphicRaycaster>();
    GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
    auto* hud = root->AddComponent<Hud>();

    // Joystick: a pad that follows the finger's drag with its knob.
    ui::RectTransform& pad = Box("Joystick", *root, {40, 40}, {200, 200});
    pad.gameObject().AddComponent<ui::Image>();
    ui::RectTransform& knob = Box("Knob", pad.gameObject(), {70, 70}, {60, 60});
    // The knob covers the middle of the pad, which is where finger 0 presses. Without raycasts it
    // lets the touch through to the pad, which holds the trigger.
    knob.gameObject().AddComponent<ui::Image>()->SetRaycastTarget(false);
    auto* trigger = pad.gameObject().AddComponent<ui::EventTrigger>();
    ui::RectTransform* knobRect = &knob;
    trigger->Add(ui::EventTriggerType::Drag, [knobRect](ui::PointerEventData* d) {
      knobRect->SetAnchoredPosition(knobRect->anchoredPosition() + d->delta);
    });
    // Back to the rest position: 70 on either side centres a knob of 60 in a pad of 200.
    trigger->Add(ui::EventTriggerType::PointerUp, [knobRect](ui::PointerEventData*) { knobRect->SetAnchoredPosition({70, 70}); });
    targets_[0].push_back(&pad);

    // Fire button and a grid of 40 action buttons, each with its label.
    ui::RectTransform& fireButton = Box("Fire", *root, {1100, 60}, {140, 140});
    MakeButton(fireButton, "FIRE");
    targets_[1].push_back(&fireButton);
    ui::RectTransform& grid = Box("Actions", *root, {700, 20}, {380, 300});
    auto* layout = grid.gameObject().AddComponent<ui::GridLayoutGroup>();
    layout->cellSize = {70, 52};
    layout->spacing = {6, 6};
    layout->constraint = ui::GridLayoutGroup::Constraint::FixedColumnCount;
    // Five columns of 70 with gaps of 6 take 374 of the 380 width; 40 buttons make eight rows.
    layout->constraintCount = 5;
    for (int i = 0; i < 40; ++i) {
      ui::RectTransform& b = Child("Action", grid.gameObject());
      MakeButton(b, "A" + std::to_string(i));
      // Fingers 2 to 5 get ten buttons each: finger 2 presses A0, A4, A8 and so on.
      targets_[2 + i % 4].push_back(&b);
    }

    // Scoreboard: 32 rows of four cells.
    ui::RectTransform& board = Box("Scoreboard", *root, {20, 300}, {420, 400});
    auto* rows = board.gameObject().AddComponent<ui::VerticalLayoutGroup>();
    rows->spacing = 2;
    for (int r = 0; r < 32; ++r) {
      ui::RectTransform& row = Child("Row", board.gameObject());
      row.gameObject().AddComponent<ui::HorizontalLayoutGroup>()->spacing = 4;
      const std::array<std::string, 4> cells{"Player " + std::to_string(r), std::to_string(r * 3), std::to_string(r % 7), "55"};
      for (int k = 0; k < 4; ++k) {
        auto* cell = Child("Cell", row.gameObject()).gameObject().AddComponent<ui::Text>();
        cell->SetText(cells[k]);
        cell->SetFontSize(10);
        cell->SetRaycastTarget(false);
        if (k == 3) hud->pings.emplace_back(cell);
      }
    }

    // Chat: 40 lines stacked and fitted.
    ui::RectTransform& chat = Box("Chat", *root, {460, 330}, {360, 380});
    chat.gameObject().AddComponent<ui::VerticalLayoutGroup>()->childForceExpandHeight = false;
    // The height follows the lines' preferred heights instead of the 380 given above.
    chat.gameObject().AddComponent<ui::ContentSizeFitter>()->verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 40; ++i) {
      auto* text = Child("Line", chat.gameObject()).gameObject().AddComponent<ui::Text>();
      text->SetText("<b>Player " + std::to_string(i % 9) + "</b>: line " + std::to_string(i));
      text->SetFontSize(12);
    }
    targets_[9].push_back(&chat);

    // Settings: four groups of five toggles, ten sliders.
    ui::RectTransform& settings = Box("Settings", *root, {860, 340}, {400, 360});
    for (int g = 0; g < 4; ++g) {
      auto* group = settings.gameObject().AddComponent<ui::ToggleGroup>();
      for (int k = 0; k < 5; ++k) {
        ui::RectTransform& t = Box("Toggle", settings.gameObject(), {10.0f + 78.0f * k, 320.0f - 40.0f * g}, {70, 30});
        auto* background = t.gameObject().AddComponent<ui::Image>();
        ui::RectTransform& check = Box("Checkmark", t.gameObject(), {4, 4}, {22, 22});
        auto* mark = check.gameObject().AddComponent<ui::Image>();
        Box("Label", t.gameObject(), {30, 0}, {40, 30}).gameObject().AddComponent<ui::Text>()->SetText("Opt");
        auto* toggle = t.gameObject().AddComponent<ui::Toggle>();
        toggle->SetTargetGraphic(background);
        toggle->graphic = mark;
        toggle->SetGroup(group);
        // The first toggle of each row starts on. Listeners are not called, so building adds
        // nothing to clicks_.
        toggle->SetIsOnWithoutNotify(k == 0);
        toggle->onValueChanged.AddListener([this](bool) { ++clicks_; });
        targets_[8].push_back(&t);
      }
    }
    for (int s = 0; s < 10; ++s) {
      // Two columns of five: slider 7 goes to column 1, row 3, at (205, 60).
      ui::RectTransform& area = Box("Slider", settings.gameObject(), {10.0f + 195.0f * (s % 2), 150.0f - 30.0f * (s / 2)}, {180, 24});
      area.gameObject().AddComponent<ui::Image>();
      ui::RectTransform& fill = Stretch("Fill", area.gameObject());
      fill.gameObject().AddComponent<ui::Image>()->SetRaycastTarget(false);
      ui::RectTransform& handle = Box("Handle", area.gameObject(), {0, 0}, {20, 24});
      auto* handleImage = handle.gameObject().AddComponent<ui::Image>();
      auto* slider = area.gameObject().AddComponent<ui::Slider>();
      slider->fillRect = &fill;
      slider->handleRect = &handle;
      slider->SetTargetGraphic(handleImage);
      slider->SetMinValue(1.0f);
      slider->SetMaxValue(100.0f);
      slider->SetWholeNumbers(true);
      // Added after the range is set, so a value clamped during setup is not counted. Each change
      // of value adds one, so a single drag can add several.
      slider->onValueChanged.AddListener([this](float) { ++clicks_; });
      targets_[6 + s % 2].push_back(&area);
    }

    // Markers over the cars fill the canvas up to its widget count.
    for (GameObject* car : cars_) hud->tracked.emplace_back(car);
    // The parts above come to 378 rects, which leaves 122 markers.
    while (widgets_ < kWidgets) {
      ui::RectTransform& m = Box("Marker", *root, {0, 0}, {24, 24});
      // Overrides the corner pivot from Box, so the marker's middle lies on the projected point.
      m.SetPivot({0.5f, 0.5f});
      m.gameObject().AddComponent<ui::Image>()->SetRaycastTarget(false);
      hud->markers.emplace_back(&m);
    }

    // The scaler has to work out its factor before it is read. Hud keeps this one value and does
    // not follow a later change of screen size.
    ui::Canvas::ForceUpdateCanvases();
    hud->scale = canvas->scaleFactor();
  }

  // Takes a finished rect, so the caller decides who places it: Box for the fire button, the grid
  // for the actions. The label adds a second widget.
  void MakeButton(ui::RectTransform& rect, std::string label) {
    auto* image = rect.gameObject().AddComponent<ui::Image>();
    auto* button = rect.gameObject().AddComponent<ui::Button>();
    button->SetTargetGraphic(image);
    button->onClick.AddListener([this] { ++clicks_; });
    Label("Label", rect.gameObject(), std::move(label), 14);
  }

  void BuildGui() {
    auto* chat = GameObject::Create("Chat")->AddComponent<ChatBox>();
    chat->icon = std::make_shared<render::Texture>("Icon", 32, 32);
  }

  // Ten fingers, each one event a frame: pressed on its target, moved six times by 4 px
  // (past the drag threshold), released.
  void InjectTouches() {
    engine::input::InputState& input = engine::input::DeviceInput::Of(*device_);
    for (int finger = 0; finger < kFingers; ++finger) {
      // The finger's number shifts its cycle: at frame 8, fingers 0 and 8 press, finger 1 makes
      // its first move and finger 7 lifts.
      const std::int64_t step = frame_ + finger;
      // The first multiple of 8 not below the finger's number. A finger that would start in the
      // middle of a cycle waits for it, so no move or release comes before a press: finger 3 waits
      // for step 8, which is frame 5, while finger 8 presses at once.
      const int firstPress = (finger + kTouchCycle - 1) / kTouchCycle * kTouchCycle;
      if (step < firstPress) continue;  // this finger has not touched down yet
      const int phase = static_cast<int>(step % kTouchCycle);
      const auto& targets = targets_[finger];
      // The quotient holds still for the eight steps of a touch, so the touch keeps its target;
      // the next touch takes the following one, going round the list.
      const ui::RectTransform& target = *targets[static_cast<std::size_t>(step / kTouchCycle) % targets.size()];
      const auto corners = target.GetWorldCorners();
      // Opposite corners average to the centre. It is taken again each frame, so it follows a rect
      // that a layout moves.
      const Vector2 start{(corners[0].x + corners[2].x) / 2.0f, (corners[0].y + corners[2].y) / 2.0f};
      // Measured from the centre, not from the last point: 4 px at the first move, 24 at the
      // sixth, and the release at 28.
      const Vector2 at = start + Vector2{4.0f * static_cast<float>(phase), 0.0f};
      if (phase == 0) {
        input.InjectTouchBegin(finger, at);
      } else if (phase == kTouchCycle - 1) {
        input.InjectTouchEnd(finger, at);
      } else {
        input.InjectTouchMove(finger, at);
      }
    }
  }

  std::unique_ptr<anim::AnimatorController> controller_;  // outlives the device's animators
  Device* device_ = nullptr;
  std::vector<std::shared_ptr<render::Material>> materials_;
  std::shared_ptr<render::Mesh> cube_;
  std::vector<GameObject*> cars_;
  // By finger: 0 the joystick, 1 the fire button, 2 to 5 the actions, 6 and 7 the sliders, 8 the
  // toggles, 9 the chat.
  std::array<std::vector<const ui::RectTransform*>, kFingers> targets_;
  int widgets_ = 0;
  int clicks_ = 0;
  std::int64_t visibilityChanges_ = 0;
  std::int64_t frame_ = 0;
};

PresentationScene::PresentationScene() : builder_(std::make_unique<Builder>()) {}
// Defined here, where Builder is complete, because deleting through the unique_ptr needs the full
// type.
PresentationScene::~PresentationScene() = default;

void PresentationScene::Build(Device& device, int renderers) { builder_->Build(device, renderers); }

// One call is one step of the touch script, so it belongs once in each frame, after Build has
// filled the targets.
void PresentationScene::InjectTouches() {
  builder_->InjectTouches();
  ++builder_->frame_;
}

std::int64_t PresentationScene::visibilityChanges() const { return builder_->visibilityChanges_; }
int PresentationScene::clicks() const { return builder_->clicks_; }

int PresentationScene::VisibleRenderers() {
  // Makes the scene's device current for the count, so the caller need not have done so.
  Device::Scope scope(*builder_->device_);
  int visible = 0;
  for (const auto& r : render::RenderSystem::Of(*builder_->device_).renderers()) visible += r->isVisible() ? 1 : 0;
  return visible;
}

}  // namespace bench_common

#pragma once
// A small street on one device: two sidewalks (area 0, kerbs 0.2 m high) on either side of a
// road (area 3), joined by a crosswalk link (area 2); apart from it, a 2 m wide corridor.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/nav/nav.h"
#include "tests/support/device_fixture.h"

namespace nav_test {

using namespace engine;
using namespace engine::nav;

inline constexpr int kSidewalk = 1 << 0;
inline constexpr int kCrosswalk = 1 << 2;
inline constexpr int kRoad = 1 << 3;
inline constexpr int kPedestrian = kSidewalk | kCrosswalk;

inline constexpr Vector3 kLeftKerb{-3.5f, 0.2f, 0.0f};
inline constexpr Vector3 kRightKerb{3.5f, 0.2f, 0.0f};

inline std::shared_ptr<AppContent> NavContent() {
  auto content = std::make_shared<AppContent>();
  RegisterNavContent(*content);
  return content;
}

inline GameObject* Slab(const char* name, Vector3 min, Vector3 max, int area = 0) {
  GameObject* go = GameObject::Create(name);
  go->AddComponent<NavMeshSourceMesh>()->SetBox((min + max) * 0.5f, max - min);
  if (area != 0) go->AddComponent<NavMeshArea>()->area = area;
  return go;
}

// Builds the street in the current device's active scene; `withRoad` false leaves the road out.
inline NavMeshLink* BuildStreet(bool withRoad = true) {
  Slab("LeftSidewalk", {-10, -1, -10}, {-3, 0.2f, 10});
  Slab("RightSidewalk", {3, -1, -10}, {10, 0.2f, 10});
  if (withRoad) Slab("Road", {-3, -1, -10}, {3, 0, 10}, 3);
  Slab("Corridor", {-10, -1, 30}, {10, 0, 32});
  GameObject* from = GameObject::Create("From");
  from->transform().SetPosition(kLeftKerb);
  GameObject* to = GameObject::Create("To");
  to->transform().SetPosition(kRightKerb);
  auto* link = from->AddComponent<NavMeshLink>();
  link->startTransform = &from->transform();
  link->endTransform = &to->transform();
  link->area = 2;
  link->bidirectional = true;
  link->autoUpdatePositions = true;
  return link;
}

inline NavMeshAgent* AddAgent(Vector3 at, int mask = kPedestrian, const char* name = "Walker") {
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(at);
  auto* agent = go->AddComponent<NavMeshAgent>();
  agent->areaMask = mask;
  agent->speed = 2.0f;
  agent->radius = 0.25f;
  return agent;
}

inline DeviceSettings NavSettings(int index = 0) {
  DeviceSettings settings;
  settings.index = index;
  settings.consoleLogLevel = LogLevel::Off;
  return settings;
}

inline std::unique_ptr<Device> MakeDevice(int index = 0) {
  return std::make_unique<Device>(NavSettings(index), NavContent());
}

class NavTest : public test_support::DeviceFixture {
 protected:
  NavTest() { Start(NavSettings(), NavContent()); }
};

inline float Flat(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.z}, {b.x, b.z}); }

// The path has corners at both ends of the crosswalk.
inline bool ViaCrosswalk(const NavMeshPath& path) {
  bool left = false, right = false;
  for (Vector3 p : path.corners) {
    left = left || Flat(p, kLeftKerb) < 0.3f;
    right = right || Flat(p, kRightKerb) < 0.3f;
  }
  return left && right;
}

}  // namespace nav_test

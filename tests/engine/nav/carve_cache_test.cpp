// Carving over time (stationary rule, threshold, the per-update tile budget against an
// unbounded one) and the built mesh's sharing between devices and its cache file.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/nav/nav_world.h"
#include "tests/engine/nav/nav_fixture.h"

namespace nav_test {
namespace {

NavWorld& World() { return NavWorld::Current(); }

// Asks for a path from end to end of the corridor at z 31; a partial path counts as blocked too,
// so a carve across it is seen wherever between x -8 and 8 it lies.
bool Blocked() {
  NavMeshPath path;
  NavMesh::CalculatePath({-8, 0, 31}, {8, 0, 31}, kAllAreas, path);
  return path.status != NavMeshPathStatus::PathComplete;
}

// A box 4 m across the street's 2 m corridor: carved, it cuts the corridor.
NavMeshObstacle* Across(Vector3 at, float timeToStationary) {
  GameObject* box = GameObject::Create("StoppedCar");
  box->transform().SetPosition(at);
  auto* obstacle = box->AddComponent<NavMeshObstacle>();
  obstacle->size = {1.5f, 1, 4};
  obstacle->carving = true;
  obstacle->carvingTimeToStationary = timeToStationary;
  return obstacle;
}

TEST_F(NavTest, AMovingObstacleCarvesOnlyAfterStandingStillAndSmallMovesDoNotRecarve) {
  BuildStreet();
  NavMeshObstacle* obstacle = Across({-6, 0.5f, 31}, 0.5f);
  Transform& t = obstacle->transform();
  // 120 steps of 0.05 m take the box from x -6 to 0, so it stays between the ends that Blocked
  // tests and a carve would be noticed in any frame.
  for (int i = 0; i < 120; ++i) {  // 2.5 m/s along the corridor, past the threshold every 3 frames
    t.SetPosition(t.position() + Vector3{0.05f, 0, 0});
    Frames(1);
    ASSERT_FALSE(Blocked()) << "a moving obstacle never carves (frame " << i << ")";
  }
  Frames(20);  // 0.4 s standing
  EXPECT_FALSE(Blocked()) << "not yet standing still for 0.5 s";
  Frames(6);
  EXPECT_TRUE(Blocked()) << "carved after standing 0.5 s";
  const long rebuilt = World().tilesRebuilt();
  for (int i = 0; i < 30; ++i) {  // sways 4 cm around where it stopped
    // Even steps go 4 cm forward and odd ones back, so the moves cancel and the box never strays
    // further than 4 cm from where it was carved.
    t.SetPosition(t.position() + Vector3{i % 2 ? -0.04f : 0.04f, 0, 0});
    Frames(1);
  }
  EXPECT_EQ(World().tilesRebuilt(), rebuilt) << "moves below the threshold neither re-carve nor uncarve";
  EXPECT_TRUE(Blocked());
  t.SetPosition(t.position() + Vector3{0.5f, 0, 0});
  Frames(1);
  EXPECT_FALSE(Blocked()) << "a move past the threshold: moving again, the carve goes";
}

TEST_F(NavTest, TheTileBudgetCarriesTheRestOverUntilEveryTileIsRebuilt) {
  // Three carves far apart on a wide floor, each over its own tiles.
  Slab("Floor", {-50, -1, -50}, {50, 0, 50});
  NavMesh::Build();
  Resources::Load<NavigationSettings>(device(), "NavigationSettings")->carveTilesPerFrame = 1;
  NavMesh::Build();
  for (float x : {-30.0f, 0.0f, 30.0f}) Across({x, 0.5f, 5}, 0.0f);
  Frames(1);
  // Three separate carves need at least three tiles; one is built in the first frame, which leaves
  // two or more.
  const int first = World().pendingCarveTiles();
  EXPECT_GE(first, 2) << "one tile built, the others wait";
  std::vector<int> pending{first};
  while (World().pendingCarveTiles() > 0 && pending.size() < 50) {
    Frames(1);
    pending.push_back(World().pendingCarveTiles());
  }
  EXPECT_EQ(pending.back(), 0) << "every tile is eventually rebuilt";
  for (std::size_t i = 1; i < pending.size(); ++i) EXPECT_EQ(pending[i], pending[i - 1] - 1) << "one a frame";
  for (float x : {-30.0f, 0.0f, 30.0f}) {
    NavMeshPath path;
    // The target is the centre of the box. With the carve in the mesh the path has to end outside
    // it, and the box's nearest side is 0.75 m from the centre.
    NavMesh::CalculatePath({x, 0, 0}, {x, 0, 5}, kAllAreas, path);
    EXPECT_GT(Flat(path.corners.back(), {x, 0, 5}), 0.5f) << "the carve at " << x << " is in the mesh";
  }
}

// Cars driving in circles over a 7 x 7 tile floor, stopping in turn; pedestrians' paths
// across it are compared between a device with a budget of one tile per update and one
// without a bound, every update in which the bounded one has no tile waiting.
TEST(NavCarving, BoundedAndUnboundedCarvingGivePathsThatAgreeOnceSettled) {
  // Both devices get the same scene and differ only in the budget, so a difference in paths points
  // to how the rebuilding is spread over frames.
  auto make = [](int budget) {
    auto device = MakeDevice();
    Device::Scope scope(*device);
    auto* settings = Resources::Load<NavigationSettings>(*device, "NavigationSettings");
    settings->carveTilesPerFrame = budget;
    Slab("Floor", {-50, -1, -50}, {50, 0, 50});
    for (int i = 0; i < 12; ++i) {
      GameObject* car = GameObject::Create("Car");
      car->transform().SetPosition({-40.0f + 7.0f * i, 0.5f, 0});
      auto* obstacle = car->AddComponent<NavMeshObstacle>();
      obstacle->size = {1.8f, 1.2f, 4.2f};
      obstacle->carving = true;
      obstacle->carvingTimeToStationary = 0.1f;
    }
    NavMesh::Build();
    return device;
  };
  auto bounded = make(1);
  auto unbounded = make(INT_MAX);
  auto drive = [](Device& device, int frame) {
    Device::Scope scope(device);
    int i = 0;
    for (NavMeshObstacle* o : FindAll<NavMeshObstacle>()) {
      // The phase changes every 40 frames and a third of the cars stand in each. Car 0 stops in
      // frames 0 to 39, car 2 in 40 to 79, car 1 in 80 to 119, then car 0 again.
      const bool stopped = (frame / 40 + i) % 3 == 0;
      if (!stopped) {
        const float a = 0.02f * static_cast<float>(frame) + static_cast<float>(i);
        // The place depends on frame and index alone, not on the previous place, so the devices
        // stay in step as long as FindAll lists the cars in the same order. For car 0 at frame 40,
        // a is 0.8, giving x about -35.8 and z about 15.9.
        o->transform().SetPosition({-40.0f + 7.0f * i + 6.0f * std::cos(a), 0.5f, 30.0f * std::sin(a * 0.7f)});
        o->transform().SetEulerAngles({0, a * 57.0f, 0});
      }
      ++i;
    }
    device.Frame(0.02);
  };
  auto paths = [](Device& device) {
    Device::Scope scope(device);
    std::vector<Vector3> corners;
    for (float z = -40; z <= 40; z += 10) {
      NavMeshPath path;
      NavMesh::CalculatePath({-45, 0, z}, {45, 0, -z}, kAllAreas, path);
      corners.insert(corners.end(), path.corners.begin(), path.corners.end());
      // The status goes in as a false corner: it separates one path from the next and makes a
      // partial path differ from a complete one with the same corners.
      corners.push_back({static_cast<float>(path.status), 0, 0});
    }
    return corners;
  };
  int compared = 0, waited = 0;
  for (int frame = 0; frame < 400; ++frame) {
    drive(*bounded, frame);
    drive(*unbounded, frame);
    // With tiles waiting the bounded mesh rightly lags behind, so a comparison would prove
    // nothing; such frames are only counted.
    if (NavWorld::Of(*bounded).pendingCarveTiles() > 0) {
      ++waited;
      continue;
    }
    ++compared;
    ASSERT_EQ(paths(*bounded), paths(*unbounded)) << "frame " << frame;
  }
  EXPECT_GT(compared, 50);
  EXPECT_GT(waited, 20) << "the budget was really reached";
}

// --- The built mesh: shared in the process, kept on disk ------------------------------------

class NavCache : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("bc_navcache_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Leftovers of an earlier run could turn the first build into a load. Removing a missing folder
  // is no error.
  void SetUp() override { std::filesystem::remove_all(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Settings and geometry are in place before Build because both decide whether a stored mesh
  // fits. The timer covers Build alone, and lastSeconds is overwritten by each call.
  std::unique_ptr<Device> Start(bool withRoad = true, float agentRadius = 0.25f) {
    DeviceSettings settings = NavSettings();
    settings.dataDir = dir;
    auto device = std::make_unique<Device>(settings, NavContent());
    Device::Scope scope(*device);
    Resources::Load<NavigationSettings>(*device, "NavigationSettings")->agentRadius = agentRadius;
    BuildStreet(withRoad);
    const auto begin = std::chrono::steady_clock::now();
    NavMesh::Build();
    lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return device;
  }
  static NavWorld::MeshOrigin Origin(Device& d) { return NavWorld::Of(d).meshOrigin(); }
  static std::vector<Vector3> Path(Device& d) {
    Device::Scope scope(d);
    NavMeshPath path;
    NavMesh::CalculatePath({-8, 0.2f, -5}, {8, 0.2f, 5}, kPedestrian, path);
    return path.corners;
  }
  // Returns the first match in an unspecified order, so the answer is certain only while one cache
  // file exists; with none it is empty.
  std::filesystem::path CacheFile() const {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      if (e.path().extension() == ".cache") return e.path();
    }
    return {};
  }
  double lastSeconds = 0;
};

TEST_F(NavCache, TwoDevicesShareOneBuiltMeshAndASecondStartLoadsTheFile) {
  auto a = Start();
  const double built = lastSeconds;
  auto b = Start();
  EXPECT_EQ(Origin(*a), NavWorld::MeshOrigin::Built);
  EXPECT_EQ(Origin(*b), NavWorld::MeshOrigin::Shared);
  EXPECT_EQ(NavWorld::Of(*a).builtMesh(), NavWorld::Of(*b).builtMesh());
  const auto path = Path(*a);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(Path(*b), path);
  // Both devices must go: while one lives, a new device would share its mesh and the file would
  // not be read.
  a.reset();
  b.reset();
  auto c = Start();  // alone in the process: the mesh comes from the file
  EXPECT_EQ(Origin(*c), NavWorld::MeshOrigin::Loaded);
  EXPECT_EQ(Path(*c), path);
  std::printf("street mesh: built in %.2f ms, loaded in %.2f ms\n", built * 1e3, lastSeconds * 1e3);
}

TEST_F(NavCache, ChangedInputsOrADamagedFileRebuild) {
  Start().reset();
  const std::filesystem::path first = CacheFile();
  ASSERT_FALSE(first.empty());

  auto geometry = Start(false);
  EXPECT_EQ(Origin(*geometry), NavWorld::MeshOrigin::Built) << "geometry changed";
  geometry.reset();
  auto settings = Start(true, 0.3f);
  EXPECT_EQ(Origin(*settings), NavWorld::MeshOrigin::Built) << "settings changed";
  settings.reset();

  struct Damage {
    const char* what;
    std::uintmax_t at;  // byte flipped, or the size the file is cut to
    bool cut;
  };
  for (const Damage& d : {Damage{"a payload byte", 200, false}, Damage{"the magic", 0, false},
                          Damage{"a truncated file", 100, true}}) {
    SCOPED_TRACE(d.what);
    if (d.cut) {
      std::filesystem::resize_file(first, d.at);
    } else {
      std::fstream f(first, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(static_cast<std::streamoff>(d.at));
      // get moves the position on, so the stream seeks back before writing; switching from reading
      // to writing needs a seek anyway. XOR with a non-zero mask is sure to change the byte.
      const char c = static_cast<char>(f.get() ^ 0x5a);
      f.seekp(static_cast<std::streamoff>(d.at));
      f.put(c);
    }
    auto device = Start();
    EXPECT_EQ(Origin(*device), NavWorld::MeshOrigin::Built);
    EXPECT_TRUE(device->log().Contains(LogLevel::Warning, "is damaged"));
    // Dropped so that the next start has to read the rewritten file instead of sharing the mesh.
    // That file also gives the next kind of damage an intact start.
    device.reset();
    auto again = Start();
    EXPECT_EQ(Origin(*again), NavWorld::MeshOrigin::Loaded) << "the rebuilt file was written";
  }
}

}  // namespace
}  // namespace nav_test

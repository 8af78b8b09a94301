// One phone's cost of shots, on one device in an offline room: a 100 x 100 m floor with 200
// static boxes (every other one a wall bullets pass through at cost 1) and 16 players of the
// other team with 11 hitboxes each, in a 4 x 4 grid 3 m apart in the middle.
//
//   BM_BulletsInFlight   300 bullets in flight from random points in random level directions;
//                        one iteration steps each of them once (sweep, sorted hits, hit handling
//                        with the pooled impacts, the exit side, the late step). A bullet that
//                        stopped or expired is fired again outside the timing.
//                        per_bullet: time per bullet per frame.
//   BM_Explosion         one frag explosion at a random point among the players: the overlap,
//                        the victims collected once each, the line casts and the damage sent.
//                        per_explosion: time per explosion.
// The device runs one frame outside the timing every so often, so delayed returns and sent
// messages do not pile up. Nothing is asserted.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/net/client.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_game_controller.h"
#include "game/weapons/explosions.h"
#include "game/weapons/projectiles.h"
#include "tests/game/weapons/shot_targets.h"

namespace {

using engine::Device;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

constexpr int kBullets = 300;
constexpr int kBoxes = 200;
constexpr int kPlayers = 16;
constexpr int kHitboxes = 11;
constexpr double kFrame = 1.0 / 60.0;

void BuildField() {
  GameObject* floor = GameObject::Create("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::physics::BoxCollider>()->SetSize({100, 1, 100});
  GameObject* controllerObject = GameObject::Create("GameController");
  controllerObject->AddComponent<engine::net::NetView>();
  auto* controller = controllerObject->AddComponent<game::kz_GameController>();
  controller->impactProcessor = engine::AssetRef<game::Qek_ImpactParticleProcessor>("Weapons/ImpactProcessor");
  engine::Random random(7);
  for (int i = 0; i < kBoxes; ++i) {
    GameObject* box = GameObject::Create("Box");
    Vector3 at{random.Range(-48.0f, 48.0f), 1.5f, random.Range(-48.0f, 48.0f)};
    // Keep the players' grid clear.
    if (std::abs(at.x) < 8.0f && std::abs(at.z) < 8.0f) at.x += 16.0f;
    box->transform().SetPosition(at);
    box->AddComponent<engine::physics::BoxCollider>()->SetSize({1, 3, 1});
    if (i % 2 == 0) box->AddComponent<game::Qek_PenetrateableObject>()->cost = 1;
  }
}

class Field {
 public:
  Field() {
    auto app = std::make_shared<engine::AppContent>(*content::MakeAppContent());
    app->AddScene("Field", BuildField);
    app->AddTemplate("Player11", [] { return weapons_test::BuildDummy("Player11", kHitboxes); });
    device_ = std::make_unique<Device>(engine::DeviceSettings{}, app);
    scope_ = std::make_unique<Device::Scope>(*device_);
    device_->log().SetConsoleLevel(engine::LogLevel::Error);
    game::GameData::Init();
    game::GameData::SetTeam(game::Team::Police);
    engine::net::Client& client = engine::net::Client::Current();
    client.SetOfflineMode(true);
    client.Connect();
    for (int i = 0; i < 20 && !client.IsReady(); ++i) device_->Frame(kFrame);
    client.CreateRoom("bench");
    for (int i = 0; i < 20 && !client.IsInRoom(); ++i) device_->Frame(kFrame);
    engine::SceneManager::LoadScene("Field");
    device_->Frame(kFrame);
    shooter_ = Spawn({0, 1, -60}, game::Team::Police);
    for (int i = 0; i < kPlayers; ++i) {
      Spawn({-4.5f + 3.0f * static_cast<float>(i % 4), 1, -4.5f + 3.0f * static_cast<float>(i / 4)}, game::Team::Gang);
    }
    gun_ = weapons_test::TestGun();
    gun_->bulletLifeTime = 2.0f;
    device_->Frame(kFrame);
  }

  Device& device() { return *device_; }
  engine::Random& random() { return random_; }

  // A bullet from a random point in a random level direction.
  game::Qek_ModernBullet* FireOne() {
    const Vector3 from{random_.Range(-45.0f, 45.0f), 1.0f, random_.Range(-45.0f, 45.0f)};
    const float angle = random_.Range(0.0f, 6.2831853f);
    return weapons_test::Fire(*gun_, *shooter_, from, {std::cos(angle), 0, std::sin(angle)});
  }

 private:
  game::Qek_PlayerBehaviour* Spawn(Vector3 at, game::Team team) {
    GameObject* go = engine::net::Client::Current().Create("Player11", at, Quaternion::identity);
    go->GetComponent<game::HumanPlayer>()->team = team;
    return go->GetComponent<game::Qek_PlayerBehaviour>();
  }

  std::unique_ptr<Device> device_;
  std::unique_ptr<Device::Scope> scope_;
  engine::Random random_{11};
  game::Qek_PlayerBehaviour* shooter_ = nullptr;
  std::unique_ptr<game::Qek_ModernWeaponScript> gun_;
};

void BM_BulletsInFlight(benchmark::State& state) {
  Field field;
  std::vector<engine::Ref<game::Qek_ModernBullet>> bullets;
  for (int i = 0; i < kBullets; ++i) bullets.emplace_back(field.FireOne());
  std::int64_t iterations = 0;
  for (auto _ : state) {
    for (auto& bullet : bullets) {
      bullet->FrameStep();
      if (bullet->gameObject().activeSelf()) bullet->LateStep();
    }
    state.PauseTiming();
    for (auto& bullet : bullets) {
      if (!bullet || !bullet->gameObject().activeSelf()) bullet = engine::Ref<game::Qek_ModernBullet>(field.FireOne());
    }
    if (++iterations % 64 == 0) field.device().Frame(kFrame);
    state.ResumeTiming();
  }
  state.counters["per_bullet"] = benchmark::Counter(static_cast<double>(iterations) * kBullets,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BulletsInFlight)->Unit(benchmark::kMillisecond);

void BM_Explosion(benchmark::State& state) {
  Field field;
  const int local = engine::net::Client::Current().localActor();
  std::int64_t iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const Vector3 at{field.random().Range(-5.0f, 5.0f), 1.0f, field.random().Range(-5.0f, 5.0f)};
    GameObject* blast = engine::Instantiate(engine::TemplateRef("FragExplosion"), at, Quaternion::identity);
    auto* explosion = blast->GetComponent<game::Qek_Explosion>();
    state.ResumeTiming();
    explosion->Explode(true, local, 2);
    state.PauseTiming();
    engine::Destroy(blast);
    if (++iterations % 64 == 0) field.device().Frame(kFrame);
    state.ResumeTiming();
  }
  state.counters["per_explosion"] = benchmark::Counter(static_cast<double>(iterations),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Explosion)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

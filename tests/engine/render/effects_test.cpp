// Particles, trails and lines advanced by the presentation pass.

#include "engine/render/effects.h"
#include "tests/engine/render/render_fixture.h"

namespace render_test {
namespace {

using EffectsTest = RenderTest;

// The parent is set before the component is added, so the system already hangs in its hierarchy
// when it first becomes enabled.
ParticleSystem* MakeEmitter(const std::string& name, Transform* parent = nullptr) {
  GameObject* go = GameObject::Create(name);
  if (parent != nullptr) go->transform().SetParent(parent);
  return go->AddComponent<ParticleSystem>();
}

TEST_F(EffectsTest, EmissionAccumulatesAndParticlesAgeMoveAndDie) {
  ParticleSystem* smoke = MakeEmitter("smoke");
  smoke->transform().SetEulerAngles({0, 90, 0});  // forward is +X
  auto& main = smoke->main();
  main.startLifetime = 1.0f;
  main.startSpeed = 2.0f;
  // At 5 per second a 0.1 s frame is worth half a particle, so the fraction has to carry over
  // between frames: ten frames give 5. Rounding each frame on its own would give 0 or 10.
  smoke->emission().rateOverTime = 5.0f;
  EXPECT_TRUE(smoke->isPlaying());  // plays on enable
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_EQ(smoke->particleCount(), 5);  // 5 per second, 1 s lifetime
  const auto& oldest = smoke->particles().front();
  EXPECT_NEAR(oldest.position.x, 2.0f * oldest.age, 1e-4f);
  EXPECT_NEAR(oldest.position.z, 0.0f, 1e-4f);
  auto* drawn = smoke->gameObject().AddComponent<ParticleSystemRenderer>();
  // Every particle has the same speed, so the oldest is the furthest along +X and the bounds must
  // end at it. This also relies on front() being the oldest.
  EXPECT_NEAR(drawn->bounds().max().x, oldest.position.x, 1e-4f);

  smoke->emission().enabled = false;
  // Ten frames of 0.1 s are one full lifetime, so even the particle born last has died by the end.
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_EQ(smoke->particleCount(), 0);
  EXPECT_TRUE(smoke->isPlaying());  // looping: still playing with emission off
}

TEST_F(EffectsTest, ASingleCycleStopsWithItsLastParticle) {
  ParticleSystem* burst = MakeEmitter("burst");
  burst->main().loop = false;
  burst->main().duration = 0.5f;
  burst->main().startLifetime = 1.0f;
  burst->emission().rateOverTime = 10.0f;
  // Five frames fill the 0.5 s duration at one particle each, and the sixth lies past it and emits
  // nothing. Emitting is over by then, but playing lasts as long as a particle lives.
  for (int i = 0; i < 6; ++i) Frame(0.1);
  EXPECT_FALSE(burst->isEmitting());
  EXPECT_EQ(burst->particleCount(), 5);
  EXPECT_TRUE(burst->isPlaying());
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_EQ(burst->particleCount(), 0);
  EXPECT_FALSE(burst->isPlaying());
  EXPECT_TRUE(burst->isStopped());
}

TEST_F(EffectsTest, PlayStopPauseAndClearReachChildrenAndEmitWorksWhenStopped) {
  ParticleSystem* parent = MakeEmitter("muzzle");
  ParticleSystem* child = MakeEmitter("sparks", &parent->transform());
  parent->Stop();
  EXPECT_FALSE(child->isPlaying());
  EXPECT_FALSE(parent->isEmitting());

  parent->Emit({1, 2, 3}, 4);
  EXPECT_EQ(parent->particleCount(), 4);
  EXPECT_EQ(parent->particles()[0].position, (Vector3{1, 2, 3}));
  parent->main().maxParticles = 6;
  // Four particles are alive and the cap is 6, so only two of the ten asked for are added.
  parent->Emit(10);
  EXPECT_EQ(parent->particleCount(), 6);

  parent->Play();
  EXPECT_TRUE(child->isPlaying());
  parent->Pause();
  EXPECT_TRUE(child->isPaused());
  Frame(0.5);
  EXPECT_EQ(child->particleCount(), 0);  // a paused system does not advance
  // Passing false limits the call to the parent, which leaves the child paused.
  parent->Play(false);
  EXPECT_TRUE(parent->isPlaying());
  EXPECT_TRUE(child->isPaused());
  // Stop ends a system at once only when it has no particles. The child has none, while the parent
  // still holds its six and stops when Clear removes them.
  parent->Stop();
  EXPECT_TRUE(child->isStopped());  // paused, with nothing emitted
  EXPECT_TRUE(parent->isPlaying());  // until its particles are gone
  parent->Clear();
  EXPECT_EQ(parent->particleCount(), 0);
  EXPECT_TRUE(parent->isStopped());
}

TEST_F(EffectsTest, ParticlesOnUnscaledTimeRunAtTimeScaleZero) {
  ParticleSystem* scaled = MakeEmitter("scaled");
  ParticleSystem* unscaled = MakeEmitter("unscaled");
  unscaled->main().useUnscaledTime = true;
  device().time().SetTimeScale(0.0);
  for (int i = 0; i < 5; ++i) Frame(0.1);
  EXPECT_EQ(scaled->particleCount(), 0);
  // The emission rate is left at its default, so this count also depends on that default being
  // about 10 per second.
  EXPECT_EQ(unscaled->particleCount(), 5);
}

TEST_F(EffectsTest, TrailsDropPointsAsTheyMoveAndAgeThemOut) {
  GameObject* car = GameObject::Create("car");
  auto* trail = car->AddComponent<TrailRenderer>();
  trail->SetTime(0.25f);
  for (int i = 0; i < 3; ++i) {
    car->transform().SetPosition({0, 0, static_cast<float>(i)});
    Frame(0.1);
  }
  // The points were dropped at 0.1, 0.2 and 0.3 s, so their ages are now 0.2, 0.1 and 0 s, all
  // under the 0.25 s limit. One more frame takes the first to 0.3 s and out.
  EXPECT_EQ(trail->positionCount(), 3);
  Frame(0.1);  // standing still: no new point, the oldest ages out
  EXPECT_EQ(trail->positionCount(), 2);
  EXPECT_EQ(trail->GetPosition(0), (Vector3{0, 0, 1}));
  EXPECT_EQ(trail->bounds().min(), (Vector3{0, 0, 1}));
  trail->SetEmitting(false);
  car->transform().SetPosition({0, 0, 5});
  // The two remaining points are 0.2 and 0.1 s old, so they expire one per frame. The jump to z =
  // 5 leaves no point because emitting is off.
  Frame(0.1);
  Frame(0.1);
  EXPECT_EQ(trail->positionCount(), 0);
  trail->SetEmitting(true);
  Frame(0.1);
  trail->Clear();
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(EffectsTest, LinesInWorldOrLocalSpace) {
  GameObject* gun = GameObject::Create("gun");
  gun->transform().SetPosition({10, 0, 0});
  auto* laser = gun->AddComponent<LineRenderer>();
  laser->SetPositionCount(2);
  laser->SetPosition(1, {0, 0, 5});
  laser->SetPosition(2, {0, 0, 9});  // out of range: refused
  EXPECT_EQ(device().log().Count(LogLevel::Error), 1u);
  // In world space, the default, the points ignore the object's place at x = 10.
  EXPECT_EQ(laser->bounds().max(), (Vector3{0, 0, 5}));
  laser->SetUseWorldSpace(false);
  EXPECT_EQ(laser->WorldPositions()[1], (Vector3{10, 0, 5}));
  // Point 0 was never set and stays at the origin, which local space moves to the object's own
  // position.
  EXPECT_EQ(laser->bounds().min(), (Vector3{10, 0, 0}));
}

}  // namespace
}  // namespace render_test

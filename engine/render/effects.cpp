/*
 * Advances particle systems and trails once per StepEffects() call and computes the bounds of
 * particles, trails and lines. Enabling a system or trail adds it to the current RenderSystem's
 * lists, and disabling removes it, so a disabled one stands still. A particle system has three
 * flags: emitting_ for new particles, playing_ until the last one has gone, and paused_ to freeze
 * it all. Particles advance by the frame's time step, while trail points are aged against the
 * absolute time.
 */
#include "engine/render/effects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/render/render_system.h"

namespace engine::render {

// --- Effects in the device's pass ---------------------------------------------------------------

namespace {
template <class T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
  // Enabling twice must not list an item twice, or it would be stepped twice a frame.
  Ref<T> ref(item);
  if (std::find(list.begin(), list.end(), ref) == list.end()) list.push_back(ref);
}
template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, T& item) {
  Ref<T> ref(item);
  list.erase(std::remove(list.begin(), list.end(), ref), list.end());
}
template <class T>
void DropDead(std::vector<Ref<T>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<T>& r) { return r.get() == nullptr; }), list.end());
}
}  // namespace

void RenderSystem::AddParticleSystem(ParticleSystem& system) { AddOnce(particles_, system); }
void RenderSystem::RemoveParticleSystem(ParticleSystem& system) { RemoveFrom(particles_, system); }
void RenderSystem::AddTrail(TrailRenderer& trail) { AddOnce(trails_, trail); }
void RenderSystem::RemoveTrail(TrailRenderer& trail) { RemoveFrom(trails_, trail); }

void RenderSystem::StepEffects() {
  DropDead(particles_);
  DropDead(trails_);
  const Time& time = device_.time();
  const auto dt = static_cast<float>(time.dt), unscaled = static_cast<float>(time.unscaledDt);
  // Index loops: a step may not add systems, but a copy keeps the walk safe if one does.
  std::vector<Ref<ParticleSystem>> systems = std::move(particleScratch_);  // a nested step makes its own
  // Copying into the buffer kept from the last step reuses its capacity; it is handed back after
  // the loop.
  systems = particles_;
  for (const Ref<ParticleSystem>& ref : systems) {
    if (ParticleSystem* s = ref.get()) s->Step(dt, unscaled);
  }
  particleScratch_ = std::move(systems);
  for (const Ref<TrailRenderer>& ref : trails_) {
    if (TrailRenderer* t = ref.get()) t->Step(time.time);
  }
}

Bounds PointBounds(const std::vector<Vector3>& points, Vector3 fallback) {
  // Starts at the first point, because a box started at the origin would stretch to include it.
  Bounds b(points.empty() ? fallback : points.front(), Vector3::zero);
  for (const Vector3& p : points) b.Encapsulate(p);
  return b;
}

// --- Particle system ------------------------------------------------------------------------------

template <class F>
void ParticleSystem::ForSystems(bool withChildren, F&& action) {
  if (!withChildren) {
    action(*this);
    return;
  }
  for (ParticleSystem* s : GetComponentsInChildren<ParticleSystem>()) action(*s);
}

void ParticleSystem::Play(bool withChildren) {
  ForSystems(withChildren, [](ParticleSystem& s) {
    // Resuming only lifts the pause, keeping the cycle time and the fraction of a particle owed. A
    // system that was stopped restarts its cycle, and particles still alive from before stay.
    if (s.paused_) {
      s.paused_ = false;
      return;
    }
    if (s.playing_ && s.emitting_) return;
    s.playing_ = true;
    s.emitting_ = true;
    s.time_ = 0.0;
    s.pending_ = 0.0;
  });
}

// Ends emission but lets living particles run out; Step() clears playing_ once the last has gone.
// The pause is lifted too, or they would stay frozen.
void ParticleSystem::Stop(bool withChildren) {
  ForSystems(withChildren, [](ParticleSystem& s) {
    s.emitting_ = false;
    s.paused_ = false;
    if (s.particles_.empty()) s.playing_ = false;
  });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSystems(withChildren, [](ParticleSystem& s) {
    // A system that is not playing must not be paused, because the next Play() would then only
    // lift the pause and not start it.
    if (s.playing_) s.paused_ = true;
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSystems(withChildren, [](ParticleSystem& s) {
    s.particles_.clear();
    if (!s.emitting_) s.playing_ = false;
  });
}

void ParticleSystem::Emit(int count) { Spawn(transform().position(), count); }
void ParticleSystem::Emit(Vector3 position, int count) { Spawn(position, count); }

void ParticleSystem::Spawn(Vector3 position, int count) {
  // Particles over the limit are dropped, not postponed: with 990 of 1000 alive, a request for 25
  // adds 10.
  const int room = std::max(0, main_.maxParticles - particleCount());
  count = std::min(std::max(0, count), room);
  if (count == 0) return;
  const Vector3 velocity = transform().forward() * main_.startSpeed;
  for (int i = 0; i < count; ++i) {
    particles_.push_back(Particle{position, velocity, 0.0f, main_.startLifetime, main_.startSize, main_.startColor});
  }
}

void ParticleSystem::Step(float scaledDt, float unscaledDt) {
  if (paused_) return;
  const float dt = (main_.useUnscaledTime ? unscaledDt : scaledDt) * main_.simulationSpeed;
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0.0f)) return;
  // Ageing comes before emission, so new particles start at age 0 and first move on the next step.
  // It also precedes the playing_ test, so particles from Emit() on a stopped system still move
  // and expire.
  for (Particle& p : particles_) {
    p.age += dt;
    p.position += p.velocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (!playing_) return;
  if (emitting_) {
    // A single cycle emits only up to the end of its duration.
    const double emitDt = main_.loop ? dt : std::clamp(double(main_.duration) - time_, 0.0, double(dt));
    time_ += dt;
    if (emission_.enabled && emission_.rateOverTime > 0.0f) {
      // pending_ carries the fraction over: a rate of 10 with a step of 0.25 s makes 2.5, so 2
      // spawn and 0.5 waits.
      pending_ += emission_.rateOverTime * emitDt;
      // Rounding of summed frame times must not lose a particle that is due.
      const double whole = std::floor(pending_ + 1e-6);
      // This can leave a tiny negative remainder when the tolerance rounded up, which the next
      // step makes good, so no particle is counted twice.
      pending_ -= whole;
      Spawn(transform().position(), static_cast<int>(whole));
    }
    if (main_.loop) {
      // Keeps the overshoot: 5.1 s into a 5 s cycle becomes 0.1. A zero duration is skipped, as
      // fmod by zero gives NaN.
      if (main_.duration > 0.0f) time_ = std::fmod(time_, double(main_.duration));
    } else if (time_ >= main_.duration) {
      emitting_ = false;
    }
  }
  // Checked after spawning, so particles born in the final step keep the system playing until they
  // expire.
  if (!emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::EnableStep() {
  RenderSystem::Current().AddParticleSystem(*this);
  // Runs at every enable, not just the first, and starts this system alone.
  if (main_.playOnAwake) Play(false);
}

void ParticleSystem::DisableStep() { RenderSystem::Current().RemoveParticleSystem(*this); }

Bounds ParticleSystemRenderer::bounds() const {
  Bounds b(transform().position(), Vector3::zero);
  if (const ParticleSystem* system = GetComponent<ParticleSystem>()) {
    for (const ParticleSystem::Particle& p : system->particles()) b.Encapsulate(p.position);
  }
  return b;
}

// --- Trail --------------------------------------------------------------------------------------

Vector3 TrailRenderer::GetPosition(int index) const {
  // Unlike LineRenderer::GetPosition, a bad index gives zero without logging.
  if (index < 0 || index >= positionCount()) return Vector3::zero;
  return points_[static_cast<std::size_t>(index)].position;
}

void TrailRenderer::Step(double now) {
  const Vector3 here = transform().position();
  // A point is added only after moving far enough from the last one, so a resting object adds none
  // until its points have all expired.
  if (emitting_ && (points_.empty() || Vector3::Distance(points_.back().position, here) >= minVertexDistance_)) {
    points_.push_back(Point{here, now});
  }
  const double limit = time_;
  // Runs even when not emitting, so a trail that stopped emitting still fades out. A point exactly
  // at the limit is kept.
  points_.erase(std::remove_if(points_.begin(), points_.end(), [&](const Point& p) { return now - p.born > limit; }),
                points_.end());
}

Bounds TrailRenderer::bounds() const {
  Bounds b(transform().position(), Vector3::zero);
  for (const Point& p : points_) b.Encapsulate(p.position);
  return b;
}

void TrailRenderer::EnableStep() {
  // The base step must run as well, since a trail is both a renderer and a stepped effect.
  Renderer::EnableStep();
  RenderSystem::Current().AddTrail(*this);
}

void TrailRenderer::DisableStep() {
  Renderer::DisableStep();
  RenderSystem::Current().RemoveTrail(*this);
}

// --- Line ---------------------------------------------------------------------------------------

void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(0, count))); }

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) {
    Log::Error("LineRenderer.GetPosition: index " + std::to_string(index) + " out of range");
    return Vector3::zero;
  }
  return positions_[static_cast<std::size_t>(index)];
}

// Does not grow the line: SetPositionCount has to make room first.
void LineRenderer::SetPosition(int index, Vector3 position) {
  if (index < 0 || index >= positionCount()) {
    Log::Error("LineRenderer.SetPosition: index " + std::to_string(index) + " out of range");
    return;
  }
  positions_[static_cast<std::size_t>(index)] = position;
}

std::vector<Vector3> LineRenderer::WorldPositions() const {
  // Local points go through the transform at each call, so the result follows a moving object.
  if (useWorldSpace_) return positions_;
  std::vector<Vector3> out;
  out.reserve(positions_.size());
  for (const Vector3& p : positions_) out.push_back(transform().TransformPoint(p));
  return out;
}

// A line without points gives a zero-size box at the object's position.
Bounds LineRenderer::bounds() const { return PointBounds(WorldPositions(), transform().position()); }

}  // namespace engine::render

#pragma once
// Particles, trails and lines. Particle systems and trails advance in the presentation pass
// (before the camera renders) on the device's clock; no random draws are made, so the same
// inputs give the same particles on every run.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/renderer.h"

namespace engine::render {

class ParticleSystem : public Behaviour {
  BC_COMPONENT(ParticleSystem, Behaviour)

 public:
  // Settings the game writes every frame; read by the next step.
  struct MainModule {
    float duration = 5.0f;  // s of emission per cycle
    bool loop = true;
    float startLifetime = 5.0f;
    float startSpeed = 5.0f;  // m/s along the emitter's forward
    float startSize = 1.0f;
    Color startColor = Color::white;
    float simulationSpeed = 1.0f;
    bool playOnAwake = true;  // plays when it becomes enabled on an active object
    int maxParticles = 1000;
    bool useUnscaledTime = false;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;  // particles per second
  };
  struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0.0f;
    float lifetime = 0.0f;
    float size = 1.0f;
    Color color = Color::white;
  };

  MainModule& main() { return main_; }
  const MainModule& main() const { return main_; }
  EmissionModule& emission() { return emission_; }
  const EmissionModule& emission() const { return emission_; }

  // With children: the systems on the objects below too (active ones).
  void Play(bool withChildren = true);
  // Ends emission; what was emitted lives out its lifetime.
  void Stop(bool withChildren = true);
  void Pause(bool withChildren = true);
  void Clear(bool withChildren = true);
  // Emits now, at the emitter (or at `position`), whether playing or not; past maxParticles
  // the rest are dropped.
  void Emit(int count);
  void Emit(Vector3 position, int count);

  // Playing from Play until stopped and its last particle is gone; emitting while playing
  // and within its duration (or looping) after Play.
  bool isPlaying() const { return playing_ && !paused_; }
  bool isEmitting() const { return emitting_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !playing_ && !paused_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Seconds into the current cycle.
  float time() const { return static_cast<float>(time_); }

  // Advances by the device's frame time (the presentation pass calls it).
  void Step(float scaledDt, float unscaledDt);

  void EnableStep() override;
  void DisableStep() override;

 private:
  template <class F>
  void ForSystems(bool withChildren, F&& action);
  void Spawn(Vector3 position, int count);

  MainModule main_;
  EmissionModule emission_;
  std::vector<Particle> particles_;
  double time_ = 0.0;
  double pending_ = 0.0;  // fractional particles carried to the next step
  bool playing_ = false;
  bool emitting_ = false;
  bool paused_ = false;
};

// Draws the particles of the ParticleSystem on its object; its bounds hold them.
class ParticleSystemRenderer : public Renderer {
  BC_COMPONENT(ParticleSystemRenderer, Renderer)

 public:
  Bounds bounds() const override;
  bool BoundsFollowTransform() const override { return false; }
};

// What trails and lines share: a width and a colour from their start to their end.
class StrokeRenderer : public Renderer {
  BC_COMPONENT(StrokeRenderer, Renderer)

 public:
  float startWidth() const { return startWidth_; }
  void SetStartWidth(float width) { startWidth_ = width; }
  float endWidth() const { return endWidth_; }
  void SetEndWidth(float width) { endWidth_ = width; }
  Color startColor() const { return startColor_; }
  void SetStartColor(Color color) { startColor_ = color; }
  Color endColor() const { return endColor_; }
  void SetEndColor(Color color) { endColor_ = color; }

 private:
  float startWidth_ = 1.0f;
  float endWidth_ = 1.0f;
  Color startColor_ = Color::white;
  Color endColor_ = Color::white;
};

// A ribbon behind a moving object: points dropped as it moves, aged out after `time`.
class TrailRenderer : public StrokeRenderer {
  BC_COMPONENT(TrailRenderer, StrokeRenderer)

 public:
  float time() const { return static_cast<float>(time_); }
  void SetTime(float seconds) { time_ = seconds; }
  bool emitting() const { return emitting_; }
  void SetEmitting(bool value) { emitting_ = value; }
  float minVertexDistance() const { return minVertexDistance_; }
  void SetMinVertexDistance(float distance) { minVertexDistance_ = distance; }

  // Removes every point.
  void Clear() { points_.clear(); }
  int positionCount() const { return static_cast<int>(points_.size()); }
  // Oldest first; the origin out of range.
  Vector3 GetPosition(int index) const;

  // Drops a point when the object moved far enough, then ages points out (game time `now`).
  void Step(double now);

  Bounds bounds() const override;
  bool BoundsFollowTransform() const override { return false; }
  void EnableStep() override;
  void DisableStep() override;

 private:
  struct Point {
    Vector3 position;
    double born = 0.0;
  };
  std::vector<Point> points_;
  float time_ = 5.0f;
  bool emitting_ = true;
  float minVertexDistance_ = 0.1f;
};

// A polyline through given points, in world space or the object's own.
class LineRenderer : public StrokeRenderer {
  BC_COMPONENT(LineRenderer, StrokeRenderer)

 public:
  int positionCount() const { return static_cast<int>(positions_.size()); }
  // New points are at the origin.
  void SetPositionCount(int count);
  // Out-of-range indices are refused with an error (the origin is read).
  Vector3 GetPosition(int index) const;
  void SetPosition(int index, Vector3 position);
  void SetPositions(const std::vector<Vector3>& positions) { positions_ = positions; }
  const std::vector<Vector3>& positions() const { return positions_; }
  // The points in world space.
  std::vector<Vector3> WorldPositions() const;

  bool useWorldSpace() const { return useWorldSpace_; }
  void SetUseWorldSpace(bool value) { useWorldSpace_ = value; }

  Bounds bounds() const override;
  bool BoundsFollowTransform() const override { return false; }

 private:
  std::vector<Vector3> positions_;
  bool useWorldSpace_ = true;
};

// The box around `points`, or a point at `fallback` when there are none.
Bounds PointBounds(const std::vector<Vector3>& points, Vector3 fallback);

}  // namespace engine::render

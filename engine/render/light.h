#pragma once
// Lights, lens flares and projectors: their full state, for the game to read and switch and
// for the level picture to mark.

#include <memory>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"

namespace engine::render {

enum class LightType { Spot, Directional, Point };
enum class LightShadows { None, Hard, Soft };
enum class LightRenderMode { Auto, ForcePixel, ForceVertex };

class Light : public Behaviour {
  BC_COMPONENT(Light, Behaviour)

 public:
  LightType type() const { return type_; }
  void SetType(LightType type) { type_ = type; }
  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  float intensity() const { return intensity_; }
  void SetIntensity(float intensity) { intensity_ = intensity; }
  float range() const { return range_; }
  void SetRange(float range) { range_ = range; }
  // Full cone angle of a spot light, degrees.
  float spotAngle() const { return spotAngle_; }
  void SetSpotAngle(float degrees) { spotAngle_ = degrees; }
  LightShadows shadows() const { return shadows_; }
  void SetShadows(LightShadows shadows) { shadows_ = shadows; }
  LightRenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(LightRenderMode mode) { renderMode_ = mode; }
  int cullingMask() const { return cullingMask_; }
  void SetCullingMask(int mask) { cullingMask_ = mask; }

 private:
  LightType type_ = LightType::Point;
  Color color_ = Color::white;
  float intensity_ = 1.0f;
  float range_ = 10.0f;
  float spotAngle_ = 30.0f;
  LightShadows shadows_ = LightShadows::None;
  LightRenderMode renderMode_ = LightRenderMode::Auto;
  int cullingMask_ = -1;
};

class LensFlare : public Behaviour {
  BC_COMPONENT(LensFlare, Behaviour)

 public:
  float brightness() const { return brightness_; }
  void SetBrightness(float value) { brightness_ = value; }
  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  float fadeSpeed() const { return fadeSpeed_; }
  void SetFadeSpeed(float value) { fadeSpeed_ = value; }

 private:
  float brightness_ = 1.0f;
  Color color_ = Color::white;
  float fadeSpeed_ = 3.0f;
};

// Casts its material onto what lies in its frustum (a car's shadow blob, a lamp's cone).
class Projector : public Behaviour {
  BC_COMPONENT(Projector, Behaviour)

 public:
  const std::shared_ptr<Material>& material() const { return material_; }
  void SetMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }
  // Layers it does not project onto.
  int ignoreLayers() const { return ignoreLayers_; }
  void SetIgnoreLayers(int mask) { ignoreLayers_ = mask; }

 private:
  std::shared_ptr<Material> material_;
  int ignoreLayers_ = 0;
};

}  // namespace engine::render

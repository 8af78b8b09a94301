#pragma once
// Shaders and materials. A shader names the properties it takes with their defaults, and its
// render queue; a material holds values by property name on top of its shader's defaults.
// Materials are shared: every renderer naming the same material holds the same object, so a
// write reaches all of them, until a renderer asks for its own copy (Renderer::material()).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/render/texture.h"

namespace engine::render {

struct ColorProperty {
  std::string name;
  Color value;
  template <class V> void Fields(V& v) { v("name", name); v("value", value); }
};
struct FloatProperty {
  std::string name;
  float value = 0.0f;
  template <class V> void Fields(V& v) { v("name", name); v("value", value); }
};
struct VectorProperty {
  std::string name;
  Vector4 value;
  template <class V> void Fields(V& v) { v("name", name); v("value", value); }
};
struct TextureProperty {
  std::string name;
  std::string texture;  // texture name; empty for none
  Vector2 offset{0.0f, 0.0f};
  Vector2 scale{1.0f, 1.0f};
  std::shared_ptr<Texture> value;  // set in code, or found by `texture` on first read
  template <class V> void Fields(V& v) {
    v("name", name); v("texture", texture); v("offset", offset); v("scale", scale);
  }
};

// Values by property name.
struct MaterialProperties {
  std::vector<ColorProperty> colors;
  std::vector<FloatProperty> floats;
  std::vector<VectorProperty> vectors;
  std::vector<TextureProperty> textures;

  bool Has(std::string_view name) const;
  // Adds the properties of `defaults` that are missing here.
  void AddMissing(const MaterialProperties& defaults);

  template <class V> void Fields(V& v) {
    v("colors", colors); v("floats", floats); v("vectors", vectors); v("textures", textures);
  }
};

class Shader : public Asset {
 public:
  static constexpr int kGeometryQueue = 2000;

  Shader() = default;
  Shader(std::string name, int renderQueue, MaterialProperties defaults = {})
      : name(std::move(name)), renderQueue(renderQueue), properties(std::move(defaults)) {}

  std::string name;
  int renderQueue = kGeometryQueue;
  MaterialProperties properties;  // defaults

  // The current device's shader by name: one registered in code, else content/resources.
  static std::shared_ptr<Shader> Find(const std::string& name);
  static void Register(Device& device, std::shared_ptr<Shader> shader);

  template <class V> void Fields(V& v) { v("name", name); v("renderQueue", renderQueue); v("properties", properties); }
};

class Material : public Asset {
 public:
  Material() = default;
  explicit Material(const std::shared_ptr<Shader>& shader);
  Material(std::string name, const std::shared_ptr<Shader>& shader);
  // A copy with the same shader and values (name included).
  Material(const Material& other) = default;
  Material& operator=(const Material& other) = default;

  std::string name;

  // The current device's shared material by name (content/resources, or registered).
  static std::shared_ptr<Material> Find(const std::string& name);
  static void Register(Device& device, std::shared_ptr<Material> material);

  const std::string& shaderName() const { return shader_; }
  // Takes the shader's name and queue, and adds its defaults the material lacks.
  void SetShader(const std::shared_ptr<Shader>& shader);

  // Its own queue once set, else the shader's.
  int renderQueue() const;
  void SetRenderQueue(int queue) { renderQueue_ = queue; }

  // A property of the material or a default of its shader.
  bool HasProperty(std::string_view name) const;

  // A missing property reads as zero (white for colours, scale one) and is logged once;
  // a write adds it.
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, Color value);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
  void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
  Vector4 GetVector(std::string_view name) const;
  void SetVector(std::string_view name, Vector4 value);
  std::shared_ptr<Texture> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
  Vector2 GetTextureOffset(std::string_view name) const;
  void SetTextureOffset(std::string_view name, Vector2 offset);
  Vector2 GetTextureScale(std::string_view name) const;
  void SetTextureScale(std::string_view name, Vector2 scale);

  // "_Color" and "_MainTex".
  Color color() const { return GetColor("_Color"); }
  void SetColor(Color value) { SetColor("_Color", value); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(Vector2 offset) { SetTextureOffset("_MainTex", offset); }
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void SetMainTextureScale(Vector2 scale) { SetTextureScale("_MainTex", scale); }

  // Takes every value of `other` (and its shader), keeping this material's name.
  void CopyPropertiesFromMaterial(const Material& other);

  const MaterialProperties& properties() const;

  template <class V> void Fields(V& v) {
    v("name", name); v("shader", shader_); v("renderQueue", renderQueue_); v("properties", properties_);
  }

 private:
  // Adds the shader's defaults once (a material read from a file names its shader only).
  void Resolve() const;
  void Missing(std::string_view kind, std::string_view name) const;
  TextureProperty* FindTexture(std::string_view name) const;
  TextureProperty& TextureSlot(std::string_view name);

  std::string shader_;
  int renderQueue_ = -1;  // -1: the shader's
  mutable MaterialProperties properties_;
  mutable int shaderQueue_ = Shader::kGeometryQueue;
  mutable bool resolved_ = false;
  mutable std::vector<std::string> warned_;
};

}  // namespace engine::render

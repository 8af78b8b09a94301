/*
 * Stores material values in four lists, one per value type, and fills them from the shader's
 * defaults. A material that holds only a shader name looks that shader up on its first read or
 * write; later accesses go straight to the lists. Getters fall back to a fixed value and warn
 * through Missing, while setters add the property. Const reads can therefore change the mutable
 * lists, the cached queue and the list of warnings.
 */
#include "engine/render/material.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/library.h"

namespace engine::render {

namespace {

// Linear search for the first entry with that name, null when there is none. The pointer is good
// only until the list next grows.
template <class P>
P* FindIn(std::vector<P>& list, std::string_view name) {
  for (P& p : list) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Values already present win: a material with a red "_Color" keeps it when the shader's default is
// white.
template <class P>
void AddMissingFrom(std::vector<P>& list, const std::vector<P>& defaults) {
  for (const P& p : defaults) {
    if (FindIn(list, p.name) == nullptr) list.push_back(p);
  }
}

// Looks in this one list only, so the same name may also exist as a property of another type.
template <class P, class T>
void Write(std::vector<P>& list, std::string_view name, T value) {
  if (P* p = FindIn(list, name)) {
    p->value = value;
  } else {
    list.push_back(P{std::string(name), value});
  }
}

// The value of `name`, or `fallback` after `missing()`.
template <class P, class T, class M>
T ValueOr(std::vector<P>& list, std::string_view name, T fallback, M&& missing) {
  if (const P* p = FindIn(list, name)) return p->value;
  missing();
  return fallback;
}

}  // namespace

bool MaterialProperties::Has(std::string_view name) const {
  // FindIn takes a mutable list; the cast only lets it search, nothing is written here.
  auto& self = const_cast<MaterialProperties&>(*this);
  return FindIn(self.colors, name) != nullptr || FindIn(self.floats, name) != nullptr ||
         FindIn(self.vectors, name) != nullptr || FindIn(self.textures, name) != nullptr;
}

void MaterialProperties::AddMissing(const MaterialProperties& defaults) {
  AddMissingFrom(colors, defaults.colors);
  AddMissingFrom(floats, defaults.floats);
  AddMissingFrom(vectors, defaults.vectors);
  AddMissingFrom(textures, defaults.textures);
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) { return Library<Shader>::Find(name); }
void Shader::Register(Device& device, std::shared_ptr<Shader> shader) {
  Library<Shader>::Register(device, std::move(shader));
}

Material::Material(const std::shared_ptr<Shader>& shader) { SetShader(shader); }
Material::Material(std::string name, const std::shared_ptr<Shader>& shader) : name(std::move(name)) {
  SetShader(shader);
}

std::shared_ptr<Material> Material::Find(const std::string& name) { return Library<Material>::Find(name); }
void Material::Register(Device& device, std::shared_ptr<Material> material) {
  Library<Material>::Register(device, std::move(material));
}

// Properties left from an earlier shader stay, and their values win over the new shader's defaults
// of the same name. The queue is copied, so a later change to the shader's own queue is not seen
// here. A null shader leaves the material as it was.
void Material::SetShader(const std::shared_ptr<Shader>& shader) {
  if (shader == nullptr) {
    Log::Error("Material '" + name + "': shader is null");
    return;
  }
  shader_ = shader->name;
  shaderQueue_ = shader->renderQueue;
  properties_.AddMissing(shader->properties);
  // The defaults are already in, so Resolve need not look the shader up by name.
  resolved_ = true;
}

void Material::Resolve() const {
  if (resolved_) return;
  // Set before the lookup, so a shader that is not found is not searched for again on every
  // access.
  resolved_ = true;
  // Shader::Find goes through CurrentDevice, which aborts when no device is being stepped.
  if (shader_.empty() || Device::Current() == nullptr) return;
  if (std::shared_ptr<Shader> shader = Shader::Find(shader_)) {
    shaderQueue_ = shader->renderQueue;
    properties_.AddMissing(shader->properties);
  }
}

const MaterialProperties& Material::properties() const {
  Resolve();
  return properties_;
}

int Material::renderQueue() const {
  Resolve();
  // Zero counts as a queue of its own. With renderQueue_ at -1 and a shader queue of 2000 the
  // result is 2000; after SetRenderQueue(3000) it is 3000.
  return renderQueue_ >= 0 ? renderQueue_ : shaderQueue_;
}

bool Material::HasProperty(std::string_view name) const { return properties().Has(name); }

void Material::Missing(std::string_view kind, std::string_view property) const {
  // Warnings are remembered by property name alone, whatever the kind, so a getter called every
  // frame logs once.
  if (std::find(warned_.begin(), warned_.end(), property) != warned_.end()) return;
  warned_.emplace_back(property);
  Log::Warning("Material '" + name + "' has no " + std::string(kind) + " property '" + std::string(property) + "'");
}

Color Material::GetColor(std::string_view property) const {
  Resolve();
  return ValueOr(properties_.colors, property, Color::white, [&] { Missing("color", property); });
}

void Material::SetColor(std::string_view property, Color value) {
  Resolve();
  Write(properties_.colors, property, value);
}

float Material::GetFloat(std::string_view property) const {
  Resolve();
  return ValueOr(properties_.floats, property, 0.0f, [&] { Missing("float", property); });
}

void Material::SetFloat(std::string_view property, float value) {
  Resolve();
  Write(properties_.floats, property, value);
}

Vector4 Material::GetVector(std::string_view property) const {
  Resolve();
  return ValueOr(properties_.vectors, property, Vector4::zero, [&] { Missing("vector", property); });
}

void Material::SetVector(std::string_view property, Vector4 value) {
  Resolve();
  Write(properties_.vectors, property, value);
}

// Returns a writable entry from a const method, which the mutable properties_ allows; GetTexture
// uses it to keep the texture it found.
TextureProperty* Material::FindTexture(std::string_view property) const {
  Resolve();
  return FindIn(properties_.textures, property);
}

// The reference holds only until another texture property is added.
TextureProperty& Material::TextureSlot(std::string_view property) {
  if (TextureProperty* p = FindTexture(property)) return *p;
  properties_.textures.push_back(TextureProperty{std::string(property), {}, {0.0f, 0.0f}, {1.0f, 1.0f}, nullptr});
  return properties_.textures.back();
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
  TextureProperty* p = FindTexture(property);
  if (p == nullptr) {
    Missing("texture", property);
    return nullptr;
  }
  // A texture known by name is looked up on the first read and kept in the slot. While the slot
  // stays null, each read with a current device tries again.
  if (p->value == nullptr && !p->texture.empty() && Device::Current() != nullptr) p->value = Texture::Find(p->texture);
  return p->value;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
  TextureProperty& p = TextureSlot(property);
  // The name is taken before the pointer is moved away. A null texture also empties the name,
  // otherwise the next GetTexture would load the old one again.
  p.texture = texture != nullptr ? texture->name : std::string();
  p.value = std::move(texture);
}

Vector2 Material::GetTextureOffset(std::string_view property) const {
  if (const TextureProperty* p = FindTexture(property)) return p->offset;
  Missing("texture", property);
  return Vector2::zero;
}

void Material::SetTextureOffset(std::string_view property, Vector2 offset) { TextureSlot(property).offset = offset; }

Vector2 Material::GetTextureScale(std::string_view property) const {
  if (const TextureProperty* p = FindTexture(property)) return p->scale;
  Missing("texture", property);
  return Vector2::one;
}

void Material::SetTextureScale(std::string_view property, Vector2 scale) { TextureSlot(property).scale = scale; }

void Material::CopyPropertiesFromMaterial(const Material& other) {
  // Resolved first, so the copy takes over the defaults and the shader's queue together with the
  // resolved flag.
  other.Resolve();
  // The assignment overwrites every member, name included. Textures are shared with `other`
  // afterwards, not duplicated.
  std::string keep = name;
  *this = other;
  name = std::move(keep);
}

}  // namespace engine::render

/*
 * Colours a material and puts materials into renderer slots; it holds no state. The shader's name
 * decides which colour parameters ApplyTint writes, and ApplyMaterial swaps one entry of the
 * renderer's array. A caller that wants one object coloured alone makes a tinted copy first and
 * then places it.
 */
#include "game/cars/material_painter.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace game {

namespace {

constexpr std::array<std::string_view, 5> kMaskShaders = {
    "Custom/StandardColor3 (Specular setup)", "Brisk_Car_Shader", "Custom/StandardColor (Specular setup)",
    "Custom/CustomStandard (Specular setup)", "Brisk/MaskedStandart(Specular setup)"};
constexpr std::array<std::string_view, 2> kChannelShaders = {"ColorMask/Standard (Specular setup)",
                                                            "ColorMask/Standard"};

// The whole name must match, letter case included; a near match falls through to the main colour.
template <std::size_t N>
bool Listed(const std::array<std::string_view, N>& names, const std::string& name) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<engine::render::Material> MaterialPainter::ApplyTint(
    const std::shared_ptr<engine::render::Material>& material, engine::Color color, bool makeCopy) {
  if (material == nullptr) return nullptr;
  // Without makeCopy the given material itself changes, and with it the look of everything that
  // shares it. The copy is made before tinting, so the source keeps its colour.
  std::shared_ptr<engine::render::Material> target =
      makeCopy ? std::make_shared<engine::render::Material>(*material) : material;
  const std::string& shader = target->shaderName();
  if (Listed(kMaskShaders, shader)) {
    target->SetColor("_MaskColor", color);
  } else if (Listed(kChannelShaders, shader)) {
    // The four channels get the same colour, so the masked areas come out in one tint.
    for (const char* channel : {"_RedColor", "_BlueColor", "_GreenColor", "_AlphaColor"}) target->SetColor(channel, color);
  } else {
    target->SetColor(color);
  }
  return target;
}

void MaterialPainter::ApplyMaterial(const std::shared_ptr<engine::render::Material>& material, int slot,
                                    engine::render::Renderer& renderer, bool shared) {
  // This is a copy of the renderer's array; the change shows only once the array is written back
  // below.
  std::vector<std::shared_ptr<engine::render::Material>> materials =
      shared ? renderer.sharedMaterials() : renderer.materials();
  // A negative slot is refused here too, before the index is cast to an unsigned type.
  if (slot < 0 || slot >= static_cast<int>(materials.size())) {
    engine::Log::Warning("MaterialPainter: renderer '" + renderer.gameObject().name() + "' has no material slot " +
                         std::to_string(slot));
    return;
  }
  materials[static_cast<std::size_t>(slot)] = material;
  if (shared) {
    renderer.SetSharedMaterials(std::move(materials));
  } else {
    renderer.SetMaterials(std::move(materials));
  }
}

}  // namespace game

/*
 * Holds references to three objects and three shared materials for a debug panel, whose setters
 * take an argument and drop it, so calling them changes nothing. The class's own work hangs on two
 * engine steps, one at creation and one after cloning.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/object.h"
#include "engine/render/material.h"

namespace game {

// The development-build debug panel. Its car and material controls do nothing.
class DebugScreen : public engine::Behaviour {
  BC_COMPONENT(DebugScreen, engine::Behaviour)

 public:
  // Each value is written out, so reordering the names keeps their numbers.
  enum class CarMaterial : std::int32_t { SIMPLE = 0, MEDIUM = 1, HEAVY = 2 };
  engine::Ref<engine::GameObject> ui;
  engine::Ref<engine::GameObject> renderOptions;
  engine::Ref<engine::GameObject> utils;
  // Not read.
  std::shared_ptr<engine::render::Material> simpleCarMaterial;
  std::shared_ptr<engine::render::Material> mediumCarMaterial;
  std::shared_ptr<engine::render::Material> origin;

  void SetCarEnabled(bool) {}
  void SetCarMeshesEnabled(bool) {}
  void SetCarWheelsEnabled(bool) {}
  void SetGasoline(float) {}
  void SetMediumMaterial(bool) {}
  void SetHeavyMaterial(bool) {}
  void SetSimpleMaterial(bool) {}
  void SetCarMaterialType(CarMaterial) {}

  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

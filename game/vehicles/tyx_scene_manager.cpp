#include "game/vehicles/tyx_scene_manager.h"

#include "engine/core/device.h"
#include "engine/input/input.h"
#include "game/foundation/scene_service.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

namespace {

// The registry found in the scene or made by Instance(); nothing claims it by itself.
using Service = SceneService<Tyx_SceneManager, ServicePolicy::FoundOnly, FirstInScenes<Tyx_SceneManager>>;

}  // namespace

Tyx_SceneManager* Tyx_SceneManager::Instance() {
  if (Tyx_SceneManager* found = Service::Instance()) return found;
  Tyx_SceneManager* made = engine::GameObject::Create(kObjectName)->AddComponent<Tyx_SceneManager>();
  Service::Claim(*made);
  return made;
}

Tyx_Settings& Tyx_SceneManager::TyxSettings() {
  if (settings_ == nullptr) settings_ = Tyx_Settings::Instance();
  return *settings_;
}

void Tyx_SceneManager::CreationStep() {
  orgTimeScale = static_cast<float>(engine::Device::Current()->time().timeScale);
}

void Tyx_SceneManager::FrameStep() {
  using engine::input::Input;
  const Tyx_Settings& settings = TyxSettings();
  // The dashboard's display switch and the record and replay keys act on activePlayerCanvas
  // and recorder; with neither set there is nothing to switch, and recordMode stays Neutral.
  engine::Time& time = engine::Device::Current()->time();
  if (Input::GetKeyDown(settings.slowMotionKB)) time.SetTimeScale(kSlowMotionTimeScale);
  if (Input::GetKeyUp(settings.slowMotionKB)) time.SetTimeScale(orgTimeScale);
  activeMainCamera = engine::render::Camera::current();
}

}  // namespace game

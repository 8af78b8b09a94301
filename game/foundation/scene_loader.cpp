#include "game/foundation/scene_loader.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "game/foundation/coroutine_utility.h"
#include "game/foundation/game_data.h"
#include "game/foundation/social_instance.h"

namespace game::Brisk {

namespace {

struct LoaderState {
  std::shared_ptr<SceneLoader::Storage> storage;
  SceneLoader::SceneLoadingDelegate stateChanged;
  SceneLoader::ProgressDelegate progressChanged;
};

LoaderState& State() { return engine::DeviceLocal<LoaderState>::Current(); }

}  // namespace

std::shared_ptr<SceneLoader::Storage> SceneLoader::Storage::Instance() {
  LoaderState& state = State();
  if (!state.storage) state.storage = std::make_shared<Storage>();
  return state.storage;
}

void SceneLoader::Storage::clear() { State().storage = std::make_shared<Storage>(); }

SceneLoader::SceneLoadingDelegate& SceneLoader::onSceneLoadingStateChanged() { return State().stateChanged; }
SceneLoader::ProgressDelegate& SceneLoader::onSceneLoadingProgressChanged() { return State().progressChanged; }

void SceneLoader::LoadScene(int buildSceneIndex, bool usePreloader, bool async, engine::LoadSceneMode mode) {
  using engine::SceneManager;
  if (usePreloader) {
    std::shared_ptr<Storage> record = Storage::Instance();
    record->sceneIndex = buildSceneIndex;
    record->loadScene = true;
    SceneManager::LoadSceneAsync(SceneManager::SceneCount() - 1, mode);
  } else if (async) {
    SceneManager::LoadSceneAsync(buildSceneIndex, mode);
  } else {
    SceneManager::LoadScene(buildSceneIndex, mode);
  }
}

void SceneLoader::LoadSceneBehaviour(int scene) { LoadScene(scene, true, true, engine::LoadSceneMode::Single); }
void SceneLoader::LoadSceneBehaviourNoPreloader(int scene) {
  LoadScene(scene, false, true, engine::LoadSceneMode::Single);
}
void SceneLoader::LoadSceneBehaviourSync(int scene) { LoadScene(scene, false, false, engine::LoadSceneMode::Single); }

void SceneLoader::RegisterMethods(engine::MethodBuilder<SceneLoader>& m) {
  m.Method("LoadSceneBehaviour", &SceneLoader::LoadSceneBehaviour);
  m.Method("LoadSceneBehaviourNoPreloader", &SceneLoader::LoadSceneBehaviourNoPreloader);
  m.Method("LoadSceneBehaviourSync", &SceneLoader::LoadSceneBehaviourSync);
}

void SceneLoader::StartStep() {
  storage = Storage::Instance();
  if (storage->loadScene) StartRoutine(Preload());
}

engine::Routine SceneLoader::Preload() {
  onSceneLoadingStateChanged().Raise(true);
  const engine::SceneLoad load = engine::SceneManager::LoadSceneAsync(storage->sceneIndex, engine::LoadSceneMode::Single);
  Storage::clear();
  // The loaded scene replaces the preloader's as it activates, before this routine could
  // see the load done: the end of the load is reported from the scene manager's event.
  auto pending = std::make_shared<bool>(true);
  auto token = std::make_shared<engine::EventToken>();
  *token = engine::SceneManager::sceneLoaded().Subscribe([pending, token](engine::Scene&, engine::LoadSceneMode) {
    if (!*pending) return;
    *pending = false;
    engine::SceneManager::sceneLoaded().Unsubscribe(*token);
    onSceneLoadingStateChanged().Raise(false);
  });
  while (!load.isDone()) {
    onSceneLoadingProgressChanged().Raise(load.progress());
    co_await engine::NextFrame();
  }
}

}  // namespace game::Brisk

namespace game {

void InitController::RegisterMethods(engine::MethodBuilder<InitController>& m) {
  m.Method("OnAcceptPrivacyPolicy", &InitController::OnAcceptPrivacyPolicy);
  m.Method("StartSocial", &InitController::StartSocial);
  m.Method("InitializeSocial", &InitController::InitializeSocial);
}

void InitController::CreationStep() {
  GameData::Init();
  isPolicyAcepted = GameData::GetInt("PrivacyPolicy", 0) == 1;
  if (!isPolicyAcepted && privacyPolicy) privacyPolicy->SetActive(true);
}

void InitController::EnableStep() {
  authToken_ = SocialInstance::onAuthResult().Subscribe(this, &InitController::SocialInstance_onAuthResult);
  if (isPolicyAcepted) StartSocial();
}

void InitController::DisableStep() {
  SocialInstance::onAuthResult().Unsubscribe(authToken_);
  authToken_ = {};
}

void InitController::OnAcceptPrivacyPolicy() {
  if (privacyPolicy) privacyPolicy->SetActive(false);
  GameData::SetInt("PrivacyPolicy", 1);
  GameData::Save();
  StartSocial();
}

void InitController::StartSocial() { Invoke("InitializeSocial", delay); }

void InitController::InitializeSocial() { onLoadingProcessFinished.Raise(); }

void InitController::SocialInstance_onAuthResult(bool result) {
  engine::Log::Info(engine::Format("Auth result {0}", result));
  CoroutineUtility::Do(*this, [this] { onLoadingProcessFinished.Raise(); }, 2.0f);
}

std::string kz_ApplicationDataManager::FrameRate() {
  const engine::Device* device = engine::Device::Current();
  const double dt = device == nullptr ? 0.0 : device->time().unscaledDt;
  const int ms = std::max(static_cast<int>(std::lround(dt * 1000.0)), 1);
  return engine::Format("{0} ({1}ms)", 1000 / ms, ms);
}

bool kz_ApplicationDataManager::IsDesktop() {
  const engine::Device* device = engine::Device::Current();
  if (device == nullptr) return false;
  const std::string& p = device->app().platform;
  return p == "OSXPlayer" || p == "WindowsPlayer";
}

bool kz_ApplicationDataManager::IsMobile() {
  const engine::Device* device = engine::Device::Current();
  if (device == nullptr) return false;
  const std::string& p = device->app().platform;
  return p == "IPhonePlayer" || p == "Android";
}

}  // namespace game

/*
 * Switches scenes, directly or through a preloader, and runs the start-up steps around the privacy
 * policy and sign-in. For a preloaded switch, LoadScene leaves the target index in a device-local
 * record and opens the preloader scene, where a SceneLoader finds the record in StartStep and
 * Preload runs the real load. InitController starts the social step once the policy is accepted,
 * and reports the end of loading after a delay or after a sign-in result.
 */
#include "game/foundation/scene_loader.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "game/foundation/coroutine_utility.h"
#include "game/foundation/foundation_calls.h"
#include "game/foundation/game_data.h"
#include "game/foundation/init_controller.h"
#include "game/foundation/social_instance.h"

using namespace game::foundation_calls;

namespace game::Brisk {

namespace {

// Kept in device-local state and not in a component, so the record and the listeners do not depend
// on the scene being replaced.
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
    // The index and this flag are set before the load begins, because the preloader's StartStep
    // reads both.
    record->loadScene = true;
    // The preloader must stay last in the build list: with a scene count of 5 it is index 4.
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
  m.Method(kLoadSceneBehaviour, &SceneLoader::LoadSceneBehaviour);
  m.Method(kLoadSceneBehaviourNoPreloader, &SceneLoader::LoadSceneBehaviourNoPreloader);
  m.Method(kLoadSceneBehaviourSync, &SceneLoader::LoadSceneBehaviourSync);
}

void SceneLoader::StartStep() {
  storage = Storage::Instance();
  // A fresh record has loadScene false, so a SceneLoader in a scene that was opened directly
  // starts nothing.
  if (storage->loadScene) StartRoutine(Preload());
}

engine::Routine SceneLoader::Preload() {
  onSceneLoadingStateChanged().Raise(true);
  const engine::SceneLoad load = engine::SceneManager::LoadSceneAsync(storage->sceneIndex, engine::LoadSceneMode::Single);
  // Without a fresh record, a SceneLoader in the loaded scene would find loadScene still true and
  // preload again. The member pointer keeps the old record, whose index has already been used.
  Storage::clear();
  // The loaded scene usually replaces the preloader's as it activates, before this routine
  // could see the load done: the end of the load is then reported from the scene manager's
  // event. A load this routine does see done reports its end here. Either way the end is
  // reported once and the one-shot listener goes, so it cannot answer a later load.
  auto pending = std::make_shared<bool>(true);
  // Shared because finish captures it before Subscribe returns the value it must hold, and because
  // the listener may run after this routine is gone.
  auto token = std::make_shared<engine::EventToken>();
  // Captures no component pointer, so it can still run once the preloader's scene has been
  // replaced.
  auto finish = [pending, token] {
    if (!*pending) return;
    *pending = false;
    engine::SceneManager::sceneLoaded().Unsubscribe(*token);
    onSceneLoadingStateChanged().Raise(false);
  };
  *token = engine::SceneManager::sceneLoaded().Subscribe([finish](engine::Scene&, engine::LoadSceneMode) { finish(); });
  while (!load.isDone()) {
    // Raised before each wait, so a load that is already done at the first check reports no
    // progress at all.
    onSceneLoadingProgressChanged().Raise(load.progress());
    co_await engine::NextFrame();
  }
  finish();
}

}  // namespace game::Brisk

namespace game {

void InitController::RegisterMethods(engine::MethodBuilder<InitController>& m) {
  m.Method(kOnAcceptPrivacyPolicy, &InitController::OnAcceptPrivacyPolicy);
  m.Method(kStartSocial, &InitController::StartSocial);
  m.Method(kInitializeSocial, &InitController::InitializeSocial);
}

void InitController::CreationStep() {
  // Init comes first because the next statement reads the stored flag.
  GameData::Init();
  // Only a stored 1 counts as accepted; with no stored value the default 0 applies and the policy
  // object is shown.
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
  // Saves straight after the flag is set, before the social step is scheduled.
  GameData::Save();
  StartSocial();
}

// Invokes by registered name, so kInitializeSocial must stay bound in RegisterMethods.
void InitController::StartSocial() { Invoke(kInitializeSocial, delay); }

void InitController::InitializeSocial() { onLoadingProcessFinished.Raise(); }

void InitController::SocialInstance_onAuthResult(bool result) {
  engine::Log::Info(engine::Format("Auth result {0}", result));
  // The result is only logged: success and failure both raise the event two seconds later.
  CoroutineUtility::Do(*this, [this] { onLoadingProcessFinished.Raise(); }, 2.0f);
}

}  // namespace game

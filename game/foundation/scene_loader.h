#pragma once
// Scene switching. SceneLoader switches scenes by build index, either directly or through the
// preloader (the last scene of the build list), which loads the real scene in the background
// and reports its progress.

#include <memory>
#include <string>

#include "engine/core/bound_event.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace game::Brisk {

class SceneLoader : public engine::Behaviour {
  BC_COMPONENT(SceneLoader, engine::Behaviour)

 public:
  // The hand-over record that carries the target scene into the preloader scene.
  struct Storage {
    int sceneIndex = 0;
    bool loadScene = false;
    // The device's current record, made on first use.
    static std::shared_ptr<Storage> Instance();
    // Puts a fresh record in place of the current one; the old record is left as it is.
    static void clear();
  };
  using SceneLoadingDelegate = engine::Event<bool>;
  using ProgressDelegate = engine::Event<float>;

  // True when the preloader starts the real load, false when it is done.
  static SceneLoadingDelegate& onSceneLoadingStateChanged();
  // The real load's progress (0 to 1), once a frame while it runs.
  static ProgressDelegate& onSceneLoadingProgressChanged();

  // The record this component found at its start.
  std::shared_ptr<Storage> storage;

  // With the preloader: hands `buildSceneIndex` over and loads the preloader (the last
  // scene of the build list) in the background; `async` is not consulted then. Without it:
  // loads the scene in the background or at once.
  static void LoadScene(int buildSceneIndex, bool usePreloader, bool async, engine::LoadSceneMode mode);
  // Bindable forms: through the preloader; directly in the background; directly at once.
  void LoadSceneBehaviour(int scene);
  void LoadSceneBehaviourNoPreloader(int scene);
  void LoadSceneBehaviourSync(int scene);

  static void RegisterMethods(engine::MethodBuilder<SceneLoader>& m);
  void StartStep() override;

 private:
  engine::Routine Preload();
};

}  // namespace game::Brisk

namespace game {

using Brisk::SceneLoader;

}  // namespace game

#pragma once
// InitController, the start-up component of the first scene, loads the save, keeps the
// privacy notice up until it has been accepted once, and then raises its finished event,
// which the scene binds to the scene loader.

#include "engine/core/bound_event.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace game {

class InitController : public engine::Behaviour {
  BC_COMPONENT(InitController, engine::Behaviour)

 public:
  // Seconds of game time between the notice being (or having been) accepted and the end.
  float delay = 0.0f;
  // The privacy notice panel.
  engine::Ref<engine::GameObject> privacyPolicy;
  // Raised when start-up is done; the scene binds it to the scene loader.
  engine::BoundEvent<> onLoadingProcessFinished;
  // The saved notice flag was 1 at creation.
  bool isPolicyAcepted = false;

  // Bound to the notice's accept button: hides the notice, saves the flag, then starts.
  void OnAcceptPrivacyPolicy();
  // Raises the finished event after `delay` seconds (by method name).
  void StartSocial();
  void InitializeSocial();
  void SocialInstance_onAuthResult(bool result);

  static void RegisterMethods(engine::MethodBuilder<InitController>& m);
  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override {
    privacyPolicy = map.Map(privacyPolicy);
    onLoadingProcessFinished.Remap(map);
  }

 private:
  engine::EventToken authToken_;
};

}  // namespace game

#pragma once
// CameraTransaction: flies a camera to a target pose and field of view on a service object
// that survives scene loads, then puts the camera back under the parent it had at the start
// and calls the start's one-shot callback. One transition at a time.

#include <functional>
#include <optional>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"

namespace game {

class CameraTransaction : public engine::Behaviour {
  BC_COMPONENT(CameraTransaction, engine::Behaviour)

 public:
  using CameraTransactionDelegate = std::function<void()>;

  static constexpr float TRANSACTIONT_SPEED = 5.0f;
  static constexpr float TRANSACION_TRESSHOLD = 0.03f;

  struct CameraTransactionState {
    engine::Ref<engine::Transform> originParent;
    bool hadParent = false;
    engine::Vector3 startPos;
    engine::Quaternion startRot;
    float startFov = 0.0f;
    engine::Ref<engine::render::Camera> camera;
    engine::Ref<engine::Transform> to;
    float fov = 0.0f;
  };

  // This device's service, null when none exists.
  static CameraTransaction* Instance();
  // Raised at every completion; the running transition's callback is subscribed to it.
  static engine::Event<>& onTransactionComplete();

  static void Start(engine::render::Camera& camera, engine::render::Camera& targetCamera,
                    CameraTransactionDelegate callback = {});
  static void Start(engine::render::Camera& camera, engine::Transform& target, float targetFov,
                    CameraTransactionDelegate callback = {});

  void StartTransaction(engine::render::Camera& camera, engine::Transform& target, float fov);

  const std::optional<CameraTransactionState>& CurrentTransaction() const { return current_; }

  void CreationStep() override;
  void PhysicsStep() override;

 private:
  // Puts the camera back and ends the state; `complete` raises the completion first.
  void Finish(bool complete);
  std::optional<CameraTransactionState> current_;
};

}  // namespace game

#include "game/hud/camera_transaction.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/scene.h"

namespace game {

namespace {

struct TransactionService {
  engine::Ref<CameraTransaction> instance;
  engine::Event<> onComplete;
  // The running transition's callback (the "temp delegate") and its subscription.
  CameraTransaction::CameraTransactionDelegate tempDelegate;
  engine::EventToken tempToken;
};

TransactionService& Service() { return engine::DeviceLocal<TransactionService>::Current(); }

// Drops the running callback from the completion event without calling it.
void DropTempDelegate() {
  TransactionService& s = Service();
  if (s.tempToken) s.onComplete.Unsubscribe(s.tempToken);
  s.tempToken = {};
  s.tempDelegate = {};
}

}  // namespace

CameraTransaction* CameraTransaction::Instance() { return Service().instance.get(); }

engine::Event<>& CameraTransaction::onTransactionComplete() { return Service().onComplete; }

void CameraTransaction::Start(engine::render::Camera& camera, engine::render::Camera& targetCamera,
                              CameraTransactionDelegate callback) {
  Start(camera, targetCamera.transform(), targetCamera.fieldOfView(), std::move(callback));
}

void CameraTransaction::Start(engine::render::Camera& camera, engine::Transform& target, float targetFov,
                              CameraTransactionDelegate callback) {
  // A running transition ends first: its camera goes home and its callback is dropped.
  if (CameraTransaction* running = Instance(); running != nullptr && running->current_) running->Finish(false);
  if (callback) {
    TransactionService& s = Service();
    s.tempDelegate = callback;
    s.tempToken = s.onComplete.Subscribe(std::move(callback));
  }
  if (Instance() == nullptr) engine::GameObject::Create("CameraTransaction")->AddComponent<CameraTransaction>();
  Instance()->StartTransaction(camera, target, targetFov);
}

void CameraTransaction::StartTransaction(engine::render::Camera& camera, engine::Transform& target, float fov) {
  if (current_) Finish(false);
  engine::Transform& cam = camera.transform();
  CameraTransactionState state;
  state.originParent = cam.parent();
  state.hadParent = cam.parent() != nullptr;
  state.startPos = cam.localPosition();
  state.startRot = cam.localRotation();
  state.startFov = camera.fieldOfView();
  state.camera = &camera;
  state.to = &target;
  state.fov = fov;
  current_ = state;
  transform().SetPositionAndRotation(cam.position(), cam.rotation());
  cam.SetParent(&transform(), true);
  cam.SetLocalPosition(engine::Vector3::zero);
  cam.SetLocalRotation(engine::Quaternion::identity);
}

void CameraTransaction::CreationStep() {
  TransactionService& s = Service();
  if (s.instance) {
    engine::Destroy(this);
    return;
  }
  s.instance = this;
  engine::KeepAcrossLoads(gameObject());
}

void CameraTransaction::PhysicsStep() {
  if (!current_) return;
  engine::render::Camera* camera = current_->camera.get();
  engine::Transform* to = current_->to.get();
  if (camera == nullptr || to == nullptr) {
    Finish(false);
    return;
  }
  const float step = static_cast<float>(engine::Device::Current()->time().dt) * TRANSACTIONT_SPEED;
  engine::Transform& self = transform();
  self.SetPosition(engine::Vector3::Lerp(self.position(), to->position(), std::clamp(step, 0.0f, 1.0f)));
  self.SetRotation(engine::Quaternion::Lerp(self.rotation(), to->rotation(), step));
  camera->SetFieldOfView(engine::Mathf::Lerp(camera->fieldOfView(), current_->fov, step));
  if (engine::Vector3::Distance(self.position(), to->position()) < TRANSACION_TRESSHOLD) Finish(true);
}

void CameraTransaction::Finish(bool complete) {
  CameraTransactionState state = *current_;
  current_.reset();
  if (engine::render::Camera* camera = state.camera.get(); camera != nullptr) {
    engine::Transform& cam = camera->transform();
    engine::Transform* parent = state.originParent.get();
    if (parent != nullptr) {
      cam.SetParent(parent, true);
    } else {
      // No parent to go back to (none at the start, or it is gone): the camera becomes a root
      // of the active scene, passing through a stand-in there to leave the service's kept scene.
      engine::GameObject* standIn = engine::GameObject::Create("CameraTransactionHome");
      cam.SetParent(&standIn->transform(), true);
      cam.SetParent(nullptr, true);
      engine::Destroy(standIn);
    }
    // A gone parent leaves the camera at its world pose.
    if (parent != nullptr || !state.hadParent) {
      cam.SetLocalPosition(state.startPos);
      cam.SetLocalRotation(state.startRot);
    }
  }
  // The callback may start the next transition; only this one's subscription is dropped.
  const engine::EventToken token = Service().tempToken;
  if (complete) Service().onComplete.Raise();
  TransactionService& s = Service();
  if (s.tempToken == token) {
    DropTempDelegate();
  } else if (token) {
    s.onComplete.Unsubscribe(token);
  }
}

}  // namespace game

/*
 * Lets one player pull a physics body about while the other copies hold theirs still. Take claims
 * the view, frees the local body, hangs it on a new joint and sends the remote call; Drag moves
 * that joint and ends in Drop once the body lags too far behind. RpcDraggable is the receiving end
 * and checks the sender against the view's owner, which is why Take claims the view before it
 * calls.
 */
#include "game/world/kz_draggable_object.h"

#include <string>

#include "engine/core/log.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/world/world_calls.h"

namespace game {

using engine::net::Client;

std::string kz_DraggableObject::OwnerID() const {
  const engine::net::NetView* v = view();
  if (v == nullptr || v->ownerActor() == 0) return {};
  const engine::net::Player* owner = Client::Current().GetPlayer(v->ownerActor());
  return owner == nullptr ? std::string() : owner->userId;
}

void kz_DraggableObject::Take() {
  engine::net::NetView* v = view();
  if (v != nullptr && v->ownerActor() != Client::Current().localActor()) v->TakeOwnership();
  // An earlier RpcDraggable(true) may have left this copy kinematic and without gravity, and a
  // joint cannot pull a kinematic body.
  if (body) {
    body->SetUseGravity(true);
    body->SetIsKinematic(false);
    Join = CreateJoin(*body, CameraPoint);
  }
  isDrag = true;
  if (v != nullptr) v->Call(world_calls::kRpcDraggable, engine::net::Target::Others, true);
}

void kz_DraggableObject::Drag(engine::Vector3 position) {
  if (!Join) return;
  Join->SetPosition(position);
  // Measured after the joint has moved: a target 2.5 away from the object drops it in this same
  // call, one exactly 2 away keeps it.
  if (engine::Vector3::Distance(Join->position(), transform().position()) > kDropDistance) Drop();
}

void kz_DraggableObject::Drop() {
  if (Join) engine::Destroy(&Join->gameObject());
  Join = {};
  isDrag = false;
  if (engine::net::NetView* v = view()) v->Call(world_calls::kRpcDraggable, engine::net::Target::Others, false);
}

engine::Transform* kz_DraggableObject::CreateJoin(engine::physics::Rigidbody& target, engine::Vector3 position) {
  engine::GameObject* join = engine::GameObject::Create("DragJoin");
  join->transform().SetPosition(position);
  // Kinematic, so the pull of the joint moves the target and not this anchor.
  join->AddComponent<engine::physics::Rigidbody>()->SetIsKinematic(true);
  auto* joint = join->AddComponent<engine::physics::ConfigurableJoint>();
  joint->configuredInWorldSpace = true;
  const engine::physics::JointDrive drive = NewJointDrive(DragForce, Damping);
  joint->xDrive = drive;
  joint->yDrive = drive;
  joint->zDrive = drive;
  joint->slerpDrive = drive;
  joint->rotationDriveMode = engine::physics::RotationDriveMode::Slerp;
  joint->SetConnectedBody(&target);
  return &join->transform();
}

engine::physics::JointDrive kz_DraggableObject::NewJointDrive(float force, float damping) const {
  return engine::physics::JointDrive{force, damping, engine::Mathf::Infinity};
}

// With no current call the owner check is skipped and the flag applies directly; a remote call to
// an object without a view is refused.
void kz_DraggableObject::RpcDraggable(bool take) {
  const engine::net::MessageInfo* call = Client::Current().currentCall();
  const engine::net::NetView* v = view();
  // Only the dragger, who took the view before he sent, may freeze the other copies.
  if (call != nullptr && (v == nullptr || call->senderActor != v->ownerActor())) {
    engine::Log::Warning("kz_DraggableObject '" + gameObject().name() + "': RpcDraggable from actor " +
                         std::to_string(call->senderActor) + ", who does not own it, was ignored");
    return;
  }
  isDrag = take;
  if (body) {
    body->SetUseGravity(!take);
    body->SetIsKinematic(take);
  }
}

void kz_DraggableObject::RegisterMethods(engine::MethodBuilder<kz_DraggableObject>& m) {
  m.Method(world_calls::kRpcDraggable, &kz_DraggableObject::RpcDraggable);
}

void kz_DraggableObject::CreationStep() {
  kz_NetHelper::CreationStep();
  if (!body) body = gameObject().GetComponent<engine::physics::Rigidbody>();
}

void kz_DraggableObject::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  // The reference goes through the map so that the clone moves its own body, not the original's.
  body = map.Map(body);
}

}  // namespace game

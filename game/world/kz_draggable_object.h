#pragma once
// kz_DraggableObject: a body that one player drags through a spring joint. The dragger takes
// the object's view and pulls it with a joint at CameraPoint; the other copies hold their body
// still (kinematic, no gravity) until he lets go. Only the view's owner is listened to.

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "game/match/kz_net_helper.h"

namespace game {

class kz_DraggableObject : public kz_NetHelper {
  BC_COMPONENT(kz_DraggableObject, kz_NetHelper)

 public:
  // A joint this far from the object lets go.
  static constexpr float kDropDistance = 2.0f;

  float DragForce = 600.0f;
  float Damping = 6.0f;
  engine::Ref<engine::physics::Rigidbody> body;
  bool isDrag = false;
  // Where the drag joint is created.
  engine::Vector3 CameraPoint = engine::Vector3::zero;
  // The joint object while dragged.
  engine::Ref<engine::Transform> Join;

  // The user id of the owner of the object's view; empty when no player owns it.
  std::string OwnerID() const;

  void Take();
  void Drag(engine::Vector3 position);
  void Drop();
  // A new root object "DragJoin" at `position`: a kinematic body whose world-space joint
  // pulls `target` with the drag drives. Returns its transform.
  engine::Transform* CreateJoin(engine::physics::Rigidbody& target, engine::Vector3 position);
  engine::physics::JointDrive NewJointDrive(float force, float damping) const;
  // Remote call from the dragger: the copy holds still while dragged.
  void RpcDraggable(bool take);
  static void RegisterMethods(engine::MethodBuilder<kz_DraggableObject>& m);

  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game

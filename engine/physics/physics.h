#pragma once
// Rigid bodies, colliders, triggers, contact events, queries, the capsule character
// controller, the wheel collider, joints, buoyancy and terrain.
//
// Each device has one physics world (a DeviceLocal): a Bullet dynamics world for bodies and
// contacts, and a collider world that holds every collider (triggers and controllers too) for
// queries and trigger pairs. Calls reach Device::Current()'s world. The world steps once per
// due fixed step, after every PhysicsStep hook: game writes to transforms are picked up, then
// wheels, buoyancy and joints apply their forces, Bullet integrates, dynamic bodies write
// their poses back, and the trigger and collision hooks run (exits, enters, stays).
//
// Units: metres, seconds, kilograms; angles in degrees, angular velocity in rad/s. Failures
// log and give a neutral result.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace engine {
struct AppContent;
}

namespace engine::physics {

class Collider;
class Rigidbody;
class CharacterController;
class PhysicsWorld;

// Every layer: the default mask of queries.
inline constexpr int kAllLayers = -1;

// Registers the "PhysicsSettings" and "PhysicMaterial" resource types.
void RegisterPhysicsContent(AppContent& app);

// --- Settings ---------------------------------------------------------------------------

// One pair of layers that do not meet.
struct LayerPair {
  std::string a;
  std::string b;
  template <class V>
  void Fields(V& v) {
    v("a", a);
    v("b", b);
  }
};

// How two materials' values combine.
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

// Surface values of a collider. Colliders hold it by pointer and compare it by identity. At
// each contact the two sides' values combine by the later of their two modes in Average,
// Minimum, Multiply, Maximum (a collider without one has the settings' defaults, Average);
// contacts slide with the dynamic friction.
struct PhysicMaterial : Asset {
  std::string materialName;  // empty: the asset's name
  float dynamicFriction = 0.6f;
  float staticFriction = 0.6f;
  float bounciness = 0.0f;
  int frictionCombine = 0;  // PhysicMaterialCombine
  int bounceCombine = 0;
  template <class V>
  void Fields(V& v) {
    v("name", materialName);
    v("dynamicFriction", dynamicFriction);
    v("staticFriction", staticFriction);
    v("bounciness", bounciness);
    v("frictionCombine", frictionCombine);
    v("bounceCombine", bounceCombine);
  }
  const std::string& name() const { return materialName.empty() ? assetName() : materialName; }
};

// The world's settings, read from the resource "PhysicsSettings" when a device's world is
// made (defaults when the file is missing). Layer names are the app content's.
struct PhysicsSettings : Asset {
  Vector3 gravity{0.0f, -9.81f, 0.0f};
  std::vector<LayerPair> ignoredLayerPairs;  // by layer name
  bool queriesHitTriggers = true;
  int solverIterations = 10;
  float sleepLinearThreshold = 0.05f;   // m/s
  float sleepAngularThreshold = 0.05f;  // rad/s
  float sleepTime = 0.5f;               // s below both thresholds before a body sleeps
  float defaultFriction = 0.6f;
  float defaultBounciness = 0.0f;
  template <class V>
  void Fields(V& v) {
    v("gravity", gravity);
    v("ignoredLayerPairs", ignoredLayerPairs);
    v("queriesHitTriggers", queriesHitTriggers);
    v("solverIterations", solverIterations);
    v("sleepLinearThreshold", sleepLinearThreshold);
    v("sleepAngularThreshold", sleepAngularThreshold);
    v("sleepTime", sleepTime);
    v("defaultFriction", defaultFriction);
    v("defaultBounciness", defaultBounciness);
  }
};

// --- Records ------------------------------------------------------------------------------

enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

// What blocked a CharacterController::Move.
enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
inline CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) & static_cast<int>(b));
}
inline bool HasFlag(CollisionFlags flags, CollisionFlags flag) { return (flags & flag) != CollisionFlags::None; }

enum class RigidbodyInterpolation { None = 0, Interpolate = 1, Extrapolate = 2 };

// Axes a body may not move or turn about (bits, combinable).
enum RigidbodyConstraints : int {
  kConstraintsNone = 0,
  kFreezePositionX = 2,
  kFreezePositionY = 4,
  kFreezePositionZ = 8,
  kFreezeRotationX = 16,
  kFreezeRotationY = 32,
  kFreezeRotationZ = 64,
  kFreezePosition = 14,
  kFreezeRotation = 112,
  kFreezeAll = 126,
};

// One hit of a ray or sweep. `transform` is the body's when the collider has one, else the
// collider's own.
struct RaycastHit {
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;
  Ref<Transform> transform;
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
};

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // towards the receiver
  Ref<Collider> thisCollider;
  Ref<Collider> otherCollider;
  float separation = 0.0f;  // negative when penetrating
};

// What a collision hook receives: the other side and the contacts (at least one).
struct Collision {
  Ref<Collider> collider;  // the other collider
  Ref<Rigidbody> rigidbody;  // its body, or null
  Ref<Transform> transform;  // its body's transform, else its own
  Ref<GameObject> gameObject;
  std::vector<ContactPoint> contacts;
  // The other's point velocity minus the receiver's, before the collision's response.
  Vector3 relativeVelocity;
  Vector3 impulse;  // total impulse of the contact, towards the receiver
  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const { return contacts[static_cast<std::size_t>(index)]; }
};

// A surface touched during CharacterController::Move.
struct ControllerColliderHit {
  Ref<CharacterController> controller;
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;
  Ref<Transform> transform;
  Ref<GameObject> gameObject;
  Vector3 point;
  Vector3 normal;  // away from the surface
  Vector3 moveDirection;
  float moveLength = 0.0f;
};

// --- Colliders ----------------------------------------------------------------------------

// Base of every shape. Enabled and active colliders are in the world; sizes scale with the
// object's world scale. Colliders on a body's object and its descendants (down to the next
// body) belong to that body.
class Collider : public Behaviour {
  BC_COMPONENT(Collider, Behaviour)

 public:
  Collider() = default;
  Collider(const Collider& other);
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);
  PhysicMaterial* sharedMaterial() const { return material_; }
  void SetSharedMaterial(PhysicMaterial* material);
  // The body this collider belongs to, or null.
  Rigidbody* attachedRigidbody() const;
  // The world-space box around the shape (zero size when not in the world).
  Bounds bounds() const;
  // The point of the shape nearest `position` (the position itself when inside).
  Vector3 ClosestPoint(Vector3 position) const;
  Vector3 ClosestPointOnBounds(Vector3 position) const { return bounds().ClosestPoint(position); }
  // Ray against this collider alone.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  void EnableStep() override;
  void DisableStep() override;

  // --- World bookkeeping (the world's own use) ---------------------------------------------
  // Order of creation in the world: the tie-break of every sorted result.
  std::uint64_t colliderId() const { return id_; }
  // A collider that is not a world shape (wheels) takes part in no query, contact or trigger.
  virtual bool isWorldShape() const { return true; }

 protected:
  // The shape changed (size, centre, mesh): rebuilt before the next step or query.
  void MarkShapeDirty();

 private:
  friend class PhysicsWorld;
  friend class Physics;
  bool isTrigger_ = false;
  PhysicMaterial* material_ = nullptr;
  std::uint64_t id_ = 0;
  void* entry_ = nullptr;  // the world's record while in the world
};

class BoxCollider : public Collider {
  BC_COMPONENT(BoxCollider, Collider)

 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c) { center_ = c; MarkShapeDirty(); }
  Vector3 size() const { return size_; }
  void SetSize(Vector3 s) { size_ = s; MarkShapeDirty(); }

 private:
  Vector3 center_ = Vector3::zero;
  Vector3 size_ = Vector3::one;
};

class SphereCollider : public Collider {
  BC_COMPONENT(SphereCollider, Collider)

 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c) { center_ = c; MarkShapeDirty(); }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; MarkShapeDirty(); }

 private:
  Vector3 center_ = Vector3::zero;
  float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
  BC_COMPONENT(CapsuleCollider, Collider)

 public:
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c) { center_ = c; MarkShapeDirty(); }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; MarkShapeDirty(); }
  // Total length, caps included.
  float height() const { return height_; }
  void SetHeight(float h) { height_ = h; MarkShapeDirty(); }
  // 0 = X, 1 = Y, 2 = Z.
  int direction() const { return direction_; }
  void SetDirection(int axis) { direction_ = axis < 0 || axis > 2 ? 1 : axis; MarkShapeDirty(); }

 private:
  Vector3 center_ = Vector3::zero;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// Triangles in the object's local space, counter-clockwise seen from the outside.
struct MeshData {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
};

// A triangle mesh: one-sided and static without a body; on a body it is its convex hull
// (`convex` is then implied).
class MeshCollider : public Collider {
  BC_COMPONENT(MeshCollider, Collider)

 public:
  const std::shared_ptr<const MeshData>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<const MeshData> mesh) { mesh_ = std::move(mesh); MarkShapeDirty(); }
  bool convex() const { return convex_; }
  void SetConvex(bool convex) { convex_ = convex; MarkShapeDirty(); }

 private:
  std::shared_ptr<const MeshData> mesh_;
  bool convex_ = false;
};

// --- Terrain --------------------------------------------------------------------------------

// A height field with splat weights. Its origin is the object's position; it spans `size`
// (x, max height, z). Heights are [z][x] in 0-1 of size.y; weights are [z][x][layer].
class Terrain : public Behaviour {
  BC_COMPONENT(Terrain, Behaviour)

 public:
  // The first live terrain of the current device, or null.
  static Terrain* Active();

  Vector3 position() const;
  Vector3 size() const { return size_; }
  void SetSize(Vector3 size) { size_ = size; }
  // Resolution x resolution samples, row-major [z][x], values 0-1.
  int heightmapResolution() const { return resolution_; }
  void SetHeights(int resolution, std::vector<float> heights);
  // Clamped read of a sample (0-1).
  float GetHeight(int x, int z) const;
  // The world height of the surface below `worldPosition`, relative to the terrain's y.
  float SampleHeight(Vector3 worldPosition) const;
  Vector3 GetInterpolatedNormal(float u, float v) const;

  int alphamapWidth() const { return alphaWidth_; }
  int alphamapHeight() const { return alphaHeight_; }
  int alphamapLayers() const { return alphaLayers_; }
  // Weights [z][x][layer], row-major.
  void SetAlphamaps(int width, int height, int layers, std::vector<float> weights);
  // The weight at a clamped splat cell.
  float GetAlphamap(int x, int z, int layer) const;
  // A w x h block from (x, z), reads clamped to the map: [z][x][layer] flattened.
  std::vector<float> GetAlphamaps(int x, int z, int width, int height) const;

  void EnableStep() override;
  void DisableStep() override;

 private:
  Vector3 size_{100.0f, 10.0f, 100.0f};
  int resolution_ = 0;
  std::vector<float> heights_;
  int alphaWidth_ = 0;
  int alphaHeight_ = 0;
  int alphaLayers_ = 0;
  std::vector<float> alpha_;
};

// The collider of the Terrain on the same object.
class TerrainCollider : public Collider {
  BC_COMPONENT(TerrainCollider, Collider)
};

// --- Rigid bodies ---------------------------------------------------------------------------

class Rigidbody : public Behaviour {
  BC_COMPONENT(Rigidbody, Behaviour)

 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other);
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float mass);
  // Per step: v *= max(0, 1 - drag * dt).
  float drag() const { return drag_; }
  void SetDrag(float drag) { drag_ = drag < 0.0f ? 0.0f : drag; }
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag) { angularDrag_ = drag < 0.0f ? 0.0f : drag; }
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic);
  int constraints() const { return constraints_; }
  void SetConstraints(int constraints);
  bool freezeRotation() const { return (constraints_ & kFreezeRotation) == kFreezeRotation; }
  void SetFreezeRotation(bool freeze);
  // Local centre of mass: automatic (the shapes' centre) until set.
  Vector3 centerOfMass() const;
  void SetCenterOfMass(Vector3 local);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  Vector3 inertiaTensor() const;
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void SetMaxAngularVelocity(float v) { maxAngularVelocity_ = v < 0.0f ? 0.0f : v; }
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation mode) { interpolation_ = mode; }

  // World velocities.
  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;
  void SetAngularVelocity(Vector3 w);
  Vector3 GetPointVelocity(Vector3 worldPoint) const;
  Vector3 GetRelativePointVelocity(Vector3 localPoint) const;

  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  // Kinematic: sweep to the pose in the next step with the implied velocity. Dynamic: a
  // teleport that keeps the velocity.
  void MovePosition(Vector3 p);
  void MoveRotation(Quaternion q);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  // Gathered until the next step; ignored on a kinematic body.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
  // force * (1 - d / radius) at the closest point of the body's colliders, d from there.
  void AddExplosionForce(float force, Vector3 centre, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  void EnableStep() override;
  void DisableStep() override;

 private:
  friend class PhysicsWorld;
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  int constraints_ = kConstraintsNone;
  bool comSet_ = false;
  Vector3 com_ = Vector3::zero;
  float maxAngularVelocity_ = 7.0f;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  // Held while out of the world (and copied into it when it joins).
  Vector3 velocity_ = Vector3::zero;
  Vector3 angularVelocity_ = Vector3::zero;
  void* entry_ = nullptr;
};

// --- Character controller -------------------------------------------------------------------

// An upright capsule moved by displacements. Nothing pushes it; bodies meet it as an
// immovable shape. Queries hit it and triggers see it, on its object's layer.
class CharacterController : public Collider {
  BC_COMPONENT(CharacterController, Collider)

 public:
  float height() const { return height_; }
  void SetHeight(float h) { height_ = h; MarkShapeDirty(); }
  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r; MarkShapeDirty(); }
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c) { center_ = c; MarkShapeDirty(); }
  float stepOffset() const { return stepOffset_; }
  void SetStepOffset(float s) { stepOffset_ = s < 0.0f ? 0.0f : s; }
  float slopeLimit() const { return slopeLimit_; }
  void SetSlopeLimit(float degrees) { slopeLimit_ = Mathf::Clamp(degrees, 0.0f, 180.0f); }
  float skinWidth() const { return skinWidth_; }
  void SetSkinWidth(float s) { skinWidth_ = Mathf::Clamp(s, 0.0001f, 0.02f); }
  float minMoveDistance() const { return minMoveDistance_; }
  void SetMinMoveDistance(float d) { minMoveDistance_ = d < 0.0f ? 0.0f : d; }

  // The achieved displacement of the last move over the running step's delta (zero when
  // disabled).
  Vector3 velocity() const;
  // `Below` of the last move (false when disabled).
  bool isGrounded() const;
  CollisionFlags collisionFlags() const { return flags_; }

  // Moves by `motion`: up, side and down passes; ControllerHitStep for each touched collider
  // per pass. A disabled controller does nothing and returns None.
  CollisionFlags Move(Vector3 motion);
  // Move by speed * delta without vertical motion of its own, with gravity; true if grounded.
  bool SimpleMove(Vector3 speed);

  void DisableStep() override;

 private:
  float height_ = 2.0f;
  float radius_ = 0.5f;
  Vector3 center_ = Vector3::zero;
  float stepOffset_ = 0.3f;
  float slopeLimit_ = 45.0f;
  float skinWidth_ = 0.02f;
  float minMoveDistance_ = 0.0f;
  Vector3 velocity_ = Vector3::zero;
  CollisionFlags flags_ = CollisionFlags::None;
  float simpleFall_ = 0.0f;
};

// --- Wheel collider ---------------------------------------------------------------------------

struct JointSpring {
  float spring = 0.0f;
  float damper = 0.0f;
  float targetPosition = 0.0f;
};

// Tyre force per unit load against slip: rises to the extremum, moves to the asymptote and
// stays flat beyond.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;
  // The curve's value at |slip|, without the stiffness.
  float Evaluate(float slip) const;
};

struct WheelHit {
  Vector3 point;
  Vector3 normal;
  Vector3 forwardDir;
  Vector3 sidewaysDir;
  float force = 0.0f;
  float forwardSlip = 0.0f;
  float sidewaysSlip = 0.0f;
  Ref<Collider> collider;
};

// Ray suspension below a body. The object's position is the wheel centre at full
// compression; a -up ray of suspensionDistance + radius finds the ground.
class WheelCollider : public Collider {
  BC_COMPONENT(WheelCollider, Collider)

 public:
  bool isWorldShape() const override { return false; }

  float radius() const { return radius_; }
  void SetRadius(float r) { radius_ = r < 0.01f ? 0.01f : r; }
  float suspensionDistance() const { return suspensionDistance_; }
  void SetSuspensionDistance(float d);
  JointSpring suspensionSpring() const { return spring_; }
  void SetSuspensionSpring(JointSpring s) { spring_ = s; }
  float forceAppPointDistance() const { return forceAppPointDistance_; }
  void SetForceAppPointDistance(float d) { forceAppPointDistance_ = d; }
  float mass() const { return mass_; }
  void SetMass(float m) { mass_ = m < 0.0001f ? 0.0001f : m; }
  float wheelDampingRate() const { return dampingRate_; }
  void SetWheelDampingRate(float r) { dampingRate_ = r < 0.0f ? 0.0f : r; }
  WheelFrictionCurve forwardFriction() const { return forward_; }
  void SetForwardFriction(WheelFrictionCurve c) { forward_ = c; }
  WheelFrictionCurve sidewaysFriction() const { return sideways_; }
  void SetSidewaysFriction(WheelFrictionCurve c) { sideways_ = c; }
  float motorTorque() const { return motorTorque_; }
  void SetMotorTorque(float t);
  float brakeTorque() const { return brakeTorque_; }
  void SetBrakeTorque(float t);
  // Degrees; positive turns right.
  float steerAngle() const { return steerAngle_; }
  void SetSteerAngle(float degrees);

  // Signed, positive rolling forward.
  float rpm() const;
  bool isGrounded() const { return grounded_; }
  // False with an all-zero hit when airborne.
  bool GetGroundHit(WheelHit& hit) const;
  // The wheel centre at its travel, and its steer and spin.
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;
  // Extension over suspensionDistance: 0 compressed, 1 extended.
  float travel() const { return travel_; }

  void DisableStep() override;

  // The world's per-step update: ray, suspension and tyre forces on `body`, one of its
  // `wheelCount` wheels.
  void StepWheel(PhysicsWorld& world, Rigidbody& body, float dt, int wheelCount);

 private:
  float radius_ = 0.5f;
  float suspensionDistance_ = 0.3f;
  JointSpring spring_{35000.0f, 4500.0f, 0.5f};
  float forceAppPointDistance_ = 0.0f;
  float mass_ = 20.0f;
  float dampingRate_ = 0.25f;
  WheelFrictionCurve forward_{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  WheelFrictionCurve sideways_{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
  float motorTorque_ = 0.0f;
  float brakeTorque_ = 0.0f;
  float steerAngle_ = 0.0f;
  // State.
  float omega_ = 0.0f;       // rad/s, positive forward
  float spinAngle_ = 0.0f;   // degrees
  float compression_ = 0.0f; // metres
  float travel_ = 1.0f;
  bool grounded_ = false;
  WheelHit hit_;
};

// --- Joints ---------------------------------------------------------------------------------

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };
enum class RotationDriveMode { XYAndZ = 0, Slerp = 1 };

// A spring towards the target position and a damper towards the target velocity, their sum
// capped at maximumForce (newtons, or newton-metres for turns). Stiffness and damping are
// lowered where the step could not follow them stably.
struct JointDrive {
  float positionSpring = 0.0f;
  float positionDamper = 0.0f;
  float maximumForce = Mathf::Infinity;  // infinity: unlimited
};

struct SoftJointLimit {
  float limit = 0.0f;  // metres for linear limits, degrees for angular ones
  float bounciness = 0.0f;
  float contactDistance = 0.0f;
};

// Joins the body on its object to `connectedBody` (or the world when null). Anchors are in
// each body's local space. Joined bodies do not collide; a joint whose body goes is inert.
class Joint : public Behaviour {
  BC_COMPONENT(Joint, Behaviour)

 public:
  Joint() = default;
  Joint(const Joint& other);
  ~Joint() override;

  Ref<Rigidbody> connectedBody() const { return connectedBody_; }
  void SetConnectedBody(Ref<Rigidbody> body) { connectedBody_ = body; MarkDirty(); }
  Vector3 anchor() const { return anchor_; }
  void SetAnchor(Vector3 a) { anchor_ = a; MarkDirty(); }
  // In the connected body's space (world space without one).
  Vector3 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(Vector3 a) { connectedAnchor_ = a; MarkDirty(); }
  bool autoConfigureConnectedAnchor() const { return autoConnected_; }
  void SetAutoConfigureConnectedAnchor(bool a) { autoConnected_ = a; MarkDirty(); }
  // The joint's primary and secondary axes in the body's space.
  Vector3 axis() const { return axis_; }
  void SetAxis(Vector3 a) { axis_ = a; MarkDirty(); }
  Vector3 secondaryAxis() const { return secondaryAxis_; }
  void SetSecondaryAxis(Vector3 a) { secondaryAxis_ = a; MarkDirty(); }
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool e) { enableCollision_ = e; MarkDirty(); }

  void EnableStep() override;
  void DisableStep() override;
  // A copied hierarchy's joint holds the copy of a body inside it.
  void ClonedStep(const CloneMap& map) override { connectedBody_ = map.Map(connectedBody_); }

  // The world's use: rebuild the constraint before the next step.
  void MarkDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }

 protected:
  friend class PhysicsWorld;
  void* entry_ = nullptr;
  Ref<Rigidbody> connectedBody_;
  Vector3 anchor_ = Vector3::zero;
  Vector3 connectedAnchor_ = Vector3::zero;
  bool autoConnected_ = true;
  Vector3 axis_ = Vector3::right;
  Vector3 secondaryAxis_ = Vector3::up;
  bool enableCollision_ = false;
  bool dirty_ = true;
};

class ConfigurableJoint : public Joint {
  BC_COMPONENT(ConfigurableJoint, Joint)

 public:
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  SoftJointLimit linearLimit;
  SoftJointLimit lowAngularXLimit;
  SoftJointLimit highAngularXLimit;
  SoftJointLimit angularYLimit;
  SoftJointLimit angularZLimit;
  JointDrive xDrive, yDrive, zDrive;
  JointDrive angularXDrive, angularYZDrive, slerpDrive;
  // XYAndZ: angularXDrive about the joint's x, angularYZDrive about y and z, each capped on
  // its own. Slerp: slerpDrive about the axis of the whole turn, capped on the torque's size.
  RotationDriveMode rotationDriveMode = RotationDriveMode::XYAndZ;
  // The linear drives take the body's anchor to the connected anchor minus targetPosition,
  // moving at minus targetVelocity, along the connected side's joint axes (the world's axes
  // when configuredInWorldSpace).
  Vector3 targetPosition = Vector3::zero;
  Vector3 targetVelocity = Vector3::zero;
  // The rotation drives turn the body's joint frame to the connected one's times the inverse
  // of targetRotation (applied about the world's axes when configuredInWorldSpace).
  Quaternion targetRotation = Quaternion::identity;
  bool configuredInWorldSpace = false;
};

// A ball joint with twist (about the axis) and two swing limits, for bones.
class CharacterJoint : public Joint {
  BC_COMPONENT(CharacterJoint, Joint)

 public:
  SoftJointLimit lowTwistLimit{-20.0f};
  SoftJointLimit highTwistLimit{70.0f};
  SoftJointLimit swing1Limit{40.0f};
  SoftJointLimit swing2Limit{40.0f};
};

// --- Buoyancy -------------------------------------------------------------------------------

// Lifts the body on its object: 2|g| times the submerged fraction of its bounds, with damping
// of 1/s under water.
class Buoyancy : public Behaviour {
  BC_COMPONENT(Buoyancy, Behaviour)

 public:
  float waterHeight = 0.0f;
};

// --- The world's calls ----------------------------------------------------------------------

class Physics {
 public:
  static Vector3 gravity();
  static void SetGravity(Vector3 g);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);

  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
  static bool GetIgnoreCollision(Collider* a, Collider* b);

  // Rays never report a collider they start inside or on; meshes are one-sided. A zero
  // direction hits nothing.
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                      int layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      int layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                      int layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  // Sorted by distance, then collider id.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                            int layerMask = kAllLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Mathf::Infinity,
                                            int layerMask = kAllLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(Vector3 start, Vector3 end, int layerMask = kAllLayers,
                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask = kAllLayers,
                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // Sweeps. Single-hit sweeps skip what they start overlapping; the all-hits forms report it
  // at distance 0 with the point nearest the start centre and normal -direction.
  static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance = Mathf::Infinity, int layerMask = kAllLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                         int layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                               float maxDistance = Mathf::Infinity, int layerMask = kAllLayers,
                                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hit,
                          float maxDistance = Mathf::Infinity, int layerMask = kAllLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                                float maxDistance = Mathf::Infinity, int layerMask = kAllLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit,
                      Quaternion orientation = Quaternion::identity, float maxDistance = Mathf::Infinity,
                      int layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> BoxCastAll(Vector3 center, Vector3 halfExtents, Vector3 direction,
                                            Quaternion orientation = Quaternion::identity,
                                            float maxDistance = Mathf::Infinity, int layerMask = kAllLayers,
                                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // Overlaps: each collider once, in collider-id order.
  static std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = kAllLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                           Quaternion orientation = Quaternion::identity, int layerMask = kAllLayers,
                                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapCapsule(Vector3 point0, Vector3 point1, float radius,
                                               int layerMask = kAllLayers,
                                               QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(Vector3 position, float radius, int layerMask = kAllLayers,
                          QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool CheckBox(Vector3 center, Vector3 halfExtents, Quaternion orientation = Quaternion::identity,
                       int layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layerMask = kAllLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

  // Picks up transform writes now (the world does it before every step and query anyway).
  static void SyncTransforms();
};

}  // namespace engine::physics

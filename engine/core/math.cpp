/*
 * Implements the engine's scalar, vector, quaternion, colour, box and matrix maths. Angles are in
 * degrees at the interface and become radians only around the trigonometric calls. Matrix work and
 * some quaternion construction go through GLM, with the small ToGlm and FromGlm helpers converting
 * at the border. The clamped interpolations limit t to 0..1 and pass it to their Unclamped
 * versions, which do the work. Degenerate input, such as a zero-length vector or a singular
 * matrix, mostly has a fixed result (zero, identity or the target) instead of a division by zero.
 */
#include "engine/core/math.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ostream>

namespace engine {
namespace {

// Below this length a vector counts as zero (normalising it gives zero).
constexpr float kNormalizeEpsilon = 1e-5f;
// Vectors and colours closer than this compare equal.
constexpr float kEqualDistance = 1e-5f;

glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }
// Our Quaternion stores x, y, z, w, so the two conversions must reorder; swapping them silently
// yields a different rotation.
glm::quat ToGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }  // GLM takes w first
Quaternion FromGlm(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
// Both sides store columns one after another, so the 16 floats are copied in order without a
// transpose.
glm::mat4 ToGlm(const Matrix4x4& m) { return glm::make_mat4(m.m); }
Matrix4x4 FromGlm(const glm::mat4& g) {
  Matrix4x4 m;
  std::memcpy(m.m, glm::value_ptr(g), sizeof m.m);
  return m;
}

// Converting an out-of-range float or NaN to int is undefined behaviour, so those cases are
// settled before the cast: NaN gives 0 and the rest stick at the int limits. The upper test uses
// 2^31 because INT_MAX itself has no exact float.
int SaturateToInt(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT_MAX;
  if (v < -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

// Angle in degrees, wrapped into [0, 360).
float Wrap360(double degrees) {
  // fmod keeps the sign of its input, so -30 stays -30 here and the next line turns it into 330.
  double v = std::fmod(degrees, 360.0);
  if (v < 0.0) v += 360.0;
  float f = static_cast<float>(v);
  if (f >= 360.0f) f = 0.0f;  // a tiny negative angle rounds up to 360
  return f;
}

// Any unit vector perpendicular to the unit vector `v`.
Vector3 AnyPerpendicular(Vector3 v) {
  // The cross product with the x axis vanishes when v lies along x; the y axis is then certain to
  // be far from v.
  Vector3 axis = Vector3::Cross(Vector3::right, v);
  if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, v);
  return axis.normalized();
}

}  // namespace

// --- Mathf --------------------------------------------------------------------------------

float Mathf::Round(float v) {
  // floor leaves diff between 0 and 1 for negative input as well. For -1.5 lower is -2 and diff is
  // 0.5, and the even neighbour is -2; 2.5 gives 2 and 3.5 gives 4.
  const float lower = std::floor(v);
  const float diff = v - lower;
  if (diff > 0.5f) return lower + 1.0f;
  if (diff < 0.5f) return lower;
  // An exact half: take the even neighbour.
  return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

int Mathf::RoundToInt(float v) { return SaturateToInt(Round(v)); }
int Mathf::FloorToInt(float v) { return SaturateToInt(std::floor(v)); }
int Mathf::CeilToInt(float v) { return SaturateToInt(std::ceil(v)); }

// Using floor rather than fmod makes negative input wrap upwards: t = -1 with length 3 gives -1 +
// 3 = 2. The clamp catches rounding that lands just outside the range. The length must not be 0,
// as it is a divisor.
float Mathf::Repeat(float t, float length) {
  return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Folds a sawtooth of twice the length into a triangle wave. With length 3, t = 5 stays 5 in the
// 0..6 range and gives 3 - |5 - 3| = 1, on the way back down.
float Mathf::PingPong(float t, float length) {
  t = Repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

// The shortest signed turn, above -180 and up to 180. From 350 to 10 the difference -340 wraps to
// 20; from 10 to 350 it is 340, which becomes -20.
float Mathf::DeltaAngle(float current, float target) {
  float delta = Repeat(target - current, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

// Follows the shorter way round and does not wrap the result: halfway from 350 to 10 is 360, not
// 0.
float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

// Stops exactly on the target once it is within reach. A negative maxDelta moves away from the
// target.
float Mathf::MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = DeltaAngle(current, target);
  // Returns the target as it was given, even when it is a full turn or more from current. The
  // other path returns a value counted on from current.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

// Moves part of the way each step and carries the speed in `velocity`, which the caller must keep
// between calls. A deltaTime of 0, a negative one or NaN changes nothing.
float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
  if (!(deltaTime > 0.0f)) return current;
  // Critically damped spring, integrated with a rational approximation of exp(-omega*dt).
  smoothTime = Max(0.0001f, smoothTime);
  // A smoothTime of 0.5 gives omega 4. A step of 0.25 then makes x = 1 and decay 1 / 2.715 =
  // 0.368, close to exp(-1).
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the distance limits the speed. The target is then pulled in to match, so `goal` keeps
  // the real one for the overshoot test.
  const float change = Clamp(current - target, -maxChange, maxChange);
  const float goal = target;
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = target + (change + temp) * decay;
  // Never overshoot the goal.
  if ((goal - current > 0.0f) == (output > goal)) {
    output = goal;
    velocity = 0.0f;
  }
  return output;
}

float Mathf::SmoothStep(float from, float to, float t) {
  t = Clamp01(t);
  t = -2.0f * t * t * t + 3.0f * t * t;
  return to * t + from * (1.0f - t);
}

// The tolerance grows with the larger operand: around 1000 values closer than 0.001 match. Near
// zero, where a relative tolerance would shrink to nothing, the Epsilon term takes over.
bool Mathf::Approximately(float a, float b) {
  if (a == b) return true;  // equal infinities
  return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

namespace {
// Gradient direction for a lattice point, from an integer hash (fixed, no tables).
float LatticeGradient(int ix, int iy, float dx, float dy) {
  // The arithmetic is unsigned so that overflow wraps in a defined way; the same lattice point
  // gives the same hash on every call.
  std::uint32_t h = static_cast<std::uint32_t>(ix) * 0x8da6b343u ^ static_cast<std::uint32_t>(iy) * 0xd8163841u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The low three bits choose one of eight directions, four diagonal and four along an axis. Each
  // case is the dot product of that direction with the offset (dx, dy).
  switch (h & 7u) {
    case 0: return dx + dy;
    case 1: return dx - dy;
    case 2: return -dx + dy;
    case 3: return -dx - dy;
    case 4: return dx;
    case 5: return -dx;
    case 6: return dy;
    default: return -dy;
  }
}
// 6t^5 - 15t^4 + 10t^3, which has zero first and second derivatives at 0 and 1, so neighbouring
// cells join without visible creases.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
}  // namespace

float Mathf::PerlinNoise(float x, float y) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int ix = static_cast<int>(static_cast<long long>(fx) & 0xffff);
  const int iy = static_cast<int>(static_cast<long long>(fy) & 0xffff);
  const float dx = x - fx;
  const float dy = y - fy;
  const float u = Fade(dx);
  const float v = Fade(dy);
  // Each corner's gradient meets the offset from that same corner, hence the -1 on the far sides.
  // The four results are blended along x, then along y.
  const float n00 = LatticeGradient(ix, iy, dx, dy);
  const float n10 = LatticeGradient(ix + 1, iy, dx - 1.0f, dy);
  const float n01 = LatticeGradient(ix, iy + 1, dx, dy - 1.0f);
  const float n11 = LatticeGradient(ix + 1, iy + 1, dx - 1.0f, dy - 1.0f);
  const float n = LerpUnclamped(LerpUnclamped(n00, n10, u), LerpUnclamped(n01, n11, u), v);
  // Shifts the signed noise so that it centres on 0.5. At whole-number coordinates the offsets are
  // zero, so the result there is exactly 0.5.
  return Clamp01(0.5f + n * 0.5f);
}

// --- Vector2 ------------------------------------------------------------------------------

Vector2 Vector2::normalized() const {
  const float m = magnitude();
  return m > kNormalizeEpsilon ? Vector2{x / m, y / m} : Vector2{};
}

float Vector2::Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }

// The unsigned angle, from 0 to 180. The inputs need not be unit length, since atan2 uses only the
// ratio of cross to dot.
float Vector2::Angle(Vector2 from, Vector2 to) {
  if (from.sqrMagnitude() == 0.0f || to.sqrMagnitude() == 0.0f) return 0.0f;
  const float cross = from.x * to.y - from.y * to.x;
  return std::atan2(std::fabs(cross), Dot(from, to)) * Mathf::Rad2Deg;
}

// Positive when the turn from `from` to `to` runs from +x towards +y: (1, 0) to (0, 1) has cross 1
// and gives 90.
float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  const float cross = from.x * to.y - from.y * to.x;
  return Angle(from, to) * Mathf::Sign(cross);
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistance) {
  const Vector2 diff = target - current;
  const float sqr = diff.sqrMagnitude();
  // The zero test also protects the division below when maxDistance is negative, a case that moves
  // away from the target.
  if (sqr == 0.0f || (maxDistance >= 0.0f && sqr <= maxDistance * maxDistance)) return target;
  return current + diff / std::sqrt(sqr) * maxDistance;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  // Comparing squares spares the square root for vectors already within the limit.
  if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

// The normal must have unit length; otherwise the part that is turned back is scaled wrongly.
Vector2 Vector2::Reflect(Vector2 direction, Vector2 normal) { return direction - 2.0f * Dot(normal, direction) * normal; }

bool operator==(Vector2 a, Vector2 b) {
  // Catches equal infinities, whose difference is NaN and would fail the distance test. Because of
  // the tolerance, a == b and b == c do not imply a == c.
  if (a.x == b.x && a.y == b.y) return true;
  return (a - b).sqrMagnitude() < kEqualDistance * kEqualDistance;
}

// --- Vector3 ------------------------------------------------------------------------------

Vector3 Vector3::normalized() const {
  const float m = magnitude();
  return m > kNormalizeEpsilon ? Vector3{x / m, y / m, z / m} : Vector3{};
}

float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

float Vector3::Angle(Vector3 from, Vector3 to) {
  if (from.sqrMagnitude() == 0.0f || to.sqrMagnitude() == 0.0f) return 0.0f;
  // atan2 of |cross| and dot stays precise for small and near-opposite angles.
  return std::atan2(Cross(from, to).magnitude(), Dot(from, to)) * Mathf::Rad2Deg;
}

// The axis only decides the sign, by the side of it on which the cross product lies; the size is
// the full angle between the vectors, not the angle seen along the axis.
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  return Angle(from, to) * Mathf::Sign(Dot(axis, Cross(from, to)));
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Turns the direction and blends the length separately. Halfway from (1, 0, 0) to (0, 3, 0) the
// direction has turned 45 degrees and the length is 2. If either vector is nearly zero it has no
// direction, so the blend is linear.
Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t) {
  const float lenA = a.magnitude();
  const float lenB = b.magnitude();
  if (lenA <= kNormalizeEpsilon || lenB <= kNormalizeEpsilon) return LerpUnclamped(a, b, t);
  const Vector3 da = a / lenA;
  const Vector3 db = b / lenB;
  const float angle = Angle(da, db);
  Vector3 axis = Cross(da, db);
  if (axis.sqrMagnitude() < 1e-12f) {
    if (Dot(da, db) > 0.0f) return LerpUnclamped(a, b, t);  // same direction
    axis = AnyPerpendicular(da);                             // opposite: any way round
  }
  const Vector3 dir = Quaternion::AngleAxis(angle * t, axis) * da;
  return dir * Mathf::LerpUnclamped(lenA, lenB, t);
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
  const Vector3 diff = target - current;
  const float sqr = diff.sqrMagnitude();
  if (sqr == 0.0f || (maxDistance >= 0.0f && sqr <= maxDistance * maxDistance)) return target;
  return current + diff / std::sqrt(sqr) * maxDistance;
}

Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = Mathf::Max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 goal = target;
  // The speed limit applies to the whole vector, not per axis.
  const Vector3 change = ClampMagnitude(current - target, maxSpeed * smoothTime);
  target = current - change;
  const Vector3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  Vector3 output = target + (change + temp) * decay;
  // A positive dot product means the output lies beyond the goal as seen from the start; the
  // scalar version's comparison has no direct counterpart for vectors.
  if (Dot(goal - current, output - goal) > 0.0f) {  // overshot
    output = goal;
    velocity = Vector3{};
  }
  return output;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  if (v.sqrMagnitude() > maxLength * maxLength) return v.normalized() * maxLength;
  return v;
}

// Dividing by the squared length lets onNormal have any length. One too short to give a direction
// yields zero, so ProjectOnPlane then returns v unchanged.
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  const float sqr = Dot(onNormal, onNormal);
  if (sqr < 1e-15f) return Vector3{};
  return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }

Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal) { return direction - 2.0f * Dot(normal, direction) * normal; }

bool operator==(Vector3 a, Vector3 b) {
  if (a.x == b.x && a.y == b.y && a.z == b.z) return true;
  return (a - b).sqrMagnitude() < kEqualDistance * kEqualDistance;
}

// --- Vector4 ------------------------------------------------------------------------------

Vector4 Vector4::normalized() const {
  const float m = magnitude();
  return m > kNormalizeEpsilon ? *this / m : Vector4{};
}

float Vector4::Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }
Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Vector4 Vector4::LerpUnclamped(Vector4 a, Vector4 b, float t) { return a + (b - a) * t; }

bool operator==(Vector4 a, Vector4 b) {
  if (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) return true;
  return (a - b).sqrMagnitude() < kEqualDistance * kEqualDistance;
}

// --- Quaternion ---------------------------------------------------------------------------

Quaternion Quaternion::Euler(float x, float y, float z) {
  return AngleAxis(y, Vector3::up) * AngleAxis(x, Vector3::right) * AngleAxis(z, Vector3::forward);
}

Vector3 Quaternion::eulerAngles() const {
  // Rows of the rotation matrix R = Ry * Rx * Rz; x = asin(-R12), y = atan2(R02, R22),
  // z = atan2(R10, R11). Worked in double so that the read-back is stable.
  const double qx = x, qy = y, qz = z, qw = w;
  const double n = qx * qx + qy * qy + qz * qz + qw * qw;
  // Dividing by the squared length makes the matrix terms right for quaternions that are not unit
  // length; an all-zero one reads as no rotation.
  const double s = n > 0.0 ? 2.0 / n : 0.0;
  const double r12 = s * (qy * qz - qw * qx);
  // Rounding can push the sine slightly past 1, where asin would return NaN.
  const double sinX = std::clamp(-r12, -1.0, 1.0);
  double ex, ey, ez;
  if (std::fabs(sinX) > 0.9999995) {
    // Looking straight up or down: yaw and roll turn about the same axis; put it all in yaw.
    ex = sinX > 0.0 ? 90.0 : -90.0;
    // With x at 90 these entries reduce to cos(y - z) and -sin(y - z), so only the difference can
    // be recovered: Euler(90, 50, 20) reads back as (90, 30, 0).
    const double r00 = 1.0 - s * (qy * qy + qz * qz);
    const double r20 = s * (qx * qz - qw * qy);
    ey = std::atan2(-r20, r00) * (180.0 / 3.14159265358979323846);
    ez = 0.0;
  } else {
    ex = std::asin(sinX) * (180.0 / 3.14159265358979323846);
    const double r02 = s * (qx * qz + qw * qy);
    const double r22 = 1.0 - s * (qx * qx + qy * qy);
    const double r10 = s * (qx * qy + qw * qz);
    const double r11 = 1.0 - s * (qx * qx + qz * qz);
    ey = std::atan2(r02, r22) * (180.0 / 3.14159265358979323846);
    ez = std::atan2(r10, r11) * (180.0 / 3.14159265358979323846);
  }
  // Negative angles come back as their positive equivalents, so a pitch of -10 reads as 350.
  return {Wrap360(ex), Wrap360(ey), Wrap360(ez)};
}

Quaternion Quaternion::normalized() const {
  const float n = std::sqrt(Dot(*this, *this));
  if (n < 1e-12f) return identity;
  return {x / n, y / n, z / n, w / n};
}

// The axis may have any length; one that normalises to zero gives no rotation.
Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  const Vector3 a = axis.normalized();
  if (a.sqrMagnitude() == 0.0f) return identity;
  return FromGlm(glm::angleAxis(degrees * Mathf::Deg2Rad, ToGlm(a)));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.normalized();
  if (f.sqrMagnitude() == 0.0f) return identity;
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) return FromToRotation(Vector3::forward, f);  // up along forward
  r = r.normalized();
  // Rebuilt from f and r so that the three axes are perpendicular even when the given `up` is not
  // perpendicular to `forward`.
  const Vector3 u = Vector3::Cross(f, r);
  // Columns: local right, up and forward in world space.
  const glm::mat3 basis(ToGlm(r), ToGlm(u), ToGlm(f));
  return FromGlm(glm::normalize(glm::quat_cast(basis)));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 a = from.normalized();
  const Vector3 b = to.normalized();
  if (a.sqrMagnitude() == 0.0f || b.sqrMagnitude() == 0.0f) return identity;
  const float d = Vector3::Dot(a, b);
  if (d >= 1.0f - 1e-7f) return identity;
  // For opposite vectors both the cross product and 1 + d approach zero and no longer define an
  // axis, so one is picked.
  if (d <= -1.0f + 1e-6f) {
    const Vector3 axis = AnyPerpendicular(a);
    return {axis.x, axis.y, axis.z, 0.0f};  // half a turn
  }
  const Vector3 c = Vector3::Cross(a, b);
  // The cross product has length sin(a) and the scalar is 1 + cos(a), which after normalising are
  // the sine and cosine of half the angle. For x to y this gives (0, 0, 1, 1), scaled to a 90
  // degree turn about z.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Expects unit quaternions, since their dot product is read as the cosine of the angle between
// them.
Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
  float cosTheta = Dot(a, b);
  if (cosTheta < 0.0f) {  // the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  // Nearly equal rotations would divide by a sine close to zero; the linear blend is practically
  // the same there.
  if (cosTheta > 1.0f - 1e-6f) return LerpUnclamped(a, b, t);
  const float theta = std::acos(std::min(cosTheta, 1.0f));
  const float sinTheta = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
  // Negating b leaves its rotation unchanged but makes the blend take the shorter way.
  if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
  const float s = 1.0f - t;
  return Quaternion{a.x * s + b.x * t, a.y * s + b.y * t, a.z * s + b.z * t, a.w * s + b.w * t}.normalized();
}

// Turns the step into a fraction of the whole angle: 90 degrees apart with maxDegrees 30 gives t =
// 1/3. The Min prevents passing the goal, while a negative maxDegrees turns away from it.
Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegrees / angle));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // The rotation from a to b; its angle from the vector and scalar parts stays precise
  // for small angles, where acos of the dot product does not.
  const Quaternion d = Inverse(a) * b;
  const double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  // Taking the absolute value of w picks the shorter of the two equivalent turns, so the result
  // does not exceed 180.
  return static_cast<float>(2.0 * std::atan2(v, std::fabs(double(d.w))) * (180.0 / 3.14159265358979323846));
}

// The conjugate over the squared length, which also holds for quaternions that are not unit
// length.
Quaternion Quaternion::Inverse(Quaternion q) {
  const float n = Dot(q, q);
  if (n == 0.0f) return identity;
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

// The combined rotation applies b first, then a, so (a * b) * v matches a * (b * v).
Quaternion operator*(Quaternion a, Quaternion b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Valid for unit quaternions only, and cheaper than building a matrix for one vector.
Vector3 operator*(Quaternion q, Vector3 v) {
  // v + 2w(u x v) + 2u x (u x v), with u the vector part.
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 t = 2.0f * Vector3::Cross(u, v);
  return v + q.w * t + Vector3::Cross(u, t);
}

// The dot product is the cosine of half the angle between them, so unit quaternions within about
// 0.16 degrees compare equal.
bool operator==(Quaternion a, Quaternion b) {
  // q and -q are the same rotation.
  return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f;
}

// --- Color --------------------------------------------------------------------------------

Color Color::Lerp(Color a, Color b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
Color Color::LerpUnclamped(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool operator==(Color a, Color b) { return Vector4(a) == Vector4(b); }

Color32 Color32::FromColor(Color c) {
  // Clamping first keeps the value within a byte. Halves round to even: 0.5 gives 127.5, which
  // becomes 128.
  auto channel = [](float v) { return static_cast<std::uint8_t>(Mathf::RoundToInt(Mathf::Clamp01(v) * 255.0f)); };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// --- Rect, Bounds -------------------------------------------------------------------------

bool Rect::Contains(Vector2 p) const {
  const Vector2 lo = min();
  const Vector2 hi = max();
  // The lower edges belong to the rectangle and the upper ones do not, so a point on the border of
  // two adjoining rectangles is in just one.
  return p.x >= lo.x && p.x < hi.x && p.y >= lo.y && p.y < hi.y;
}

bool Rect::Overlaps(const Rect& o) const {
  const Vector2 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
  // Strict comparisons: rectangles that only share an edge do not overlap.
  return ohi.x > lo.x && olo.x < hi.x && ohi.y > lo.y && olo.y < hi.y;
}

// Stores the box as a centre and half sizes. On one axis, 1 to 5 gives extents 2 and centre 3.
void Bounds::SetMinMax(Vector3 lo, Vector3 hi) {
  extents = (hi - lo) * 0.5f;
  center = lo + extents;
}

void Bounds::Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
  Encapsulate(other.min());
  Encapsulate(other.max());
}

// The amount is added to the full size, so each face moves out by half of it.
void Bounds::Expand(float amount) { extents += Vector3::one * (amount * 0.5f); }

bool Bounds::Contains(Vector3 p) const {
  const Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Inclusive, unlike Rect::Overlaps: boxes that merely touch do intersect.
bool Bounds::Intersects(const Bounds& o) const {
  const Vector3 lo = min(), hi = max(), olo = o.min(), ohi = o.max();
  return lo.x <= ohi.x && hi.x >= olo.x && lo.y <= ohi.y && hi.y >= olo.y && lo.z <= ohi.z && hi.z >= olo.z;
}

// Clamps each axis on its own; a point already inside comes back unchanged.
Vector3 Bounds::ClosestPoint(Vector3 p) const { return Vector3::Min(Vector3::Max(p, min()), max()); }

// --- Matrix4x4 ----------------------------------------------------------------------------

Vector4 Matrix4x4::GetColumn(int col) const { return {m[col * 4], m[col * 4 + 1], m[col * 4 + 2], m[col * 4 + 3]}; }
Vector4 Matrix4x4::GetRow(int row) const { return {m[row], m[4 + row], m[8 + row], m[12 + row]}; }

void Matrix4x4::SetColumn(int col, Vector4 v) {
  for (int i = 0; i < 4; ++i) m[col * 4 + i] = v[i];
}

void Matrix4x4::SetRow(int row, Vector4 v) {
  for (int i = 0; i < 4; ++i) m[i * 4 + row] = v[i];
}

// A point is scaled first, then rotated, then moved; another order would scale or turn the
// translation too.
Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  return Translate(position) * Rotate(rotation) * Scale(scale);
}

Matrix4x4 Matrix4x4::Translate(Vector3 v) { return FromGlm(glm::translate(glm::mat4(1.0f), ToGlm(v))); }
// Normalised first, since a quaternion of another length would bring scale or shear into the
// matrix.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) { return FromGlm(glm::mat4_cast(ToGlm(q.normalized()))); }
Matrix4x4 Matrix4x4::Scale(Vector3 v) { return FromGlm(glm::scale(glm::mat4(1.0f), ToGlm(v))); }

Matrix4x4 Matrix4x4::inverse() const {
  const glm::mat4 g = ToGlm(*this);
  const float det = glm::determinant(g);
  // A matrix without a usable inverse gives the zero matrix, so callers can test for that instead
  // of meeting infinities.
  if (det == 0.0f || !std::isfinite(det)) return zero;
  return FromGlm(glm::inverse(g));
}

Matrix4x4 Matrix4x4::transpose() const { return FromGlm(glm::transpose(ToGlm(*this))); }
float Matrix4x4::determinant() const { return glm::determinant(ToGlm(*this)); }

// The full projective transform: the divide by w is what perspective matrices need. A point whose
// w comes out as 0 gives infinities or NaN.
Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  const glm::vec4 r = ToGlm(*this) * glm::vec4(p.x, p.y, p.z, 1.0f);
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// Skips the divide, so it suits matrices whose last row is (0, 0, 0, 1), such as those from TRS.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
  const glm::vec4 r = ToGlm(*this) * glm::vec4(p.x, p.y, p.z, 1.0f);
  return {r.x, r.y, r.z};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
  // With w = 0 the translation column drops out, so directions turn and scale but do not move.
  const glm::vec4 r = ToGlm(*this) * glm::vec4(v.x, v.y, v.z, 0.0f);
  return {r.x, r.y, r.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) { return FromGlm(ToGlm(a) * ToGlm(b)); }

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
  const glm::vec4 r = ToGlm(a) * glm::vec4(v.x, v.y, v.z, v.w);
  return {r.x, r.y, r.z, r.w};
}

// Exact, element by element, unlike the vector comparisons with their tolerance; two matrices
// computed by different routes may differ.
bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i)
    if (a.m[i] != b.m[i]) return false;
  return true;
}

// --- Text ---------------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& os, Vector2 v) { return os << '(' << v.x << ", " << v.y << ')'; }
// The numbers follow the stream's own precision and format settings, here and in the other
// overloads.
std::ostream& operator<<(std::ostream& os, Vector3 v) { return os << '(' << v.x << ", " << v.y << ", " << v.z << ')'; }
std::ostream& operator<<(std::ostream& os, Vector4 v) {
  return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}
std::ostream& operator<<(std::ostream& os, Quaternion q) {
  return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}
std::ostream& operator<<(std::ostream& os, Color c) {
  return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

}  // namespace engine

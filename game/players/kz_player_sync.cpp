/*
 * Sends the owner's pose and motion to the other copies and plays them back there. ExchangeState
 * serves both directions: the owner writes a record, and a remote copy checks one and stores it as
 * targets. FrameStep then glides the remote head and body toward those targets, and leaves both
 * alone until received_ is set. On the owner's copy FrameStep just feeds the motor's state to the
 * animator. The model number travels apart from this, in a kept call from StartStep to
 * SetPlayerModel.
 */
#include "game/players/kz_player_sync.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "game/foundation/game_data.h"
#include "game/foundation/network_object.h"
#include "game/players/character_motor.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_animator.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quaternion q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }
// Exactly the same pose: the math types' == allows a small difference, which would stop a
// slow turn or glide short of its end.
bool Same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

}  // namespace

void kz_PlayerSync::RegisterMethods(engine::MethodBuilder<kz_PlayerSync>& m) {
  m.Method(sync_calls::kSetPlayerModel, &kz_PlayerSync::SetPlayerModel);
}

void kz_PlayerSync::CreationStep() {
  if (!NetworkConnected()) engine::Destroy(this);
  m_PlayerAnimation = player ? player->components.Animator : engine::Ref<kz_PlayerAnimator>();
  if (!isMine() && HeatTarget && !HeatTarget->gameObject().activeSelf()) HeatTarget->gameObject().SetActive(true);
  motor = GetComponent<CharacterMotor>();
  playerCar = GetComponent<PlayerSeatState>();
  // Starting from the present position keeps the first record's movement small; from the origin it
  // would be the whole distance to the spawn point.
  m_StoredPosition = transform().position();
  m_NetworkPosition = Vector3::zero;
}

void kz_PlayerSync::StartStep() {
  if (!isMine()) return;
  PlayerModelID = GameData::LocalPlayerModel();
  // Kept, so that players who join later also get the model.
  if (engine::net::NetView* v = view()) {
    v->Call(sync_calls::kSetPlayerModel, engine::net::CallOptions::Kept(engine::net::Target::Others), PlayerModelID);
  }
}

void kz_PlayerSync::SetPlayerModel(std::int32_t ID) {
  if (isMine()) return;
  const engine::net::NetView* v = view();
  const engine::net::MessageInfo* call = engine::net::Client::Current().currentCall();
  // A call made outside a remote message counts as actor 0, which has to pass the owner test like
  // any other sender.
  const int sender = call != nullptr ? call->senderActor : 0;
  if (v == nullptr || sender != v->ownerActor()) {
    engine::Log::Warning("kz_PlayerSync '" + gameObject().name() + "': \"SetPlayerModel\" from actor " +
                         std::to_string(sender) + ", who does not own this player, is dropped");
    return;
  }
  PlayerModelID = ID;
  if (m_PlayerAnimation) m_PlayerAnimation->SetPlayerModel(ID);
}

void kz_PlayerSync::WarnDropped(int sender, const char* why) {
  // One warning per sender, whatever the reason, as records keep coming and would flood the log; a
  // later, different reason from the same sender is not logged.
  if (!warnedSenders_.insert(sender).second) return;
  engine::Log::Warning("kz_PlayerSync '" + gameObject().name() + "': a position record from actor " +
                       std::to_string(sender) + " is dropped (" + why + ")");
}

void kz_PlayerSync::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) {
  if (stream.isWriting()) {
    const Vector3 position = transform().position();
    m_Direction = position - m_StoredPosition;
    m_StoredPosition = position;
    // Seated head targets come with the car seat; on foot the head target is HeatTarget.
    const engine::Transform& head = HeatTarget ? *HeatTarget : transform();
    // The reader takes these six values in the same order and of the same kinds; a change here
    // needs the same change there.
    stream.Write(position);
    stream.Write(m_Direction);
    stream.Write(head.position());
    stream.Write(head.rotation());
    stream.Write(static_cast<std::int32_t>(motor ? motor->m_PlayerState : PlayerState::Stand));
    stream.Write(motor ? motor->vel : Vector3::zero);
    return;
  }

  // Everything is read into locals and checked before a field changes, so a dropped record leaves
  // the last good targets in use.
  const Vector3 position = stream.Read<Vector3>();
  const Vector3 direction = stream.Read<Vector3>();
  const Vector3 headPos = stream.Read<Vector3>();
  Quaternion headRot = stream.Read<Quaternion>();
  const std::int32_t state = stream.Read<std::int32_t>();
  const Vector3 netVel = stream.Read<Vector3>();
  if (stream.Short()) {
    WarnDropped(info.senderActor, "short or of the wrong kinds");
    return;
  }
  // A NaN would otherwise pass through the smoothing into the transform.
  if (!Finite(position) || !Finite(direction) || !Finite(headPos) || !Finite(headRot) || !Finite(netVel)) {
    WarnDropped(info.senderActor, "a number is not finite");
    return;
  }
  // The number is checked against the first and last state before the cast, so m_state holds a
  // real PlayerState.
  if (state < static_cast<std::int32_t>(PlayerState::Stand) || state > static_cast<std::int32_t>(PlayerState::SuperJump)) {
    WarnDropped(info.senderActor, "no such motion state");
    return;
  }
  const float length = std::sqrt(Quaternion::Dot(headRot, headRot));
  // A zero quaternion cannot be normalised. Finite parts can still overflow when squared, such as
  // 1e20 in a float, hence the second test; the negated comparison also catches NaN.
  if (!(length > 1e-6f) || !std::isfinite(length)) {
    WarnDropped(info.senderActor, "the head rotation is no rotation");
    return;
  }
  headRot = headRot.normalized();

  m_NetworkPosition = position;
  m_Direction = direction;
  const double now = engine::net::Client::Current().Time();
  // The absolute value covers a send time slightly ahead of this device's clock, and the cap
  // limits how far a late record is projected. With 0.5 m moved and 0.2 s of lag, the target
  // shifts by 0.1 m.
  const float lag = engine::Mathf::Min(static_cast<float>(std::fabs(now - info.sentTime)), kMaxLag);
  // The movement of one packet interval, scaled by the lag in seconds.
  m_NetworkPosition += m_Direction * lag;
  // Measured once per record, this fixes the glide's speed until the next one. If SmoothingDelay
  // were 10, a gap of 2 m would be crossed at 20 m/s, in 0.1 s.
  m_Distance = Vector3::Distance(transform().position(), m_NetworkPosition);
  HeadPos = headPos;
  HeadRot = headRot;
  m_state = static_cast<PlayerState>(state);
  NetVel = netVel;
  received_ = true;
}

void kz_PlayerSync::FrameStep() {
  engine::net::NetView* v = view();
  if (v == nullptr || !NetworkConnected() || isStop_) return;
  kz_PlayerAnimator* animator = m_PlayerAnimation.get();
  if (isMine()) {
    if (animator != nullptr && motor) {
      animator->m_PlayerState = motor->m_PlayerState;
      animator->grounded = motor->grounded;
      animator->velocity = motor->vel;
    }
    return;
  }

  // When the owner is not found, the last known name stays and is set again below.
  if (const engine::net::Player* owner = engine::net::Client::Current().GetPlayer(v->ownerActor())) {
    RemotePlayerName = owner->nickname;
  }
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  if (received_ && HeatTarget) {
    const Vector3 at = HeatTarget->position();
    // Closes a share of the gap each frame, 20% at 0.02 s and a SmoothingDelay of 10. The clamp
    // stops a long frame from overshooting. The rotation is taken over without smoothing.
    const Vector3 head = at + (HeadPos - at) * engine::Mathf::Clamp01(dt * SmoothingDelay);
    if (!Same(head, at) || !Same(HeadRot, HeatTarget->rotation())) HeatTarget->SetPositionAndRotation(head, HeadRot);
  }
  if (animator != nullptr) {
    // The remote `grounded` stays as it is, so a remote body never shows "Jump".
    animator->m_PlayerState = m_state;
    animator->velocity = NetVel;
  }
  // In a car the received position is not applied to the root, while the head target above still
  // follows.
  if (received_ && !InCar()) {
    engine::Transform& tr = transform();
    const Vector3 from = tr.position();
    Vector3 position = Vector3::MoveTowards(from, m_NetworkPosition, SmoothingDelay * m_Distance * dt);
    // Height is taken over directly; the glide smooths just the horizontal movement.
    position.y = m_NetworkPosition.y;
    Quaternion rotation = tr.rotation();
    if (HeatTarget) {
      // The head target moves with the root, so its offset from the new position is its
      // offset from the old one.
      Vector3 dir = HeatTarget->position() - from;
      // Flattened so that the body turns about the vertical and does not tilt. A head target
      // straight above the root leaves no direction to face, and the rotation stays.
      dir.y = 0.0f;
      if (dir != Vector3::zero) {
        // Measured anew each frame, so the turn slows as it closes: with a SmoothingDelay of 10
        // and 0.02 s frames, 90 degrees turns by 18, then 14.4.
        m_Angle = std::fabs(Vector3::Angle(tr.forward(), dir));
        rotation = Quaternion::RotateTowards(rotation, Quaternion::LookRotation(dir), SmoothingDelay * m_Angle * dt);
      }
    }
    // One write: every move of the root makes the physics world read the copy's colliders.
    if (!Same(position, from) || !Same(rotation, tr.rotation())) tr.SetPositionAndRotation(position, rotation);
  }
  gameObject().SetName(RemotePlayerName);
}

void kz_PlayerSync::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  HeatTarget = map.Map(HeatTarget);
  motor = map.Map(motor);
  player = map.Map(player);
  m_PlayerAnimation = map.Map(m_PlayerAnimation);
  playerCar = map.Map(playerCar);
}

}  // namespace game

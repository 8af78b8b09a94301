#include "game/world/kz_move_platform.h"

#include <cmath>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/client.h"
#include "engine/net/stream.h"
#include "game/players/kz_player_movement.h"

namespace game {

using engine::Vector3;
using engine::net::Client;

void kz_MovePlatform::GoToNext() {
  const int count = static_cast<int>(Positions.size());
  if (count == 0) return;
  if (!PingPong) {
    CurrentPosition = (CurrentPosition + 1) % count;
    return;
  }
  if (isForward) {
    // At the last stop the index stays, so that stop's delay runs a second time.
    if (CurrentPosition + 1 < count) {
      ++CurrentPosition;
    } else {
      isForward = false;
    }
  } else if (CurrentPosition > 0) {
    --CurrentPosition;
  } else {
    isForward = true;
    CurrentPosition = count > 1 ? 1 : 0;
  }
}

engine::Routine kz_MovePlatform::Process(bool force) {
  for (;;) {
    if (!force && Sync && !isMine()) co_return;
    if (Positions.empty()) co_return;
    if (CurrentPosition < 0 || CurrentPosition >= static_cast<int>(Positions.size())) CurrentPosition = 0;
    const PositionInfo stop = GetCurrentPosition();
    while (Vector3::Distance(transform().localPosition(), stop.Position) > kArrived) {
      const float dt = static_cast<float>(engine::Device::Current()->time().dt);
      transform().SetLocalPosition(Vector3::MoveTowards(transform().localPosition(), stop.Position, dt * stop.Speed));
      co_await engine::EndOfFrame{};
    }
    co_await engine::WaitSeconds(stop.DelayToNext);
    GoToNext();
  }
}

void kz_MovePlatform::OnMasterClientSwitched(const engine::net::Player& newMaster) {
  if (!Sync || newMaster.actor != Client::Current().localActor()) return;
  if (engine::net::NetView* v = view()) v->TakeOwnership();
  // Drives at once, before the takeover is confirmed; one driver at a time on this device.
  StopRoutine(driver_);
  driver_ = StartRoutine(Process(true));
}

void kz_MovePlatform::OnNetCreated(const engine::net::MessageInfo& info) {
  if (!Sync || !info.view) return;
  const engine::net::Player* master = Client::Current().MasterClient();
  if (master != nullptr && info.senderActor == master->actor) info.view->TakeOwnership();
}

void kz_MovePlatform::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) {
  if (stream.isWriting()) {
    const Vector3 position = transform().position();
    m_Direction = position - m_StoredPosition;
    m_StoredPosition = position;
    for (float f : {position.x, position.y, position.z, m_Direction.x, m_Direction.y, m_Direction.z}) stream.Write(f);
    return;
  }
  Vector3 position, direction;
  position.x = stream.Read<float>();
  position.y = stream.Read<float>();
  position.z = stream.Read<float>();
  direction.x = stream.Read<float>();
  direction.y = stream.Read<float>();
  direction.z = stream.Read<float>();
  // A short or non-finite message leaves the last target as it was.
  if (stream.Short() || !WorldFinite(position) || !WorldFinite(direction)) return;
  m_Direction = direction;
  const float lag = static_cast<float>(std::fabs(Client::Current().Time() - info.sentTime));
  m_NetworkPosition = position + m_Direction * lag;
  m_Distance = Vector3::Distance(transform().position(), m_NetworkPosition);
}

void kz_MovePlatform::CreationStep() {
  kz_WorldNetObject::CreationStep();
  if (Sync) view()->Observe(*this);
  m_StoredPosition = transform().position();
  m_NetworkPosition = Vector3::zero;
}

void kz_MovePlatform::StartStep() {
  kz_WorldNetObject::StartStep();
  if (Positions.empty()) {
    engine::Log::Warning("kz_MovePlatform '" + gameObject().name() + "' has no stop and stays where it is");
    return;
  }
  const PositionInfo& first = Positions.front();
  Positions.insert(Positions.begin(), PositionInfo{transform().position(), first.Speed, first.DelayToNext});
  if (!Sync || isMine()) driver_ = StartRoutine(Process(false));
}

void kz_MovePlatform::FrameStep() {
  if (!Sync) return;
  const engine::net::NetView* v = view();
  const Client& client = Client::Current();
  if (v == nullptr || !client.IsConnected() || v->IsControlledHere()) return;
  const double rate = client.serializationRate();
  if (!(rate > 0.0)) return;
  // A fixed share of the last message's distance per frame, whatever the frame time.
  const float step = static_cast<float>(m_Distance / rate);
  transform().SetPosition(Vector3::MoveTowards(transform().position(), m_NetworkPosition, step));
}

void kz_MovePlatform::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  if (!other) return;
  engine::Transform& rider = other->transform();
  // Only the player's capsule, on the root that carries the walker, boards: his child
  // triggers would otherwise be torn off him one by one.
  if (rider.parent() != nullptr) return;
  const auto* walker = rider.gameObject().GetComponent<kz_PlayerMovement>();
  if (walker == nullptr || !walker->IsLocalPlayer()) return;
  rider.SetParent(&transform(), true);
  CurrentLocalPlayer = &rider;
}

void kz_MovePlatform::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  if (!other || !CurrentLocalPlayer || &other->transform() != CurrentLocalPlayer.get()) return;
  // A rider put somewhere else meanwhile (a seat in a car) stays where he was put.
  if (CurrentLocalPlayer->parent() == &transform()) CurrentLocalPlayer->SetParent(nullptr, true);
  CurrentLocalPlayer = {};
}

}  // namespace game

/*
 * Writes the pose on the device that runs the view and reads it on the others, where FrameStep
 * moves the object toward the stored target. ExchangeState only stores what it reads in originPos
 * and originRot, and ReceiveData keeps FrameStep from easing toward their defaults before a
 * message has come.
 */
#include "game/world/kz_sync_object.h"

#include "engine/core/device.h"
#include "engine/net/client.h"
#include "engine/net/stream.h"

namespace game {

using engine::Quaternion;
using engine::Vector3;
using engine::net::Client;

void kz_SyncObject::OnMasterClientSwitched(const engine::net::Player& newMaster) {
  if (!TakeMaster || newMaster.actor != Client::Current().localActor()) return;
  if (engine::net::NetView* v = view()) v->TakeOwnership();
}

void kz_SyncObject::OnNetCreated(const engine::net::MessageInfo& info) {
  engine::net::NetView* v = view();
  const engine::net::Player* master = Client::Current().MasterClient();
  if (v == nullptr || !info.view || master == nullptr) return;
  if (info.view->ownerActor() == master->actor) v->TakeOwnership();
}

void kz_SyncObject::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) {
  (void)info;
  if (stream.isWriting()) {
    const Vector3 p = transform().position();
    const Quaternion r = transform().rotation();
    for (float f : {p.x, p.y, p.z, r.x, r.y, r.z, r.w}) stream.Write(f);
    return;
  }
  Vector3 p;
  p.x = stream.Read<float>();
  p.y = stream.Read<float>();
  p.z = stream.Read<float>();
  Quaternion r;
  r.x = stream.Read<float>();
  r.y = stream.Read<float>();
  r.z = stream.Read<float>();
  r.w = stream.Read<float>();
  // Checked before anything is stored, so a short or non-finite message leaves the previous target
  // in place.
  if (stream.Short() || !WorldFinite(p) || !WorldFinite(r)) return;
  originPos = p;
  originRot = r;
  ReceiveData = true;
}

void kz_SyncObject::StartStep() {
  kz_WorldNetObject::StartStep();
  engine::net::NetView* v = view();
  // A view that already observes this object keeps the sync mode it has.
  if (v == nullptr || v->Observes(*this)) return;
  v->Observe(*this);
  v->sync = engine::net::SyncMode::OnChange;
}

void kz_SyncObject::FrameStep() {
  const engine::net::NetView* v = view();
  if (v == nullptr || v->IsControlledHere() || !ReceiveData || !Client::Current().IsConnected()) return;
  // At the default 15 a frame of 0.02 s gives t = 0.3, so 30% of the remaining way; a frame of 0.1
  // s gives 1.5, which Clamp01 cuts to 1 so the position does not overshoot.
  const float t = static_cast<float>(engine::Device::Current()->time().dt) * LerpMovement;
  const Vector3 p = transform().position();
  transform().SetPosition(p + (originPos - p) * engine::Mathf::Clamp01(t));
  transform().SetRotation(Quaternion::Lerp(transform().rotation(), originRot, t));
}

}  // namespace game

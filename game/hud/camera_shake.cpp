/*
 * Jitters an object by random offsets while a timer runs, then puts it back at the position saved
 * on creation; the newest instance also becomes the device's current shake.
 */
#include "game/hud/camera_shake.h"

#include "engine/core/device.h"
#include "engine/core/random.h"

namespace game {

namespace {

struct LastShake {
  engine::Ref<CameraShake> shake;
};

}  // namespace

CameraShake* CameraShake::myCameraShake() { return engine::DeviceLocal<LastShake>::Current().shake.get(); }

void CameraShake::ShakeCamera(float power, float duration) {
  shakeTimer = duration;
  shakeAmount = power;
}

void CameraShake::CreationStep() {
  engine::DeviceLocal<LastShake>::Current().shake = this;
  startPos = transform().position();
}

// The offsets add up from frame to frame; the snap back ends them.
void CameraShake::FrameStep() {
  engine::Transform& t = transform();
  if (shakeTimer >= 0.0f) {
    const engine::Vector2 u = engine::Device::Current()->random().insideUnitCircle();
    // Sideways motion is 0.3 of the vertical: at power 0.3 one frame moves at most 0.09 across and
    // 0.3 up or down.
    t.SetPosition(t.position() + engine::Vector3(u.x * shakeAmount * 0.3f, u.y * shakeAmount, 0.0f));
    shakeTimer -= static_cast<float>(engine::Device::Current()->time().dt);
  } else {
    t.SetPosition(startPos);
  }
}

}  // namespace game

/*
 * Moves the on-foot player through a character controller and chooses footsteps from the surface
 * underfoot. On the controlling side, CalculateMovementUpdate turns input into a velocity, handles
 * crouch and jump, applies gravity, and records the result that the footsteps, animation queries
 * and stream read. ExchangeState carries that result to other copies, which keep it in a separate
 * sync record. Init must run before the first move, because it derives the half heights used to
 * place the controller. Controller hits set the surface name that later selects a footstep set.
 */
#include "game/players/boots_on_ground.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "engine/prefs/json_resource.h"
#include "game/players/basic_mouse_look.h"
#include "game/players/human_player.h"
#include "game/players/players_calls.h"
#include "game/players/qek_player_behaviour.h"

namespace game {

namespace {

// The surface used when a collider or terrain layer has no footstep set of its own.
constexpr const char* kConcrete = "Concrete";

float Dt() { return static_cast<float>(engine::Device::Current()->time().dt); }
float Now() { return static_cast<float>(engine::Device::Current()->time().time); }

bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void RegisterMotionContent(engine::AppContent& app) {
  app.AddResourceType("Qek_Movement_BootsOnGround", engine::prefs::JsonResourceType<Qek_Movement_BootsOnGround>());
  app.AddResourceType("Qek_BasicMouseLook", engine::prefs::JsonResourceType<Qek_BasicMouseLook>());
}

const Footstep* StringFootstepDictionary::Find(const std::string& key) const {
  // A linear search, so the first entry wins when a key occurs twice. The returned pointer refers
  // into entries and lasts only while that list is unchanged.
  for (const Entry& e : entries) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

void Qek_Movement_BootsOnGround::LogOnce(const std::string& key, const std::string& text) {
  // The insert succeeds only the first time a key is seen, which keeps per-frame problems from
  // flooding the log. Keys such as "jumpSound#1" and "jumpSound#2" are reported separately.
  if (logged_.insert(key).second) engine::Log::Warning("Qek_Movement_BootsOnGround: " + text);
}

int Qek_Movement_BootsOnGround::ClipIndex(const std::vector<NestedSound>& sounds, int number, const char* list) {
  // A jump number beyond the list is logged and gives index 0. An entry without clips also gives
  // 0, so the result does not prove that a clip exists.
  if (number < 0 || number >= static_cast<int>(sounds.size())) {
    LogOnce(std::string(list) + "#" + std::to_string(number),
            std::string("no ") + list + " entry for jump " + std::to_string(number));
    return 0;
  }
  const auto count = static_cast<int>(sounds[static_cast<std::size_t>(number)].clips.size());
  return count > 0 ? engine::Device::Current()->random().Range(0, count) : 0;
}

// --- Set-up and queries --------------------------------------------------------------------

void Qek_Movement_BootsOnGround::Init(Qek_PlayerBehaviour& pb) {
  // Half the height is the centre that keeps the controller's foot at the body's origin: a height
  // of 2 gives a centre at y = 1.
  halfStandHeight = standHeight / 2.0f;
  halfCrouchHeight = crouchHeight / 2.0f;
  pb.customMovementData.GetOrCreate<MovementRuntimeData>().currentMaterial = kConcrete;
}

bool Qek_Movement_BootsOnGround::CanFire(Qek_PlayerBehaviour& pb) {
  // Being able to fire depends only on the local movement record, which Init or the first move
  // creates.
  return pb.customMovementData.As<MovementRuntimeData>() != nullptr;
}

bool Qek_Movement_BootsOnGround::IsRunning(Qek_PlayerBehaviour& pb) {
  (void)pb;
  return false;
}

int Qek_Movement_BootsOnGround::GetCurrentWeaponMoveAnimation(Qek_PlayerBehaviour& pb) {
  const auto* d = pb.customMovementData.As<MovementRuntimeData>();
  if (d == nullptr || !pb.cc) return 0;
  // The limit is on the squared speed, so 0.5 means about 0.71 units per second.
  return d->isGrounded && pb.cc->velocity().sqrMagnitude() > 0.5f ? 1 : 0;
}

float Qek_Movement_BootsOnGround::GetCurrentWalkAnimationSpeed(Qek_PlayerBehaviour& pb) {
  const auto* d = pb.customMovementData.As<MovementRuntimeData>();
  if (d == nullptr || !pb.cc || !d->isGrounded || pb.cc->velocity().sqrMagnitude() <= 0.1f) return 1.0f;
  // Playback speed follows the real speed: moving at 3 with a walkSpeed of 6 gives 0.5. Standing,
  // being airborne or having no local record gives 1 above.
  return pb.cc->velocity().magnitude() / walkSpeed;
}

engine::Vector3 Qek_Movement_BootsOnGround::GetMovementDirection(Qek_PlayerBehaviour& pb) {
  const auto* d = pb.customMovementData.As<MovementRuntimeData>();
  // Comes from the velocity the controller reached in the last move, not from the input, so
  // pushing against a wall gives no direction into it.
  return d != nullptr ? d->localMoveDirection.normalized() : engine::Vector3::zero;
}

engine::Vector3 Qek_Movement_BootsOnGround::GetVelocity(Qek_PlayerBehaviour& pb) {
  // The controlling side asks its controller, and other copies answer with the last velocity
  // received.
  if (pb.isController()) return pb.cc ? pb.cc->velocity() : engine::Vector3::zero;
  if (const auto* s = pb.customMovementData.As<BootsOnGroundSyncRuntimeData>()) return s->velocity;
  return engine::Vector3::zero;
}

// --- The move step -------------------------------------------------------------------------

void Qek_Movement_BootsOnGround::CalculateMovementUpdate(Qek_PlayerBehaviour& pb) {
  MovementRuntimeData& d = pb.customMovementData.GetOrCreate<MovementRuntimeData>();
  engine::physics::CharacterController* cc = pb.cc.get();
  const Qek_PlayerInput* input = pb.input.get();
  // Jump reads pb.input without a test of its own and relies on this check.
  if (cc == nullptr || input == nullptr) {
    LogOnce("controller", "the hub has no controller or input record; the player does not move");
    return;
  }
  const float dt = Dt();
  engine::Transform& body = pb.transform();

  if (pb.playerCameraFallDownTransform) {
    engine::Transform& fall = *pb.playerCameraFallDownTransform;
    fall.SetLocalRotation(
        engine::Quaternion::Slerp(fall.localRotation(), engine::Quaternion::identity, dt * fallDownReturnSpeed));
  }

  // In the air without air control this block is skipped, so moveDirection keeps the horizontal
  // speed the player left the ground with.
  if (cc->isGrounded() || airControlEnabled) {
    // Saved because move is rebuilt from input below, and in the air the running fall or jump
    // speed must be put back.
    const float v = d.moveDirection.y;
    // Limits the length to 1, so a diagonal of (1, 1) becomes about (0.71, 0.71) and is no faster
    // than walking straight.
    engine::Vector3 move = engine::Vector3::ClampMagnitude({input->hor, 0.0f, input->ver}, 1.0f);
    // Resetting y on the ground keeps gravity from building up step after step. The value is
    // scaled by speed along with the rest of the vector.
    move.y = cc->isGrounded() ? defaultYmove : 0.0f;
    move = body.TransformDirection(move);
    const float speed = d.state == 1 ? crouchSpeed : (d.state == 0 ? walkSpeed : 1.0f);
    move = move * speed;
    if (cc->isGrounded()) {
      // The weapons' speed factor and aiming come with the weapon manager; until then the
      // player walks at the tuned speed and never slow-walks.
      d.playSlowWalkAnimation = false;
    } else {
      move.y = v;
    }
    d.moveDirection = move;
  }

  if (cc->isGrounded()) {
    // Only a press while in state 0 starts crouching, and releasing the button changes nothing but
    // lastCrouch. The return to standing is in Jump.
    if (input->crouch != d.lastCrouch) {
      d.lastCrouch = input->crouch;
      if (input->crouch && d.state == 0) d.state = 1;
    }
    // A jump count left over on the ground means the player has just landed. This must come before
    // Jump, which sets the count for a new jump that would otherwise be cleared at once.
    if (d.jumpCount > 0) {
      // Turns the count into a list index: landing after one jump uses entry 0, after a double
      // jump entry 1.
      const int number = d.jumpCount - 1;
      if (pb.networkView) {
        pb.networkView->Call(players_calls::kMovementPlaySound, engine::net::CallOptions(engine::net::Target::All),
                             std::int32_t{2}, static_cast<std::int32_t>(number),
                             static_cast<std::int32_t>(ClipIndex(jumpLandSound, number, "jumpLandSound")));
      }
      d.jumpCount = 0;
      d.isJumping = false;
    }
    Jump(pb, d, true);
  } else if (d.isJumping && d.jumpCount < jumpMaxCount) {
    // An air jump needs an earlier jump, so walking off an edge grants none. With jumpMaxCount 2,
    // the ground jump sets the count to 1 and one more is allowed.
    Jump(pb, d, false);
  }

  // Runs after crouch and jump have settled the state, so the move below already uses the matching
  // controller size.
  if (d.state == 1) {
    cc->SetHeight(crouchHeight);
    cc->SetCenter({0.0f, halfCrouchHeight, 0.0f});
  } else if (d.state == 0) {
    cc->SetHeight(standHeight);
    cc->SetCenter({0.0f, halfStandHeight, 0.0f});
  }

  // moveDirection is a velocity, so gravity is scaled by dt here and the sum again in Move. With
  // gravity -10, multiplier 2 and dt 0.02, y drops by 0.4 per step.
  d.moveDirection = d.moveDirection + engine::physics::Physics::gravity() * (dt * gravityMultiplier);
  const engine::physics::CollisionFlags flags = cc->Move(d.moveDirection * dt);
  // Velocity and ground contact are read after Move because they describe its outcome. The
  // footsteps and the stream use these stored results.
  d.localMoveDirection = body.InverseTransformDirection(cc->velocity());
  d.isGrounded = cc->isGrounded();
  // A hit overhead turns a rise of 3 into a fall of 3, so the player does not hang under the
  // ceiling until gravity has used up the jump.
  if (engine::physics::HasFlag(flags, engine::physics::CollisionFlags::Above) && d.moveDirection.y > 0.0f) {
    d.moveDirection.y = -d.moveDirection.y;
  }

  if ((d.state == 0 || d.state == 1) && pb.mouseLookObject) {
    engine::Transform& look = *pb.mouseLookObject;
    const engine::Vector3 target = d.state == 1 ? camPosCrouch : camPosStand;
    const engine::Vector3 current = look.localPosition();
    // Covers a share of the remaining distance, 0.2 of it with dt 0.02 and a speed of 10. The
    // clamp stops a long frame from overshooting the target.
    look.SetLocalPosition(current + (target - current) * engine::Mathf::Clamp01(dt * camPosSmoothSpeed));
  }
}

void Qek_Movement_BootsOnGround::Jump(Qek_PlayerBehaviour& pb, MovementRuntimeData& d, bool grounded) {
  const bool jump = pb.input->jump;
  // Only a change of the button matters, so holding it does not repeat the jump.
  if (jump == d.lastJump) return;
  d.lastJump = jump;
  if (!jump) return;
  if (d.state == 0) {
    d.isJumping = true;
    // Replaces the vertical speed instead of adding to it, so an air jump made while falling rises
    // as fast as one from the ground. It has to follow the step that rebuilds moveDirection.
    d.moveDirection.y = jumpSpeed;
    if (pb.networkView) {
      const engine::net::CallOptions all(engine::net::Target::All);
      // Taken before the count is raised, so the ground jump is number 0 and the first air jump
      // number 1.
      const auto number = static_cast<std::int32_t>(d.jumpCount);
      pb.networkView->Call(players_calls::kMovementPlayAnimation, all, std::int32_t{0}, number);
      pb.networkView->Call(players_calls::kMovementPlaySound, all, std::int32_t{1}, number,
                           static_cast<std::int32_t>(ClipIndex(jumpSound, d.jumpCount, "jumpSound")));
    }
    d.jumpCount = grounded ? 1 : d.jumpCount + 1;
  } else if (d.state == 1 && grounded) {
    // While crouched, the jump button only stands the player up; a second press is needed to jump.
    d.state = 0;
  }
}

// --- Footsteps -----------------------------------------------------------------------------

void Qek_Movement_BootsOnGround::CalculateFootstepsUpdate(Qek_PlayerBehaviour& pb) {
  float speed = 0.0f;
  bool grounded = false;
  int state = 0;
  float* timer = nullptr;
  const std::string* surface = nullptr;
  // The two record types differ, so the common values are copied, while timer and surface stay
  // pointers into the record. The code below can then serve both sides.
  if (pb.isController()) {
    auto* d = pb.customMovementData.As<MovementRuntimeData>();
    if (d == nullptr) return;
    speed = pb.cc ? pb.cc->velocity().magnitude() : 0.0f;
    grounded = d->isGrounded;
    state = d->state;
    timer = &d->nextFootstep;
    surface = &d->currentMaterial;
  } else {
    auto* s = pb.customMovementData.As<BootsOnGroundSyncRuntimeData>();
    if (s == nullptr) return;
    speed = s->velocity.magnitude();
    grounded = s->isGrounded;
    state = s->state;
    timer = &s->nextFootstep;
    surface = &s->currentMaterial;
  }
  engine::audio::AudioSource* source = pb.footstepSource.get();
  const float now = Now();
  // Written as a negated comparison so that a speed that is not a number also stops here.
  if (!(speed > 0.5f) || !grounded || source == nullptr || now < *timer) return;

  // A missing or empty set returns without moving the timer, so the lookup repeats on the next
  // update and a change of surface takes effect at once.
  const Footstep* set = allFootsteps.Find(*surface);
  if (set == nullptr || set->clips.empty()) {
    // On a remote copy the name came from the network: it is only ever a key here.
    LogOnce("surface#" + *surface, "no footsteps for the surface \"" + *surface + "\"");
    return;
  }
  const int index = engine::Device::Current()->random().Range(0, static_cast<int>(set->clips.size()));
  source->SetClip(set->clips[static_cast<std::size_t>(index)].get());
  source->SetMaxDistance(set->maxDistance);
  source->SetRolloffMode(engine::audio::AudioRolloffMode::Custom);
  source->SetCustomRolloff(set->rollOff);
  // Crouching and walking have their own volume and interval. At time 10 with an interval of 0.5,
  // the next step waits until 10.5.
  if (state == 1) {
    source->SetVolume(footstepsCrouchVolume);
    *timer = now + footstepsCrouchTime;
  } else if (state == 0) {
    source->SetVolume(footstepsWalkVolume);
    *timer = now + footstepsWalkTime;
  }
  source->Play();
}

// --- Stream and messages -------------------------------------------------------------------

void Qek_Movement_BootsOnGround::ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                                               const engine::net::MessageInfo& info) {
  (void)info;
  // The write order, velocity, grounded, state, surface and slow walk, must match the reads below
  // in number and kind.
  if (stream.isWriting()) {
    if (const auto* d = pb.customMovementData.As<MovementRuntimeData>()) {
      stream.Write(pb.cc ? pb.cc->velocity() : engine::Vector3::zero);
      stream.Write(d->isGrounded);
      stream.Write(static_cast<std::int32_t>(d->state));
      stream.Write(d->currentMaterial);
      stream.Write(d->playSlowWalkAnimation);
    } else {
      // Without a movement record the same five kinds are still written, so the reader stays in
      // step.
      stream.Write(engine::Vector3::zero);
      stream.Write(true);
      stream.Write(std::int32_t{0});
      stream.Write(std::string("0"));
      stream.Write(false);
    }
    return;
  }
  if (pb.customMovementData.As<BootsOnGroundSyncRuntimeData>() == nullptr) {
    pb.customMovementData.GetOrCreate<BootsOnGroundSyncRuntimeData>();
  }
  const auto velocity = stream.Read<engine::Vector3>();
  const bool grounded = stream.Read<bool>();
  const auto state = stream.Read<std::int32_t>();
  auto surface = stream.Read<std::string>();
  const bool slowWalk = stream.Read<bool>();
  // Everything is read into locals and checked first, so a dropped piece leaves the earlier values
  // whole.
  if (stream.Short() || !Finite(velocity)) {
    LogOnce("packet", "a movement piece of the wrong kinds or with a velocity that is not finite was dropped");
    return;
  }
  auto& s = pb.customMovementData.GetOrCreate<BootsOnGroundSyncRuntimeData>();
  s.velocity = velocity;
  s.isGrounded = grounded;
  s.state = state;
  s.currentMaterial = std::move(surface);
  s.playSlowWalkAnimation = slowWalk;
}

void Qek_Movement_BootsOnGround::PlaySound(Qek_PlayerBehaviour& pb, int soundID, int id2, int arrayID) {
  // Jump and landing sounds are not played.
  (void)pb;
  (void)soundID;
  (void)id2;
  (void)arrayID;
}

void Qek_Movement_BootsOnGround::PlayAnimation(Qek_PlayerBehaviour& pb, int id, int id2) {
  if (id != 0) return;
  // Must precede the clamp, whose upper bound would be -1 for an empty list.
  if (jumpAnimations.empty()) {
    LogOnce("jumpAnimations", "no jump animations");
    return;
  }
  Qek_ThirdPersonPlayerModel* model = pb.thirdPersonPlayerModel.get();
  if (model == nullptr || !model->anim) return;
  const int last = static_cast<int>(jumpAnimations.size()) - 1;
  // The jump number arrives with the call and may lie outside the list. With two animations, 5
  // selects index 1 and -1 selects index 0.
  model->anim->SetTrigger(jumpAnimations[static_cast<std::size_t>(std::clamp(id2, 0, last))]);
}

// --- Surfaces ------------------------------------------------------------------------------

int Qek_Movement_BootsOnGround::MainTexture(const std::vector<float>& weights) {
  int best = 0;
  for (std::size_t i = 1; i < weights.size(); ++i) {
    // The strict comparison lets the first of equal weights win: {0.2, 0.5, 0.5} gives 1. An empty
    // list gives 0.
    if (weights[i] > weights[static_cast<std::size_t>(best)]) best = static_cast<int>(i);
  }
  return best;
}

void Qek_Movement_BootsOnGround::OnControllerColliderHitRelay(Qek_PlayerBehaviour& pb,
                                                              const engine::physics::ControllerColliderHit& hit) {
  auto* d = pb.customMovementData.As<MovementRuntimeData>();
  if (d == nullptr || !hit.collider) return;
  engine::GameObject& object = hit.collider->gameObject();
  auto* terrain = object.GetComponent<engine::physics::Terrain>();
  auto* converter = object.GetComponent<Qek_TerrainFootstepConverter>();
  // Terrain needs the converter to name its layers; without one it is handled by its tag like
  // other objects.
  if (terrain != nullptr && converter != nullptr) {
    const engine::Vector3 at = pb.transform().position();
    const engine::Vector3 origin = terrain->position();
    const engine::Vector3 size = terrain->size();
    // Maps the position across the terrain to a weight map cell. With x 30, origin -50, size 100
    // and width 512, 0.8 of the width is 409.6, cut to 409.
    const int x = static_cast<int>((at.x - origin.x) / size.x * static_cast<float>(terrain->alphamapWidth()));
    const int z = static_cast<int>((at.z - origin.z) / size.z * static_cast<float>(terrain->alphamapHeight()));
    const int layer = MainTexture(terrain->GetAlphamaps(x, z, 1, 1));
    if (layer >= static_cast<int>(converter->textureToString.size())) {
      engine::Log::Error("Terrain texture outside of texture to foosteps conversion array! Playing concrete footstep.");
      d->currentMaterial = kConcrete;
    } else {
      const std::string& name = converter->textureToString[static_cast<std::size_t>(layer)];
      // Only names that have a footstep entry are stored, and anything else becomes the fallback
      // surface.
      d->currentMaterial = allFootsteps.ContainsKey(name) ? name : kConcrete;
    }
    return;
  }
  // For other colliders the object's tag serves as the surface name.
  d->currentMaterial = allFootsteps.ContainsKey(object.tag()) ? object.tag() : kConcrete;
}

}  // namespace game

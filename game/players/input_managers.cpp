/*
 * Fills a player's input record from the device's controls. ZelInputManager copies the polled
 * stick and the virtual buttons and sets fire from a timed ray, while Qek_MobileInputManager
 * follows one move and one look finger and takes fire from a button. InitializeControls has to run
 * before WriteToPlayerInput, because it finds the stick holder and aim pixel for the first and
 * creates the runtime data for the second. Stick and button fields are overwritten, whereas look
 * deltas are added up through SetRotation.
 */
#include "game/players/input_managers.h"

#include <algorithm>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/players/fps_input_controller.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/qek_weapon_manager.h"

namespace game {

namespace {

constexpr const char* kNonDamageTag = "NonDamage";
// Multiplied by the frame time to give the share of the remaining way covered in a frame: at 1/60
// s about 0.117.
constexpr float kStickEase = 7.0f;
// Drag length for full deflection: 25 pixels give 0.5.
constexpr float kStickPixels = 50.0f;

float Now() { return static_cast<float>(engine::Device::Current()->time().time); }
float FrameDelta() { return static_cast<float>(engine::Device::Current()->time().dt); }

engine::Transform* CameraTransformOf(const Qek_PlayerBehaviour& pb) {
  if (pb.camera) return &pb.camera->transform();
  if (pb.playerCameraTransform) return pb.playerCameraTransform.get();
  return nullptr;
}

}  // namespace

// --- ZelInputManager -------------------------------------------------------------------------

void ZelInputManager::InitializeControls(Qek_PlayerBehaviour& pb) {
  FPSInput = pb.GetComponent<FPSInputController>();
  if (!FPSInput) {
    engine::Log::Warning("ZelInputManager: no FPSInputController on '" + pb.gameObject().name() +
                         "'; the move input stays 0");
  }
  // The position in this list is the slot index in weaponSlotUses, so reordering the names changes
  // which slot a button selects.
  weaponSlotKeys = {"Sec", "Prim", "Melee", "Frag", "Smoke"};
  if (pb.input) pb.input->weaponSlotUses.assign(5, false);
  lastScan = 0.0f;
  if (pb.camera) {
    // Worked out once and reused by ScanEnemy, which gives up early if there is no camera. The
    // halving is in whole pixels: 1081 gives 540.
    posX = static_cast<float>(pb.camera->pixelWidth() / 2);
    posY = static_cast<float>(pb.camera->pixelHeight() / 2);
  }
}

void ZelInputManager::WriteToPlayerInput(Qek_PlayerBehaviour& pb) {
  Qek_PlayerInput* in = pb.input.get();
  if (in == nullptr) return;
  if (FPSInput) {
    in->hor = FPSInput->moveDirection.x;
    in->ver = FPSInput->moveDirection.y;
  }
  using engine::input::VirtualInput;
  in->jump = VirtualInput::GetButton("Jump");
  in->crouch = VirtualInput::GetButton("Crouch");
  in->thirdPerson = VirtualInput::GetButton("Change Perspective");
  in->reload = VirtualInput::GetButton("Reload");
  in->rmb = VirtualInput::GetButton("Aim");
  // Keeps the indexed writes of the next loop in range should the record's list have another
  // length.
  if (in->weaponSlotUses.size() != weaponSlotKeys.size()) in->weaponSlotUses.assign(weaponSlotKeys.size(), false);
  for (std::size_t i = 0; i < weaponSlotKeys.size(); ++i) in->weaponSlotUses[i] = VirtualInput::GetButton(weaponSlotKeys[i]);
  const float now = Now();
  if (now > lastScan) {
    // Despite its name, lastScan holds the time after which the next scan is due: a scan at 10.0
    // with period 0.25 sets 10.25. Between scans lmb keeps its last answer, so fire holds or stays
    // off until then.
    lastScan = now + period;
    in->lmb = ScanEnemy(pb);
  }
}

void ZelInputManager::SetRotation(Qek_PlayerBehaviour& pb, float dx, float dy) {
  // Added, not assigned, so several drag events arriving before the record is read all count.
  if (pb.input) pb.input->desiredRotation += engine::Vector2(dx, dy);
}

// Only the hit reported by the ray is judged. A collider on layer "Default" ends the test with
// false, so such scenery in shootLayers shields what is behind it.
bool ZelInputManager::ScanEnemy(Qek_PlayerBehaviour& pb) {
  if (!pb.camera) return false;
  // With the melee weapon out only enemies within its reach count.
  auto* weapons = dynamic_cast<Qek_ModernWeaponManager*>(pb.weaponManager.get());
  // A weapon manager of another type makes the cast null and falls back to shootDistance.
  const float distance = weapons != nullptr && weapons->IsMelee(pb) ? meleeDistance : shootDistance;
  const engine::Ray ray = pb.camera->ScreenPointToRay({posX, posY, 0.0f});
  engine::physics::RaycastHit hit;
  if (!engine::physics::Physics::Raycast(ray, hit, distance, engine::LayerMask::GetMask(shootLayers))) return false;
  const engine::physics::Collider* collider = hit.collider.get();
  if (collider == nullptr) return false;
  if (collider->gameObject().layer() == engine::LayerMask::NameToLayer("Default")) return false;
  // The tag splits the two cases: colliders without it are tested as cars, those with it as parts
  // of a player, whose HumanPlayer is sought up the hierarchy.
  if (!collider->CompareTag(kNonDamageTag)) return CheckCar(*collider, pb);
  const HumanPlayer* target = collider->GetComponentInParent<HumanPlayer>();
  // Comparing teams also rules out the shooter's own body, since its team is equal.
  return target != nullptr && pb.player && target->team != pb.player->team;
}

bool ZelInputManager::CheckCar(const engine::physics::Collider& collider, const Qek_PlayerBehaviour& pb) {
  // Everyone who is not Police, a missing player or team Default included, looks for cars tagged
  // "Police".
  const bool police = pb.player && pb.player->team == Team::Police;
  return CheckCar(collider, police ? "Gang" : "Police");
}

bool ZelInputManager::CheckCar(const engine::physics::Collider& collider, const std::string& enemyTag) {
  return collider.gameObject().layer() == engine::LayerMask::NameToLayer("Car") && collider.CompareTag(enemyTag);
}

// --- Spotting --------------------------------------------------------------------------------

void EnemySpotting::ScanForEnemies(Qek_PlayerBehaviour& pb, DefaultInputData& data) {
  engine::Transform* own = pb.playerCameraTransform.get();
  if (own == nullptr) return;
  // The box is centred half the distance ahead: 25 for the default 50.
  const engine::Vector3 center = own->position() + own->forward() * (spottingMaxDistance / 2.0f);
  const auto colliders = engine::physics::Physics::OverlapBox(center, spottingBoxSize, own->rotation(),
                                                              engine::LayerMask::GetMask(spottingLayer));
  std::erase_if(data.enemyPlayersAwareOff, [](const engine::Ref<Qek_PlayerBehaviour>& h) { return !h; });
  for (engine::physics::Collider* collider : colliders) {
    // Going through the root leads from any collider of a player to the same hub, so one hub can
    // turn up several times in a scan.
    Qek_PlayerBehaviour* other = collider->transform().root().gameObject().GetComponent<Qek_PlayerBehaviour>();
    if (other == nullptr || other == &pb) continue;
    (void)CanSeePlayer(pb, data, *other);
  }
}

bool EnemySpotting::CanSeePlayer(Qek_PlayerBehaviour& pb, DefaultInputData& data, Qek_PlayerBehaviour& enemy) {
  (void)data;
  engine::Transform* own = CameraTransformOf(pb);
  engine::Transform* theirs = CameraTransformOf(enemy);
  if (own == nullptr || theirs == nullptr) return false;
  // Aims 0.2 below the other camera's position.
  const engine::Vector3 d = (theirs->position() - engine::Vector3(0.0f, 0.2f, 0.0f)) - own->position();
  // The limit applies to each side of the forward direction, so 90 admits the whole half-space
  // ahead. Exactly 90 fails, and so does a NaN angle, because the comparison is negated.
  if (!(engine::Vector3::Angle(d, own->forward()) < spottingFov)) return false;
  engine::physics::RaycastHit hit;
  if (!engine::physics::Physics::Raycast(engine::Ray(own->position(), d), hit, spottingRayDistance,
                                         engine::LayerMask::GetMask(spottingCheckLayers))) {
    // Nothing in the way on the checked layers counts as seen; if something is hit, it must share
    // the enemy's root.
    return true;
  }
  return hit.collider && &hit.collider->transform().root() == &enemy.transform().root();
}

bool EnemySpotting::isEnemyPlayer(Qek_PlayerBehaviour& pb, DefaultInputData& data, Qek_PlayerBehaviour& enemy) {
  (void)pb;
  (void)data;
  (void)enemy;
  return false;
}

// --- Qek_MobileInputManager ------------------------------------------------------------------

void Qek_MobileInputManager::InitializeControls(Qek_PlayerBehaviour& pb) {
  // Clearing first makes GetOrCreate build fresh data, with both fingers at -1 (none).
  pb.inputManagerData.Reset();
  pb.inputManagerData.GetOrCreate<MobileInputData>();
  // Depth is half the distance, to match the centre used in ScanForEnemies. Taken as half sizes,
  // 25 around a centre at 25 covers 0 to 50 ahead.
  spottingBoxSize = {spottingBoxExtents.x, spottingBoxExtents.y, spottingMaxDistance / 2.0f};
  if (pb.input && !weaponSelectStates.empty()) pb.input->weaponSlotUses = weaponSelectStates[0].boolsToSet;
}

// Fingers are remembered by their index in the current touch list, so the stored numbers are
// shifted when another finger comes or goes. They must be kept in step or the stick would follow
// the wrong finger.
void Qek_MobileInputManager::WriteToPlayerInput(Qek_PlayerBehaviour& pb) {
  MobileInputData* data = pb.inputManagerData.As<MobileInputData>();
  Qek_PlayerInput* in = pb.input.get();
  if (data == nullptr || in == nullptr) return;
  using engine::Mathf;
  const float t = FrameDelta() * kStickEase;
  // With no move finger the stick eases back to the middle instead of snapping: at t 0.117, 1.0
  // becomes about 0.883.
  if (data->moveTouch < 0) {
    in->ver = Mathf::Lerp(in->ver, 0.0f, t);
    in->hor = Mathf::Lerp(in->hor, 0.0f, t);
  }
  const int halfWidth = engine::render::Screen::Current().width() / 2;
  const std::vector<engine::input::Touch> touches = engine::input::Input::touches();
  for (int i = 0; i < static_cast<int>(touches.size()); ++i) {
    const engine::input::Touch& touch = touches[static_cast<std::size_t>(i)];
    if (touch.phase == engine::input::TouchPhase::Began) {
      if (touch.position.x > static_cast<float>(halfWidth)) {
        data->lookTouch = i;
        // The new touch took the move finger's index, so that finger is taken to have moved up one
        // place: move 0 becomes 1. The left half does the same for the look finger.
        if (i == data->moveTouch) data->moveTouch = i + 1;
      } else {
        data->moveTouch = i;
        data->moveStart = touch.position;
        if (data->lookTouch == data->moveTouch) data->lookTouch += 1;
      }
    } else if (touch.phase == engine::input::TouchPhase::Ended) {
      if (i == data->moveTouch) {
        // Removing a finger closes the gap: if move 0 ends while look is 1, look becomes 0.
        if (data->lookTouch > i) data->lookTouch -= 1;
        data->moveTouch = -1;
      } else if (i == data->lookTouch) {
        if (data->moveTouch > i) data->moveTouch -= 1;
        data->lookTouch = -1;
      }
    } else if (i == data->moveTouch) {
      data->moveDelta = (touch.position - data->moveStart) / kStickPixels;
      // Clamped before easing, so an 80 pixel drag, 1.6 in moveDelta, pulls no harder than 50
      // pixels.
      in->ver = Mathf::Lerp(in->ver, Mathf::Clamp(data->moveDelta.y, -1.0f, 1.0f), t);
      in->hor = Mathf::Lerp(in->hor, Mathf::Clamp(data->moveDelta.x, -1.0f, 1.0f), t);
    }
  }
  using engine::input::VirtualInput;
  in->crouch = VirtualInput::GetButton("Crouch");
  in->jump = VirtualInput::GetButton("Jump");
  if (!weaponSelectStates.empty()) {
    // Reacts to the press, not to holding, so one press advances one state. With three states the
    // index runs 0, 1, 2, 0.
    if (VirtualInput::GetButtonDown("Switch")) {
      data->currentWeaponActive += 1;
      if (data->currentWeaponActive >= static_cast<int>(weaponSelectStates.size())) data->currentWeaponActive = 0;
    }
    // Written on every call, so the chosen slots stay set in the record without a new press.
    in->weaponSlotUses = weaponSelectStates[static_cast<std::size_t>(data->currentWeaponActive)].boolsToSet;
  }
  in->lmb = VirtualInput::GetButton("Fire");
  in->rmb = VirtualInput::GetButton("Aim");
  in->reload = VirtualInput::GetButton("Reload");
  const float now = Now();
  if (now > data->lastScan) {
    data->lastScan = now + scanFrequency;
    ScanForEnemies(pb, *data);
  }
}

}  // namespace game

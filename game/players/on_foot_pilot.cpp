/*
 * Plays the on-foot part of a match through the touch screen, as a person would. Spawn, death and
 * car events open and close a life, and each frame Step checks that the player is alive, on foot
 * and has a touch layer before anything is pressed. Decide then picks a target, a goal and taps at
 * intervals, and leaves them as wishes: a stick direction, a turn in degrees, a tap queue and an
 * aim flag. Hands turns those wishes into finger events, so the mind touches no control itself and
 * a test can set the same wishes.
 */
#include "game/players/on_foot_pilot.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/nav/nav.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "game/foundation/autopilot.h"
#include "game/foundation/event_manager.h"
#include "game/hud/fps_canvas.h"
#include "game/match/kz_spawn_point.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_net.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/virtual_joistick_v2.h"

namespace game {

namespace {

using engine::Vector2;
using engine::Vector3;
namespace ui = engine::ui;

// The handlers of the layer's pointer-down entries and the virtual button each presses; the
// generic "OnPointerDown" presses the name its binding carries.
struct Pressed {
  const char* handler;
  const char* button;
};
// The left texts must match the method names bound in the layer exactly, and the right ones are
// the names that Tap and Shows look up.
constexpr Pressed kHandlers[] = {
    {"OnPointerDownJumpButton", "Jump"}, {"OnPointerDownViewButton", "Change Perspective"},
    {"OnPointerDownAiming", "Aim"},      {"OnPointerDownPrimary", "Prim"},
    {"OnPointerDownSecondary", "Sec"},   {"OnPointerDownReload", "Reload"},
};
constexpr const char* kGenericHandler = "OnPointerDown";

constexpr const char* kJump = "Jump";
constexpr const char* kCrouch = "Crouch";
constexpr const char* kAim = "Aim";
constexpr const char* kMelee = "Melee";
constexpr const char* kFrag = "Frag";
constexpr const char* kPerspective = "Change Perspective";

// The chest of a player standing at `feet`.
constexpr float kChestHeight = 1.3f;
// An aim this close (degrees) counts as centred.
constexpr float kCentred = 3.0f;
// A position jump larger than this in one frame is a teleport (a spawn), not a walk.
constexpr float kTeleport = 5.0f;
// Police head for where a gangster will be: his speed times the time to get there (at the
// walking speed), looked ahead at most this far.
constexpr float kWalkSpeed = 6.0f;
constexpr float kMaxLead = 3.0f;

// The screen rectangle of a control: x, y the lower left corner.
engine::Rect ScreenRect(engine::GameObject& control) {
  // Corner 0 is the lower left and corner 2 the upper right, so their difference is the size.
  const auto corners = ui::RectOf(control).GetWorldCorners();
  return {corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

// A positive margin widens the rectangle, a negative one narrows it.
bool Inside(const engine::Rect& r, Vector2 p, float margin) {
  return p.x >= r.x - margin && p.x <= r.x + r.width + margin && p.y >= r.y - margin && p.y <= r.y + r.height + margin;
}

Vector3 Flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

// Yaw and pitch (degrees) of `dir`.
Vector2 Angles(Vector3 dir) {
  // Yaw is 0 along +z and grows toward +x: a direction of (1, 0, 1) gives 45 degrees.
  const float yaw = std::atan2(dir.x, dir.z) * engine::Mathf::Rad2Deg;
  const float flat = std::sqrt(dir.x * dir.x + dir.z * dir.z);
  const float pitch = std::atan2(dir.y, flat) * engine::Mathf::Rad2Deg;
  return {yaw, pitch};
}

// The turn (right, up) that brings `from` onto `to`.
Vector2 TurnBetween(Vector3 from, Vector3 to) {
  const Vector2 a = Angles(from), b = Angles(to);
  // DeltaAngle takes the short way round: from 170 to -170 it gives 20, not -340.
  return {engine::Mathf::DeltaAngle(a.x, b.x), b.y - a.y};
}

int OwnerOf(const HumanPlayer& player) {
  const engine::net::NetView* view = player.NetView();
  return view != nullptr ? view->ownerActor() : 0;
}

engine::render::Camera* CameraOf(const HumanPlayer& player) {
  const kz_PlayerNet* net = player.components.PlayerNet.get();
  return net != nullptr ? net->PlayerCamera.get() : nullptr;
}

// The map's extent: the level's "Ground" collider, else a square of 200 m.
engine::Bounds MapBounds() {
  if (engine::GameObject* ground = engine::GameObject::Find("Ground")) {
    if (auto* box = ground->GetComponent<engine::physics::BoxCollider>()) return box->bounds();
  }
  return engine::Bounds(Vector3::zero, {200.0f, 10.0f, 200.0f});
}

}  // namespace

OnFootPilot::OnFootPilot(engine::Device& device) : device_(device) {
  engine::Device::Scope scope(device_);
  if (const auto* tuned = engine::Resources::Load<OnFootPilotSettings>(OnFootPilotSettings::kResourceName)) {
    // The settings are copied; without the resource the defaults stay.
    settings_ = *tuned;
  }
  EventManager::onLocalPlayerSpawn().Subscribe([this](HumanPlayer* player) { OnSpawn(player); });
  EventManager::onLocalPlayerDeath().Subscribe([this](bool) { OnDeath(); });
  EventManager::onLocalEnterCar().Subscribe([this](Car*) { seated_ = true; });
  EventManager::onLocalExitCar().Subscribe([this](engine::Transform*) { seated_ = false; });
  Autopilot::Install(device_).AddStep([this](Autopilot& pilot) { Step(pilot); });
}

OnFootPilot::~OnFootPilot() = default;

OnFootPilot& OnFootPilot::Install(engine::Device& device) { return device.Local<OnFootPilot>(); }

OnFootPilot* OnFootPilot::Find(const engine::Device& device) { return engine::DeviceLocal<OnFootPilot>::Find(device); }

HumanPlayer* OnFootPilot::player() const { return player_.get(); }

// Opens a new life record and clears what the last life left behind, so that no old target, goal,
// crouch or queued tap carries over.
void OnFootPilot::OnSpawn(HumanPlayer* player) {
  if (player == nullptr) return;
  player_ = player;
  seated_ = false;
  OnFootLife& life = lives_.emplace_back();
  life.spawnedAt = device_.time().time;
  life.team = player->team;
  // Record measures from here; without it the way from the last death to the spawn could count as
  // walked.
  lastPosition_ = player->transform().position();
  seenThisLife_.clear();
  seen_.clear();
  target_ = -1;
  hasGoal_ = false;
  stuckCount_ = 0;
  standAt_ = -1.0;
  firstDecision_ = true;
  // Due at once, so the first decision falls in the next step that finds the player on foot with a
  // layer.
  nextDecision_ = device_.time().time;
  nextSample_ = device_.time().time;
  turn_ = Vector2::zero;
  stick_ = Vector2::zero;
  stickHeld_ = false;
  aimWanted_ = false;
  taps_.clear();
}

void OnFootPilot::OnDeath() {
  // The wishes are dropped before the fingers are lifted, or the next Hands call would press
  // again.
  player_ = {};
  stickHeld_ = false;
  aimWanted_ = false;
  taps_.clear();
  if (Autopilot* pilot = engine::DeviceLocal<Autopilot>::Find(device_)) LiftAll(*pilot);
}

// Lifts the fingers and resets the state that mirrors them in one go; a look_ left at Ready would
// have LookHands move a finger that is no longer down. Wishes and queued taps stay, so after a car
// ride they are taken up again.
void OnFootPilot::LiftAll(Autopilot& pilot) {
  pilot.FingerUp(kStickFinger);
  pilot.FingerUp(kLookFinger);
  pilot.FingerUp(Autopilot::kTapFinger);
  look_ = LookState::Up;
  tapping_.clear();
  tapFrames_ = 0;
  aimDown_ = false;
}

// --- Hands, as a test or the mind tells them -----------------------------------------------------

void OnFootPilot::HoldStick(Vector2 direction) {
  // A longer direction is cut to length 1, the full range of the stick; shorter ones are kept and
  // walk slower if the stick allows it.
  stick_ = Vector2::ClampMagnitude(direction, 1.0f);
  stickHeld_ = true;
}

void OnFootPilot::ReleaseStick() {
  stick_ = Vector2::zero;
  stickHeld_ = false;
}

// Replaces the turn still open instead of adding to it, because callers measure the whole
// remaining angle anew.
void OnFootPilot::Turn(Vector2 degrees) { turn_ = degrees; }

// Taps wait in a queue because one finger plays them, one after another.
void OnFootPilot::Tap(const std::string& name) { taps_.push_back(name); }

void OnFootPilot::HoldAim(bool held) { aimWanted_ = held; }

bool OnFootPilot::Shows(const std::string& name) {
  if (!FindLayer()) return false;
  const auto it = layer_.buttons.find(name);
  return it != layer_.buttons.end() && it->second && it->second->activeInHierarchy();
}

// --- The layer ---------------------------------------------------------------------------------

bool OnFootPilot::FindLayer() {
  FPSCanvas* shown = nullptr;
  for (FPSCanvas* canvas : engine::FindAll<FPSCanvas>()) {
    shown = canvas;
    break;
  }
  if (shown == nullptr) return false;
  // The controls and the look point are worked out once per canvas and kept until another canvas
  // is found.
  if (layer_.canvas.get() == shown) return true;
  // Starting from an empty layer keeps buttons of the previous canvas out of the map.
  layer_ = Layer{};
  layer_.canvas = shown;
  engine::GameObject& root = shown->gameObject();
  layer_.stick = root.GetComponentInChildren<VirtualJoistickV2>(true);
  layer_.screen = root.GetComponentInParent<ui::Canvas>(true);
  for (ui::EventTrigger* trigger : root.GetComponentsInChildren<ui::EventTrigger>(true)) {
    for (const ui::EventTrigger::Entry& entry : trigger->triggers) {
      if (entry.eventID == ui::EventTriggerType::Drag) {
        const auto* graphic = trigger->gameObject().GetComponent<ui::Graphic>();
        // A graphic that takes no raycasts would not receive the finger, so it cannot serve as the
        // look area.
        if (graphic != nullptr && graphic->raycastTarget()) layer_.lookArea = &trigger->gameObject();
        continue;
      }
      if (entry.eventID != ui::EventTriggerType::PointerDown) continue;
      for (const auto& binding : entry.callback.bindings()) {
        // Bindings that call some other object are not this layer's controls.
        if (binding.target.get() != shown) continue;
        if (binding.method == kGenericHandler) {
          if (binding.argument.Is<std::string>()) {
            layer_.buttons[binding.argument.Get<std::string>()] = &trigger->gameObject();
          }
          continue;
        }
        for (const Pressed& p : kHandlers) {
          if (binding.method == p.handler) layer_.buttons[p.button] = &trigger->gameObject();
        }
      }
    }
  }
  // The free point of the look area farthest from its left and right edges (the drags are
  // mostly sideways), outside every button with a margin.
  if (engine::GameObject* look = layer_.lookArea.get()) {
    const engine::Rect area = ScreenRect(*look);
    std::vector<engine::Rect> blocked;
    for (const auto& [name, button] : layer_.buttons) {
      if (button) blocked.push_back(ScreenRect(*button));
    }
    float best = -1.0f;
    // The centre remains the home if buttons block every grid point.
    layer_.lookHome = {area.x + area.width / 2, area.y + area.height / 2};
    constexpr int kGrid = 12;
    for (int i = 1; i < kGrid; ++i) {
      for (int j = 1; j < kGrid; ++j) {
        const Vector2 p{area.x + area.width * static_cast<float>(i) / kGrid,
                        area.y + area.height * static_cast<float>(j) / kGrid};
        // A finger put down within 20 pixels of a button might press it instead of starting a
        // drag.
        if (std::any_of(blocked.begin(), blocked.end(), [&](const engine::Rect& r) { return Inside(r, p, 20.0f); })) {
          continue;
        }
        // Height counts half. In an area of 1200 by 600 the centre scores 600 + 150 = 750, and a
        // point 300 from the left at mid-height 300 + 150 = 450.
        const float room = std::min(p.x - area.x, area.x + area.width - p.x) +
                           0.5f * std::min(p.y - area.y, area.y + area.height - p.y);
        if (room > best) {
          best = room;
          layer_.lookHome = p;
        }
      }
    }
  }
  return true;
}

// --- Each frame --------------------------------------------------------------------------------

void OnFootPilot::Step(Autopilot& pilot) {
  HumanPlayer* player = player_.get();
  if (player == nullptr || player->IsDead()) {
    // Gone with a level that ended, or dead: no finger stays on the screen.
    if (player != nullptr) OnDeath();
    LiftAll(pilot);
    return;
  }
  // Either sign is enough: the flag follows the enter and exit events, the second asks the player
  // directly.
  if (seated_ || player->IsInsideVehicle()) {
    LiftAll(pilot);
    return;
  }
  if (!FindLayer()) {
    const std::string& scene = engine::SceneManager::ActiveScene().name();
    // The scene name is remembered so that the warning comes once, not every frame, while the
    // level stays the same.
    if (loggedNoLayerIn_ != scene) {
      loggedNoLayerIn_ = scene;
      engine::Log::Warning("OnFootPilot: the level '" + scene + "' shows no on-foot layer; the pilot touches nothing");
    }
    LiftAll(pilot);
    return;
  }
  const double now = device_.time().time;
  // The record also runs when thinking_ is off, so a life steered by a test is measured as well.
  Record(now, device_.time().dt);
  if (thinking_ && now >= nextDecision_) {
    nextDecision_ = now + settings_.decisionPeriod;
    Decide(now);
  }
  if (thinking_) {
    // Between decisions the view keeps turning toward what the mind looks at.
    Vector3 chest;
    // A target_ of -1 stands for nobody and finds no entry.
    const auto it = seen_.find(target_);
    engine::render::Camera* camera = CameraOf(*player);
    if (camera != nullptr && it != seen_.end() && it->second.now) {
      // The chest dates from the last decision, but the camera is read now, so the open angle
      // shrinks as the view turns and does not overshoot.
      turn_ = TurnBetween(camera->transform().forward(), it->second.chest - camera->transform().position());
    } else if (camera != nullptr && stickHeld_ && hasGoal_) {
      const Vector3 to = NextCorner(player->transform().position()) - player->transform().position();
      // The flattened direction has a pitch of 0, so while walking the view also returns to the
      // horizon.
      Vector2 t = TurnBetween(camera->transform().forward(), Flat(to));
      // Asking for half the yaw each frame eases the turn: 40 degrees off asks for 20, then 10,
      // then 5, as long as the finger keeps up.
      turn_ = {t.x * 0.5f, t.y};
    }
  }
  Hands(pilot);
}

void OnFootPilot::Record(double now, double dt) {
  HumanPlayer* player = player_.get();
  if (player == nullptr || lives_.empty()) return;
  OnFootLife& life = lives_.back();
  const Vector3 at = player->transform().position();
  const float step = Flat(at - lastPosition_).magnitude();
  // A jump of 5 m or more in one frame is left out of the walked distance, though lastPosition_
  // still follows it.
  if (step < kTeleport) life.distance += step;
  lastPosition_ = at;
  const Qek_PlayerBehaviour* hub = player->components.behaviour.get();
  if (hub != nullptr && hub->input && hub->input->lmb) life.fireSeconds += dt;
  if (now >= nextSample_) {
    nextSample_ = now + 1.0;
    life.path.push_back(at);
  }
}

void OnFootPilot::Hands(Autopilot& pilot) {
  // The stick: down on its centre, then held at centre + direction x range on the screen.
  if (VirtualJoistickV2* stick = layer_.stick.get(); stick != nullptr && stick->JoystickBase) {
    if (stickHeld_) {
      if (!pilot.IsFingerDown(kStickFinger)) {
        // The centre is measured when the finger goes down and kept for the whole hold, so that
        // all deflections start from the same point. The first move comes a frame later.
        stickCentre_ = Autopilot::ScreenCentre(stick->JoystickBase->gameObject());
        pilot.FingerDown(kStickFinger, stickCentre_);
      } else {
        const float scale = layer_.screen ? layer_.screen->scaleFactor() : 1.0f;
        // The range is in canvas units and the finger in pixels: a range of 100 at a scale of 1.5
        // puts a full push forward 150 pixels above the centre.
        const Vector2 at = stickCentre_ + stick_ * (stick->MovementRange * scale);
        if (at != pilot.FingerAt(kStickFinger)) pilot.FingerMove(kStickFinger, at);
      }
    } else if (pilot.IsFingerDown(kStickFinger)) {
      pilot.FingerUp(kStickFinger);
    }
  }
  LookHands(pilot);
  ButtonHands(pilot);
}

void OnFootPilot::LookHands(Autopilot& pilot) {
  if (!layer_.lookArea) return;
  const engine::Rect area = ScreenRect(*layer_.lookArea);
  // The drag threshold comes from the event system in use, with 10 when there is none.
  const int threshold = [] {
    ui::EventSystem* events = ui::EventSystem::current();
    return events != nullptr ? events->pixelDragThreshold : 10;
  }();
  const float past = static_cast<float>(threshold + 1);
  // One stage passes per frame: down, past the threshold, back, and turning from the fourth frame
  // on. Merged into one frame, the steps could hide the movement that begins the drag.
  switch (look_) {
    case LookState::Up:
      // With nothing to turn, the finger stays off the screen.
      if (turn_.sqrMagnitude() < 0.0001f) return;
      pilot.FingerDown(kLookFinger, layer_.lookHome);
      look_ = LookState::Down;
      return;
    case LookState::Down:
      // Past the drag threshold and back: the drag has begun and the view is where it was.
      pilot.FingerMove(kLookFinger, pilot.FingerAt(kLookFinger) + Vector2{past, 0.0f});
      look_ = LookState::Past;
      return;
    case LookState::Past:
      pilot.FingerMove(kLookFinger, pilot.FingerAt(kLookFinger) - Vector2{past, 0.0f});
      look_ = LookState::Ready;
      return;
    case LookState::Ready:
      break;
  }
  Vector2 pixels = turn_ / kDegreesPerPixel;
  // A large turn is spread over several frames by this limit; what is not sent stays in turn_.
  pixels = Vector2::ClampMagnitude(pixels, settings_.lookPixelsPerFrame);
  pixels = {std::round(pixels.x), std::round(pixels.y)};
  // After rounding, the squared length is either 0 or at least 1, so this catches exactly the
  // moves of no whole pixel.
  if (pixels.sqrMagnitude() < 0.5f) return;
  const Vector2 next = pilot.FingerAt(kLookFinger) + pixels;
  // The margin of -2 demands a point at least 2 pixels inside the edge. turn_ is left untouched,
  // so the rest follows once the finger is back at home.
  if (!Inside(area, next, -2.0f)) {
    // Lifted before it would leave the area, and put down again at home next time.
    pilot.FingerUp(kLookFinger);
    look_ = LookState::Up;
    return;
  }
  pilot.FingerMove(kLookFinger, next);
  // The rounded amount is subtracted, so the remainder is not lost. Were a pixel worth 0.1
  // degrees, a turn of 0.26 would send 3 pixels and leave -0.04.
  turn_ -= pixels * kDegreesPerPixel;
}

// Taps and the held "Aim" share one finger, so there is an order: a running tap is finished first,
// then the queue is served, and aiming comes last. An interrupted aim is pressed again once the
// queue is empty.
void OnFootPilot::ButtonHands(Autopilot& pilot) {
  constexpr int finger = Autopilot::kTapFinger;
  if (!tapping_.empty()) {
    // With tapFrames at 3, the finger lifts in the third frame after the press. The return leaves
    // at least one frame between two taps, so they do not run together.
    if (++tapFrames_ >= settings_.tapFrames) {
      pilot.FingerUp(finger);
      tapping_.clear();
    }
    return;
  }
  if (!taps_.empty()) {
    if (aimDown_) {
      // A tap needs the finger that holds "Aim".
      pilot.FingerUp(finger);
      aimDown_ = false;
      return;
    }
    const std::string name = taps_.front();
    // The tap leaves the queue before its button is looked up; one for a hidden button is thereby
    // dropped instead of blocking those behind it.
    taps_.erase(taps_.begin());
    const auto it = layer_.buttons.find(name);
    if (it == layer_.buttons.end() || !it->second || !it->second->activeInHierarchy()) return;
    pilot.FingerDown(finger, Autopilot::ScreenCentre(*it->second));
    tapping_ = name;
    tapFrames_ = 0;
    return;
  }
  if (aimWanted_ && !aimDown_) {
    const auto it = layer_.buttons.find(kAim);
    // If the button is hidden the wish stays, and the press is tried again next frame.
    if (it != layer_.buttons.end() && it->second && it->second->activeInHierarchy()) {
      pilot.FingerDown(finger, Autopilot::ScreenCentre(*it->second));
      aimDown_ = true;
    }
  } else if (!aimWanted_ && aimDown_) {
    pilot.FingerUp(finger);
    aimDown_ = false;
  }
}

// --- The mind ----------------------------------------------------------------------------------

bool OnFootPilot::Sees(const HumanPlayer& enemy, Vector3& chest) const {
  const HumanPlayer* self = player_.get();
  engine::render::Camera* camera = self != nullptr ? CameraOf(*self) : nullptr;
  if (camera == nullptr) return false;
  // The caller may use chest when the answer is true; without a camera it is not written at all.
  chest = enemy.transform().position() + Vector3{0.0f, kChestHeight, 0.0f};
  const Vector3 eye = camera->transform().position();
  if ((chest - eye).magnitude() > settings_.sightRange) return false;
  const Vector3 v = camera->WorldToViewportPoint(chest);
  // The depth test comes along because a point behind the camera can also project into the 0 to 1
  // range.
  if (!(v.z > 0.0f && v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f)) return false;
  // Layers other than these two do not block the view. The line is cast last, after the range and
  // screen tests have ruled out most candidates.
  const int walls = engine::LayerMask::GetMask({"Default", "Car"});
  return !engine::physics::Physics::Linecast(eye, chest, walls, engine::physics::QueryTriggerInteraction::Ignore);
}

// Works from perception to action: it refreshes the sightings, picks a target, sets aim and taps,
// chooses or replaces the goal, and sets the stick last, because that depends on the goal the
// earlier parts settled on.
void OnFootPilot::Decide(double now) {
  HumanPlayer* self = player_.get();
  if (self == nullptr) return;
  engine::Random& random = Autopilot::Install(device_).random();
  const Vector3 at = self->transform().position();
  OnFootLife& life = lives_.back();

  if (firstDecision_) {
    firstDecision_ = false;
    if (random.value() < settings_.thirdPersonChance) {
      Tap(kPerspective);
      ++life.perspectiveSwitches;
    }
    nextJump_ = random.Range(settings_.jumpMin, settings_.jumpMax);
    // A crouch is due at a time on the clock, whereas nextJump_ is an amount of walking, so
    // standing still delays the jump but not the crouch.
    nextCrouch_ = now + random.Range(settings_.crouchMin, settings_.crouchMax);
    walked_ = 0.0;
    stuckFrom_ = at;
    stuckSince_ = now;
  }

  // Eyes: the enemies on screen now, and where the others were last seen.
  for (auto& [actor, seen] : seen_) seen.now = false;
  // All sightings were just marked as out of view; those confirmed in this loop are marked again,
  // the others stay as memories of a last position.
  for (HumanPlayer* other : engine::FindAll<HumanPlayer>()) {
    if (other == self || other->IsDead() || other->IsInsideVehicle()) continue;
    if (other->team == self->team || other->team == Team::Default) continue;
    Vector3 chest;
    if (!Sees(*other, chest)) continue;
    const int actor = OwnerOf(*other);
    Seen sighting{chest, now, true, Vector3::zero};
    if (const auto before = seen_.find(actor); before != seen_.end() && now - before->second.at > 0.0) {
      // The speed is the way between two sightings over their time: 2 m in 0.5 s gives 4 m/s.
      // After a gap out of sight it is the average over that gap. The test above rules out a
      // division by zero.
      sighting.velocity = Flat(chest - before->second.chest) / static_cast<float>(now - before->second.at);
    }
    seen_[actor] = sighting;
    // An enemy who leaves the view and comes back counts once per life.
    if (std::find(seenThisLife_.begin(), seenThisLife_.end(), actor) == seenThisLife_.end()) {
      seenThisLife_.push_back(actor);
      ++life.enemiesSeen;
    }
  }
  // Old sightings go before the target is picked, so nobody chases a position past its memory
  // time.
  std::erase_if(seen_, [&](const auto& e) { return now - e.second.at > settings_.memory; });
  target_ = -1;
  float nearest = 1.0e9f;
  for (const auto& [actor, seen] : seen_) {
    const float d = (seen.chest - at).magnitude();
    // Remembered enemies compete with visible ones: one last seen 5 m away wins over one in view
    // at 20 m, and then nothing is aimed at.
    if (d < nearest) {
      nearest = d;
      target_ = actor;
    }
  }

  // Aim: at an enemy in sight within the aim range, "Aim" held once he is centred.
  bool aim = false;
  if (const auto it = seen_.find(target_); it != seen_.end() && it->second.now) {
    engine::render::Camera* camera = CameraOf(*self);
    const float distance = (it->second.chest - at).magnitude();
    if (camera != nullptr && distance <= settings_.aimRange) {
      const Vector2 error = TurnBetween(camera->transform().forward(), it->second.chest - camera->transform().position());
      // Yaw and pitch count together: an error of (2, 2) is about 2.8 degrees and centred, (2.5,
      // 2) is about 3.2 and not.
      aim = error.magnitude() < kCentred;
    }
    if (distance <= settings_.meleeRange && Shows(kMelee)) Tap(kMelee);
    if (distance >= settings_.fragMin && distance <= settings_.fragMax && now - lastFrag_ >= settings_.fragSpacing &&
        Shows(kFrag)) {
      Tap(kFrag);
      lastFrag_ = now;
    }
  }
  HoldAim(aim);

  // Legs: police close in on the nearest gangster known, gangsters move away from police
  // within their distance, everybody else roams.
  if (const auto it = seen_.find(target_); it != seen_.end()) {
    // The enemy is put at the pilot's own height, so the goal lies on his level.
    const Vector3 enemy = Flat(it->second.chest) + Vector3{0.0f, at.y, 0.0f};
    const float distance = Flat(enemy - at).magnitude();
    if (self->team == Team::Police) {
      if (distance > settings_.policeClosing * 0.5f) {
        // Where he will be when we get there, as far as his last steps tell.
        const float lead = std::min(distance / kWalkSpeed, kMaxLead);
        goal_ = it->second.now ? enemy + it->second.velocity * lead : enemy;
        hasGoal_ = true;
        goalSince_ = now;
        // Without corners, NextCorner returns the goal itself, so a chase runs straight at a goal
        // that is renewed at each decision.
        corners_.clear();
      } else {
        hasGoal_ = false;
      }
    } else if (it->second.now && distance < settings_.gangKeeping) {
      // A gangster steps away from police he sees; out of sight he goes his own way.
      const Vector3 away = Flat(at - enemy).normalized();
      // If both stand on the same spot there is no direction away, and +x is taken instead of a
      // goal that equals the present position.
      goal_ = at + (away.sqrMagnitude() > 0.0f ? away : Vector3{1, 0, 0}) * settings_.gangKeeping * 2.0f;
      hasGoal_ = true;
      goalSince_ = now;
      corners_.clear();
    }
  }
  // The timeout also ends a goal that cannot be reached.
  if (!hasGoal_ || Flat(goal_ - at).magnitude() < settings_.arrival || now - goalSince_ > settings_.goalTimeout) {
    Roam(now);
  }

  // Stuck: barely moved with the stick held; a jump, and a new goal the second time.
  if (now - stuckSince_ >= settings_.stuckTime) {
    if (stickHeld_ && Flat(at - stuckFrom_).magnitude() < settings_.stuckDistance) {
      // The second stuck period in a row picks a new goal, since a jump has not helped; a period
      // with enough movement, or without the stick held, starts the count again.
      if (++stuckCount_ >= 2) {
        stuckCount_ = 0;
        Roam(now);
      } else {
        Tap(kJump);
        ++life.jumps;
      }
    } else {
      stuckCount_ = 0;
    }
    stuckFrom_ = at;
    stuckSince_ = now;
  }

  // Now and then a jump or a crouch; a crouch ends with a tap of "Jump".
  if (standAt_ >= 0.0) {
    if (now >= standAt_) {
      Tap(kJump);
      standAt_ = -1.0;
      nextCrouch_ = now + random.Range(settings_.crouchMin, settings_.crouchMax);
    }
  } else if (now >= nextCrouch_) {
    Tap(kCrouch);
    ++life.crouches;
    standAt_ = now + random.Range(settings_.crouchHoldMin, settings_.crouchHoldMax);
  } else if (stickHeld_) {
    // Counts time, not metres: every decision with the stick held adds one full period.
    walked_ += settings_.decisionPeriod;
    if (walked_ >= nextJump_) {
      Tap(kJump);
      ++life.jumps;
      walked_ = 0.0;
      nextJump_ = random.Range(settings_.jumpMin, settings_.jumpMax);
    }
  }

  // The stick toward the next corner, in the body's own frame.
  if (hasGoal_) {
    const Vector3 to = Flat(NextCorner(at) - at);
    const engine::Transform& body = self->transform();
    // The stick is relative to the body: if it faces east and the corner lies east, the local
    // direction is (0, 0, 1) and the stick points straight up.
    const Vector3 local = body.InverseTransformDirection(to.normalized());
    HoldStick(Vector2{local.x, local.z}.normalized());
  } else {
    ReleaseStick();
  }
}

// Picks a random goal around the player or, for police by chance, around a gang start, keeps it on
// the map and plans a path to it.
void OnFootPilot::Roam(double now) {
  HumanPlayer* self = player_.get();
  if (self == nullptr) return;
  engine::Random& random = Autopilot::Install(device_).random();
  const Vector3 at = self->transform().position();
  const engine::Bounds map = MapBounds();
  const float angle = random.Range(0.0f, 360.0f) * engine::Mathf::Deg2Rad;
  const float distance = random.Range(settings_.roamMin, settings_.roamMax);
  // Sine for x and cosine for z make an angle of 0 point along +z, as in Angles.
  Vector3 goal = at + Vector3{std::sin(angle), 0.0f, std::cos(angle)} * distance;
  // Police know the map: every other goal is a gang start point, where gangsters roam.
  if (self->team == Team::Police && random.value() < settings_.huntChance) {
    std::vector<Vector3> gangStarts;
    for (kz_SpawnPoint* point : engine::FindAll<kz_SpawnPoint>()) {
      if (point->team == Team::Gang) gangStarts.push_back(point->transform().position());
    }
    if (!gangStarts.empty()) {
      const Vector3 start = gangStarts[static_cast<std::size_t>(random.Index(gangStarts.size()))];
      // The same angle is reused, with a distance up to roamMin, so police do not all head for the
      // exact start point.
      goal = start + Vector3{std::sin(angle), 0.0f, std::cos(angle)} * random.Range(0.0f, settings_.roamMin);
    }
  }
  const float margin = 5.0f;
  // On the fallback map, which runs from -100 to 100, a goal at x = 130 becomes 95.
  goal.x = engine::Mathf::Clamp(goal.x, map.min().x + margin, map.max().x - margin);
  goal.z = engine::Mathf::Clamp(goal.z, map.min().z + margin, map.max().z - margin);
  goal_ = goal;
  hasGoal_ = true;
  goalSince_ = now;
  // Old corners must go even if no new path is found; the pilot then walks straight toward the
  // goal instead of along the previous route.
  corners_.clear();
  corner_ = 0;
  engine::nav::NavMeshPath path;
  if (engine::nav::NavMesh::CalculatePath(at, goal_, -1, path) && path.corners.size() >= 2) {
    corners_ = path.corners;
    // Corner 0 is the start of the path, where the player already stands.
    corner_ = 1;
  }
}

// Moves corner_ past the corners already reached, so it changes state and is meant for the
// player's present position. Step and Decide share this progress along the path.
Vector3 OnFootPilot::NextCorner(Vector3 from) {
  while (corner_ < corners_.size() && Flat(corners_[corner_] - from).magnitude() < settings_.arrival) ++corner_;
  // Behind the last corner, or without a path, the goal itself is the next point.
  return corner_ < corners_.size() ? corners_[corner_] : goal_;
}

}  // namespace game

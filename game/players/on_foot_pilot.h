#pragma once
// OnFootPilot: the device pilot's hands and eyes for the local player on foot. It is one step
// of the device's Autopilot and plays only through what a person touches: the stick, the
// look-drag area and the buttons of the on-foot touch layer, found by what they press (the
// scene bindings of their pointer-down entries), not by their place. Fingers: the pilot's tap
// finger (9) for buttons, 10 holds the stick, 11 looks.
//
// After each local spawn it walks the city along paths of the navigation mesh (straight at
// the goal without one), turns the view with look drags, jumps over what blocks it and now
// and then for no reason, crouches and stands up again, sometimes switches to third person,
// and aims at enemies it can see: the other team's player copies whose chest lies inside the
// player camera's view, within the sight range and not hidden by "Default" or "Car"
// geometry. It holds "Aim" while such an enemy is centred within the aim range, so the input
// manager's own scan turns the fire input on. Police close in on gangsters; gangsters keep
// their distance. Every choice is drawn, on the decision period, from the Autopilot's
// generator. It lifts its fingers at the local death and while the player sits in a car.

#include <map>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "game/foundation/team.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class Canvas;
}

namespace game {

class Autopilot;
class FPSCanvas;
class HumanPlayer;
class VirtualJoistickV2;

// The pilot's tuning, the resource "Pilot/OnFoot".
struct OnFootPilotSettings : engine::Asset {
  static constexpr const char* kResourceType = "OnFootPilotSettings";
  static constexpr const char* kResourceName = "Pilot/OnFoot";

  float decisionPeriod = 0.2f;   // seconds between choices
  float sightRange = 80.0f;      // metres
  float aimRange = 30.0f;        // metres
  float policeClosing = 2.0f;    // police walk up to this distance of a gangster
  float gangKeeping = 12.0f;     // gangsters keep this distance from the police
  float roamMin = 20.0f;         // roam goals lie this far away
  float roamMax = 60.0f;
  float arrival = 2.0f;          // a goal this close is reached
  float goalTimeout = 30.0f;     // seconds before another goal is chosen
  float stuckDistance = 0.5f;    // moved less than this ...
  float stuckTime = 2.0f;        // ... in this many seconds with the stick held: stuck
  float jumpMin = 8.0f;          // seconds of walking between two jumps for no reason
  float jumpMax = 15.0f;
  float crouchMin = 20.0f;       // seconds between two crouches
  float crouchMax = 40.0f;
  float crouchHoldMin = 2.0f;    // seconds a crouch lasts
  float crouchHoldMax = 4.0f;
  float thirdPersonChance = 0.3f;  // of switching to third person at spawn
  int tapFrames = 3;             // frames a button tap holds
  float lookPixelsPerFrame = 60.0f;
  float memory = 5.0f;           // seconds an enemy seen is remembered
  float meleeRange = 2.0f;
  float fragMin = 10.0f;         // frag throws at enemies this far away ...
  float fragMax = 25.0f;
  float fragSpacing = 20.0f;     // ... at most once in this many seconds
  float huntChance = 0.5f;       // of a police roam goal lying at a gang start point

  template <class V>
  void Fields(V& v) {
    v("decisionPeriod", decisionPeriod);
    v("sightRange", sightRange);
    v("aimRange", aimRange);
    v("policeClosing", policeClosing);
    v("gangKeeping", gangKeeping);
    v("roamMin", roamMin);
    v("roamMax", roamMax);
    v("arrival", arrival);
    v("goalTimeout", goalTimeout);
    v("stuckDistance", stuckDistance);
    v("stuckTime", stuckTime);
    v("jumpMin", jumpMin);
    v("jumpMax", jumpMax);
    v("crouchMin", crouchMin);
    v("crouchMax", crouchMax);
    v("crouchHoldMin", crouchHoldMin);
    v("crouchHoldMax", crouchHoldMax);
    v("thirdPersonChance", thirdPersonChance);
    v("tapFrames", tapFrames);
    v("lookPixelsPerFrame", lookPixelsPerFrame);
    v("memory", memory);
    v("meleeRange", meleeRange);
    v("fragMin", fragMin);
    v("fragMax", fragMax);
    v("fragSpacing", fragSpacing);
    v("huntChance", huntChance);
  }
};

// What the pilot did in one life of the local player.
struct OnFootLife {
  double spawnedAt = 0.0;  // the device's game time
  Team team = Team::Default;
  float distance = 0.0f;   // metres walked, horizontally
  int jumps = 0;
  int crouches = 0;
  int perspectiveSwitches = 0;
  double fireSeconds = 0.0;  // the input manager's fire input on
  int enemiesSeen = 0;       // different enemies seen
  std::vector<engine::Vector3> path;  // the player's position once a second
};

class OnFootPilot {
 public:
  static constexpr int kStickFinger = 10;
  static constexpr int kLookFinger = 11;
  // Degrees of look per pixel of drag.
  static constexpr float kDegreesPerPixel = 0.1f;

  explicit OnFootPilot(engine::Device& device);
  OnFootPilot(const OnFootPilot&) = delete;
  OnFootPilot& operator=(const OnFootPilot&) = delete;
  ~OnFootPilot();

  // Makes the device's on-foot pilot (once) as a step of its Autopilot (installed with it).
  static OnFootPilot& Install(engine::Device& device);
  static OnFootPilot* Find(const engine::Device& device);

  const OnFootPilotSettings& settings() const { return settings_; }
  const std::vector<OnFootLife>& lives() const { return lives_; }
  // The player it plays now; null between a death and the next spawn.
  HumanPlayer* player() const;

  // With thinking off the pilot makes no choices and its hands do only what they are told
  // below (tests drive the hands this way); on by default.
  void SetThinking(bool thinking) { thinking_ = thinking; }
  // Hands: the stick held in a direction (length up to 1, x right, y ahead) or let go; a turn
  // of the view by (right, up) degrees, dragged at the tuned pixels a frame; a tap of the
  // button that presses `name`; "Aim" held or let go.
  void HoldStick(engine::Vector2 direction);
  void ReleaseStick();
  void Turn(engine::Vector2 degrees);
  void Tap(const std::string& name);
  void HoldAim(bool held);
  // Whether the layer now shows a button that presses `name`.
  bool Shows(const std::string& name);

 private:
  // The on-foot layer as the pilot found it.
  struct Layer {
    engine::Ref<FPSCanvas> canvas;
    engine::Ref<VirtualJoistickV2> stick;
    engine::Ref<engine::GameObject> lookArea;
    engine::Ref<engine::ui::Canvas> screen;  // the root canvas, for its scale
    std::map<std::string, engine::Ref<engine::GameObject>> buttons;  // by the name pressed
    engine::Vector2 lookHome;  // a free point of the look area, outside every button
  };
  enum class LookState { Up, Down, Past, Ready };

  void Step(Autopilot& pilot);
  void OnSpawn(HumanPlayer* player);
  void OnDeath();
  void LiftAll(Autopilot& pilot);
  bool FindLayer();
  void Decide(double now);
  void Hands(Autopilot& pilot);
  void Record(double now, double dt);
  void LookHands(Autopilot& pilot);
  void ButtonHands(Autopilot& pilot);
  void Roam(double now);
  engine::Vector3 NextCorner(engine::Vector3 from);
  bool Sees(const HumanPlayer& enemy, engine::Vector3& chest) const;

  engine::Device& device_;
  OnFootPilotSettings settings_;
  bool thinking_ = true;
  engine::Ref<HumanPlayer> player_;
  std::vector<OnFootLife> lives_;
  Layer layer_;
  std::string loggedNoLayerIn_;  // the scene in which the missing layer was logged
  bool seated_ = false;

  // Hands.
  engine::Vector2 stick_ = engine::Vector2::zero;
  bool stickHeld_ = false;
  engine::Vector2 stickCentre_ = engine::Vector2::zero;  // where the stick finger went down
  engine::Vector2 turn_ = engine::Vector2::zero;  // degrees still to turn
  LookState look_ = LookState::Up;
  std::vector<std::string> taps_;  // buttons to tap, in order
  std::string tapping_;
  int tapFrames_ = 0;
  bool aimWanted_ = false;
  bool aimDown_ = false;

  // Mind.
  double nextDecision_ = 0.0;
  bool firstDecision_ = true;
  engine::Vector3 goal_ = engine::Vector3::zero;
  bool hasGoal_ = false;
  double goalSince_ = 0.0;
  std::vector<engine::Vector3> corners_;
  std::size_t corner_ = 0;
  engine::Vector3 stuckFrom_ = engine::Vector3::zero;
  double stuckSince_ = 0.0;
  int stuckCount_ = 0;
  double walked_ = 0.0;  // seconds walked since the last jump
  double nextJump_ = 0.0;
  double nextCrouch_ = 0.0;
  double standAt_ = -1.0;  // when a crouch ends
  double lastFrag_ = -1.0e9;
  struct Seen {
    engine::Vector3 chest;
    double at = 0.0;
    bool now = false;
    engine::Vector3 velocity = engine::Vector3::zero;  // from the last two sightings
  };
  std::map<int, Seen> seen_;   // by the enemy's owner actor
  std::vector<int> seenThisLife_;
  int target_ = -1;
  engine::Vector3 lastPosition_ = engine::Vector3::zero;
  double nextSample_ = 0.0;
};

}  // namespace game

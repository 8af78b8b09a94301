// The on-foot pilot in the game's city level through the in-process service: its hands on one
// device (thinking off, told what to do), and whole plays of four devices with thinking on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "game/foundation/autopilot.h"
#include "game/hud/fps_canvas.h"
#include "game/match/kz_game_controller.h"
#include "game/players/fps_input_controller.h"
#include "game/players/human_player.h"
#include "game/players/on_foot_pilot.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/qek_player_settings.h"
#include "tests/game/match/game_controller_fixture.h"

namespace players_pilot_test {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::input::VirtualInput;
using game::OnFootPilot;

const char* const kButtons[] = {"Jump", "Crouch", "Change Perspective", "Reload", "Aim",
                                "Sec",  "Prim",   "Melee",              "Frag",   "Smoke"};

// Counts, in every frame step, the frames in which a virtual button reads as held.
class HeldFrames : public engine::Behaviour {
  BC_COMPONENT(HeldFrames, engine::Behaviour)

 public:
  std::string name;
  int frames = 0;
  void FrameStep() override {
    if (VirtualInput::GetButton(name)) ++frames;
  }
};

// `n` devices in one room of "City1", each with its on-foot pilot installed before the level.
class PilotRoom {
 public:
  PilotRoom(int n, bool thinking, std::uint64_t seed = 1) : room_(Setup(seed)) {
    for (int i = 0; i < n; ++i) room_.AddPlayer();
    room_.MakeRoom();
    for (int i = 1; i < n; ++i) room_.Join(i);
    for (int i = 0; i < n; ++i) {
      room_.On(i, [&] {
        game::Autopilot::Install(room_.device(i)).SetQuickPlay(0.0, 0);
        OnFootPilot::Install(room_.device(i)).SetThinking(thinking);
      });
    }
    for (int i = 0; i < n; ++i) room_.EnterLevel(i);
    room_.RunUntil("every pilot has its player", [&] {
      for (int i = 0; i < n; ++i) {
        if (!room_.On(i, [&] { return Pilot(i).player() != nullptr && Layer() != nullptr; })) return false;
      }
      return true;
    }, 60.0);
  }

  match_test::MatchRoom& room() { return room_; }
  template <class F>
  auto On(int i, F&& f) -> decltype(f()) {
    return room_.On(i, std::forward<F>(f));
  }
  OnFootPilot& Pilot(int i) { return *OnFootPilot::Find(room_.device(i)); }
  game::Autopilot& Hands(int i) { return game::Autopilot::Install(room_.device(i)); }
  game::HumanPlayer* Player(int i) { return Pilot(i).player(); }
  // The current device's on-foot layer while it shows.
  game::FPSCanvas* Layer() {
    game::kz_GameController* controller = game::kz_GameController::Instance();
    game::FPSCanvas* layer = controller != nullptr ? controller->FPSCanvas.get() : nullptr;
    return layer != nullptr && layer->gameObject().activeInHierarchy() ? layer : nullptr;
  }
  Vector3 Position(int i) { return On(i, [&] { return Player(i)->transform().position(); }); }

 private:
  static match_test::RoomSetup Setup(std::uint64_t seed) {
    match_test::RoomSetup setup;
    setup.timeRoom = 600;
    setup.maxLives = 3;
    setup.seed = seed;
    return setup;
  }
  match_test::MatchRoom room_;
};

float Yaw(game::HumanPlayer& player) { return player.transform().rotation().eulerAngles().y; }

TEST(OnFootPilotHands, TheHandsPlayThePlayerThroughTheLayer) {
  PilotRoom pilots(1, false);
  auto& room = pilots.room();
  room.Run(1.0);
  OnFootPilot& pilot = pilots.Pilot(0);
  auto input = [&] {
    return pilots.On(0, [&] { return pilots.Player(0)->GetComponent<game::FPSInputController>()->moveDirection; });
  };
  auto counter = [&](const char* name) {
    return pilots.On(0, [&] {
      auto* c = GameObject::Create("Held")->AddComponent<HeldFrames>();
      c->name = name;
      return engine::Ref<HeldFrames>(c);
    });
  };
  auto frames = [&](const engine::Ref<HeldFrames>& c) { return pilots.On(0, [&] { return c->frames; }); };
  auto height = [&] { return pilots.Position(0).y; };
  auto state = [&] {
    return pilots.On(0, [&] {
      const auto* d = pilots.Player(0)->components.behaviour->customMovementData.As<game::MovementRuntimeData>();
      return d != nullptr ? d->state : -1;
    });
  };

  // The stick at full deflection to the right: the player walks right at 6 m/s.
  pilots.On(0, [&] { pilot.HoldStick({1.0f, 0.0f}); });
  room.Run(0.2);
  EXPECT_NEAR(input().x, 1.0f, 0.01f);
  EXPECT_NEAR(input().y, 0.0f, 0.01f);
  Vector3 from = pilots.Position(0);
  room.Run(1.0);
  Vector3 walked = pilots.Position(0) - from;
  walked.y = 0.0f;
  EXPECT_NEAR(walked.magnitude(), 6.0f, 0.6f);

  // Let go: the input is zero and the player stops.
  pilots.On(0, [&] { pilot.ReleaseStick(); });
  room.Run(0.2);
  EXPECT_EQ(input(), Vector3::zero);
  from = pilots.Position(0);
  room.Run(0.5);
  EXPECT_LT((pilots.Position(0) - from).magnitude(), 0.05f);

  // A look drag of 20 px to the right turns the view 2 degrees.
  const float yaw0 = pilots.On(0, [&] { return Yaw(*pilots.Player(0)); });
  pilots.On(0, [&] { pilot.Turn({2.0f, 0.0f}); });
  room.Run(0.5);
  const float yaw1 = pilots.On(0, [&] { return Yaw(*pilots.Player(0)); });
  EXPECT_NEAR(engine::Mathf::DeltaAngle(yaw0, yaw1), 2.0f, 0.2f);

  // A tap of "Jump" holds it for three frames, and the player jumps once.
  const auto jump = counter("Jump");
  const float ground = height();
  pilots.On(0, [&] { pilot.Tap("Jump"); });
  float top = ground;
  for (int i = 0; i < 150; ++i) {  // 8 m/s up: some 1.6 s in the air
    room.Run(1.0 / 60.0);
    top = std::max(top, height());
  }
  EXPECT_EQ(frames(jump), 3);
  EXPECT_GT(top - ground, 1.0f);
  EXPECT_NEAR(height(), ground, 0.05f);

  // A crouch, then "Jump" to stand up without leaving the ground.
  pilots.On(0, [&] { pilot.Tap("Crouch"); });
  room.Run(0.3);
  EXPECT_EQ(state(), 1);
  pilots.On(0, [&] { pilot.Tap("Jump"); });
  top = height();
  for (int i = 0; i < 30; ++i) {
    room.Run(1.0 / 60.0);
    top = std::max(top, height());
  }
  EXPECT_EQ(state(), 0);
  EXPECT_LT(top - ground, 0.1f);

  // Controls are found by what they press: Jump and Crouch change places and order.
  pilots.On(0, [&] {
    engine::Transform& layer = pilots.Layer()->gameObject().transform();
    auto& jumpRect = engine::ui::RectOf(layer.Find("JumpButton")->gameObject());
    auto& crouchRect = engine::ui::RectOf(layer.Find("CrouchButton")->gameObject());
    const Vector2 a = jumpRect.anchoredPosition();
    jumpRect.SetAnchoredPosition(crouchRect.anchoredPosition());
    crouchRect.SetAnchoredPosition(a);
    layer.Find("JumpButton")->SetAsLastSibling();
  });
  room.Run(0.1);
  const auto moved = counter("Jump");
  pilots.On(0, [&] { pilot.Tap("Jump"); });
  room.Run(0.2);
  EXPECT_EQ(frames(moved), 3);
  room.Run(1.0);

  // Death while "Aim" is down: every finger goes up, and after the respawn nothing is held.
  pilots.On(0, [&] { pilot.HoldAim(true); });
  room.Run(0.2);
  ASSERT_TRUE(pilots.On(0, [] { return VirtualInput::GetButton("Aim"); }));
  pilots.On(0, [&] {
    pilots.Player(0)->components.behaviour->LocalDamage(200, 0, {}, {0, 0, 1}, 1, {}, 0, room.client(0).localActor());
  });
  room.Run(0.5);
  pilots.On(0, [&] {
    for (int finger : {game::Autopilot::kTapFinger, OnFootPilot::kStickFinger, OnFootPilot::kLookFinger}) {
      EXPECT_FALSE(pilots.Hands(0).IsFingerDown(finger)) << finger;
    }
    EXPECT_EQ(pilot.player(), nullptr);
  });
  room.RunUntil("respawned", [&] { return pilots.On(0, [&] { return pilot.player() != nullptr && pilots.Layer(); }); },
                30.0);
  room.Run(0.5);
  pilots.On(0, [&] {
    for (const char* name : kButtons) EXPECT_FALSE(VirtualInput::GetButton(name)) << name;
    EXPECT_EQ(pilot.lives().size(), 2u);
  });
}


// Each device's own player, horizontally, to the nearest centimetre, once a second.
std::uint64_t PathHash(PilotRoom& pilots, int devices, double seconds) {
  std::uint64_t hash = 1469598103934665603ULL;
  auto mix = [&](std::int64_t v) {
    for (int b = 0; b < 8; ++b) {
      hash ^= static_cast<std::uint64_t>(v >> (8 * b)) & 0xffu;
      hash *= 1099511628211ULL;
    }
  };
  for (int second = 0; second < seconds; ++second) {
    pilots.room().Run(1.0);
    for (int i = 0; i < devices; ++i) {
      const Vector3 at = pilots.On(i, [&] {
        game::HumanPlayer* player = pilots.Player(i);
        return player != nullptr ? player->transform().position() : Vector3::zero;
      });
      mix(static_cast<std::int64_t>(std::lround(at.x * 100.0f)));
      mix(static_cast<std::int64_t>(std::lround(at.z * 100.0f)));
    }
  }
  return hash;
}

TEST(OnFootPilotMatch, FourPilotsWalkJumpCrouchAndThePoliceCloseIn) {
  constexpr int kDevices = 4;
  PilotRoom pilots(kDevices, true, 7);
  auto& room = pilots.room();
  float closest = 1.0e9f;
  const double until = room.now() + 120.0;
  room.RunUntil("two minutes of play", [&] {
    // Device 0's copies: the nearest a policeman came to a gangster.
    pilots.On(0, [&] {
      const auto players = engine::FindAll<game::HumanPlayer>();
      for (const game::HumanPlayer* a : players) {
        for (const game::HumanPlayer* b : players) {
          if (a->team != game::Team::Police || b->team != game::Team::Gang) continue;
          Vector3 d = a->transform().position() - b->transform().position();
          d.y = 0.0f;
          closest = std::min(closest, d.magnitude());
        }
      }
    });
    return room.now() >= until;
  }, 130.0);

  int police = 0, fired = 0;
  for (int i = 0; i < kDevices; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    pilots.On(i, [&] {
      const auto& lives = pilots.Pilot(i).lives();
      ASSERT_FALSE(lives.empty());
      float distance = 0.0f;
      int jumps = 0, crouches = 0;
      double fire = 0.0;
      for (const game::OnFootLife& life : lives) {
        distance += life.distance;
        jumps += life.jumps;
        crouches += life.crouches;
        fire += life.fireSeconds;
      }
      EXPECT_GT(distance, 100.0f);
      EXPECT_GE(jumps, 3);
      EXPECT_GE(crouches, 1);
      if (lives.front().team == game::Team::Police) ++police;
      if (fire > 0.0) ++fired;
    });
  }
  EXPECT_EQ(police, 2);
  // Police close in within the distance gangsters keep. (Both walk at 6 m/s and a gangster
  // steps away from police he sees, so over two minutes the police get near, not to contact.)
  EXPECT_LT(closest, game::OnFootPilotSettings{}.gangKeeping);
  EXPECT_GE(fired, 1) << "no pilot ever had an enemy under the crosshair";
}

TEST(OnFootPilotMatch, OneSeedGivesOneMatch) {
  struct Run {
    std::uint64_t path;
    std::uint64_t trace;
  };
  auto play = [](std::uint64_t seed) {
    PilotRoom pilots(2, true, seed);
    const std::uint64_t path = PathHash(pilots, 2, 20.0);
    return Run{path, pilots.room().harness().traceHash()};
  };
  const Run a = play(3), b = play(3), c = play(4);
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.trace, b.trace);
  EXPECT_NE(a.path, c.path);
}

TEST(OnFootPilotMatch, AWallInTheWayIsJumpedOrWalkedAround) {
  PilotRoom pilots(1, true);
  auto& room = pilots.room();
  room.Run(0.5);
  // A ring of 1 m walls 3 m around the player: whichever goal he takes, one is in his way.
  const Vector3 centre = pilots.Position(0);
  pilots.On(0, [&] {
    const float half = 3.0f;
    for (int side = 0; side < 4; ++side) {
      GameObject* wall = GameObject::Create("Wall");
      const bool alongX = side < 2;
      const float sign = side % 2 == 0 ? 1.0f : -1.0f;
      wall->transform().SetPosition(centre + (alongX ? Vector3{0, 0.5f, sign * half} : Vector3{sign * half, 0.5f, 0}));
      auto* box = wall->AddComponent<engine::physics::BoxCollider>();
      box->SetSize(alongX ? Vector3{2 * half + 0.4f, 1.0f, 0.3f} : Vector3{0.3f, 1.0f, 2 * half + 0.4f});
    }
  });
  const double placed = room.now();
  room.RunUntil("out of the ring", [&] {
    Vector3 d = pilots.Position(0) - centre;
    d.y = 0.0f;
    return std::max(std::abs(d.x), std::abs(d.z)) > 3.5f;
  }, 12.0);
  // About one second of walking to the wall, then the stuck test and the jump.
  EXPECT_LT(room.now() - placed, 1.0 + 5.0);
}

}  // namespace
}  // namespace players_pilot_test

// Walking and look on one device: stance and jumps with their messages, the capsule's motion on
// the test yard (diagonals, slopes, the step, the ceiling, momentum in the air), footsteps in
// the audio play log, the stream piece and surfaces from the network, the pitch limits with
// recoil, the perspective blend and its notices, and the camera pulled in before a wall.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "game/foundation/canvas_extensions.h"
#include "game/match/kz_ui_manager.h"
#include "game/players/basic_mouse_look.h"
#include "game/players/boots_on_ground.h"
#include "game/players/third_person_body.h"
#include "game/weapons/crosshair.h"
#include "tests/game/players/hub_fixture.h"

namespace players_test {
namespace {

using game::MovementRuntimeData;
using game::Qek_PlayerBehaviour;
using Perspective = game::Qek_GameInformation::Perspective;

// One recorded call. Sounds keep their id, id2 and array index, while animations are stored under
// a negative id with index 0. The defaulted comparison lets a test check a whole message at once.
struct Message {
  int id, id2, index;
  friend bool operator==(const Message&, const Message&) = default;
};

// The shipped movement, recording the movement messages its hub receives.
class RecordingBoots : public game::Qek_Movement_BootsOnGround {
 public:
  std::vector<Message> messages;
  void PlaySound(Qek_PlayerBehaviour& pb, int id, int id2, int arrayID) override {
    messages.push_back({id, id2, arrayID});
    Qek_Movement_BootsOnGround::PlaySound(pb, id, id2, arrayID);
  }
  void PlayAnimation(Qek_PlayerBehaviour& pb, int id, int id2) override {
    // The extra minus one keeps animation 0 apart from sound 0: it is stored as -1, which is the
    // first message the jump test expects.
    messages.push_back({-id - 1, id2, 0});  // animations as negative ids
    Qek_Movement_BootsOnGround::PlayAnimation(pb, id, id2);
  }
};

// Counts the perspective notices a body is sent.
class NoticeBody : public FakeBody {
  BC_COMPONENT(NoticeBody, FakeBody)

 public:
  std::vector<Perspective> notices;
  void FirstThirdPersonChanged(Qek_PlayerBehaviour&, Perspective perspective) override { notices.push_back(perspective); }
};

// Each test writes to `input`, runs frames and reads the results from the hub, the controller or
// the recorded messages. `boots` and the recorders are members whose addresses the resolvers hand
// out, so players refer to objects the fixture owns. `hub`, `input` and `cc` point at the player
// spawned last.
class MotionTest : public OfflineYardTest {
 protected:
  void SetUp() override {
    auto* shipped = dynamic_cast<game::Qek_Movement_BootsOnGround*>(
        engine::Resources::Load<game::Qek_MovementBase>(device(), "Players/BootsOnGround"));
    ASSERT_NE(shipped, nullptr);
    // The cast selects the base class's assignment, so the shipped settings go into the base part
    // of `boots` and its message list is left alone.
    static_cast<game::Qek_Movement_BootsOnGround&>(boots) = *shipped;
    // Only the test name is answered with the fixture's object; other names still go through the
    // normal load.
    engine::Resources::SetResolver<game::Qek_MovementBase>(device(), [this](const std::string& name) {
      return name == "Test/Boots" ? &boots : engine::Resources::Load<game::Qek_MovementBase>(device(), name);
    });
    // An input manager that writes nothing: the tests fill the input record.
    engine::Resources::SetResolver<game::Qek_InputManagerBase>(device(), [this](const std::string& name) {
      return name == "Test/Input" ? &recorders.input : engine::Resources::Load<game::Qek_InputManagerBase>(device(), name);
    });
  }
  // The player standing at `at` once he has landed there.
  void Spawn(Vector3 at) {
    game::HumanPlayer* p = CreatePlayer(at, 0);
    ASSERT_NE(p, nullptr);
    hub = p->components.behaviour.get();
    hub->movement = engine::AssetRef<game::Qek_MovementBase>("Test/Boots");
    hub->inputManager = engine::AssetRef<game::Qek_InputManagerBase>("Test/Input");
    // State made for the movement the player was created with is dropped before Init, so the
    // recording movement starts from its own.
    hub->customMovementData.Reset();
    boots.Init(*hub);
    input = hub->input.get();
    ASSERT_NE(input, nullptr);
    cc = hub->cc.get();
    ASSERT_TRUE(FramesUntil([&] { return cc->isGrounded(); }, 200));
    Frames(5);
    // Anything sent while he dropped and settled is discarded, so a test counts messages from an
    // empty list.
    boots.messages.clear();
  }
  // Looked up on each call rather than kept, because Spawn changes the hub and a reset drops the
  // data. It needs a spawned player whose movement data exists.
  MovementRuntimeData& Data() { return *hub->customMovementData.As<MovementRuntimeData>(); }
  game::BasicMouseLookRuntimeData& Look() { return *hub->customMouseLookData.As<game::BasicMouseLookRuntimeData>(); }
  // The vertical part is left out because a standing player is constantly pressed down at about 12
  // m/s, which would swamp the walking speed.
  float HorizontalSpeed() const {
    const Vector3 v = cc->velocity();
    return std::sqrt(v.x * v.x + v.z * v.z);
  }
  // Times of the footsteps played from now on, after `seconds` of frames.
  std::vector<double> Steps(double seconds) {
    engine::audio::AudioSystem& audio = engine::audio::AudioSystem::Of(device());
    audio.ClearPlayLog();
    // Adding 0.5 rounds to the nearest frame count: 0.3 s is 15 frames, even if the division comes
    // out just below 15 and would be cut to 14.
    Frames(static_cast<int>(seconds / 0.02 + 0.5));
    std::vector<double> times;
    for (const auto& r : audio.playLog()) {
      // rfind from position 0 is a prefix test. Only concrete steps are counted; other clips in
      // the log are ignored.
      if (r.clip.rfind("Step_Concrete_", 0) == 0) times.push_back(r.time);
    }
    return times;
  }
  std::size_t LogLines(const std::string& needle) {
    std::size_t n = 0;
    for (const auto& line : log().Recent()) n += line.text.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }

  Recorders recorders;
  RecordingBoots boots;
  Qek_PlayerBehaviour* hub = nullptr;
  game::Qek_PlayerInput* input = nullptr;
  engine::physics::CharacterController* cc = nullptr;
};

TEST_F(MotionTest, StanceAndJumpTable) {
  Spawn({0, 0, 0});
  const float camera = hub->mouseLookObject->localPosition().y;
  input->crouch = true;
  Frames(1);
  EXPECT_EQ(Data().state, 1);
  EXPECT_FLOAT_EQ(cc->height(), 1.2f);
  EXPECT_EQ(cc->center(), (Vector3{0, 0.6f, 0}));
  // The camera eases rather than snaps: one 0.02 s frame at rate 6 covers 0.12 of the distance to
  // 1.05 m.
  EXPECT_NEAR(hub->mouseLookObject->localPosition().y, camera + (1.05f - camera) * 0.02f * 6.0f, 1e-4f);

  input->crouch = false;
  Frames(1);
  input->crouch = true;
  Frames(1);
  // A press that toggled the stance would have left him standing here, so the second press must
  // crouch again.
  EXPECT_EQ(Data().state, 1) << "released and pressed again";

  input->jump = true;
  Frames(1);
  // Crouch is still held in this frame, so the jump press wins over it. The press is used up by
  // standing, which is why he stays grounded and no message is sent.
  EXPECT_EQ(Data().state, 0) << "a jump press stands him up";
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_TRUE(boots.messages.empty());

  input->jump = false;
  input->crouch = false;
  Frames(1);
  input->jump = true;
  Frames(1);
  EXPECT_TRUE(Data().isJumping);
  // The jump speed has already lost one frame of gravity: 8 - 0.1962 = 7.8038.
  EXPECT_NEAR(Data().moveDirection.y, 8.0f - 9.81f * 0.02f, 0.01f);
  EXPECT_EQ(Data().jumpCount, 1);
  ASSERT_EQ(boots.messages.size(), 2u);
  EXPECT_EQ(boots.messages[0], (Message{-1, 0, 0}));
  EXPECT_EQ(boots.messages[1].id, 1);
  EXPECT_EQ(boots.messages[1].id2, 0);
  // Two sound variants are possible, so either index is accepted.
  EXPECT_TRUE(boots.messages[1].index == 0 || boots.messages[1].index == 1);
  boots.messages.clear();

  // Jump has to be released for a frame so that the next one counts as a new press and really
  // tests the limit in the air.
  input->jump = false;
  Frames(1);
  input->jump = true;
  input->crouch = true;
  Frames(1);
  EXPECT_TRUE(boots.messages.empty()) << "no second jump in the air";
  EXPECT_EQ(Data().jumpCount, 1);
  EXPECT_EQ(Data().state, 0) << "no crouch in the air";

  ASSERT_TRUE(FramesUntil([&] { return cc->isGrounded(); }, 200));
  Frames(1);
  // Jump and crouch are both still held from the air. The landing sound is the only message, so a
  // held jump does not start another one on touching down.
  ASSERT_EQ(boots.messages.size(), 1u);
  EXPECT_EQ(boots.messages[0].id, 2);
  EXPECT_EQ(boots.messages[0].id2, 0);
  EXPECT_EQ(Data().jumpCount, 0);
  EXPECT_FALSE(Data().isJumping);
}

TEST_F(MotionTest, TheCapsuleWalksStaysOnSlopesAndStepsAndBumpsItsHead) {
  Spawn({0, 0, -4});
  EXPECT_NEAR(Data().moveDirection.y, -12.0f - 9.81f * 0.02f, 0.01f) << "pressed down while standing";
  input->hor = input->ver = 1;
  Frames(10);
  // Without a limit the stick (1, 1) has length 1.41 and would give about 8.5 m/s instead of 6.
  EXPECT_NEAR(HorizontalSpeed(), 6.0f, 0.05f) << "diagonals are no faster";

  // Momentum in the air: the stick lets go after the jump, the speed stays.
  input->hor = 0;
  input->jump = true;
  Frames(2);
  input->ver = 0;
  for (int i = 0; i < 20 && !cc->isGrounded(); ++i) {
    Frames(1);
    EXPECT_NEAR(HorizontalSpeed(), 6.0f, 0.05f) << i;
  }
  input->jump = false;
  Frames(30);

  // The fall-down node eases back to identity.
  hub->playerCameraFallDownTransform->SetLocalEulerAngles({20, 0, 0});
  Frames(1);
  // One frame removes the fraction 0.02 of the tilt, so 20 degrees become 19.6.
  EXPECT_NEAR(engine::Quaternion::Angle(hub->playerCameraFallDownTransform->localRotation(), engine::Quaternion::identity),
              20.0f * (1.0f - 0.02f), 0.05f);

  // Standing on the 30 degree ramp, and walking up and off the 0.25 m step.
  Spawn({12, 2, 0});
  const float x = hub->transform().position().x;
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    EXPECT_TRUE(cc->isGrounded()) << "ramp, frame " << i;
  }
  // Being grounded is not enough: the constant downward press must not make him creep down the
  // slope.
  EXPECT_NEAR(hub->transform().position().x, x, 0.01f);
  Spawn({-8, 0, 5});
  input->ver = 1;
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    EXPECT_TRUE(cc->isGrounded()) << "step, frame " << i << " at z " << hub->transform().position().z;
  }
  // Sixty frames at 6 m/s cover at most 7.2 m from z = 5, so passing 10 shows that the step did
  // not hold him up.
  EXPECT_GT(hub->transform().position().z, 10.0f);
  input->ver = 0;

  // Under the yard's ceiling 0.5 m above the head the jump turns at once (made on the floor,
  // not 2 m up inside the ceiling).
  Spawn({8, -2, 12});
  input->jump = true;
  float top = 0.0f;
  float firstFall = 0.0f;
  for (int i = 0; i < 30 && firstFall == 0.0f; ++i) {
    Frames(1);
    top = std::max(top, hub->transform().position().y);
    if (Data().moveDirection.y < 0.0f) firstFall = Data().moveDirection.y;
  }
  EXPECT_LT(top, 0.55f);
  // Had the ceiling only stopped the rise, the first negative speed would be one frame of gravity,
  // about -0.2. A value below -5 needs most of the jump speed turned downward.
  EXPECT_LT(firstFall, -5.0f) << "the upward speed is reversed, not spent";
}

TEST_F(MotionTest, FootstepsByStanceSpeedAndGround) {
  Spawn({0, 0, -6});
  input->ver = 1;
  std::vector<double> walk = Steps(2.0);
  ASSERT_GE(walk.size(), 4u);
  // Steps can only start on a frame, so the gap may be off by one frame of 0.02 s; the tolerance
  // is just above that.
  for (std::size_t i = 1; i < walk.size(); ++i) EXPECT_NEAR(walk[i] - walk[i - 1], 0.4, 0.021) << i;
  EXPECT_FLOAT_EQ(hub->footstepSource->volume(), 0.4f);
  EXPECT_FLOAT_EQ(hub->footstepSource->maxDistance(), 20.0f);
  EXPECT_NEAR(hub->footstepSource->Rolloff(0), 1.0f, 1e-4f);
  EXPECT_NEAR(hub->footstepSource->Rolloff(10), 0.5f, 1e-4f);
  EXPECT_NEAR(hub->footstepSource->Rolloff(20), 0.0f, 1e-4f);

  // He walks back the way he came, since two seconds at 6 m/s have already taken him about 12 m.
  input->ver = -1;
  input->crouch = true;
  std::vector<double> crouched = Steps(2.5);
  ASSERT_GE(crouched.size(), 3u);
  for (std::size_t i = 1; i < crouched.size(); ++i) EXPECT_NEAR(crouched[i] - crouched[i - 1], 0.7, 0.021) << i;
  EXPECT_FLOAT_EQ(hub->footstepSource->volume(), 0.1f);

  input->crouch = false;
  input->jump = true;
  Frames(1);
  input->jump = false;
  input->ver = 0;
  EXPECT_TRUE(Steps(0.3).empty()) << "airborne";
  Frames(30);
  // Scales the 6 m/s walking speed down to 0.4 m/s, which is too slow for footsteps.
  input->hor = 0.4f / 6.0f;
  EXPECT_TRUE(Steps(1.0).empty()) << "0.4 m/s";
}

TEST_F(MotionTest, StreamPieceAndSurfacesFromTheNetwork) {
  Spawn({0, 0, 0});
  // With no movement data on the hub, the piece written below carries the default values.
  hub->customMovementData.Reset();
  engine::net::NetStream out;
  out.BeginPart(0);
  boots.ExchangeState(*hub, out, engine::net::MessageInfo{});
  engine::net::NetStream in(out.TakeParts());
  in.BeginPart(0);
  // The reads follow the order in which ExchangeState writes: velocity, grounded, an integer, the
  // surface name, a flag. The packets built by `receive` keep the same order.
  EXPECT_EQ(in.Read<Vector3>(), Vector3::zero);
  EXPECT_TRUE(in.Read<bool>());
  EXPECT_EQ(in.Read<std::int32_t>(), 0);
  EXPECT_EQ(in.Read<std::string>(), "0");
  EXPECT_FALSE(in.Read<bool>());
  EXPECT_FALSE(in.Short());

  // A remote copy playing what it receives.
  hub->player->SetIsLocal(false);
  const auto receive = [&](Vector3 velocity, bool grounded, const char* surface) {
    engine::net::NetStream packet(std::vector<engine::ValueList>{
        {engine::Value(velocity), engine::Value(grounded), engine::Value(std::int32_t{0}),
         engine::Value(std::string(surface)), engine::Value(false)}});
    packet.BeginPart(0);
    boots.ExchangeState(*hub, packet, engine::net::MessageInfo{});
  };
  struct Case {
    Vector3 velocity;
    bool grounded;
    const char* surface;
    bool plays;
  };
  // The first row plays; the others differ by low speed, being airborne or an unknown surface.
  // Lava comes twice to show that its log line is written only once, and "0" is the default
  // surface name checked above.
  const Case cases[] = {{{3, 0, 0}, true, "Concrete", true},
                        {{0.4f, 0, 0}, true, "Concrete", false},
                        {{3, 0, 0}, false, "Concrete", false},
                        {{3, 0, 0}, true, "Lava", false},
                        {{3, 0, 0}, true, "Lava", false},
                        {{3, 0, 0}, true, "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    receive(c.velocity, c.grounded, c.surface);
    // Half a second is longer than the 0.4 s walking interval, so a case that plays has time for a
    // step.
    EXPECT_EQ(!Steps(0.5).empty(), c.plays);
  }
  EXPECT_EQ(LogLines("no footsteps for the surface \"Lava\""), 1u);
  EXPECT_EQ(LogLines("no footsteps for the surface \"0\""), 1u);
}

TEST_F(MotionTest, PitchLimitsWithRecoilAndYawWithout) {
  Spawn({0, 0, 0});
  struct Case {
    float desired, recoil, final;
  };
  // Recoil is added before the limit of 85 applies: 350 degrees counts as -10, so 80 gives 70,
  // while 84 + 10 = 94 is cut to 85. The third case hits the lower limit without recoil.
  for (const Case& c : {Case{80, 350, 70}, Case{84, 10, 85}, Case{-120, 0, -85}, Case{20, 0, 20}}) {
    input->desiredRotation.y = c.desired;
    hub->recoilApplyRotation = engine::Quaternion::Euler(c.recoil, 0, 0);
    Frames(10);
    EXPECT_NEAR(Look().finalMouseY, c.final, 1e-3f) << c.desired << " " << c.recoil;
    EXPECT_EQ(boots.messages.size(), 0u);
    EXPECT_EQ(hub->looking->ReachedYMax(*hub), std::abs(c.final) == 85.0f) << c.desired;
  }
  // The last case leaves the pitch at 20 degrees, whose sine is about 0.34.
  EXPECT_GT(hub->mouseLookObject->forward().y, 0.3f) << "positive pitch looks up";
  input->desiredRotation.x = 400;
  Frames(10);
  // Yaw is neither limited nor wrapped; 400 does not become 40.
  EXPECT_NEAR(Look().finalMouseX, 400.0f, 1e-3f);
}

TEST_F(MotionTest, PerspectiveBlendNoticesAndTheNextLife) {
  Spawn({0, 0, 0});
  auto* body = dynamic_cast<game::Qek_ThirdPersonModernPlayerModel*>(hub->thirdPersonPlayerModel.get());
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->fpShadowOnlyRenderers.at(0)->shadowCastingMode(), engine::render::ShadowCastingMode::ShadowsOnly)
      << "the first life starts in first person";
  auto* probe = hub->gameObject().AddComponent<NoticeBody>();
  hub->thirdPersonPlayerModel = probe;

  constexpr double kFrame = 1.0 / 60.0;
  input->thirdPerson = true;
  Frames(1, kFrame);
  // The blend moves at 4 per second, so a 1/60 s frame adds 1/15 and the full change takes 15
  // frames. The notice below already arrives on the first of them.
  EXPECT_NEAR(Look().firstPersonThirdPersonBlend, 4.0f / 60.0f, 1e-4f);
  EXPECT_EQ(probe->notices, std::vector<Perspective>{Perspective::ThirdPerson});
  EXPECT_TRUE(game::Qek_GameSettings::Get().isThirdPersonActive);
  Frames(15, kFrame);
  EXPECT_FLOAT_EQ(Look().firstPersonThirdPersonBlend, 1.0f);

  // The view changes on a new press, so the input is released for a frame before it is set again.
  input->thirdPerson = false;
  Frames(1, kFrame);
  input->thirdPerson = true;
  int frames = 0;
  while (game::Qek_GameSettings::Get().isThirdPersonActive && frames < 30) {
    Frames(1, kFrame);
    ++frames;
    if (game::Qek_GameSettings::Get().isThirdPersonActive) {
      EXPECT_GT(Look().firstPersonThirdPersonBlend, 0.0f);
    }
  }
  EXPECT_GE(frames, 15);
  // Going back, the third person flag must hold until the blend reaches 0. That is 15 steps of
  // 1/15, with one more frame allowed for rounding.
  EXPECT_LE(frames, 16);
  // One notice per change, not one per frame of the blend.
  EXPECT_EQ(probe->notices, (std::vector<Perspective>{Perspective::ThirdPerson, Perspective::FirstPerson}));

  // Back to third person; the next life on this device starts there.
  input->thirdPerson = false;
  Frames(1, kFrame);
  input->thirdPerson = true;
  Frames(20, kFrame);
  engine::Destroy(&hub->gameObject());
  Frames(1);
  Spawn({0, 0, 3});
  // The new life starts fully blended instead of easing over from first person.
  EXPECT_FLOAT_EQ(Look().firstPersonThirdPersonBlend, 1.0f);
  EXPECT_EQ(hub->looking->GetPerspective(*hub), Perspective::ThirdPerson);
  auto* next = dynamic_cast<game::Qek_ThirdPersonModernPlayerModel*>(hub->thirdPersonPlayerModel.get());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->fpShadowOnlyRenderers.at(0)->shadowCastingMode(), engine::render::ShadowCastingMode::On);
}

TEST_F(MotionTest, TheThirdPersonCameraStopsBeforeAWall) {
  Spawn({0, 0, -6});
  const Vector3 at = hub->transform().position();
  Box("BackWall", {at.x, 1.5f, at.z - 1.1f}, {6, 3, 0.2f});
  input->thirdPerson = true;
  Frames(30);
  ASSERT_FLOAT_EQ(Look().firstPersonThirdPersonBlend, 1.0f);
  const Vector3 camera = hub->camera->transform().position();
  // The wall is 0.2 m thick and centred 1.1 m behind him, so its near face is 1.0 m away. The
  // camera stops 0.01 m in front of that face.
  EXPECT_NEAR(camera.z, at.z - 1.0f + 0.01f, 1e-3f);
  EXPECT_NEAR(camera.x, at.x + 0.6f * 0.4f, 0.01f);
}

TEST_F(MotionTest, TheHudCrosshairFollowsTheAimedPointInThirdPersonOnly) {
  GameObject* hud = GameObject::Create("HUD");
  engine::ui::RectOf(*hud).SetSizeDelta({1920, 1080});
  auto* canvas = hud->AddComponent<engine::ui::Canvas>();
  auto* manager = hud->AddComponent<game::kz_UIManager>();
  manager->MainCanvas = canvas;
  GameObject* root = GameObject::Create("Crosshair");
  root->transform().SetParent(&hud->transform(), false);
  GameObject* move = GameObject::Create("MoveRoot");
  move->transform().SetParent(&root->transform(), false);
  auto* crosshair = root->AddComponent<game::Crosshair>();
  crosshair->crosshairRoot = &engine::ui::RectOf(*root);
  crosshair->crosshairMoveRoot = &engine::ui::RectOf(*move);
  manager->crosshair = crosshair;

  Spawn({0, 0, 0});
  Box("Target", hub->transform().position() + hub->transform().forward() * 8.0f + Vector3{0, 1.5f, 0}, {6, 3, 0.2f});
  input->thirdPerson = true;
  Frames(30);
  ASSERT_FLOAT_EQ(Look().firstPersonThirdPersonBlend, 1.0f);
  const Vector3 aimed = Look().worldPositionCrosshair.point;
  // The target is centred 8 m ahead; a ray that missed it would end farther away.
  EXPECT_LT(Vector3::Distance(aimed, hub->transform().position()), 9.0f) << "the ray stops at the target";
  const Vector3 onCanvas = game::CanvasExtensions::WorldToCanvas(*canvas, aimed, hub->camera.get());
  const Vector3 placed = crosshair->crosshairMoveRoot->anchoredPosition3D();
  EXPECT_NEAR(placed.x, onCanvas.x, 1e-3f);
  EXPECT_NEAR(placed.y, onCanvas.y, 1e-3f);
  EXPECT_LT(placed.x, -1.0f) << "the camera stands right of the shoulder, so the aimed point shows left of centre";

  input->thirdPerson = false;
  Frames(1);
  input->thirdPerson = true;
  Frames(30);
  ASSERT_FLOAT_EQ(Look().firstPersonThirdPersonBlend, 0.0f);
  // The offset from third person must be cleared, otherwise the crosshair would stay off centre in
  // first person.
  EXPECT_EQ(crosshair->crosshairMoveRoot->anchoredPosition3D(), Vector3::zero);
}

}  // namespace
}  // namespace players_test

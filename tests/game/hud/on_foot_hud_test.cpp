// The interaction scanner over anchors in a small physics scene, and the on-foot layer's
// handlers, taps and buttons read through the virtual input registry.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/thumb_templates.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_content.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "game/foundation/foundation_content.h"
#include "game/foundation/game_data.h"
#include "game/hud/camera_target_v2.h"
#include "game/hud/fps_canvas.h"
#include "game/hud/grenade_button.h"
#include "game/hud/gun_button.h"
#include "game/hud/interactive_canvas.h"
#include "game/hud/player_behaviour.h"
#include "game/hud/thumbs.h"
#include "game/players/qek_game_settings.h"
#include "tests/game/foundation/foundation_fixture.h"
#include "tests/game/hud/canvas_content.h"

namespace hud_on_foot_test {
namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::Vector3;
using engine::input::VirtualInput;
using game::FPSCanvas;
using game::InteractiveButtonThumb;
using game::PlayerBehaviour;
namespace ui = engine::ui;

// Tests two parts of the on-foot HUD on one simulated device. PlayerBehaviour looks for anchors
// around itself in timed passes and has the interactive canvas show or hide their thumbs, so those
// tests move or destroy anchors and wait for the next pass. FPSCanvas turns its handlers and taps
// into presses in the virtual input registry, which are read directly or through ButtonSampler's
// record of frames. Anchors need a few frames before a scanner is created, because its first pass
// runs at enable and finds nothing that has not yet entered the physics scene.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kAnchorLayer = 14;

// Samples named virtual buttons in every frame step, as the input manager does.
class ButtonSampler : public engine::Behaviour {
  BC_COMPONENT(ButtonSampler, engine::Behaviour)

 public:
  std::vector<std::string> names;
  // (game time, held) per frame and name.
  std::vector<std::vector<std::pair<double, bool>>> samples;
  void FrameStep() override {
    // The names are assigned after the component was created, so the list grows to match here.
    // Index i of the samples belongs to index i of the names, and a new list of names should be
    // set before the frames it is meant to record.
    samples.resize(names.size());
    const double now = engine::Device::Current()->time().time;
    for (std::size_t i = 0; i < names.size(); ++i) samples[i].emplace_back(now, VirtualInput::GetButton(names[i]));
  }
};

// A 1920 x 1080 overlay HUD with the interactive canvas and an event system; anchors of
// radius 0.1 on the anchor layer; the scanner at the origin.
class OnFootHudTest : public foundation_test::DeviceTest {
 protected:
  OnFootHudTest() : DeviceTest(hud_test::CanvasContent(), hud_test::CanvasResources("hud-on-foot")) {
    engine::render::Screen::Current().SetResolution(1920, 1080, true);
    GameObject::Create("Camera")->AddComponent<engine::render::Camera>();
    GameObject* hud = GameObject::Create("HUD");
    ui::RectOf(*hud);
    hud->AddComponent<ui::Canvas>()->SetRenderMode(ui::RenderMode::ScreenSpaceOverlay);
    hud->AddComponent<ui::GraphicRaycaster>();
    canvas_ = content::AddInteractiveCanvas(*hud)->GetComponent<game::InteractiveCanvas>();
    GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
    sampler_ = GameObject::Create("Sampler")->AddComponent<ButtonSampler>();
    Run(1);
  }
  ~OnFootHudTest() override {
    // The device is stopped before its content folder is deleted.
    Stop();
    fs::remove_all(contentDir_);
  }

  void Run(int n) { Frames(n, kFrame); }
  // Adding 0.5 rounds to the nearest frame: 0.5 s is 30 frames, and plain truncation could make it
  // 29 when the division lands just below.
  void RunFor(double seconds) { Run(static_cast<int>(seconds / kFrame + 0.5)); }

  // An anchor at x metres from the origin; its trigger sphere exists after the next physics step.
  InteractiveButtonThumb* Anchor(const std::string& name, float x) {
    GameObject* go = GameObject::Create(name);
    // The object is put together while inactive, so layer, position and radius are in place when
    // the collider and the thumb wake.
    go->SetActive(false);
    go->SetLayer(kAnchorLayer);
    go->transform().SetPosition({x, 0, 0});
    go->AddComponent<engine::physics::SphereCollider>()->SetRadius(0.1f);
    auto* thumb = go->AddComponent<InteractiveButtonThumb>();
    go->SetActive(true);
    return thumb;
  }
  PlayerBehaviour* Scanner() {
    GameObject* go = GameObject::Create("Scanner");
    // Both radii have to be set before activation, since enabling the scanner runs a pass at once
    // and would otherwise use the defaults.
    go->SetActive(false);
    auto* scanner = go->AddComponent<PlayerBehaviour>();
    scanner->radius = 2.0f;
    scanner->TPSRadius = 3.5f;
    go->SetActive(true);
    return scanner;
  }
  bool Shown(const game::InteractiveThumb* thumb) { return thumb != nullptr && canvas_->IsThumbShown(*thumb); }
  // Frames until `done`, at most `limit` seconds; the seconds taken, or -1.
  double SecondsUntil(const std::function<bool()>& done, double limit) {
    // The condition is tested before the first frame, so something already true takes 0 seconds.
    // Callers check that the result is not negative as well as its upper limit, because -1 for a
    // timeout would pass the limit alone.
    for (double t = 0; t <= limit; t += kFrame) {
      if (done()) return t;
      Run(1);
    }
    return -1.0;
  }

  game::InteractiveCanvas* canvas_ = nullptr;
  ButtonSampler* sampler_ = nullptr;
};

// Hides follow within one pass (0.3333 s) and one frame.
constexpr double kPassLimit = PlayerBehaviour::UPDATE_TIME + 1.5 * kFrame;

TEST_F(OnFootHudTest, ScannerReachFollowsThePerspectiveFlag) {
  struct Row {
    bool thirdPerson;
    std::vector<bool> shown;  // the anchors at 1.5, 2.5 and 4 m
  };
  // With reaches of 2 m and 3.5 m, the anchor at 2.5 m is the one that tells the perspectives
  // apart. A sphere adds just 0.1 m, so the one at 4 m begins at 3.9 m and stays out of both.
  const Row rows[] = {{false, {true, false, false}}, {true, {true, true, false}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.thirdPerson ? "third person" : "first person");
    game::Qek_GameSettings::Get().isThirdPersonActive = row.thirdPerson;
    const std::vector<InteractiveButtonThumb*> anchors = {Anchor("Near", 1.5f), Anchor("Mid", 2.5f), Anchor("Far", 4.0f)};
    // Lets the trigger spheres enter the physics scene before the scanner's first pass.
    Run(3);
    PlayerBehaviour* scanner = Scanner();  // its first pass runs at enable
    for (std::size_t i = 0; i < anchors.size(); ++i) EXPECT_EQ(Shown(anchors[i]), row.shown[i]) << "anchor " << i;
    EXPECT_FLOAT_EQ(game::CameraTargetV2::ClosestDistance(), 2.0f);  // the first-person radius either way

    // The other perspective reaches the middle anchor or drops it at the next pass.
    game::Qek_GameSettings::Get().isThirdPersonActive = !row.thirdPerson;
    const double late = SecondsUntil([&] { return Shown(anchors[1]) != row.shown[1]; }, 1.0);
    EXPECT_GE(late, 0.0);
    EXPECT_LE(late, kPassLimit);

    // Scanner and anchors go before the next row, which places its own at the same distances; the
    // frame completes their removal.
    engine::Destroy(&scanner->gameObject());
    for (auto* a : anchors) engine::Destroy(&a->gameObject());
    Run(1);
  }
}

TEST_F(OnFootHudTest, ScannerHidesAnchorsThatLeaveOrGoAndPausesWithTime) {
  game::Qek_GameSettings::Get().isThirdPersonActive = false;
  InteractiveButtonThumb* leaving = Anchor("Leaving", 1.5f);
  InteractiveButtonThumb* doomed = Anchor("Doomed", 1.0f);
  InteractiveButtonThumb* paused = Anchor("Paused", 0.5f);
  Run(3);
  PlayerBehaviour* scanner = Scanner();
  ASSERT_TRUE(Shown(leaving) && Shown(doomed) && Shown(paused));

  // From 1.5 m to 3 m, beyond the first-person reach of 2 m; the thumb stays until a pass finds it
  // missing.
  leaving->transform().SetPosition({3.0f, 0, 0});
  const double late = SecondsUntil([&] { return !Shown(leaving); }, 1.0);
  EXPECT_GE(late, 0.0);
  EXPECT_LE(late, kPassLimit);

  // Destroyed between passes: its entry goes at the next pass without touching the freed thumb.
  engine::Destroy(&doomed->gameObject());
  RunFor(0.5);
  // Half a second covers at least one pass. The anchor that left and the destroyed one are both
  // out of the list, which leaves the paused one.
  EXPECT_EQ(scanner->interactiveThumbs.size(), 1u);

  // While time stands still no pass runs.
  device().time().SetTimeScale(0.0);
  paused->transform().SetPosition({3.0f, 0, 0});
  // Ten seconds of frames would hold about thirty passes if they ran on real time, yet the anchor
  // that has moved out of reach is still shown.
  RunFor(10.0);
  EXPECT_TRUE(Shown(paused));
  device().time().SetTimeScale(1.0);
  RunFor(0.5);
  EXPECT_FALSE(Shown(paused));
  EXPECT_TRUE(scanner->interactiveThumbs.empty());
}

TEST_F(OnFootHudTest, ScannerShowsTheFirstThumbOfAnObjectAndHidesAllWhenDisabled) {
  game::Qek_GameSettings::Get().isThirdPersonActive = false;
  InteractiveButtonThumb* first = Anchor("Twins", 1.0f);
  // A second thumb on the same object shares its collider, and the scanner takes the first one it
  // finds there.
  auto* second = first->gameObject().AddComponent<InteractiveButtonThumb>();
  InteractiveButtonThumb* other = Anchor("Other", 1.5f);
  Run(3);
  PlayerBehaviour* scanner = Scanner();
  EXPECT_TRUE(Shown(first));
  EXPECT_FALSE(Shown(second));
  EXPECT_TRUE(Shown(other));

  scanner->SetEnabled(false);
  // No frame runs between the disabling and these checks, so the hiding has to happen inside
  // SetEnabled itself.
  EXPECT_FALSE(Shown(first));
  EXPECT_FALSE(Shown(other));
  EXPECT_TRUE(scanner->interactiveThumbs.empty());

  // An arbitrary value put in place so that the last check proves that enabling writes the
  // scanner's radius again, rather than finding the one left from before.
  game::CameraTargetV2::SetClosestDistance(9.0f);
  // Between the two anchors: the one at 1 m stays in reach, the one at 1.5 m, whose sphere begins
  // at 1.4 m, falls out.
  scanner->radius = 1.2f;
  scanner->SetEnabled(true);  // a pass at once, with the new reach
  EXPECT_TRUE(Shown(first));
  EXPECT_FALSE(Shown(other));
  EXPECT_FLOAT_EQ(game::CameraTargetV2::ClosestDistance(), 1.2f);
}

// --- The on-foot layer -----------------------------------------------------------------------

class FPSCanvasTest : public OnFootHudTest {
 protected:
  FPSCanvasTest() {
    canvas = GameObject::Create("FPSCanvas")->AddComponent<FPSCanvas>();
    Run(1);
  }
  // The frames of `name`'s samples in which it read as held.
  std::vector<double> HeldAt(const std::string& name) {
    std::vector<double> at;
    for (std::size_t i = 0; i < sampler_->names.size(); ++i) {
      if (sampler_->names[i] != name) continue;
      for (const auto& [time, held] : sampler_->samples[i]) {
        if (held) at.push_back(time);
      }
    }
    return at;
  }

  FPSCanvas* canvas = nullptr;
};

TEST_F(FPSCanvasTest, EachHandlerPairHoldsItsButtonBetweenTheTwoCalls) {
  struct Row {
    const char* name;
    std::function<void(FPSCanvas&)> down, up;
  };
  // Six rows use handlers that carry their button's name within them; the last passes the name to
  // the general pair, which has to behave the same way.
  const Row rows[] = {
      {"Jump", &FPSCanvas::OnPointerDownJumpButton, &FPSCanvas::OnPointerUpJumpButton},
      {"Change Perspective", &FPSCanvas::OnPointerDownViewButton, &FPSCanvas::OnPointerUpViewButton},
      {"Aim", &FPSCanvas::OnPointerDownAiming, &FPSCanvas::OnPointerUpAiming},
      {"Prim", &FPSCanvas::OnPointerDownPrimary, &FPSCanvas::OnPointerUpPrimary},
      {"Sec", &FPSCanvas::OnPointerDownSecondary, &FPSCanvas::OnPointerUpSecondary},
      {"Reload", &FPSCanvas::OnPointerDownReload, &FPSCanvas::OnPointerUpReload},
      {"Crouch", [](FPSCanvas& c) { c.OnPointerDown("Crouch"); }, [](FPSCanvas& c) { c.OnPointerUp("Crouch"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.down(*canvas);
    // Two frames, so the button must still be down after the frame of the press and not just flash
    // for one.
    Run(2);
    EXPECT_TRUE(VirtualInput::GetButton(row.name));
    row.up(*canvas);
    Run(1);
    EXPECT_FALSE(VirtualInput::GetButton(row.name));
    // The canvas also keeps a list of what it holds down; an entry left there would be released a
    // second time when it is disabled.
    EXPECT_TRUE(canvas->pressed().empty());
  }
}

TEST_F(FPSCanvasTest, SyntheticTapsHoldTheirButtonFromATenthToFourTenthsOfASecond) {
  sampler_->names = {"Prim", "Sec"};
  const double start = device().time().time;
  // The two taps are started in the same frame, so neither may cut short or delay the other.
  canvas->SetPrimary();
  canvas->SetSecondary();
  RunFor(1.0);
  for (const char* name : {"Prim", "Sec"}) {
    SCOPED_TRACE(name);
    const std::vector<double> held = HeldAt(name);
    ASSERT_FALSE(held.empty());
    EXPECT_NEAR(held.front() - start, FPSCanvas::kTapDownDelay, kFrame);
    EXPECT_NEAR(held.back() - start, FPSCanvas::kTapUpDelay, kFrame);
    // The first and last held frames would not reveal a gap between them, so the frames are
    // counted too: 0.3 s is 18, and the tolerance admits 17 to 19.
    EXPECT_NEAR(static_cast<double>(held.size()) * kFrame, 0.3, 1.5 * kFrame);  // one unbroken hold
  }
}

TEST_F(FPSCanvasTest, DisablingReleasesWhatTheCanvasPressedAndNothingElse) {
  sampler_->names = {"Aim", "Crouch"};
  canvas->OnPointerDownAiming();
  // Pressed in the registry directly, so the canvas has no record of it and must leave it alone
  // when it goes.
  VirtualInput::Press("Crouch");  // another presser's button
  Run(2);
  canvas->gameObject().SetActive(false);
  // The sampler sits on an object of its own and goes on recording after the canvas is switched
  // off; this frame supplies the last samples read below.
  Run(1);
  const auto& aim = sampler_->samples[0];
  const auto& crouch = sampler_->samples[1];
  EXPECT_FALSE(aim.back().second);
  EXPECT_TRUE(crouch.back().second);
  EXPECT_TRUE(canvas->pressed().empty());
}

TEST_F(FPSCanvasTest, GrenadeCountsAndTheGunButtonDecideWhatShows) {
  GameObject* layer = GameObject::Create("Layer");
  GameObject* grenadeObject = GameObject::Create("Frag");
  grenadeObject->transform().SetParent(&layer->transform(), false);
  auto* grenade = grenadeObject->AddComponent<game::GrenadeButton>();
  grenade->amountText = GameObject::Create("Count")->AddComponent<ui::Text>();
  // One button goes through the three amounts in turn, so the 3 also shows that a hidden button
  // comes back. The text follows the amount even while hidden, down to "-1".
  const std::pair<int, bool> amounts[] = {{0, false}, {3, true}, {-1, false}};
  for (const auto& [amount, active] : amounts) {
    grenade->SetAmount(amount);
    EXPECT_EQ(grenadeObject->activeSelf(), active) << amount;
    EXPECT_EQ(grenade->amountText->text(), std::to_string(amount));
  }

  const std::pair<int, bool> guns[] = {{-1, false}, {0, false}, {2, true}};
  for (const auto& [gun, active] : guns) {
    // The gun is chosen before the button exists, and each case makes a new button that settles in
    // its first frame. Both -1 and 0 count as no gun to show.
    game::GameData::SetChosenGun(gun);
    GameObject* button = GameObject::Create("Gun");
    button->AddComponent<game::GunButton>();
    Run(1);
    EXPECT_EQ(button->activeSelf(), active) << gun;
  }
}

}  // namespace
}  // namespace hud_on_foot_test

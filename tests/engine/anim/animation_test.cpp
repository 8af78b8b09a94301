// The legacy clip player and clip curves on transforms, objects and other components.

#include "tests/engine/anim/anim_fixture.h"

namespace anim_test {
namespace {

// The clip player's wrap mode, not the curves' one of core.
using engine::anim::WrapMode;

// Stands in for an interface graphic: takes animated values through named methods.
class TestGraphicBase : public Behaviour {
  BC_COMPONENT(TestGraphicBase, Behaviour)
};

// The extra base class lets a curve that names the base type be tested against a component of the
// derived type.
class TestGraphic : public TestGraphicBase {
  BC_COMPONENT(TestGraphic, TestGraphicBase)

 public:
  float alpha = 1.0f;
  Color color{0.1f, 0.2f, 0.3f, 1.0f};
  Vector2 anchoredPosition;
  // Counts setter calls, which shows whether several animated channels arrive as one write or as
  // one write each.
  int colorWrites = 0;

  // Color has a getter beside its setter, so a clip that animates only some channels can keep the
  // others. Alpha and position have setters only, and the curves below drive them completely.
  static void RegisterMethods(MethodBuilder<TestGraphic>& m) {
    m.Method("SetAlpha", &TestGraphic::SetAlpha);
    m.Method("SetColor", &TestGraphic::SetColor);
    m.Method("GetColor", &TestGraphic::GetColor);
    m.Method("SetAnchoredPosition", &TestGraphic::SetAnchoredPosition);
  }
  void SetAlpha(float a) { alpha = a; }
  void SetColor(Color c) {
    color = c;
    ++colorWrites;
  }
  Color GetColor() const { return color; }
  void SetAnchoredPosition(Vector2 p) { anchoredPosition = p; }
};

class AnimationTest : public AnimTest {
 protected:
  AnimationTest() {
    fire_ = AnimationClip::Create("fire", 1.0f);
    idle_ = AnimationClip::Create("idle", 1.0f);
    go_ = GameObject::Create("Gun");
    player_ = go_->AddComponent<Animation>();
    player_->AddClip(fire_);
    player_->AddClip(idle_);
  }
  AnimationClip* fire_ = nullptr;
  AnimationClip* idle_ = nullptr;
  GameObject* go_ = nullptr;
  Animation* player_ = nullptr;
};

TEST_F(AnimationTest, WrapModesTable) {
  struct Case {
    WrapMode wrap;
    float speed;
    float start;
    int frames;  // of 0.1 s
    bool playing;
    float time;
  };
  // The clip lasts 1 s, so 15 frames of 0.1 s run half a length past its end. Loop reports the
  // wrapped 0.5, ClampForever holds 1.0, and PingPong reports the running 1.5 rather than the
  // folded position.
  const Case cases[] = {
      {WrapMode::Once, 1, 0, 5, true, 0.5f},
      {WrapMode::Once, 1, 0, 11, false, 0.0f},           // stops and rewinds
      {WrapMode::Default, 1, 0, 11, false, 0.0f},        // Default is Once
      {WrapMode::Once, -1, 1, 5, true, 0.5f},            // backwards from the end
      {WrapMode::Once, -1, 1, 11, false, 0.0f},          // stops at 0
      {WrapMode::Loop, 1, 0, 15, true, 0.5f},
      {WrapMode::PingPong, 1, 0, 15, true, 1.5f},
      {WrapMode::ClampForever, 1, 0, 15, true, 1.0f},    // keeps playing at the end
      {WrapMode::ClampForever, 0.5f, 0, 4, true, 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "wrap " << static_cast<int>(c.wrap) << " speed " << c.speed << " frames " << c.frames);
    // All cases share one player and one state, so playback is stopped and wrap mode, speed and
    // time are all set again. Play keeps the time set here, which is what lets the backwards cases
    // begin at 1.
    player_->Stop();
    AnimationState* s = (*player_)["fire"];
    s->SetWrapMode(c.wrap);
    s->SetSpeed(c.speed);
    s->SetTime(c.start);
    ASSERT_TRUE(player_->Play("fire"));
    Frames(c.frames, 0.1);
    EXPECT_EQ(player_->IsPlaying("fire"), c.playing);
    EXPECT_EQ(player_->isPlaying(), c.playing);
    EXPECT_NEAR(s->time(), c.time, 1e-4f);
  }
}

TEST_F(AnimationTest, PlayStopsOthersWithoutRewindingAndCrossFadeStopsThemAtZero) {
  (*player_)["idle"]->SetWrapMode(WrapMode::Loop);
  player_->Play("idle");
  Frames(3, 0.1);
  player_->Play("idle");  // already playing: keeps its time
  EXPECT_NEAR((*player_)["idle"]->time(), 0.3f, 1e-4f);
  player_->Play("fire");
  EXPECT_FALSE(player_->IsPlaying("idle"));
  EXPECT_EQ((*player_)["idle"]->time(), 0.0f);

  player_->Play("idle");
  ASSERT_TRUE(player_->CrossFade("fire", 0.3f));
  Frames(1, 0.1);
  EXPECT_TRUE(player_->IsPlaying("idle") && player_->IsPlaying("fire"));
  // After 0.1 s of a 0.3 s fade the outgoing clip has lost a third of its weight: 1 - 0.1 / 0.3 =
  // 2/3.
  EXPECT_NEAR((*player_)["idle"]->weight(), 2.0f / 3.0f, 1e-4f);
  // This makes 0.4 s in all, past the end of the fade. Idle loops, so it stops because its weight
  // ran out and not because the clip ended.
  Frames(3, 0.1);
  EXPECT_FALSE(player_->IsPlaying("idle"));
  EXPECT_EQ((*player_)["fire"]->weight(), 1.0f);
  player_->Rewind("fire");
  EXPECT_EQ((*player_)["fire"]->time(), 0.0f);
}

TEST_F(AnimationTest, UnknownNamesLogAndReturnFalse) {
  const auto before = Warnings();
  EXPECT_FALSE(player_->Play("reload"));
  EXPECT_FALSE(player_->CrossFade("reload", 0.1f));
  EXPECT_FALSE(player_->IsPlaying("reload"));
  // Play and CrossFade log one warning each; IsPlaying just answers false for a name it does not
  // know.
  EXPECT_EQ(Warnings(), before + 2);
  EXPECT_FALSE(player_->isPlaying());
}

TEST_F(AnimationTest, DisabledPlayerStandsStillAndPlaysItsDefaultClipOnEnable) {
  player_->SetEnabled(false);
  // The default clip is chosen while the player is disabled, so it is the enabling that starts it,
  // without a call to Play.
  player_->SetClip(idle_);
  player_->SetEnabled(true);
  EXPECT_TRUE(player_->IsPlaying("idle"));
  player_->SetEnabled(false);
  Frames(3, 0.1);
  EXPECT_EQ((*player_)["idle"]->time(), 0.0f);
  device().time().SetTimeScale(0.5);
  player_->SetEnabled(true);
  // Two frames of 0.1 s at time scale 0.5 give 0.1 s of clip time. The frames spent disabled add
  // nothing.
  Frames(2, 0.1);  // scaled time
  EXPECT_NEAR((*player_)["idle"]->time(), 0.1f, 1e-4f);
}

TEST_F(AnimationTest, ClipCurvesReachTransformsObjectsAndNamedMethods) {
  GameObject* panel = GameObject::Create("Panel");
  // Curve paths are relative to the object being sampled and join child names with slashes, so the
  // label is reached as "Panel/Label" and the root's own name is left out.
  panel->transform().SetParent(&go_->transform());
  GameObject* label = GameObject::Create("Label");
  label->transform().SetParent(&panel->transform());
  auto* graphic = label->AddComponent<TestGraphic>();

  AnimationClip* fade = AnimationClip::Create("Fade", 1.0f);
  fade->SetCurve("Panel", "Transform", "localPosition.x", Curve::Linear(0, 0, 1, 10));
  fade->SetCurve("Panel/Label", "TestGraphicBase", "alpha", Curve::Linear(0, 1, 1, 0));
  fade->SetCurve("Panel/Label", "TestGraphic", "color.r", Curve::Constant(0, 1, 0.5f));
  fade->SetCurve("Panel/Label", "TestGraphic", "color.a", Curve::Linear(0, 1, 1, 0));
  fade->SetCurve("Panel/Label", "TestGraphic", "anchoredPosition.x", Curve::Constant(0, 1, 10));
  fade->SetCurve("Panel/Label", "TestGraphic", "anchoredPosition.y", Curve::Constant(0, 1, 20));
  fade->SetCurve("Panel/Label", "CanvasGroup", "alpha", Curve::Constant(0, 1, 0));  // no such component
  fade->SetCurve("Panel/Label", "TestGraphic", "sizeDelta.x", Curve::Constant(0, 1, 5));  // no such method
  fade->SetCurve("Gone", "Transform", "localScale.x", Curve::Constant(0, 1, 2));    // no such object

  const auto before = Warnings();
  // The caller owns the set of bindings already reported. Passing the same one to both samples
  // keeps the second from warning again.
  std::set<std::string> logged;
  SampleClip(*fade, 0.25f, *go_, logged);
  SampleClip(*fade, 0.5f, *go_, logged);
  EXPECT_EQ(Warnings(), before + 3);  // each missing binding once
  EXPECT_NEAR(panel->transform().localPosition().x, 5.0f, 1e-4f);
  EXPECT_NEAR(graphic->alpha, 0.5f, 1e-4f);
  // There is one write per sample, although two channels are keyed. A write per channel would give
  // 4.
  EXPECT_EQ(graphic->colorWrites, 2);  // r and a gathered into one Color
  EXPECT_NEAR(graphic->color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(graphic->color.g, 0.2f, 1e-4f);  // unkeyed channels read back
  EXPECT_NEAR(graphic->color.a, 0.5f, 1e-4f);
  EXPECT_EQ(graphic->anchoredPosition, Vector2(10, 20));

  AnimationClip* hide = AnimationClip::Create("Hide", 1.0f);
  hide->SetCurve("Panel", "GameObject", "active", Curve::Constant(0, 1, 0));
  // Played through the component this time, so the path starts at the player's own object. The
  // constant 0 switches the panel off within one frame.
  player_->AddClip(hide);
  player_->Play("Hide");
  Frames(1, 0.1);
  EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace anim_test

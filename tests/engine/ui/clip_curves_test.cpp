// Clip curves on the toolkit's own widgets: the channels a clip keys are written, the others
// keep the widget's values.

#include <set>
#include <string>

#include "engine/anim/clip.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using engine::anim::AnimationClip;
using engine::anim::SampleClip;

TEST_F(UiTest, ClipCurvesKeyingSomeChannelsKeepTheOthers) {
  Image& image = ImageBox("Label", {10, 10}, {100, 40});
  // Red, green and blue all differ, so a channel that was reset or mixed up with another would
  // show in the checks below.
  image.SetColor(Color{0.2f, 0.4f, 0.6f, 1.0f});
  CanvasGroup* group = image.gameObject().AddComponent<CanvasGroup>();

  AnimationClip* clip = AnimationClip::Create("Fade", 1.0f);
  clip->SetCurve("Canvas/Label", "Image", "color.a", Curve::Linear(0, 1, 1, 0));
  // From 10 at time 0 to 30 at time 1 gives 20 at the sampled 0.5. The y of 10 has no curve and
  // must survive.
  clip->SetCurve("Canvas/Label", "RectTransform", "anchoredPosition.x", Curve::Linear(0, 10, 1, 30));
  clip->SetCurve("Canvas/Label", "RectTransform", "sizeDelta.y", Curve::Constant(0, 1, 80));
  clip->SetCurve("Canvas/Label", "CanvasGroup", "alpha", Curve::Linear(0, 1, 1, 0));

  std::set<std::string> logged;
  GameObject* root = GameObject::Create("Root");
  // The curve paths begin at "Canvas", below the sampled object, so the canvas has to be a child
  // of Root before SampleClip runs.
  canvasObject_->transform().SetParent(&root->transform(), false);
  SampleClip(*clip, 0.5f, *root, logged);

  EXPECT_TRUE(logged.empty());
  const Color c = image.color();
  EXPECT_NEAR(c.r, 0.2f, 1e-5f);
  EXPECT_NEAR(c.g, 0.4f, 1e-5f);
  EXPECT_NEAR(c.b, 0.6f, 1e-5f);
  EXPECT_NEAR(c.a, 0.5f, 1e-5f);
  RectTransform& rect = image.rectTransform();
  EXPECT_NEAR(rect.anchoredPosition().x, 20.0f, 1e-4f);
  EXPECT_NEAR(rect.anchoredPosition().y, 10.0f, 1e-4f);
  EXPECT_EQ(rect.sizeDelta(), Vector2(100, 80));
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-5f);
}

}  // namespace
}  // namespace ui_test

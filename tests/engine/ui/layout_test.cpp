// Rect transforms, canvas placement and scaling, screen points in rects, layout groups.

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/layout.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

void ExpectNear(Vector2 got, Vector2 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

using LayoutTest = UiTest;

TEST_F(LayoutTest, AnchorsPivotAndSizeGiveRectAndPositionBothWays) {
  struct Case {
    Vector2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Rect rect;
    Vector2 local;  // local position in a 400 x 200 parent with a centred pivot
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {-50, -25, 100, 50}, {10, 20}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {-190, -90, 380, 180}, {0, 0}},
      {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}, {0, 0, 10, 10}, {-195, -95}},
      {{1, 1}, {1, 1}, {1, 1}, {-5, -5}, {20, 30}, {-20, -30, 20, 30}, {195, 95}},
      {{0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 40}, {-200, -40, 400, 40}, {0, 90}},
  };
  RectTransform& parent = Box("Parent", {0, 0}, {400, 200});
  parent.SetPivot({0.5f, 0.5f});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "anchored " << c.anchored << " size " << c.sizeDelta);
    RectTransform& r = Box("Child", {0, 0}, {0, 0}, &parent.gameObject());
    r.SetAnchorMin(c.anchorMin);
    r.SetAnchorMax(c.anchorMax);
    r.SetPivot(c.pivot);
    r.SetSizeDelta(c.sizeDelta);
    r.SetAnchoredPosition(c.anchored);
    EXPECT_EQ(r.rect(), c.rect);
    const Vector3 local = r.transform().localPosition();
    ExpectNear({local.x, local.y}, c.local);
    // The other way: a Transform write moves the anchored position with it.
    r.transform().SetLocalPosition({c.local.x + 7, c.local.y - 3, 0});
    ExpectNear(r.anchoredPosition(), c.anchored + Vector2{7, -3});
    // Offsets agree with position and size.
    ExpectNear(r.offsetMax() - r.offsetMin(), c.sizeDelta);
  }
  // A parent resize keeps the child's anchored position and moves it with its anchors.
  RectTransform& corner = Box("Corner", {0, 0}, {10, 10}, &parent.gameObject());
  corner.SetAnchorMin({1, 1});
  corner.SetAnchorMax({1, 1});
  corner.SetAnchoredPosition({-5, -5});
  parent.SetSizeDelta({600, 300});
  ExpectNear(corner.anchoredPosition(), {-5, -5});
  EXPECT_NEAR(corner.transform().localPosition().x, 295.0f, 1e-3f);
}

TEST_F(LayoutTest, OffsetsResizeAroundTheAnchors) {
  RectTransform& parent = Box("Parent", {0, 0}, {400, 200});
  RectTransform& r = Box("Child", {0, 0}, {0, 0}, &parent.gameObject());
  r.SetAnchorMin({0, 0});
  r.SetAnchorMax({1, 1});
  r.SetPivot({0.5f, 0.5f});
  r.SetOffsetMin({10, 20});
  r.SetOffsetMax({-30, -40});
  EXPECT_EQ(r.rect().size(), (Vector2{360, 140}));
  ExpectNear(r.offsetMin(), {10, 20});
  ExpectNear(r.offsetMax(), {-30, -40});
  ExpectNear(r.anchoredPosition(), {-10, -10});
}

TEST_F(LayoutTest, OverlayCanvasPlacesWorldPositionsOnPixelsUnderScaling) {
  auto* scaler = canvasObject_->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {800, 600};
  scaler->matchWidthOrHeight = 0.5f;
  Canvas::ForceUpdateCanvases();
  const float factor = std::sqrt((1920.0f / 800.0f) * (1080.0f / 600.0f));
  EXPECT_NEAR(canvas_->scaleFactor(), factor, 1e-4f);
  EXPECT_NEAR(RectOf(*canvasObject_).rect().width, 1920.0f / factor, 1e-2f);

  RectTransform& box = Box("Box", {100, 50}, {40, 20});
  const Vector3 world = box.transform().position();
  EXPECT_NEAR(world.x, 100 * factor, 1e-2f);
  EXPECT_NEAR(world.y, 50 * factor, 1e-2f);
  // A world position is a pixel: the rect now covers the pixels around it.
  box.transform().SetPosition({700, 300, 5});
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(box, {701, 301}));
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(box, {700 + 39 * factor, 300 + 19 * factor}));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(box, {699, 300}));

  // The screen size follows at the next layout.
  render::Screen::Of(*device_).SetResolution(800, 600, true);
  Frame();
  EXPECT_NEAR(canvas_->scaleFactor(), 1.0f, 1e-5f);
  EXPECT_NEAR(RectOf(*canvasObject_).rect().height, 600.0f, 1e-3f);
}

TEST_F(LayoutTest, ScreenPointToLocalPointOnOverlayAndCameraCanvases) {
  RectTransform& box = Box("Box", {200, 100}, {100, 100});
  box.SetPivot({0.5f, 0.5f});  // the anchored position stays: the pivot is at (200, 100)
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(box, {260, 130}, nullptr, local));
  ExpectNear(local, {60, 30});

  GameObject* camObject = GameObject::Create("Camera");
  auto* camera = camObject->AddComponent<render::Camera>();
  GameObject* worldCanvas = GameObject::Create("CameraCanvas");
  Canvas* onCamera = worldCanvas->AddComponent<Canvas>();
  onCamera->SetRenderMode(RenderMode::ScreenSpaceCamera);
  onCamera->SetWorldCamera(camera);
  onCamera->SetPlaneDistance(10);
  Canvas::ForceUpdateCanvases();
  RectTransform& root = RectOf(*worldCanvas);
  EXPECT_NEAR(root.rect().width, 1920.0f, 1e-2f);
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(root, {960 + 100, 540 - 50}, camera, local));
  ExpectNear(local, {100, -50}, 0.05f);
  // A canvas point projects back onto the same pixel.
  const Vector2 screen = RectTransformUtility::WorldToScreenPoint(camera, root.transform().TransformPoint({100, -50, 0}));
  ExpectNear(screen, {1060, 490}, 0.05f);

  // A rect behind the camera is never hit.
  RectTransform& behind = RectOf(*GameObject::Create("Behind"));
  behind.transform().SetPosition({0, 0, -10});
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(behind, {960, 540}, camera, local));
}

TEST_F(LayoutTest, VerticalGroupStacksChatLinesAndTheFitterSizesThePanel) {
  RectTransform& panel = Box("Chat", {100, 500}, {300, 10});
  panel.SetPivot({0, 1});
  auto* group = panel.gameObject().AddComponent<VerticalLayoutGroup>();
  group->spacing = 2;
  group->padding = RectOffset{4, 4, 6, 6};
  group->childForceExpandHeight = false;
  auto* fitter = panel.gameObject().AddComponent<ContentSizeFitter>();
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  // The last line is 40 x 10 px at size 20: it wraps in 292 px to two lines.
  const std::vector<std::string> lines = {"<color=#478FF5>[ann]</color>: hi", "short", std::string(40, 'x')};
  std::vector<RectTransform*> rows;
  for (const std::string& line : lines) {
    RectTransform& row = Box("Line", {0, 0}, {10, 10}, &panel.gameObject());
    Text* text = row.gameObject().AddComponent<Text>();
    text->SetFontSize(20);
    text->SetText(line);
    rows.push_back(&row);
  }
  Canvas::ForceUpdateCanvases();
  const float line = 1.15f * 20;
  const float heights[] = {line, line, 2 * line};
  EXPECT_NEAR(panel.rect().height, 6 + line * 4 + 2 * 2 + 6, 1e-3f);
  float top = panel.GetWorldCorners()[1].y - 6;
  for (int i = 0; i < 3; ++i) {
    const auto corners = rows[i]->GetWorldCorners();
    EXPECT_NEAR(corners[1].y, top, 1e-3f) << "row " << i;
    EXPECT_NEAR(corners[1].y - corners[0].y, heights[i], 1e-3f) << "row " << i;
    EXPECT_NEAR(corners[0].x, panel.GetWorldCorners()[0].x + 4, 1e-3f);
    EXPECT_NEAR(rows[i]->rect().width, 292, 1e-3f);
    top -= heights[i] + 2;
  }
}

TEST_F(LayoutTest, HorizontalAndGridGroupsPlaceTheirChildren) {
  RectTransform& bar = Box("Bar", {0, 0}, {300, 50});
  auto* row = bar.gameObject().AddComponent<HorizontalLayoutGroup>();
  row->spacing = 10;
  row->childForceExpandWidth = false;
  row->childControlWidth = true;
  for (float preferred : {50.0f, 100.0f}) {
    auto* element = Box("Cell", {0, 0}, {1, 1}, &bar.gameObject()).gameObject().AddComponent<LayoutElement>();
    element->preferredWidthValue = preferred;
  }
  auto* flexible = Box("Rest", {0, 0}, {1, 1}, &bar.gameObject()).gameObject().AddComponent<LayoutElement>();
  flexible->flexibleWidthValue = 1;
  Canvas::ForceUpdateCanvases();
  const float xs[] = {0, 60, 170};
  const float ws[] = {50, 100, 130};
  for (int i = 0; i < 3; ++i) {
    auto* child = bar.transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
    EXPECT_NEAR(child->GetWorldCorners()[0].x, xs[i], 1e-3f) << i;
    EXPECT_NEAR(child->rect().width, ws[i], 1e-3f) << i;
    EXPECT_NEAR(child->rect().height, 50, 1e-3f) << i;
  }

  // Children of their own size in expanded cells sit in them by the alignment.
  RectTransform& spread = Box("Spread", {0, 100}, {300, 50});
  auto* loose = spread.gameObject().AddComponent<HorizontalLayoutGroup>();
  loose->childControlWidth = false;
  loose->childAlignment = TextAnchor::MiddleCenter;
  for (int i = 0; i < 2; ++i) Box("Icon", {0, 0}, {50, 20}, &spread.gameObject());
  Canvas::ForceUpdateCanvases();
  for (int i = 0; i < 2; ++i) {
    auto* child = spread.transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
    EXPECT_NEAR(child->GetWorldCorners()[0].x, 50 + 150 * i, 1e-3f) << i;
    EXPECT_NEAR(child->rect().width, 50, 1e-3f) << i;
  }

  RectTransform& grid = Box("Grid", {0, 200}, {250, 300});
  auto* cells = grid.gameObject().AddComponent<GridLayoutGroup>();
  cells->cellSize = {100, 40};
  cells->spacing = {10, 5};
  for (int i = 0; i < 5; ++i) Box("Cell", {0, 0}, {1, 1}, &grid.gameObject());
  Canvas::ForceUpdateCanvases();
  // Two columns fit in 250 px; cells fill rows from the upper left.
  const Vector2 bottomLeft[] = {{0, 460}, {110, 460}, {0, 415}, {110, 415}, {0, 370}};
  for (int i = 0; i < 5; ++i) {
    auto* child = grid.transform().GetChild(i)->gameObject().GetComponent<RectTransform>();
    const Vector3 c = child->GetWorldCorners()[0];
    ExpectNear({c.x, c.y}, bottomLeft[i]);
  }
}

// A nested group reports its children's sizes to the group above it; an element of a higher
// priority on the same object overrides the value it sets, and among equals the larger wins.
TEST_F(LayoutTest, NestedGroupSizesMeetTheOtherElementsOfTheirObjectByPriority) {
  RectTransform& column = Box("Column", {0, 600}, {200, 10});
  column.SetPivot({0, 1});
  auto* stack = column.gameObject().AddComponent<VerticalLayoutGroup>();
  stack->childForceExpandHeight = false;
  stack->padding = RectOffset{0, 0, 5, 5};
  column.gameObject().AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  struct RowCase {
    std::vector<float> cells;  // the preferred heights of the row's cells
    int priority;              // of a second element on the row itself
    float preferred;           // that element's preferred height
    float height;              // the row's laid-out height
  };
  const RowCase rows[] = {
      {{30, 50}, 0, -1, 50},  // the group's: the tallest cell
      {{20}, 1, 70, 70},      // the higher priority's, though larger
      {{40}, 1, 15, 15},      // the higher priority's, though smaller
      {{10}, 0, 5, 10},       // equal priorities: the larger
  };
  std::vector<RectTransform*> placed;
  for (const RowCase& r : rows) {
    RectTransform& row = Box("Row", {0, 0}, {1, 1}, &column.gameObject());
    row.gameObject().AddComponent<HorizontalLayoutGroup>();
    for (float h : r.cells) {
      Box("Cell", {0, 0}, {1, 1}, &row.gameObject()).gameObject().AddComponent<LayoutElement>()->preferredHeightValue = h;
    }
    auto* own = row.gameObject().AddComponent<LayoutElement>();
    own->priority = r.priority;
    own->preferredHeightValue = r.preferred;
    placed.push_back(&row);
  }
  Canvas::ForceUpdateCanvases();
  float top = 600 - 5;
  float total = 10;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const auto corners = placed[i]->GetWorldCorners();
    EXPECT_NEAR(corners[1].y, top, 1e-3f) << "row " << i;
    EXPECT_NEAR(placed[i]->rect().height, rows[i].height, 1e-3f) << "row " << i;
    top -= rows[i].height;
    total += rows[i].height;
  }
  // The fitter reads the column's own group through the same sizes.
  EXPECT_NEAR(column.rect().height, total, 1e-3f);
}

TEST_F(LayoutTest, HeadlessTextMeasuresVisibleCharacters) {
  Text* text = Box("T", {0, 0}, {0, 0}).gameObject().AddComponent<Text>();
  text->SetFontSize(10);
  text->SetText("<b>ab</b><size=30>c</size>\n<i>de</i><color=red>fgh</color>");
  EXPECT_EQ(text->VisibleText(), "abc\ndefgh");
  EXPECT_FLOAT_EQ(text->preferredWidth(), 25.0f);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 23.0f);
  // Escaped peer text stays as written and styles nothing.
  const std::string peer = "<b>x</b>";
  text->SetText(Text::EscapeMarkup(peer));
  EXPECT_EQ(Text::StripMarkup(text->text()), text->text());
  EXPECT_FLOAT_EQ(text->preferredWidth(), 5.0f * peer.size());
  // Nothing but tags measures as no line at all.
  text->SetText("<b></b>");
  EXPECT_FLOAT_EQ(text->preferredHeight(), 0.0f);
  // Without rich text the tags are characters.
  text->SetSupportRichText(false);
  text->SetText("<b>x</b>");
  EXPECT_EQ(text->VisibleText(), "<b>x</b>");
}

}  // namespace
}  // namespace ui_test

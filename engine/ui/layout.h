#pragma once
// Automatic layout: elements report minimum, preferred and flexible sizes; groups place their
// children from them; fitters size a rect to its content. Canvas layout runs once per frame
// in the interface's layout slot, or at once through Canvas::ForceUpdateCanvases or
// LayoutRebuilder::ForceRebuildLayoutImmediate.

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::ui {

class RectTransform;

// What a behaviour tells layout about its object's size (only enabled behaviours are asked).
// -1 means "no opinion".
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual float minWidth() const { return -1.0f; }
  virtual float preferredWidth() const { return -1.0f; }
  virtual float flexibleWidth() const { return -1.0f; }
  virtual float minHeight() const { return -1.0f; }
  virtual float preferredHeight() const { return -1.0f; }
  virtual float flexibleHeight() const { return -1.0f; }
  // Among several on one object, the highest priority wins for each value it sets.
  virtual int layoutPriority() const { return 0; }
  // Layout leaves this object alone.
  virtual bool ignoreLayout() const { return false; }

  // The minimum, preferred and flexible size along `axis` (0 x, 1 y) at once, for a measure
  // that reads all three: always the getters' values, found in one go where that is cheaper.
  struct AxisSizes {
    float min = -1.0f;
    float preferred = -1.0f;
    float flexible = -1.0f;
  };
  virtual AxisSizes SizesAlong(int axis) const {
    return axis == 0 ? AxisSizes{minWidth(), preferredWidth(), flexibleWidth()}
                     : AxisSizes{minHeight(), preferredHeight(), flexibleHeight()};
  }
};

// Fixed layout sizes for one object; a value below 0 is unset.
class LayoutElement : public Behaviour, public ILayoutElement {
  BC_COMPONENT(LayoutElement, Behaviour)

 public:
  float minWidthValue = -1.0f;
  float minHeightValue = -1.0f;
  float preferredWidthValue = -1.0f;
  float preferredHeightValue = -1.0f;
  float flexibleWidthValue = -1.0f;
  float flexibleHeightValue = -1.0f;
  int priority = 1;
  bool ignore = false;

  float minWidth() const override { return minWidthValue; }
  float preferredWidth() const override { return preferredWidthValue; }
  float flexibleWidth() const override { return flexibleWidthValue; }
  float minHeight() const override { return minHeightValue; }
  float preferredHeight() const override { return preferredHeightValue; }
  float flexibleHeight() const override { return flexibleHeightValue; }
  int layoutPriority() const override { return priority; }
  bool ignoreLayout() const override { return ignore; }
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

struct RectOffset {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

// The combined layout values of an object (the highest-priority element per value).
struct LayoutUtility {
  static float GetMinSize(const RectTransform& rect, int axis);
  static float GetPreferredSize(const RectTransform& rect, int axis);
  static float GetFlexibleSize(const RectTransform& rect, int axis);
  static float GetMinWidth(const RectTransform& rect) { return GetMinSize(rect, 0); }
  static float GetPreferredWidth(const RectTransform& rect) { return GetPreferredSize(rect, 0); }
  static float GetMinHeight(const RectTransform& rect) { return GetMinSize(rect, 1); }
  static float GetPreferredHeight(const RectTransform& rect) { return GetPreferredSize(rect, 1); }
  // True when some live element on the object asks layout to leave it alone.
  static bool Ignored(const GameObject& object);
};

// Base of the groups: places the object's active children that layout does not ignore.
class LayoutGroup : public Behaviour, public ILayoutElement {
  BC_COMPONENT(LayoutGroup, Behaviour)

 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // Sets the children's rects inside this object's rect along one axis (0 x, 1 y).
  virtual void SetLayoutAxis(int axis) { (void)axis; }
  void SetLayout() {
    SetLayoutAxis(0);
    SetLayoutAxis(1);
  }

  // A group's sizes come from Total (and Totals), which a group of the game's own overrides.
  float minWidth() const final { return Total(0, Kind::Min); }
  float preferredWidth() const final { return Total(0, Kind::Preferred); }
  float flexibleWidth() const final { return Total(0, Kind::Flexible); }
  float minHeight() const final { return Total(1, Kind::Min); }
  float preferredHeight() const final { return Total(1, Kind::Preferred); }
  float flexibleHeight() const final { return Total(1, Kind::Flexible); }
  AxisSizes SizesAlong(int axis) const final { return Totals(axis); }

 protected:
  enum class Kind { Min, Preferred, Flexible };
  // The group's own size along `axis` from its children.
  virtual float Total(int axis, Kind kind) const { (void)axis; (void)kind; return -1.0f; }
  // All three of Total's sizes along `axis`.
  virtual AxisSizes Totals(int axis) const {
    return AxisSizes{Total(axis, Kind::Min), Total(axis, Kind::Preferred), Total(axis, Kind::Flexible)};
  }
  // Calls `visit` on the rect of each child that layout places (measuring needs no list).
  template <class F>
  void ForEachChild(F&& visit) const;
  // Those children, in a buffer the group reuses from call to call.
  std::vector<RectTransform*>& Children();
  // Where a block of `size` starts along `axis` inside the padded rect, by the alignment.
  float StartOffset(int axis, float requiredSpace) const;
  float AlignmentOnAxis(int axis) const;
  // Places `child` at `position` from the rect's top-left (x right, y down) with `size`.
  static void SetChildAlongAxis(RectTransform& child, int axis, float position, float size);

 private:
  std::vector<RectTransform*> children_;  // scratch of Children(), empty between calls
};

// Lays its children in a row (horizontal) or a column (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  BC_COMPONENT(HorizontalOrVerticalLayoutGroup, LayoutGroup)

 public:
  float spacing = 0.0f;
  bool childControlWidth = true;
  bool childControlHeight = true;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childScaleWidth = false;
  bool childScaleHeight = false;
  bool reverseArrangement = false;

  void SetLayoutAxis(int axis) override;

 protected:
  virtual bool vertical() const { return false; }
  // Both measure the children once for all three sizes.
  float Total(int axis, Kind kind) const final;
  AxisSizes Totals(int axis) const final;

 private:
  struct Sizes {
    float min = 0.0f;
    float preferred = 0.0f;  // at least min
    float flexible = 0.0f;
  };
  Sizes Measure(RectTransform& child, int axis) const;
  // Adds one child's sizes: summed along the group's axis, the largest across it.
  void Accumulate(Sizes& total, const Sizes& child, int axis) const;
  // Adds padding and the spacing between `count` children to the accumulated sizes.
  Sizes WithPadding(Sizes total, std::size_t count, int axis) const;
  std::vector<Sizes> sizes_;  // scratch of SetLayoutAxis, empty between calls
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  BC_COMPONENT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  BC_COMPONENT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)

 protected:
  bool vertical() const override { return true; }
};

// Cells of one size in rows (or columns), filled from the upper left.
class GridLayoutGroup : public LayoutGroup {
  BC_COMPONENT(GridLayoutGroup, LayoutGroup)

 public:
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  Vector2 cellSize{100.0f, 100.0f};
  Vector2 spacing{0.0f, 0.0f};
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void SetLayoutAxis(int axis) override;

 protected:
  float Total(int axis, Kind kind) const override;

 private:
  // Columns and rows for `count` cells in the current rect.
  void Cells(int count, int& columns, int& rows) const;
};

// Sizes its object's rect to the content's minimum or preferred size.
class ContentSizeFitter : public Behaviour {
  BC_COMPONENT(ContentSizeFitter, Behaviour)

 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayoutAxis(int axis);
};

struct LayoutRebuilder {
  // Lays out the hierarchy under `root` now: fitters, then groups, top-down.
  static void ForceRebuildLayoutImmediate(RectTransform& root);
};

}  // namespace engine::ui

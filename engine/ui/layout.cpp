/*
 * Measures and places UI children one axis at a time. A rebuild walks the tree from a root, x for
 * the whole tree and then y; at each object its fitters size the rect, its groups place the
 * children in it, and the walk goes on into those children. Sizes flow the other way: a group asks
 * each child for its combined layout sizes, and a child that is itself a group answers from its
 * own children. Placing reads the rect's current size, so a parent has to be laid out before its
 * children on the same axis. The child and size lists are buffers kept in each group, filled and
 * emptied within one placing call.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/interface_cast.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

// Layout elements are behaviours; other components (transforms, rects) are skipped without a cast.
const ILayoutElement* ElementOf(const Component& c) {
  // The type check has to come first, since the static cast below it is valid only for a
  // Behaviour.
  if (c.pendingDestroy() || !c.GetType().IsA(Behaviour::StaticType())) return nullptr;
  if (!static_cast<const Behaviour&>(c).enabled()) return nullptr;
  return InterfaceCast<const ILayoutElement>(c);
}

// The sizes an object's live layout elements set along `axis`: for each of the three, the
// value of the highest priority among those that set it (the largest among equals), else 0.
ILayoutElement::AxisSizes CombinedSizes(const RectTransform& rect, int axis) {
  // The three sizes compete separately, so they may come from different elements. With a group at
  // priority 0 preferring 80 and a LayoutElement at priority 1 that sets only a preferred 120, the
  // preferred size is 120 while the minimum still comes from the group.
  float best[3] = {0.0f, 0.0f, 0.0f};
  int bestPriority[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
  const GameObject& go = rect.gameObject();
  for (std::size_t i = 0; i < go.componentCount(); ++i) {
    const ILayoutElement* e = ElementOf(go.componentAt(i));
    if (e == nullptr) continue;
    const ILayoutElement::AxisSizes sizes = e->SizesAlong(axis);
    const float values[3] = {sizes.min, sizes.preferred, sizes.flexible};
    const int priority = e->layoutPriority();
    for (int k = 0; k < 3; ++k) {
      const float value = values[k];
      // A negative value is skipped before its priority is recorded; otherwise an unset value on a
      // high-priority element would hide a real one below it.
      if (value < 0.0f) continue;
      if (priority > bestPriority[k]) {
        best[k] = value;
        bestPriority[k] = priority;
      } else if (priority == bestPriority[k] && value > best[k]) {
        best[k] = value;
      }
    }
  }
  return ILayoutElement::AxisSizes{best[0], best[1], best[2]};
}

}  // namespace

// --- LayoutUtility ------------------------------------------------------------------------

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) { return CombinedSizes(rect, axis).min; }

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
  const ILayoutElement::AxisSizes sizes = CombinedSizes(rect, axis);
  // Preferred is never below the minimum: a minimum of 50 with a preferred 30 gives 50.
  return std::max(sizes.min, sizes.preferred);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
  return CombinedSizes(rect, axis).flexible;
}

// One enabled element that asks is enough; priorities play no part here.
bool LayoutUtility::Ignored(const GameObject& object) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    if (const ILayoutElement* e = ElementOf(object.componentAt(i)); e != nullptr && e->ignoreLayout()) return true;
  }
  return false;
}

// --- LayoutGroup ---------------------------------------------------------------------------

template <class F>
void LayoutGroup::ForEachChild(F&& visit) const {
  // Walks the transform's children directly and leaves the scratch list alone, so measuring a
  // group cannot disturb a list that is in use. Children without a RectTransform are skipped.
  const Transform& t = transform();
  for (int i = 0; i < t.childCount(); ++i) {
    GameObject& child = t.GetChild(i)->gameObject();
    if (!child.activeInHierarchy() || child.pendingDestroy() || LayoutUtility::Ignored(child)) continue;
    if (RectTransform* rect = child.GetComponent<RectTransform>()) visit(*rect);
  }
}

std::vector<RectTransform*>& LayoutGroup::Children() {
  // The reference returned is to the member itself, so a second call on the same group overwrites
  // the first list. Callers clear it when done, which keeps no child pointers between layouts.
  children_.clear();
  ForEachChild([this](RectTransform& rect) { children_.push_back(&rect); });
  return children_;
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
  // Depends on the declaration order of TextAnchor, three per row. MiddleRight is 5: 5 % 3 = 2
  // gives 1.0 on x, and 5 / 3 = 1 gives 0.5 on y.
  const int a = static_cast<int>(childAlignment);
  // x: left, centre, right; y (from the top): upper, middle, lower.
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// A width of 200 with padding 10 on both sides leaves 180; a centred block of 100 has 80 to spare
// and starts at 10 + 40 = 50. A block too large makes the surplus negative, so a centred one
// sticks out equally at both ends of the padded space.
float LayoutGroup::StartOffset(int axis, float requiredSpace) const {
  const RectTransform* rect = GetComponent<RectTransform>();
  const float size = rect == nullptr ? 0.0f : rect->rect().size()[axis];
  const float inner = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  const float surplus = inner - requiredSpace;
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float position, float size) {
  child.SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, position, size);
}

// --- Horizontal and vertical groups ----------------------------------------------------------

HorizontalOrVerticalLayoutGroup::Sizes HorizontalOrVerticalLayoutGroup::Measure(RectTransform& child, int axis) const {
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  Sizes out;
  // A child whose size the group does not control counts its current rect size as both minimum and
  // preferred, so it is never squeezed, and its own layout elements are not asked.
  if (!control) {
    out.min = out.preferred = child.rect().size()[axis];
    out.flexible = expand ? 1.0f : 0.0f;
    return out;
  }
  // As LayoutUtility's sizes, with a nested group's whole measure taken once for all three.
  const ILayoutElement::AxisSizes combined = CombinedSizes(child, axis);
  out.min = combined.min;
  out.preferred = std::max(out.min, combined.preferred);
  // Forced expansion raises the weight to at least 1 but keeps a larger one, so a child with
  // flexible 3 still gets three times the share of a child with none.
  out.flexible = expand ? std::max(combined.flexible, 1.0f) : combined.flexible;
  return out;
}

void HorizontalOrVerticalLayoutGroup::Accumulate(Sizes& total, const Sizes& s, int axis) const {
  // True for x in a row and for y in a column.
  const bool along = (axis == 1) == vertical();
  total.min = along ? total.min + s.min : std::max(total.min, s.min);
  total.preferred = along ? total.preferred + s.preferred : std::max(total.preferred, s.preferred);
  total.flexible = along ? total.flexible + s.flexible : std::max(total.flexible, s.flexible);
}

HorizontalOrVerticalLayoutGroup::Sizes HorizontalOrVerticalLayoutGroup::WithPadding(Sizes total, std::size_t count,
                                                                                    int axis) const {
  const bool along = (axis == 1) == vertical();
  float extra = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  // Three children with spacing 5 add 10. The count check keeps the unsigned `count - 1` from
  // wrapping in an empty group. Flexible gets no extra because it is a weight, not a length.
  if (along && count > 0) extra += spacing * static_cast<float>(count - 1);
  total.min += extra;
  total.preferred += extra;
  return total;
}

ILayoutElement::AxisSizes HorizontalOrVerticalLayoutGroup::Totals(int axis) const {
  Sizes sum;
  std::size_t count = 0;
  ForEachChild([&](RectTransform& child) {
    Accumulate(sum, Measure(child, axis), axis);
    ++count;
  });
  const Sizes total = WithPadding(sum, count, axis);
  return AxisSizes{total.min, total.preferred, total.flexible};
}

float HorizontalOrVerticalLayoutGroup::Total(int axis, Kind kind) const {
  const AxisSizes total = Totals(axis);
  return kind == Kind::Min ? total.min : (kind == Kind::Preferred ? total.preferred : total.flexible);
}

void HorizontalOrVerticalLayoutGroup::SetLayoutAxis(int axis) {
  const RectTransform* own = GetComponent<RectTransform>();
  if (own == nullptr) return;
  std::vector<RectTransform*>& children = Children();
  // Reversed before measuring, so that `sizes` and `children` keep matching indices.
  if (reverseArrangement) std::reverse(children.begin(), children.end());
  std::vector<Sizes>& sizes = sizes_;
  sizes.clear();
  Sizes sum;
  for (RectTransform* child : children) {
    sizes.push_back(Measure(*child, axis));
    Accumulate(sum, sizes.back(), axis);
  }
  const bool along = (axis == 1) == vertical();
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  const float inner = own->rect().size()[axis] - pad;

  if (!along) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Sizes& s = sizes[i];
      // Across the group each child is sized alone: a flexible one fills the inner size, others
      // take their preferred size cut to it, and neither goes below its minimum. With inner 100
      // and preferred 150, a minimum of 20 gives 100, while a minimum of 120 gives 120 and
      // overflows.
      const float required = control ? std::max(s.min, std::min(inner, s.flexible > 0.0f ? inner : s.preferred))
                                     : s.preferred;
      SetChildAlongAxis(*children[i], axis, StartOffset(axis, required), required);
    }
    children.clear();
    sizes.clear();
    return;
  }

  const Sizes total = WithPadding(sum, children.size(), axis);
  // `inner` already excludes the padding, so it is taken out of the totals too; the spacing stays
  // in them.
  const float totalMin = total.min - pad;
  const float totalPreferred = std::max(totalMin, total.preferred - pad);
  float minToPreferred = 1.0f;
  float perFlexible = 0.0f;
  if (inner < totalPreferred) {
    // With too little room, all children shrink by the same fraction between preferred and
    // minimum. For totals of 100 and 200 and an inner size of 150 the factor is 0.5, so a child of
    // 40 to 100 gets 70. Below the total minimum the factor stays 0 and the children overflow.
    // Equal totals would divide by zero, hence the test.
    minToPreferred = totalPreferred > totalMin ? Mathf::Clamp01((inner - totalMin) / (totalPreferred - totalMin)) : 0.0f;
  } else if (total.flexible > 0.0f) {
    // Room beyond preferred is split by weight: 100 spare over weights 1 and 3 is 25 per unit,
    // adding 25 and 75.
    perFlexible = (inner - totalPreferred) / total.flexible;
  }
  float position = static_cast<float>(axis == 0 ? padding.left : padding.top);
  // Alignment moves the whole block only when no child takes up the spare room.
  if (total.flexible == 0.0f && totalPreferred < inner) position = StartOffset(axis, totalPreferred);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Sizes& s = sizes[i];
    const float cell = s.min + (s.preferred - s.min) * minToPreferred + s.flexible * perFlexible;
    if (control) {
      SetChildAlongAxis(*children[i], axis, position, cell);
    } else {
      // A child keeps its size and sits in its (expanded) cell by the alignment.
      SetChildAlongAxis(*children[i], axis, position + (cell - s.preferred) * AlignmentOnAxis(axis), s.preferred);
    }
    position += cell + spacing;
  }
  children.clear();
  sizes.clear();
}

// --- Grid ------------------------------------------------------------------------------------

void GridLayoutGroup::Cells(int count, int& columns, int& rows) const {
  const RectTransform* own = GetComponent<RectTransform>();
  const Vector2 size = own == nullptr ? Vector2::zero : own->rect().size();
  auto fit = [&](int axis) {
    const float inner = size[axis] - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    // A run of n cells has n - 1 gaps, so one spacing is added before dividing: inner 320 with
    // cells of 100 and spacing 10 gives 330 / 110 = 3. The small constant keeps an exact fit from
    // being rounded down to one cell fewer.
    return std::max(1, static_cast<int>(std::floor((inner + spacing[axis] + 0.001f) / (cellSize[axis] + spacing[axis]))));
  };
  // Counting at least one cell keeps columns and rows at 1 or more, so they can be used as
  // divisors even for an empty grid.
  const int n = std::max(count, 1);
  switch (constraint) {
    case Constraint::FixedColumnCount:
      columns = std::max(1, constraintCount);
      // Integer division rounded up: 7 cells in 3 columns need 3 rows.
      rows = (n + columns - 1) / columns;
      break;
    case Constraint::FixedRowCount:
      rows = std::max(1, constraintCount);
      columns = (n + rows - 1) / rows;
      break;
    case Constraint::Flexible:
      if (startAxis == Axis::Horizontal) {
        // Capped at the cell count, so a short single row is aligned by the columns it really
        // uses.
        columns = std::min(fit(0), n);
        rows = (n + columns - 1) / columns;
      } else {
        rows = std::min(fit(1), n);
        columns = (n + rows - 1) / rows;
      }
      break;
  }
}

float GridLayoutGroup::Total(int axis, Kind kind) const {
  if (kind == Kind::Flexible) return 0.0f;
  int count = 0;
  ForEachChild([&count](RectTransform&) { ++count; });
  int columns = 1;
  int rows = 1;
  if (axis == 0 && constraint == Constraint::Flexible) {
    // This width does not depend on the current rect: one column at the least, and a roughly
    // square grid by preference, so 10 children ask for 4 columns.
    columns = kind == Kind::Min ? 1 : static_cast<int>(std::ceil(std::sqrt(static_cast<float>(std::max(count, 1)))));
  } else {
    Cells(count, columns, rows);
  }
  const int cells = axis == 0 ? columns : rows;
  // Each cell is counted with a spacing after it and the last one is taken off: three cells of 100
  // with spacing 10 make 320 plus padding.
  return static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()) +
         (cellSize[axis] + spacing[axis]) * static_cast<float>(cells) - spacing[axis];
}

void GridLayoutGroup::SetLayoutAxis(int axis) {
  std::vector<RectTransform*>& children = Children();
  int columns = 1;
  int rows = 1;
  Cells(static_cast<int>(children.size()), columns, rows);
  const int cells = axis == 0 ? columns : rows;
  const float required = cellSize[axis] * static_cast<float>(cells) + spacing[axis] * static_cast<float>(cells - 1);
  const float start = StartOffset(axis, required);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const int index = static_cast<int>(i);
    // With three columns, index 3 starts the second row; filling by columns with three rows, it
    // starts the second column.
    const int column = startAxis == Axis::Horizontal ? index % columns : index / rows;
    const int row = startAxis == Axis::Horizontal ? index / columns : index % rows;
    const int at = axis == 0 ? column : row;
    SetChildAlongAxis(*children[i], axis, start + (cellSize[axis] + spacing[axis]) * static_cast<float>(at),
                      cellSize[axis]);
  }
  children.clear();
}

// --- ContentSizeFitter --------------------------------------------------------------------------

void ContentSizeFitter::SetLayoutAxis(int axis) {
  const FitMode fit = axis == 0 ? horizontalFit : verticalFit;
  if (fit == FitMode::Unconstrained) return;
  RectTransform& rect = RectOf(gameObject());
  // A group on the same object is one of the elements asked, which is how the rect comes to wrap
  // the group's children.
  const float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis)
                                             : LayoutUtility::GetPreferredSize(rect, axis);
  rect.SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

// --- Rebuild ----------------------------------------------------------------------------------

namespace {

void LayoutAxis(RectTransform& rect, int axis) {
  GameObject& go = rect.gameObject();
  // Returning here also leaves out everything below this object.
  if (!go.activeInHierarchy() || go.pendingDestroy()) return;
  // Fitters run before groups because a group divides up the rect size that the fitter has just
  // set.
  ForEachOwn<ContentSizeFitter>(go, [axis](ContentSizeFitter& fitter) {
    if (fitter.enabled()) fitter.SetLayoutAxis(axis);
  });
  ForEachOwn<LayoutGroup>(go, [axis](LayoutGroup& group) {
    if (group.enabled()) group.SetLayoutAxis(axis);
  });
  Transform& t = rect.transform();
  // Descends after this object's groups have run, so nested groups see their new size. Children a
  // group ignores are still visited for their own layout, but a child without a RectTransform ends
  // the walk on its branch.
  for (int i = 0; i < t.childCount(); ++i) {
    if (RectTransform* child = t.GetChild(i)->gameObject().GetComponent<RectTransform>()) LayoutAxis(*child, axis);
  }
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root) {
  // Widths first for the whole tree: wrapped text is as tall as its width makes it.
  LayoutAxis(root, 0);
  LayoutAxis(root, 1);
}

}  // namespace engine::ui

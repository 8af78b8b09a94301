/*
 * Keeps boxes filed under the ground columns they touch, so that a query can skip whole columns.
 * Link() files a slot under the span computed from its bounds, and Unlink() relies on that stored
 * span to find the same columns again. Changes only mark a column stale; its box is recomputed
 * when a query reaches it. Emptied columns stay in cells_ until Clear(), which keeps the indices
 * in cellIndex_ valid.
 */
#include "engine/render/cull_grid.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"

namespace engine::render {

namespace {

// Column coordinates stay far inside int; anything beyond (or not finite) is wide.
constexpr float kMaxCoordinate = 1.0e6f;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

CullGrid::Span CullGrid::SpanOf(const Bounds& bounds) {
  Span span;
  const Vector3 lo = bounds.center - bounds.extents, hi = bounds.center + bounds.extents;
  if (!Finite(lo) || !Finite(hi)) return span;
  if (std::fabs(lo.x) > kMaxCoordinate || std::fabs(lo.z) > kMaxCoordinate || std::fabs(hi.x) > kMaxCoordinate ||
      std::fabs(hi.z) > kMaxCoordinate) {
    return span;
  }
  // floor, not truncation, keeps columns even across zero: x from -10 to 40 gives -0.31 and 1.25,
  // so columns -1 to 1.
  span.x0 = static_cast<int>(std::floor(lo.x / kCellSize));
  span.z0 = static_cast<int>(std::floor(lo.z / kCellSize));
  span.x1 = static_cast<int>(std::floor(hi.x / kCellSize));
  span.z1 = static_cast<int>(std::floor(hi.z / kCellSize));
  const long cells = static_cast<long>(span.x1 - span.x0 + 1) * static_cast<long>(span.z1 - span.z0 + 1);
  span.wide = cells > kMaxCellsPerEntry;
  return span;
}

std::uint64_t CullGrid::Key(int x, int z) {
  // Going through uint32 stops a negative z from sign-extending over the half that holds x.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

int CullGrid::Insert(const Bounds& bounds) {
  int slot = 0;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<int>(slots_.size());
    slots_.emplace_back();
  }
  // Taken only after emplace_back, which may move the slots.
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  s.bounds = bounds;
  s.used = true;
  s.mark = 0;
  Link(slot);
  return slot;
}

void CullGrid::Move(int slot, const Bounds& bounds) {
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  const Span span = SpanOf(bounds);
  const bool sameSpan = span.wide == s.span.wide && span.x0 == s.span.x0 && span.z0 == s.span.z0 &&
                        span.x1 == s.span.x1 && span.z1 == s.span.z1;
  if (!sameSpan) {
    // The order matters: Unlink needs the old span, and Link derives the new one from s.bounds.
    Unlink(slot);
    s.bounds = bounds;
    Link(slot);
    return;
  }
  s.bounds = bounds;
  if (span.wide) return;
  // Same columns: their boxes are refitted when next queried.
  for (int x = span.x0; x <= span.x1; ++x) {
    for (int z = span.z0; z <= span.z1; ++z) cells_[static_cast<std::size_t>(cellIndex_[Key(x, z)])].stale = true;
  }
}

void CullGrid::Remove(int slot) {
  // The slot must still be in use, as its stored span says where to take it out. Insert hands out
  // the most recently freed slot first.
  Unlink(slot);
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  s.used = false;
  freeSlots_.push_back(slot);
}

void CullGrid::Clear() {
  slots_.clear();
  freeSlots_.clear();
  cells_.clear();
  cellIndex_.clear();
  wide_.clear();
}

void CullGrid::Link(int slot) {
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  s.span = SpanOf(s.bounds);
  if (s.span.wide) {
    s.wideIndex = static_cast<int>(wide_.size());
    wide_.push_back(slot);
    return;
  }
  for (int x = s.span.x0; x <= s.span.x1; ++x) {
    for (int z = s.span.z0; z <= s.span.z1; ++z) {
      // The size is read before the column is appended, so it is the new column's index.
      const auto [it, added] = cellIndex_.try_emplace(Key(x, z), static_cast<int>(cells_.size()));
      if (added) cells_.emplace_back();
      Cell& cell = cells_[static_cast<std::size_t>(it->second)];
      cell.members.push_back(slot);
      cell.stale = true;
    }
  }
}

void CullGrid::Unlink(int slot) {
  Slot& s = slots_[static_cast<std::size_t>(slot)];
  if (s.span.wide) {
    const auto at = static_cast<std::size_t>(s.wideIndex);
    // The last entry fills the gap and must learn its new position. If the slot is itself the
    // last, it is rewritten in place, so wideIndex may be reset only afterwards.
    wide_[at] = wide_.back();
    slots_[static_cast<std::size_t>(wide_[at])].wideIndex = s.wideIndex;
    wide_.pop_back();
    s.wideIndex = -1;
    return;
  }
  for (int x = s.span.x0; x <= s.span.x1; ++x) {
    for (int z = s.span.z0; z <= s.span.z1; ++z) {
      Cell& cell = cells_[static_cast<std::size_t>(cellIndex_[Key(x, z)])];
      auto it = std::find(cell.members.begin(), cell.members.end(), slot);
      if (it != cell.members.end()) {
        *it = cell.members.back();
        cell.members.pop_back();
      }
      cell.stale = true;
    }
  }
}

// Needs at least one member, since the box starts inverted at infinity; Query skips empty columns
// before calling this.
void CullGrid::Refit(Cell& cell) {
  Vector3 lo{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
  Vector3 hi{-Mathf::Infinity, -Mathf::Infinity, -Mathf::Infinity};
  for (const int slot : cell.members) {
    const Bounds& b = slots_[static_cast<std::size_t>(slot)].bounds;
    lo = Vector3::Min(lo, b.center - b.extents);
    hi = Vector3::Max(hi, b.center + b.extents);
  }
  // A margin for the rounding of the plane test on the larger box: a member's box that passes
  // must never sit in a column that fails.
  Vector3 margin;
  // The margin grows with the coordinate, as float rounding does: 1000 gives 0.101. The constant
  // part covers boxes near the origin.
  for (int i = 0; i < 3; ++i) margin[i] = 1e-4f * std::max(std::fabs(lo[i]), std::fabs(hi[i])) + 1e-3f;
  cell.min = lo - margin;
  cell.max = hi + margin;
  cell.stale = false;
}

// Reads the stored box, so a stale column has to be refitted first.
bool CullGrid::CellInPlanes(const Cell& cell, const std::array<Vector4, 6>& planes) const {
  Bounds box;
  box.center = (cell.min + cell.max) * 0.5f;
  box.extents = (cell.max - cell.min) * 0.5f;
  return BoundsInPlanes(planes, box);
}

}  // namespace engine::render

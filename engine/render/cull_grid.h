#pragma once
// The render pass's spatial index: renderers' world boxes in a sparse grid of square columns
// over the ground plane (x, z). Each column keeps a box that holds every member's box whole, so
// a camera tests columns against its frustum first and then only the renderers of the columns
// it can see. A box that covers many columns (a ground plane, a skybox) goes to a short list
// that every query visits.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"

namespace engine::render {

class CullGrid {
 public:
  static constexpr float kCellSize = 32.0f;      // metres a side
  static constexpr int kMaxCellsPerEntry = 16;  // beyond, the box goes to the wide list

  // A new entry for `bounds`; returns its slot (kept until Remove, then reused).
  int Insert(const Bounds& bounds);
  void Move(int slot, const Bounds& bounds);
  void Remove(int slot);
  void Clear();
  const Bounds& bounds(int slot) const { return slots_[static_cast<std::size_t>(slot)].bounds; }
  bool used(int slot) const { return slot >= 0 && slot < static_cast<int>(slots_.size()) && slots_[static_cast<std::size_t>(slot)].used; }

  // Calls visit(slot) once for every entry whose box may be inside the planes (a superset of
  // those BoundsInPlanes accepts).
  template <class F>
  void Query(const std::array<Vector4, 6>& planes, F&& visit);

 private:
  struct Span {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // inclusive; empty for a wide entry
    bool wide = true;
  };
  struct Slot {
    Bounds bounds;
    Span span;
    int wideIndex = -1;
    std::uint64_t mark = 0;  // the last query that visited it
    bool used = false;
  };
  struct Cell {
    std::vector<int> members;
    Vector3 min, max;    // holds every member's box
    bool stale = false;  // a member left or moved: min/max are recomputed on the next query
  };

  static Span SpanOf(const Bounds& bounds);
  static std::uint64_t Key(int x, int z);
  void Link(int slot);
  void Unlink(int slot);
  void Refit(Cell& cell);
  bool CellInPlanes(const Cell& cell, const std::array<Vector4, 6>& planes) const;

  std::vector<Slot> slots_;
  std::vector<int> freeSlots_;
  std::vector<Cell> cells_;
  std::unordered_map<std::uint64_t, int> cellIndex_;
  std::vector<int> wide_;
  std::uint64_t queries_ = 0;
};

template <class F>
void CullGrid::Query(const std::array<Vector4, 6>& planes, F&& visit) {
  const std::uint64_t mark = ++queries_;
  for (const int slot : wide_) {
    slots_[static_cast<std::size_t>(slot)].mark = mark;
    visit(slot);
  }
  for (Cell& cell : cells_) {
    if (cell.members.empty()) continue;
    if (cell.stale) Refit(cell);
    if (!CellInPlanes(cell, planes)) continue;
    for (const int slot : cell.members) {
      Slot& s = slots_[static_cast<std::size_t>(slot)];
      if (s.mark == mark) continue;
      s.mark = mark;
      visit(slot);
    }
  }
}

}  // namespace engine::render

// The rows of a turned draw after clipping, and how they are painted: each
// row walks the pattern in 16.16 steps, and is painted by the one-pixel span
// or from what the pattern's turn cache remembers of it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/region.h"
#include "platform/surface.h"
#include "scene/fixed_point.h"
#include "scene/span_routines.h"
#include "scene/turn_cache.h"

namespace abc::scene::detail {

// Row bookkeeping of the turned draw for extreme arguments (coordinates near
// the 32-bit limits, huge sizes) needs more than 64 bits; ordinary draws run
// the same code on 64-bit integers (see kNarrowStepLimit).
__extension__ typedef __int128 WideFixed;

// The turned draw after clipping: rows first_row to end_row - 1, each starting
// at column min_x; the row's source start (u, v) moves by (-bu, +cv) per row
// and by (du, dv) per pixel; the pattern covers [ls, rs) x [ts, bs).
struct TurnedRows {
  std::int64_t first_row = 0;
  std::int64_t end_row = 0;
  std::int64_t min_x = 0;
  std::int64_t box_left = 0;  // the unclipped box's left edge
  std::int64_t dst_width = 0;
  Fixed du = 0;
  Fixed dv = 0;
  Fixed bu = 0;
  Fixed cv = 0;
  Fixed ls = 0;
  Fixed rs = 0;
  Fixed ts = 0;
  Fixed bs = 0;
};

// How a turned row is painted: by the one-pixel span, or from what the turn
// cache knows of it.
struct TurnedPainter {
  TurnedWalk walk;
  RotateSpanFn span = nullptr;
  InkRunFn ink_run = nullptr;  // null unless all the picture's ink is one value
  std::uint32_t ink = 0;
  // Over black, the ink (or its blend) is one value, painted as an opaque run.
  InkRunFn ink_on_black_run = nullptr;
  std::uint32_t ink_on_black = 0;
  int bytes = 0;
  std::uint32_t colour_mask = 0;
  TurnRecord* turn = nullptr;  // null: nothing remembered for this draw
  std::int64_t x = 0;          // the draw's x, from which whole rows count their columns
  std::int64_t y = 0;          // the draw's y; rows are remembered by their offset from it
  // The draw walks as the record's walk does: its rows may be kept whole and
  // painted from what was kept whole.
  bool record_walk = false;
  std::int64_t dst_width = 0;
  Region* drawn = nullptr;   // where the draw's pixels are noted, if anywhere
  bool black_known = false;  // outside not_black the destination is black
  std::span<const Region> not_black;
};

// Learns the rows of a turn seen for the first time and settles its record
// (painter.turn, made for this draw's walk): g covers the unclipped box, rows
// g.first_row to g.end_row - 1 from column g.min_x = g.box_left, and (u0, v0)
// is the source point of its top-left pixel. When all the picture's ink is
// one value every row is learnt whole, wherever it lands, so that the turn's
// masks are known, and sized, before any of it is painted.
void LearnTurn(const TurnedRows& g, WideFixed u0, WideFixed v0, const TurnedPainter& painter);

// Paints rows g.first_row to g.end_row - 1; (u0, v0) is the source point of
// the first row's pixel at column g.min_x. The rows run on 64-bit integers
// where that is exact (see kNarrowStepLimit), and on WideFixed otherwise.
void DrawTurnedRows(const SurfaceView& dst, const TurnedRows& g, WideFixed u0, WideFixed v0,
                    const TurnedPainter& painter);

}  // namespace abc::scene::detail

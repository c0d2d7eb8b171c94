#include "scene/turned_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "scene/pixel_rules.h"

namespace abc::scene::detail {
namespace {

// The turned draw's per-row state stays within 64 bits when no step exceeds
// 2^30 and no row start exceeds 2^60 in magnitude: a skip is only taken when
// it is shorter than the surface (below 2^31 pixels), so a skip times a step
// stays below 2^61. Ordinary draws are far inside these bounds.
constexpr Fixed kNarrowStepLimit = Fixed{1} << 30;
constexpr Fixed kNarrowStartLimit = Fixed{1} << 60;

// Pixels to skip before a walk from `start` by `step` per pixel has entered
// [low, high): 0 when it starts inside, or moves away from the pattern. Both
// divisions have a positive quotient and round it up to whole pixels.
template <typename Acc>
Acc EntrySkip(Acc start, Acc step, Acc low, Acc high) {
  if (step > 0 && start < low) return (low - start + step - 1) / step;
  if (step < 0 && start >= high) return (high - start + step) / step;
  return 0;
}

// Pixels drawable from `start` before the walk reaches the far edge of
// [low, high): the whole steps left, truncated, so the texel that the final
// partial step would reach is left out. A walk that stands still counts as
// moving by 1.
template <typename Acc>
Acc StepsLeft(Acc start, Acc step, Acc low, Acc high) {
  if (step >= 0) return (high - start) / std::max<Acc>(step, 1);
  return (start - low) / -step;
}

// The part of pixels lo .. hi of row y that may be other than black, as far
// as the painter knows (one span from the first to the last such pixel);
// an empty span when all of them are black.
Span NotBlack(const TurnedPainter& p, std::int64_t y, std::int64_t lo, std::int64_t hi) {
  if (!p.black_known) return Span{static_cast<int>(lo), static_cast<int>(hi + 1)};
  Span met;
  for (const Region& region : p.not_black) {
    if (y < region.FirstRow() || y >= region.EndRow()) continue;
    const Span span = region.Row(static_cast<int>(y));
    const Span part{static_cast<int>(std::max<std::int64_t>(span.left, lo)),
                    static_cast<int>(std::min<std::int64_t>(span.right, hi + 1))};
    if (part.Empty()) continue;
    met = met.Empty() ? part : Span{std::min(met.left, part.left), std::max(met.right, part.right)};
  }
  return met;
}

// Finds the ink along a row's walk and keeps it in the row's record.
template <int kBytes>
void LearnRow(const TurnedPainter& p, TurnRow& row, Fixed u, Fixed v, std::int64_t count) {
  const TurnedWalk& w = p.walk;
  const auto is_ink = [&](Fixed tu, Fixed tv) {
    const std::uint8_t* texel = w.pixels + FixedFloor(tv) * w.pitch + FixedFloor(tu) * kBytes;
    return (LoadPixel<kBytes>(texel) & p.colour_mask) != w.rule.masked_key;
  };
  row.first_ink = 0;
  row.last_ink = -1;
  row.start_x = TurnRow::kNotWhole;
  if (count > TurnRow::kMaxPixels || !TurnRow::Keeps(u, v)) {
    row.count = TurnRow::kNoRoom;
    return;
  }
  std::int64_t first = 0;
  Fixed first_u = u;
  Fixed first_v = v;
  for (; first < count && !is_ink(first_u, first_v); ++first) {
    first_u += w.du;
    first_v += w.dv;
  }
  if (first < count) {
    std::int64_t last = count - 1;
    for (Fixed lu = u + last * w.du, lv = v + last * w.dv; !is_ink(lu, lv); --last) {
      lu -= w.du;
      lv -= w.dv;
    }
    std::uint8_t* mask = p.turn->TakeMask(row, last - first + 1);
    if (mask == nullptr) {
      row.count = TurnRow::kNoRoom;
      return;
    }
    Fixed tu = first_u;
    Fixed tv = first_v;
    for (std::int64_t bit = 0; bit <= last - first; ++bit, tu += w.du, tv += w.dv) {
      if (is_ink(tu, tv))
        mask[bit / kBlockPixels] |= static_cast<std::uint8_t>(1u << (bit % kBlockPixels));
    }
    row.first_ink = static_cast<std::int16_t>(first);
    row.last_ink = static_cast<std::int16_t>(last);
  }
  row.u = static_cast<std::int32_t>(u);
  row.v = static_cast<std::int32_t>(v);
  row.count = static_cast<std::int16_t>(count);
}

void LearnRowOfFormat(const TurnedPainter& p, TurnRow& row, Fixed u, Fixed v, std::int64_t count) {
  switch (p.bytes) {
    case kBytes32:
      LearnRow<kBytes32>(p, row, u, v, count);
      break;
    case kBytes24:
      LearnRow<kBytes24>(p, row, u, v, count);
      break;
    default:
      LearnRow<kBytes16>(p, row, u, v, count);
      break;
  }
}

// Paints the row's `count` pixels from column x on. The pixels it may change
// are noted in the painter's region: the remembered ink's first to last
// pixel, or the whole walk when nothing is remembered.
void PaintTurnedRow(const TurnedPainter& p, std::int64_t row_y, std::int64_t x, std::uint8_t* dst,
                    std::int64_t count, Fixed u, Fixed v) {
  const TurnedWalk& w = p.walk;
  TurnRow* row = p.turn != nullptr ? p.turn->Row(row_y - p.y) : nullptr;
  std::int64_t t = 0;  // where this walk starts along the remembered one
  if (row != nullptr && !row->Covers(u, v, count, w.du, w.dv, t) && row->MayLearn(count)) {
    // Unknown, or known only from a shorter walk (the row was cut by the
    // surface's edge): learn it from this one.
    LearnRowOfFormat(p, *row, u, v, count);
    t = 0;
  }
  if (row == nullptr || !row->Covers(u, v, count, w.du, w.dv, t)) {
    p.span(dst, count, u, v, w);
    if (p.drawn != nullptr) {
      p.drawn->AddSpan(static_cast<int>(row_y), static_cast<int>(x), static_cast<int>(x + count));
    }
    return;
  }
  // The ink of the remembered walk, in this walk's pixels.
  const std::int64_t lo = std::max<std::int64_t>(row->first_ink - t, 0);
  const std::int64_t hi = std::min<std::int64_t>(row->last_ink - t, count - 1);
  if (lo > hi) return;
  if (p.drawn != nullptr) {
    p.drawn->AddSpan(static_cast<int>(row_y), static_cast<int>(x + lo),
                     static_cast<int>(x + hi + 1));
  }
  const std::uint8_t* mask = p.turn->Mask(*row);
  const std::int64_t first_bit = t + lo - row->first_ink;
  const std::int64_t n = hi - lo + 1;
  if (p.ink_run != nullptr) {
    p.ink_run(dst + lo * p.bytes, n, mask, first_bit, p.ink, w.rule);
    return;
  }
  // Ink of several values: texels are read again, but only in blocks with ink.
  for (std::int64_t b = 0; b < n; b += kBlockPixels) {
    if (MaskByte(mask, first_bit + b) == 0) continue;
    const std::int64_t k = lo + b;
    p.span(dst + k * p.bytes, std::min<std::int64_t>(kBlockPixels, n - b), u + k * w.du,
           v + k * w.dv, w);
  }
}

// Paints a row kept whole from its mask: the ink from the row's first to its
// last ink pixel, at the column the row starts from the draw's x, cut to the
// surface. A row cut by the surface's edge paints just the part of the whole
// row that lies on the surface, so no walking is needed.
void PaintWholeRow(const TurnedPainter& p, std::int64_t row_y, std::uint8_t* dst_row,
                   const TurnRow& row) {
  if (row.first_ink > row.last_ink) return;
  const std::int64_t first = p.x + row.start_x + row.first_ink;
  const std::int64_t lo = std::max<std::int64_t>(first, 0);
  const std::int64_t hi = std::min<std::int64_t>(p.x + row.start_x + row.last_ink, p.dst_width - 1);
  if (lo > hi) return;
  // Over black the ink is one value, and when that value is black itself
  // (black ink, or ink too faint to show) nothing there changes at all, so
  // nothing is painted or noted; where something lies below, the ink is
  // blended with it.
  const std::uint8_t* mask = p.turn->Mask(row);
  const Span below = NotBlack(p, row_y, lo, hi);
  const bool black_on_black = p.black_known && p.ink_on_black == 0;
  Span painted = black_on_black ? below : Span{static_cast<int>(lo), static_cast<int>(hi + 1)};
  if (painted.Empty()) return;
  if (p.drawn != nullptr) p.drawn->AddSpan(static_cast<int>(row_y), painted.left, painted.right);
  const auto on_black = [&](std::int64_t from, std::int64_t to) {
    if (from < to && !black_on_black) {
      p.ink_on_black_run(dst_row + from * p.bytes, to - from, mask, from - first, p.ink_on_black,
                         p.walk.rule);
    }
  };
  if (below.Empty()) {
    on_black(lo, hi + 1);
    return;
  }
  on_black(lo, below.left);
  p.ink_run(dst_row + below.left * p.bytes, below.Width(), mask, below.left - first, p.ink,
            p.walk.rule);
  on_black(below.right, hi + 1);
}

// Learns a row never seen before whole: the walk the row takes when nothing
// cuts it, from the draw's unclipped left edge on, however much of it lands
// on the surface. (u, v) is the row's source point at column g.min_x. A row
// whose walk ends where a coordinate that stands still runs out (after as
// many pixels as it has 1/65536ths left, which depends on where the walk
// starts) or that is too long to keep is left unknown.
void LearnWholeRow(const TurnedPainter& p, const TurnedRows& g, TurnRow& row, WideFixed u,
                   WideFixed v) {
  const WideFixed du = g.du;
  const WideFixed dv = g.dv;
  const WideFixed back = g.min_x - g.box_left;
  const WideFixed u0 = u - back * du;
  const WideFixed v0 = v - back * dv;
  const WideFixed skip =
      std::max(EntrySkip<WideFixed>(u0, du, g.ls, g.rs), EntrySkip<WideFixed>(v0, dv, g.ts, g.bs));
  const WideFixed um = u0 + skip * du;
  const WideFixed vm = v0 + skip * dv;
  const WideFixed start_x = g.box_left + skip - p.x;
  if (start_x <= TurnRow::kNotWhole || start_x > INT16_MAX) return;
  const bool outside =
      (du == 0 && (um < g.ls || um >= g.rs)) || (dv == 0 && (vm < g.ts || vm >= g.bs));
  const WideFixed steps_u = StepsLeft<WideFixed>(um, du, g.ls, g.rs);
  const WideFixed steps_v = StepsLeft<WideFixed>(vm, dv, g.ts, g.bs);
  const WideFixed count = std::min(steps_u, steps_v);
  if (outside || count < 1) {
    // No pixel of the row lands in the picture, wherever the draw stands.
    row.count = 0;
    row.first_ink = 0;
    row.last_ink = -1;
    row.start_x = static_cast<std::int16_t>(start_x);
    return;
  }
  if ((du == 0 && count == steps_u) || (dv == 0 && count == steps_v)) return;
  if (count > TurnRow::kMaxPixels) return;
  LearnRowOfFormat(p, row, static_cast<Fixed>(um), static_cast<Fixed>(vm),
                   static_cast<std::int64_t>(count));
  if (row.count == TurnRow::kNoRoom) return;
  row.start_x = static_cast<std::int16_t>(start_x);
}

// The rows of DrawTurnedRows, with the walk's coordinates held in Acc.
template <typename Acc>
void DrawRowsWith(const SurfaceView& dst, const TurnedRows& g, Acc u, Acc v,
                  const TurnedPainter& painter) {
  const int bytes = dst.format->bytes_per_pixel;
  const Acc du = g.du;
  const Acc dv = g.dv;
  const Acc room = g.dst_width - g.min_x;  // pixels from min_x to the right edge
  // Rows kept whole are painted from their masks, which needs one ink value.
  const bool whole_rows = painter.record_walk && painter.ink_run != nullptr;
  // Rows are remembered one after another: the records a few rows on are
  // fetched while this one is painted.
  constexpr std::int64_t kRowsAhead = 4;
  for (std::int64_t row = g.first_row; row < g.end_row; ++row, u -= g.bu, v += g.cv) {
    if (whole_rows) {
      if (const TurnRow* ahead = painter.turn->Row(row + kRowsAhead - painter.y)) {
        __builtin_prefetch(ahead);
        __builtin_prefetch(painter.turn->Mask(*ahead));
      }
      TurnRow* kept = painter.turn->Row(row - painter.y);
      if (kept != nullptr && kept->count == TurnRow::kUnknown) {
        LearnWholeRow(painter, g, *kept, u, v);
      }
      if (kept != nullptr && kept->Whole()) {
        PaintWholeRow(painter, row, RowPointer(dst, row), *kept);
        continue;
      }
    }
    const Acc skip = std::max(EntrySkip<Acc>(u, du, g.ls, g.rs), EntrySkip<Acc>(v, dv, g.ts, g.bs));
    if (skip >= room) continue;
    const Acc um = u + skip * du;
    const Acc vm = v + skip * dv;
    // A coordinate that does not move along the row is the same for all of its
    // pixels; outside the pattern it rules the whole row out.
    if (du == 0 && (um < g.ls || um >= g.rs)) continue;
    if (dv == 0 && (vm < g.ts || vm >= g.bs)) continue;
    const Acc count = std::min(
        {StepsLeft<Acc>(um, du, g.ls, g.rs), StepsLeft<Acc>(vm, dv, g.ts, g.bs), room - skip});
    if (count < 1) continue;
    const std::int64_t x = g.min_x + static_cast<std::int64_t>(skip);
    PaintTurnedRow(painter, row, x, RowPointer(dst, row) + static_cast<std::ptrdiff_t>(x) * bytes,
                   static_cast<std::int64_t>(count), static_cast<Fixed>(um),
                   static_cast<Fixed>(vm));
  }
}

WideFixed WideAbs(WideFixed x) {
  return x < 0 ? -x : x;
}

}  // namespace

void LearnTurn(const TurnedRows& g, WideFixed u0, WideFixed v0, const TurnedPainter& painter) {
  TurnRecord& turn = *painter.turn;
  // Rows are kept whole only when they can be painted from their masks alone.
  if (painter.record_walk && painter.ink_run != nullptr) {
    WideFixed u = u0;
    WideFixed v = v0;
    for (std::int64_t row = g.first_row; row < g.end_row; ++row, u -= g.bu, v += g.cv) {
      TurnRow* kept = turn.Row(row - painter.y);
      if (kept != nullptr && kept->count == TurnRow::kUnknown)
        LearnWholeRow(painter, g, *kept, u, v);
    }
  }
  turn.Settle();
}

void DrawTurnedRows(const SurfaceView& dst, const TurnedRows& g, WideFixed u0, WideFixed v0,
                    const TurnedPainter& painter) {
  const WideFixed last_row = g.end_row - 1 - g.first_row;
  const WideFixed u_last = u0 - last_row * g.bu;
  const WideFixed v_last = v0 + last_row * g.cv;
  const bool narrow =
      std::max({std::abs(g.du), std::abs(g.dv), std::abs(g.bu), std::abs(g.cv)}) <=
          kNarrowStepLimit &&
      std::max({WideAbs(u0), WideAbs(v0), WideAbs(u_last), WideAbs(v_last)}) <= kNarrowStartLimit;
  if (narrow) {
    DrawRowsWith<std::int64_t>(dst, g, static_cast<std::int64_t>(u0), static_cast<std::int64_t>(v0),
                               painter);
  } else {
    DrawRowsWith<WideFixed>(dst, g, u0, v0, painter);
  }
}

}  // namespace abc::scene::detail

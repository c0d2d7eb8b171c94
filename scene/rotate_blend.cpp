#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "scene/draw_ops.h"
#include "scene/fixed_point.h"
#include "scene/pixel_rules.h"
#include "scene/prepared_draw.h"
#include "scene/rounding.h"
#include "scene/turn_cache.h"
#include "scene/turn_table.h"
#include "scene/turned_rows.h"

namespace abc::scene {

using detail::BlendOverBlack;
using detail::DrawTurnedRows;
using detail::PatternBox;
using detail::Prepare;
using detail::Prepared;
using detail::TurnedPainter;
using detail::TurnedRows;
using detail::WideFixed;

namespace {

// trunc(value * 65536) for a table value in [-1, 1]; the product is exact.
Fixed FixedFromTurn(double value) {
  return Trunc(static_cast<long double>(value) * kFixedOne);
}

// -angle without overflow at the 32-bit minimum; only the low 8 bits matter.
std::int32_t NegatedAngle(std::int32_t angle) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(angle));
}

// A rectangle in 64-bit coordinates, right and bottom exclusive.
struct Rect64 {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;
  std::int64_t bottom = 0;
};

// Bounding box of the four turned corners from the draw's (x, y), in
// extended precision: each corner relative to the pivot is truncated to whole
// pixels, turned, and the turned offset truncated again (before (x, y) is
// added, which makes the box the same wherever the draw lands).
TurnBox TurnedBox(std::int32_t width, std::int32_t height, double pivot_x, double pivot_y,
                  std::int32_t angle) {
  const long double cos_a = TurnCos(angle);
  const long double sin_a = TurnSin(angle);
  const long double pivot_dx = static_cast<long double>(width) * pivot_x;
  const long double pivot_dy = static_cast<long double>(height) * pivot_y;
  const std::int32_t corner_x[] = {0, width, 0, width};
  const std::int32_t corner_y[] = {0, 0, height, height};
  TurnBox box;
  for (int i = 0; i < 4; ++i) {
    const long double px = std::trunc(corner_x[i] - pivot_dx);
    const long double py = std::trunc(corner_y[i] - pivot_dy);
    const auto cx = static_cast<std::int64_t>(std::trunc(px * cos_a - py * sin_a));
    const auto cy = static_cast<std::int64_t>(std::trunc(px * sin_a + py * cos_a));
    box.left = i == 0 ? cx : std::min(box.left, cx);
    box.right = i == 0 ? cx : std::max(box.right, cx);
    box.top = i == 0 ? cy : std::min(box.top, cy);
    box.bottom = i == 0 ? cy : std::max(box.bottom, cy);
  }
  return box;
}

}  // namespace

void RotateBlend(const SurfaceView& dst, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, const Pattern& src, double pivot_x, double pivot_y,
                 std::int32_t angle, std::int32_t alpha, const DrawNotes& notes) {
  if (width == 0 || height == 0) return;
  if (!std::isfinite(pivot_x) || !std::isfinite(pivot_y) ||
      std::fabs(pivot_x) > kMaxPivotFraction || std::fabs(pivot_y) > kMaxPivotFraction) {
    return;
  }
  // A draw at opacity 0 or less paints nothing, but is prepared like one at 1
  // so that its turn is remembered (see below) before it returns.
  const Prepared p = Prepare(dst, src, std::max(alpha, 1));
  if (!p.drawable) return;

  // Bounding box of the four turned corners, from the cache when it keeps it.
  TurnBox offsets;
  const TurnBox* kept =
      p.turn_cache != nullptr ? p.turn_cache->Box(angle, width, height, pivot_x, pivot_y) : nullptr;
  if (kept != nullptr) {
    offsets = *kept;
  } else {
    offsets = TurnedBox(width, height, pivot_x, pivot_y, angle);
    if (p.turn_cache != nullptr)
      p.turn_cache->KeepBox(angle, width, height, pivot_x, pivot_y, offsets);
  }
  std::int64_t min_x = offsets.left + x;
  std::int64_t min_y = offsets.top + y;
  std::int64_t max_x = offsets.right + x;
  std::int64_t max_y = offsets.bottom + y;
  // The maxima are exclusive; the turn cache keeps this unclipped box.
  const Rect64 box{min_x, min_y, max_x, max_y};

  // Inverse steps: destination pixels back to pattern texels, turning by
  // -angle and scaling by pattern size over drawn size. Products are exact in
  // 64 bits; the divisions truncate toward zero.
  const std::int32_t back = NegatedAngle(angle);
  const Fixed c = FixedFromTurn(TurnCos(back));
  const Fixed s = FixedFromTurn(TurnSin(back));
  const PatternBox& b = p.box;
  TurnedRows g;
  g.du = b.sw * c / width;
  g.dv = b.sh * s / height;
  g.bu = b.sw * s / width;
  g.cv = b.sh * c / height;
  g.ls = FixedFromInt(b.sx);
  g.rs = FixedFromInt(b.sx + b.sw);
  g.ts = FixedFromInt(b.sy);
  g.bs = FixedFromInt(b.sy + b.sh);

  // Source point of a pixel dx right of and dy below the draw's (x, y). The
  // pivot terms are truncated to whole 1/65536ths; |sw * pivot * 65536| < 2^59
  // by the pivot limit.
  const auto pivot_fixed = [](std::int64_t size, double fraction) {
    return static_cast<Fixed>(std::trunc(static_cast<long double>(size) * fraction * kFixedOne));
  };
  const auto source_u = [&](WideFixed dx, WideFixed dy) {
    return pivot_fixed(b.sw, pivot_x) + dx * g.du - dy * g.bu + g.ls;
  };
  const auto source_v = [&](WideFixed dx, WideFixed dy) {
    return pivot_fixed(b.sh, pivot_y) + dx * g.dv + dy * g.cv + g.ts;
  };

  // The turn's record is made even when the draw paints nothing or nothing
  // of it lands on the surface, so that the memory for every turn is taken
  // during the first whole turn and never after.
  const TurnWalk walk{g.du,
                      g.dv,
                      g.bu,
                      g.cv,
                      source_u(box.left - x, box.top - y),
                      source_v(box.left - x, box.top - y),
                      box.left - x,
                      box.top - y};
  TurnRecord* const turn = p.turn_cache == nullptr
                               ? nullptr
                               : p.turn_cache->Record(angle, walk, box.top - y,
                                                      box.bottom - box.top, box.right - box.left);

  TurnedPainter painter;
  painter.walk.pixels = src.surface.pixels;
  painter.walk.pitch = src.surface.pitch;
  painter.walk.du = g.du;
  painter.walk.dv = g.dv;
  painter.walk.rule = p.rule;
  painter.span = p.spans.rotate;
  painter.bytes = dst.format->bytes_per_pixel;
  painter.colour_mask = dst.format->ColourMask();
  painter.drawn = notes.drawn;
  painter.black_known = notes.black_known;
  painter.not_black = notes.not_black;
  painter.dst_width = dst.width;
  std::optional<std::uint32_t> ink;
  if (turn != nullptr) {
    painter.x = x;
    painter.y = y;
    painter.turn = turn;
    painter.record_walk = turn->Walk() == walk;
    ink = p.turn_cache->UniformInk();
    if (ink.has_value()) {
      painter.ink = *ink;
      painter.ink_run = p.spans.ink_run;
      painter.ink_on_black_run = p.spans.ink_on_black;
    }
  }
  // A turn seen for the first time is learnt whole, all of its rows wherever
  // they land, whether or not the draw paints anything.
  if (turn != nullptr && !turn->Settled()) {
    TurnedRows whole = g;
    whole.first_row = box.top;
    whole.end_row = box.bottom;
    whole.min_x = box.left;
    whole.box_left = box.left;
    whole.dst_width = dst.width;
    detail::LearnTurn(whole, source_u(box.left - x, box.top - y),
                      source_v(box.left - x, box.top - y), painter);
  }
  if (alpha <= 0) return;
  if (ink.has_value()) {
    painter.ink_on_black =
        alpha >= kOpaqueAlpha
            ? *ink
            : BlendOverBlack(dst.format->id, *ink, static_cast<std::uint32_t>(alpha));
  }

  // Clipping to the surface happens here, once.
  min_x = std::max<std::int64_t>(min_x, 0);
  min_y = std::max<std::int64_t>(min_y, 0);
  max_x = std::min<std::int64_t>(max_x, dst.width);
  max_y = std::min<std::int64_t>(max_y, dst.height);
  if (max_x - min_x <= 0 || max_y - min_y <= 0) return;
  g.first_row = min_y;
  g.end_row = max_y;
  g.min_x = min_x;
  g.box_left = box.left;
  g.dst_width = dst.width;

  // Source point of the clipped box's top-left pixel.
  const WideFixed u0 = source_u(min_x - x, min_y - std::int64_t{y});
  const WideFixed v0 = source_v(min_x - x, min_y - std::int64_t{y});

  DrawTurnedRows(dst, g, u0, v0, painter);
}

}  // namespace abc::scene

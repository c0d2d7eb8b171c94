#include "scene/draw_ops.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "scene/fixed_point.h"
#include "scene/turn_table.h"

namespace abc::scene {
namespace {

// Row bookkeeping of the turned draw for extreme arguments (coordinates near
// the 32-bit limits, huge sizes) needs more than 64 bits; ordinary draws run
// the same code on 64-bit integers (see kNarrowStepLimit).
__extension__ typedef __int128 WideFixed;

enum class DrawMode : std::uint8_t { kOpaque, kBlend };
enum class KeyMode : std::uint8_t { kNone, kColourKey };

constexpr int kBlendShift = 8;

// The pixel formats as compile-time constants, so that a span routine made
// for one format has every mask and shift of its channels folded in.
template <PixelFormatId kId>
constexpr const PixelFormat& kFormatOf = kId == PixelFormatId::kXrgb8888 ? kXrgb8888
                                         : kId == PixelFormatId::kRgb888 ? kRgb888
                                         : kId == PixelFormatId::kRgb565 ? kRgb565
                                                                         : kRgb555;

// What the per-pixel rule needs besides the format, gathered once per draw.
struct TexelRule {
  std::uint32_t masked_key = 0;  // the colour key with only the colour bits
  std::uint32_t alpha = 0;       // 1 to 254; used by blends only
};

// The blend works on the three widened 8-bit channels at once, each in its
// own 16-bit lane of a 64-bit word: red in bits 32 to 47, green in 16 to 31,
// blue in 0 to 15. A lane never carries into the next one, since the largest
// sum it takes, 255 * a + 255 * (255 - a) + 255, is 65280.
constexpr int kRedLane = 32;
constexpr int kGreenLane = 16;
constexpr int kBlueLane = 0;
constexpr std::uint64_t kLaneByte = 0xFF;

template <ChannelLayout kChannel, int kLane>
inline std::uint64_t WidenToLane(std::uint32_t raw) {
  return std::uint64_t{WidenChannel(kChannel, raw)} << kLane;
}

template <ChannelLayout kChannel, int kLane>
inline std::uint32_t NarrowFromLane(std::uint64_t lanes) {
  // The lane holds a 16-bit sum; its top byte is the channel's 8-bit result,
  // that is the sum shifted right by 8 (a floor, the sum being at least 0).
  const auto value8 = static_cast<std::uint32_t>((lanes >> (kLane + kBlendShift)) & kLaneByte);
  return NarrowChannel(kChannel, value8);
}

template <PixelFormatId kId>
inline std::uint64_t WidenToLanes(std::uint32_t raw) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  return WidenToLane<f.red, kRedLane>(raw) | WidenToLane<f.green, kGreenLane>(raw) |
         WidenToLane<f.blue, kBlueLane>(raw);
}

template <PixelFormatId kId>
inline std::uint32_t Blend(std::uint32_t src, std::uint32_t dst, std::uint32_t alpha) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  const std::uint64_t s = WidenToLanes<kId>(src);
  const std::uint64_t d = WidenToLanes<kId>(dst);
  // Red and green: (s * a + d * (255 - a)) >> 8. Blue: d + floor((s - d) * a /
  // 256); adding d * 256 inside the floor is exact and makes the sum
  // non-negative, so it is (s * a + d * (256 - a)) >> 8, formed here as the
  // red and green sum plus one more d in the blue lane. The weights of red
  // and green add up to 255, so full white over full white gives 254, not 255.
  const std::uint64_t sums =
      s * alpha + d * (kOpaqueAlpha - alpha) + (d & (kLaneByte << kBlueLane));
  // Bits of no channel are not carried over: the result has them 0.
  return NarrowFromLane<f.red, kRedLane>(sums) | NarrowFromLane<f.green, kGreenLane>(sums) |
         NarrowFromLane<f.blue, kBlueLane>(sums);
}

template <PixelFormatId kId, DrawMode kMode, KeyMode kKey>
inline void PutTexel(std::uint8_t* dst, std::uint32_t texel, const TexelRule& rule) {
  constexpr const PixelFormat& f = kFormatOf<kId>;
  constexpr int kBytes = f.bytes_per_pixel;
  if constexpr (kKey == KeyMode::kColourKey) {
    if ((texel & f.ColourMask()) == rule.masked_key) return;
  }
  if constexpr (kMode == DrawMode::kOpaque) {
    StorePixel<kBytes>(dst, texel);
  } else {
    StorePixel<kBytes>(dst, Blend<kId>(texel, LoadPixel<kBytes>(dst), rule.alpha));
  }
}

// Where the turned draw reads its texels: the whole picture surface, since the
// 16.16 source coordinates already include the pattern's origin.
struct TexelSource {
  const std::uint8_t* pixels = nullptr;
  std::ptrdiff_t pitch = 0;
};

using StretchSpanFn = void (*)(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src_row,
                               Fixed u, Fixed du, const TexelRule& rule);
using RotateSpanFn = void (*)(std::uint8_t* dst, std::int64_t count, const TexelSource& src,
                              Fixed u, Fixed v, Fixed du, Fixed dv, const TexelRule& rule);

// The inner loops. The caller has clipped: every pixel of a span lies on the
// destination and every texel it reads inside the pattern. The rule and the
// source are copied into locals first: the stores to the destination go
// through byte pointers, which could alias them, and would otherwise make
// the compiler read them again for every pixel.
template <PixelFormatId kId, DrawMode kMode, KeyMode kKey>
struct Spans {
  static constexpr int kBytes = kFormatOf<kId>.bytes_per_pixel;

  static void Stretch(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src_row, Fixed u,
                      Fixed du, const TexelRule& rule_in) {
    const TexelRule rule = rule_in;
    for (std::int64_t k = 0; k < count; ++k, dst += kBytes, u += du) {
      PutTexel<kId, kMode, kKey>(dst, LoadPixel<kBytes>(src_row + FixedFloor(u) * kBytes), rule);
    }
  }

  static void Rotate(std::uint8_t* dst, std::int64_t count, const TexelSource& src_in, Fixed u,
                     Fixed v, Fixed du, Fixed dv, const TexelRule& rule_in) {
    const TexelRule rule = rule_in;
    const std::uint8_t* const pixels = src_in.pixels;
    const std::ptrdiff_t pitch = src_in.pitch;
    for (std::int64_t k = 0; k < count; ++k, dst += kBytes, u += du, v += dv) {
      const std::uint8_t* texel = pixels + FixedFloor(v) * pitch + FixedFloor(u) * kBytes;
      PutTexel<kId, kMode, kKey>(dst, LoadPixel<kBytes>(texel), rule);
    }
  }
};

struct SpanSet {
  StretchSpanFn stretch = nullptr;
  RotateSpanFn rotate = nullptr;
};

template <PixelFormatId kId, DrawMode kMode, KeyMode kKey>
constexpr SpanSet SpansFor() {
  return SpanSet{&Spans<kId, kMode, kKey>::Stretch, &Spans<kId, kMode, kKey>::Rotate};
}

template <PixelFormatId kId>
constexpr SpanSet SpansFor(DrawMode mode, KeyMode key) {
  if (mode == DrawMode::kOpaque) {
    return key == KeyMode::kNone ? SpansFor<kId, DrawMode::kOpaque, KeyMode::kNone>()
                                 : SpansFor<kId, DrawMode::kOpaque, KeyMode::kColourKey>();
  }
  return key == KeyMode::kNone ? SpansFor<kId, DrawMode::kBlend, KeyMode::kNone>()
                               : SpansFor<kId, DrawMode::kBlend, KeyMode::kColourKey>();
}

constexpr int kBytes32 = 4;
constexpr int kBytes24 = 3;
constexpr int kBytes16 = 2;

SpanSet PickSpans(PixelFormatId format, DrawMode mode, KeyMode key) {
  switch (format) {
    case PixelFormatId::kXrgb8888:
      return SpansFor<PixelFormatId::kXrgb8888>(mode, key);
    case PixelFormatId::kRgb888:
      return SpansFor<PixelFormatId::kRgb888>(mode, key);
    case PixelFormatId::kRgb565:
      return SpansFor<PixelFormatId::kRgb565>(mode, key);
    case PixelFormatId::kRgb555:
      break;
  }
  return SpansFor<PixelFormatId::kRgb555>(mode, key);
}

std::uint8_t* RowPointer(const SurfaceView& s, std::int64_t y) {
  return s.pixels + static_cast<std::ptrdiff_t>(y) * s.pitch;
}

// The pattern's rectangle, widened to 64 bits.
struct PatternBox {
  std::int64_t sx = 0;
  std::int64_t sy = 0;
  std::int64_t sw = 0;
  std::int64_t sh = 0;
};

// What both draws settle before touching a pixel.
struct Prepared {
  bool drawable = false;
  PatternBox box;
  TexelRule rule;
  SpanSet spans;
};

Prepared Prepare(const SurfaceView& dst, const Pattern& src, std::int32_t alpha) {
  Prepared p;
  if (alpha <= 0 || dst.Empty() || src.surface.Empty()) return p;
  // The spans read texels with the destination's byte width.
  if (src.surface.format->id != dst.format->id) return p;
  const Rect& r = src.rect;
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
      r.right > src.surface.width || r.bottom > src.surface.height) {
    return p;
  }
  p.box = PatternBox{r.left, r.top, std::int64_t{r.right} - r.left, std::int64_t{r.bottom} - r.top};
  const PixelFormat& f = *dst.format;
  p.rule.masked_key = src.color_key & f.ColourMask();
  const DrawMode mode = alpha >= kOpaqueAlpha ? DrawMode::kOpaque : DrawMode::kBlend;
  if (mode == DrawMode::kBlend) p.rule.alpha = static_cast<std::uint32_t>(alpha);
  const KeyMode key = src.transparent ? KeyMode::kColourKey : KeyMode::kNone;
  p.spans = PickSpans(f.id, mode, key);
  p.drawable = true;
  return p;
}

template <int kBytes>
void FillRows(const SurfaceView& dst, std::uint32_t raw) {
  std::uint8_t* first = RowPointer(dst, 0);
  for (int x = 0; x < dst.width; ++x) StorePixel<kBytes>(first + x * kBytes, raw);
  const std::size_t row_bytes = static_cast<std::size_t>(dst.width) * kBytes;
  for (int y = 1; y < dst.height; ++y) std::memcpy(RowPointer(dst, y), first, row_bytes);
}

// trunc(value * 65536) for a table value in [-1, 1]; the product is exact.
Fixed FixedFromTurn(double value) {
  return static_cast<Fixed>(std::trunc(static_cast<long double>(value) * kFixedOne));
}

// -angle without overflow at the 32-bit minimum; only the low 8 bits matter.
std::int32_t NegatedAngle(std::int32_t angle) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(angle));
}

// The turned draw's per-row state stays within 64 bits when no step exceeds
// 2^30 and no row start exceeds 2^60 in magnitude: a skip is only taken when
// it is shorter than the surface (below 2^31 pixels), so a skip times a step
// stays below 2^61. Ordinary draws are far inside these bounds.
constexpr Fixed kNarrowStepLimit = Fixed{1} << 30;
constexpr Fixed kNarrowStartLimit = Fixed{1} << 60;

// The turned draw after clipping: rows first_row to end_row - 1, each starting
// at column min_x; the row's source start (u, v) moves by (-bu, +cv) per row
// and by (du, dv) per pixel; the pattern covers [ls, rs) x [ts, bs).
struct TurnedRows {
  std::int64_t first_row = 0;
  std::int64_t end_row = 0;
  std::int64_t min_x = 0;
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

template <typename Acc>
void DrawTurnedRows(const SurfaceView& dst, const TurnedRows& g, Acc u, Acc v,
                    const TexelSource& source, RotateSpanFn span, const TexelRule& rule) {
  const int bytes = dst.format->bytes_per_pixel;
  const Acc du = g.du;
  const Acc dv = g.dv;
  const Acc room = g.dst_width - g.min_x;  // pixels from min_x to the right edge
  for (std::int64_t row = g.first_row; row < g.end_row; ++row, u -= g.bu, v += g.cv) {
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
    span(RowPointer(dst, row) + static_cast<std::ptrdiff_t>(g.min_x + skip) * bytes,
         static_cast<std::int64_t>(count), source, static_cast<Fixed>(um), static_cast<Fixed>(vm),
         g.du, g.dv, rule);
  }
}

WideFixed WideAbs(WideFixed x) {
  return x < 0 ? -x : x;
}

}  // namespace

void FillSurface(const SurfaceView& dst, std::uint32_t raw) {
  if (dst.Empty()) return;
  switch (dst.format->bytes_per_pixel) {
    case kBytes32:
      FillRows<kBytes32>(dst, raw);
      break;
    case kBytes24:
      FillRows<kBytes24>(dst, raw);
      break;
    default:
      FillRows<kBytes16>(dst, raw);
      break;
  }
}

void StretchBlend(const SurfaceView& dst, const Rect& dst_rect, const Pattern& src,
                  std::int32_t alpha) {
  const Prepared p = Prepare(dst, src, alpha);
  if (!p.drawable || dst_rect.Empty()) return;
  const std::int64_t left = dst_rect.left;
  const std::int64_t top = dst_rect.top;
  const std::int64_t width = std::int64_t{dst_rect.right} - left;
  const std::int64_t height = std::int64_t{dst_rect.bottom} - top;
  // Steps truncate, so i * fx stays below sw * 65536 for every i < width: a
  // row never reads past the pattern.
  const Fixed fx = FixedRatio(p.box.sw, width);
  const Fixed fy = FixedRatio(p.box.sh, height);

  // i and j count from the unclipped corner; clipping only narrows their ranges.
  const std::int64_t i_begin = std::max<std::int64_t>(0, -left);
  const std::int64_t i_end = std::min<std::int64_t>(width, dst.width - left);
  const std::int64_t j_begin = std::max<std::int64_t>(0, -top);
  const std::int64_t j_end = std::min<std::int64_t>(height, dst.height - top);
  if (i_begin >= i_end || j_begin >= j_end) return;

  const int bytes = dst.format->bytes_per_pixel;
  const std::ptrdiff_t dst_offset = static_cast<std::ptrdiff_t>(left + i_begin) * bytes;
  const std::ptrdiff_t src_offset = static_cast<std::ptrdiff_t>(p.box.sx) * bytes;
  const Fixed u_begin = i_begin * fx;
  for (std::int64_t j = j_begin; j < j_end; ++j) {
    const std::uint8_t* src_row =
        RowPointer(src.surface, p.box.sy + FixedFloor(j * fy)) + src_offset;
    p.spans.stretch(RowPointer(dst, top + j) + dst_offset, i_end - i_begin, src_row, u_begin, fx,
                    p.rule);
  }
}

void RotateBlend(const SurfaceView& dst, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, const Pattern& src, double pivot_x, double pivot_y,
                 std::int32_t angle, std::int32_t alpha) {
  if (width == 0 || height == 0) return;
  if (!std::isfinite(pivot_x) || !std::isfinite(pivot_y) ||
      std::fabs(pivot_x) > kMaxPivotFraction || std::fabs(pivot_y) > kMaxPivotFraction) {
    return;
  }
  const Prepared p = Prepare(dst, src, alpha);
  if (!p.drawable) return;

  // Bounding box of the four turned corners, in extended precision: each
  // corner relative to the pivot is truncated to whole pixels, turned, and the
  // turned offset truncated again before (x, y) is added.
  const long double cos_a = TurnCos(angle);
  const long double sin_a = TurnSin(angle);
  const long double pivot_dx = static_cast<long double>(width) * pivot_x;
  const long double pivot_dy = static_cast<long double>(height) * pivot_y;
  const std::int32_t corner_x[] = {0, width, 0, width};
  const std::int32_t corner_y[] = {0, 0, height, height};
  std::int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (int i = 0; i < 4; ++i) {
    const long double px = std::trunc(corner_x[i] - pivot_dx);
    const long double py = std::trunc(corner_y[i] - pivot_dy);
    const std::int64_t cx = static_cast<std::int64_t>(std::trunc(px * cos_a - py * sin_a)) + x;
    const std::int64_t cy = static_cast<std::int64_t>(std::trunc(px * sin_a + py * cos_a)) + y;
    min_x = i == 0 ? cx : std::min(min_x, cx);
    max_x = i == 0 ? cx : std::max(max_x, cx);
    min_y = i == 0 ? cy : std::min(min_y, cy);
    max_y = i == 0 ? cy : std::max(max_y, cy);
  }
  // The maxima are exclusive. Clipping to the surface happens here, once.
  min_x = std::max<std::int64_t>(min_x, 0);
  min_y = std::max<std::int64_t>(min_y, 0);
  max_x = std::min<std::int64_t>(max_x, dst.width);
  max_y = std::min<std::int64_t>(max_y, dst.height);
  if (max_x - min_x <= 0 || max_y - min_y <= 0) return;

  // Inverse steps: destination pixels back to pattern texels, turning by
  // -angle and scaling by pattern size over drawn size. Products are exact in
  // 64 bits; the divisions truncate toward zero.
  const std::int32_t back = NegatedAngle(angle);
  const Fixed c = FixedFromTurn(TurnCos(back));
  const Fixed s = FixedFromTurn(TurnSin(back));
  const PatternBox& b = p.box;
  TurnedRows g;
  g.first_row = min_y;
  g.end_row = max_y;
  g.min_x = min_x;
  g.dst_width = dst.width;
  g.du = b.sw * c / width;
  g.dv = b.sh * s / height;
  g.bu = b.sw * s / width;
  g.cv = b.sh * c / height;
  g.ls = FixedFromInt(b.sx);
  g.rs = FixedFromInt(b.sx + b.sw);
  g.ts = FixedFromInt(b.sy);
  g.bs = FixedFromInt(b.sy + b.sh);

  // Source point of the box's top-left pixel. The pivot terms are truncated
  // to whole 1/65536ths; |sw * pivot * 65536| < 2^59 by the pivot limit.
  const auto pivot_fixed = [](std::int64_t size, double fraction) {
    return static_cast<Fixed>(std::trunc(static_cast<long double>(size) * fraction * kFixedOne));
  };
  const WideFixed dx = min_x - x;
  const WideFixed dy = std::int64_t{y} - min_y;
  const WideFixed u0 = pivot_fixed(b.sw, pivot_x) + dx * g.du + dy * g.bu + g.ls;
  const WideFixed v0 = pivot_fixed(b.sh, pivot_y) + dx * g.dv - dy * g.cv + g.ts;

  const TexelSource source{src.surface.pixels, src.surface.pitch};
  const WideFixed last_row = max_y - 1 - min_y;
  const WideFixed u_last = u0 - last_row * g.bu;
  const WideFixed v_last = v0 + last_row * g.cv;
  const bool narrow =
      std::max({std::abs(g.du), std::abs(g.dv), std::abs(g.bu), std::abs(g.cv)}) <=
          kNarrowStepLimit &&
      std::max({WideAbs(u0), WideAbs(v0), WideAbs(u_last), WideAbs(v_last)}) <= kNarrowStartLimit;
  if (narrow) {
    DrawTurnedRows<std::int64_t>(dst, g, static_cast<std::int64_t>(u0),
                                 static_cast<std::int64_t>(v0), source, p.spans.rotate, p.rule);
  } else {
    DrawTurnedRows<WideFixed>(dst, g, u0, v0, source, p.spans.rotate, p.rule);
  }
}

}  // namespace abc::scene

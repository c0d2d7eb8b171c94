// The drawing operations of the scene: clearing a surface, and drawing a
// rectangle of a picture surface scaled (StretchBlend) or scaled and turned
// (RotateBlend), with a colour key and an opacity.
//
// All per-pixel work is integer: 16.16 fixed-point coordinates stepped along
// each row, a nearest-texel lookup sampled at the pixel's top-left corner, no
// filtering. Each draw clips once, picks a span routine for the pixel format
// once, and then runs its rows without further checks. Nothing is allocated,
// except by a turned draw whose pattern has a turn cache, the first time it
// sees a turn.
//
// Texel rule, for both draws: when the pattern is transparent, a texel equal to
// the colour key is skipped (the comparison ignores the bits that belong to no
// colour channel, on both sides). Otherwise, at an opacity of 255 or more the
// texel's raw value is written unchanged; at 0 or less nothing is drawn at
// all; at 1 to 254 it is blended channel by channel. Each channel of source and
// destination is widened to 8 bits by moving its bits to the top of the byte,
// combined, and narrowed again by dropping the low bits:
//   red, green: (s * alpha + d * (255 - alpha)) >> 8
//   blue:       d + floor((s - d) * alpha / 256)
// The two forms differ on purpose: the blue one equals
// (s * alpha + d * (256 - alpha)) >> 8. A blend writes the bits of no channel
// (the top byte of xrgb8888, the top bit of rgb555) as 0; an opaque copy keeps
// the texel's.
#pragma once

#include <cstdint>
#include <span>

#include "platform/geometry.h"
#include "platform/region.h"
#include "platform/surface.h"

namespace abc::scene {

class TurnCache;

inline constexpr std::int32_t kOpaqueAlpha = 255;

// A drawing source: a rectangle of a picture surface. The rectangle must lie
// inside its surface and the surface must have the destination's pixel
// format; a pattern that breaks either rule, or is empty, draws nothing.
struct Pattern {
  SurfaceView surface;
  Rect rect;                    // (sx, sy, sx + sw, sy + sh)
  bool transparent = true;      // skip texels equal to color_key
  std::uint32_t color_key = 0;  // raw key in the surface's format
  // The surface's turn cache for color_key, if it has one. It changes no
  // pixel: the turned draw remembers in it where the ink of each row of a turn
  // lies, and ignores a cache made for other pixels or another key.
  TurnCache* turn_cache = nullptr;
};

// Every pixel of `area` (a region of a surface of dst's size) becomes 0.
void ClearArea(const SurfaceView& dst, const Region& area);

// What a draw is told of its destination and notes about it. The regions are
// regions of a surface of the destination's size.
struct DrawNotes {
  // Every pixel the draw may change is added here (a little more, never
  // less), when set.
  Region* drawn = nullptr;
  // When true, every destination pixel outside the regions of `not_black` is
  // black, which lets a draw paint over black without reading what is there.
  bool black_known = false;
  std::span<const Region> not_black;
};

// Draws the pattern scaled into dst_rect (right and bottom exclusive). The
// pixel at column left + i, row top + j takes the texel at
// (sx + (i * fx >> 16), sy + (j * fy >> 16)) with fx = trunc(sw * 65536 / width)
// and fy = trunc(sh * 65536 / height).
void StretchBlend(const SurfaceView& dst, const Rect& dst_rect, const Pattern& src,
                  std::int32_t alpha, const DrawNotes& notes = {});

// Pivot fractions beyond this magnitude are refused (see RotateBlend): it keeps
// every product of the turned draw inside 64 bits.
inline constexpr double kMaxPivotFraction = 4096.0;

// Draws the pattern scaled to width x height and turned clockwise on the
// screen by angle/256 of a full turn about (x, y), which carries the pattern
// point (pivot_x * sw, pivot_y * sh). Pivot fractions that are not finite or
// exceed kMaxPivotFraction in magnitude draw nothing.
//
// The destination's bounding box is the truncated image of the four corners;
// within it each row walks the pattern in 16.16 steps derived from
// c = trunc(cos(-angle) * 65536) and s = trunc(sin(-angle) * 65536). On a row
// the first M pixels are skipped until the walk has entered the pattern on
// both axes, and then O pixels are drawn, O being, for each axis, the whole
// steps left before the pattern's far edge (truncating, so the last texel of a
// row can be left out), and never more than the surface has room for.
void RotateBlend(const SurfaceView& dst, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, const Pattern& src, double pivot_x, double pivot_y,
                 std::int32_t angle, std::int32_t alpha, const DrawNotes& notes = {});

// Rows the turned draw paints from its turn cache run on eight pixels at once
// where the processor has the instructions for it (x86-64 with AVX2), and one
// pixel at a time otherwise; both give the same pixels. Tests and benchmarks
// switch to the portable loop to compare the two.
enum class SpanEngine : std::uint8_t { kBest, kPortable };
void UseSpanEngine(SpanEngine engine);

}  // namespace abc::scene

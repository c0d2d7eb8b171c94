// The checks and choices StretchBlend and RotateBlend share: whether the
// pattern can be drawn at all, its rectangle, the per-pixel rule, the span
// routines, and whether the pattern's turn cache may be used.
#pragma once

#include <cstdint>

#include "platform/surface.h"
#include "scene/draw_ops.h"
#include "scene/pixel_rules.h"
#include "scene/span_set.h"

namespace abc::scene::detail {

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
  TurnCache* turn_cache = nullptr;  // set when it describes the pattern's pixels and key
};

// Nothing is drawable at an opacity of 0 or less, on an empty surface, or
// from a pattern that breaks a rule of Pattern.
Prepared Prepare(const SurfaceView& dst, const Pattern& src, std::int32_t alpha);

}  // namespace abc::scene::detail

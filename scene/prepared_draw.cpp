/*
 * Settles everything a draw needs before a pixel is touched; a failed check returns early with
 * drawable still false, so callers test that flag first.
 */
#include "scene/prepared_draw.h"

#include "platform/pixel_format.h"
#include "scene/turn_cache.h"

namespace abc::scene::detail {

Prepared Prepare(const SurfaceView& dst, const Pattern& src, std::int32_t alpha) {
  Prepared p;
  if (alpha <= 0 || dst.Empty() || src.surface.Empty()) return p;
  // The spans read texels with the destination's byte width.
  if (src.surface.format->id != dst.format->id) return p;
  const Rect& r = src.rect;
  // An empty or overhanging rectangle is refused whole, not clipped, because the spans read texels
  // without bounds checks.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
      r.right > src.surface.width || r.bottom > src.surface.height) {
    return p;
  }
  p.box = PatternBox{r.left, r.top, std::int64_t{r.right} - r.left, std::int64_t{r.bottom} - r.top};
  const PixelFormat& f = *dst.format;
  // PutTexel masks each texel before comparing, so a key with bits outside the colour channels
  // would otherwise never match.
  p.rule.masked_key = src.color_key & f.ColourMask();
  // Opacity 255 and above copies; 254 still blends, which keeps the destination's weight, 255 -
  // alpha, from wrapping below zero.
  const DrawMode mode = alpha >= kOpaqueAlpha ? DrawMode::kOpaque : DrawMode::kBlend;
  if (mode == DrawMode::kBlend) p.rule.alpha = static_cast<std::uint32_t>(alpha);
  const KeyMode key = src.transparent ? KeyMode::kColourKey : KeyMode::kNone;
  p.spans = PickSpans(f.id, mode, key);
  // A missing or mismatched cache does not fail the draw: turn_cache stays null and RotateBlend
  // works out its box itself.
  if (key == KeyMode::kColourKey && src.turn_cache != nullptr &&
      src.turn_cache->Describes(src.surface, src.color_key)) {
    p.turn_cache = src.turn_cache;
  }
  p.drawable = true;
  return p;
}

}  // namespace abc::scene::detail

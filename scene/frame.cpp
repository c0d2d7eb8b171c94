#include "scene/frame.h"

#include <algorithm>

#include "scene/rounding.h"
#include "scene/turn_table.h"

namespace abc::scene {

namespace {

using C = FrameConstants;

// Wrapping 32-bit addition: HomeX and the pen have no bounds, and two's
// complement wrap is the defined behaviour we want rather than overflow.
std::int32_t Add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Steps 3 to 5: the anchor word and the place of its letters.
void PlaceAnchor(SceneState& s, TDXImageList& images) {
  s.CurrentWord = C::kAnchorWord;
  if (!s.Leaving) {
    s.AnchorX = s.HomeX;
  } else if (-images.Items(0).Width() < s.AnchorX) {
    s.AnchorX = Add(s.AnchorX, -C::kSlideStep);
  }
  s.PenY = C::kAnchorTop;
}

// Where the anchor letter of picture `item` goes, at 0.625 of its size:
// products in extended precision, nearest with halves to even, the height
// worked out before the width.
Rect AnchorRect(const SceneState& s, const TPictureCollectionItem& item) {
  const std::int32_t h = Nearest(static_cast<long double>(item.Height()) * C::kAnchorScale);
  const std::int32_t w = Nearest(static_cast<long double>(item.Width()) * C::kAnchorScale);
  return Rect{s.AnchorX, s.PenY, Add(s.AnchorX, w), Add(s.PenY, h)};
}

// The part of the anchor word's letters that lands on the surface.
Rect AnchorArea(SceneState s, TDXImageList& images, const SurfaceView& back) {
  Rect area;
  for (const char letter : s.CurrentWord) {
    const Rect r = AnchorRect(s, images.Items(letter - C::kLetterCodeBase))
                       .Intersect(Rect{0, 0, back.width, back.height});
    if (r.Empty()) continue;
    area = area.Empty() ? r
                        : Rect{std::min(area.left, r.left), std::min(area.top, r.top),
                               std::max(area.right, r.right), std::max(area.bottom, r.bottom)};
  }
  return area;
}

// Whether the anchor's pixels are drawn, or kept as the frame before left them.
enum class AnchorPixels : std::uint8_t { kDraw, kKeep };

// Step 6: each letter of the anchor word, opaque.
void DrawAnchor(SceneState& s, TDXImageList& images, const SurfaceView& back, AnchorPixels pixels,
                Region* drawn) {
  for (const char letter : s.CurrentWord) {
    s.LetterIndex = letter - C::kLetterCodeBase;
    TPictureCollectionItem& item = images.Items(s.LetterIndex);
    const Rect dest = AnchorRect(s, item);
    if (!back.Empty() && pixels == AnchorPixels::kDraw) {
      item.StretchBlend(back, dest, 0, C::kAnchorAlpha, drawn);
    }
  }
}

// Steps 7 and 8: the swirl word, each letter turned about its top-left
// corner, pulsing, placed along a swinging, jittering pen path. Letter i
// notes its pixels in drawn[i] when `drawn` has room for it.
void DrawSwirl(SceneState& s, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random, std::span<Region> drawn) {
  s.CurrentWord = C::kSwirlWord;
  s.PenX = C::kSwirlStartX - random.Random(C::kSwirlStartJitter);
  s.PenY = C::kSwirlStartY - random.Random(C::kSwirlStartJitter);
  std::size_t index = 0;
  for (const char letter : s.CurrentWord) {
    s.LetterIndex = letter - C::kLetterCodeBase;
    TPictureCollectionItem& item = images.Items(s.LetterIndex);
    if (!s.Leaving) {
      // The cosine term first, then the draw; the sum in extended precision,
      // truncated toward zero.
      const long double pulse =
          static_cast<long double>(TurnCos(s.FrameCount)) * C::kPulseAmplitude + C::kPulseCentre -
          C::kPulseOffset;
      s.SwirlAlpha = Trunc(pulse + random.Random(C::kPulseJitter));
    } else if (s.SwirlAlpha > C::kFadeFloor) {
      s.SwirlAlpha = s.SwirlAlpha - 1;
    }
    // The width is worked out before the height.
    const std::int32_t w = Nearest(static_cast<long double>(item.Width()) * C::kSwirlScale);
    const std::int32_t h = Nearest(static_cast<long double>(item.Height()) * C::kSwirlScale);
    if (!back.Empty()) {
      item.RotateBlend(back, s.PenX, s.PenY, w, h, 0, C::kPivotFraction, C::kPivotFraction,
                       s.FrameCount, s.SwirlAlpha, index < drawn.size() ? &drawn[index] : nullptr);
    }
    ++index;
    // Rounded swing first, then the pen, then the jitter draw.
    const std::int32_t swing_x =
        Nearest(static_cast<long double>(TurnSin(s.FrameCount)) * item.Width());
    s.PenX = Add(Add(swing_x, s.PenX), random.Random(C::kPenJitter));
    const std::int32_t swing_y =
        Nearest(static_cast<long double>(TurnCos(s.FrameCount)) * item.Height());
    s.PenY = Add(Add(swing_y, s.PenY), random.Random(C::kPenJitter));
  }
}

// Step 9.
void Advance(SceneState& s) {
  if (!s.Leaving) s.FrameCount = Add(s.FrameCount, 1);
}

// Whether any row of `rect` meets `region`.
bool Meets(const Region& region, const Rect& rect) {
  const int end = std::min(rect.bottom, region.EndRow());
  for (int y = std::max(rect.top, region.FirstRow()); y < end; ++y) {
    const Span span = region.Row(y);
    if (!span.Empty() && span.left < rect.right && rect.left < span.right) return true;
  }
  return false;
}

}  // namespace

void DrawScene(SceneState& s, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random) {
  if (!back.Empty()) FillSurface(back, 0);
  PlaceAnchor(s, images);
  DrawAnchor(s, images, back, AnchorPixels::kDraw, nullptr);
  DrawSwirl(s, images, back, random, {});
  Advance(s);
}

void DrawScene(SceneState& s, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random, FrameAreas& areas) {
  static_assert(FrameAreas::kDraws == 1 + C::kSwirlWord.size());
  if (back.Empty()) {
    DrawScene(s, images, back, random);
    return;
  }
  Region& anchor_drawn = areas.drawn[0];
  const std::span<Region> swirl_drawn(areas.drawn.begin() + 1, areas.drawn.end());
  const Size size{back.width, back.height};
  const bool fresh = !areas.known || anchor_drawn.Extent() != size;
  if (fresh) {
    // Nothing is known of the surface: it is cleared whole, and so changed.
    for (std::size_t i = 0; i < FrameAreas::kDraws; ++i) {
      areas.drawn[i].Resize(size);
      areas.changed[i].Resize(size);
    }
    FillSurface(back, 0);
    areas.changed[0].Fill();
    areas.known = true;
  } else {
    for (std::size_t i = 0; i < FrameAreas::kDraws; ++i) {
      areas.changed[i].Clear();
      areas.changed[i].Add(areas.drawn[i]);
    }
  }

  PlaceAnchor(s, images);
  // An anchor that stands where the frame before drew it, and that nothing
  // cleared below touches, is still on the surface as it was.
  const Rect anchor = AnchorArea(s, images, back);
  bool keep_anchor = !fresh && anchor == areas.anchor;
  for (const Region& region : swirl_drawn) keep_anchor = keep_anchor && !Meets(region, anchor);

  // What was drawn before goes back to black: the only pixels that are not.
  for (Region& region : swirl_drawn) {
    ClearArea(back, region);
    region.Clear();
  }
  if (keep_anchor) {
    areas.changed[0].Clear();
  } else {
    ClearArea(back, anchor_drawn);
    anchor_drawn.Clear();
  }
  DrawAnchor(s, images, back, keep_anchor ? AnchorPixels::kKeep : AnchorPixels::kDraw,
             &anchor_drawn);
  areas.anchor = anchor;
  DrawSwirl(s, images, back, random, swirl_drawn);
  Advance(s);
  for (std::size_t i = keep_anchor ? 1 : 0; i < FrameAreas::kDraws; ++i) {
    areas.changed[i].Add(areas.drawn[i]);
  }
}

bool LeaveComplete(const SceneState& s, TDXImageList& images) {
  return s.AnchorX <= -images.Items(0).Width() && s.SwirlAlpha == C::kFadeFloor;
}

}  // namespace abc::scene

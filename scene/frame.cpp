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

// Step 6: each letter of the anchor word, opaque, on `back`, whose row 0 is
// row `top` of the frame's surface (a band of it, when only some rows of the
// anchor are drawn again).
void DrawAnchor(SceneState& s, TDXImageList& images, const SurfaceView& back, int top,
                Region* drawn) {
  for (const char letter : s.CurrentWord) {
    s.LetterIndex = letter - C::kLetterCodeBase;
    TPictureCollectionItem& item = images.Items(s.LetterIndex);
    const Rect dest = AnchorRect(s, item);
    if (!back.Empty()) {
      const Rect in_band{dest.left, Add(dest.top, -top), dest.right, Add(dest.bottom, -top)};
      item.StretchBlend(back, in_band, 0, C::kAnchorAlpha, DrawNotes{drawn, false, {}});
    }
  }
}

// Steps 7 and 8: the swirl word, each letter turned about its top-left
// corner, pulsing, placed along a swinging, jittering pen path. With areas
// (one region for the anchor, then one for each letter), letter i notes its
// pixels in areas[1 + i] and knows that the surface is black outside the
// regions before it.
void DrawSwirl(SceneState& s, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random, std::span<Region> areas) {
  s.CurrentWord = C::kSwirlWord;
  s.PenX = C::kSwirlStartX - random.Random(C::kSwirlStartJitter);
  s.PenY = C::kSwirlStartY - random.Random(C::kSwirlStartJitter);
  std::size_t index = 1;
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
      DrawNotes notes;
      if (index < areas.size()) notes = DrawNotes{&areas[index], true, areas.first(index)};
      item.RotateBlend(back, s.PenX, s.PenY, w, h, 0, C::kPivotFraction, C::kPivotFraction,
                       s.FrameCount, s.SwirlAlpha, notes);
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

// The rows of `rect` that `region` meets, as a band as wide as `rect`.
Rect RowsMet(const Region& region, const Rect& rect) {
  Rect band;
  const int end = std::min(rect.bottom, region.EndRow());
  for (int y = std::max(rect.top, region.FirstRow()); y < end; ++y) {
    const Span span = region.Row(y);
    if (span.Empty() || span.right <= rect.left || rect.right <= span.left) continue;
    band = band.Empty() ? Rect{rect.left, y, rect.right, y + 1}
                        : Rect{rect.left, band.top, rect.right, y + 1};
  }
  return band;
}

// Rows top .. bottom - 1 of a surface, as a surface of their own.
SurfaceView Rows(const SurfaceView& surface, int top, int bottom) {
  SurfaceView rows = surface;
  rows.pixels = surface.Row(top);
  rows.height = bottom - top;
  return rows;
}

}  // namespace

void DrawScene(SceneState& s, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random) {
  if (!back.Empty()) FillSurface(back, 0);
  PlaceAnchor(s, images);
  DrawAnchor(s, images, back, 0, nullptr);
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
  const Rect anchor = AnchorArea(s, images, back);
  const bool anchor_stays = !fresh && anchor == areas.anchor;
  // An anchor that stays where it stood is still on the surface, but for the
  // rows the letters of the frame before covered, which their clear below
  // blacks out: those rows of it are drawn again, over their old pixels or
  // black, and come out as they were.
  Rect band;
  if (anchor_stays) {
    for (const Region& region : swirl_drawn) {
      const Rect met = RowsMet(region, anchor);
      if (met.Empty()) continue;
      band = band.Empty() ? met
                          : Rect{anchor.left, std::min(band.top, met.top), anchor.right,
                                 std::max(band.bottom, met.bottom)};
    }
  }

  // What was drawn before goes back to black: the only pixels that are not.
  for (Region& region : swirl_drawn) {
    ClearArea(back, region);
    region.Clear();
  }
  if (anchor_stays) {
    areas.changed[0].Clear();
    // The anchor's own pixels do not change; what the letters' clear took
    // from it is in their changed areas.
    const SurfaceView rows = band.Empty() ? SurfaceView{} : Rows(back, band.top, band.bottom);
    DrawAnchor(s, images, rows, band.top, nullptr);
  } else {
    ClearArea(back, anchor_drawn);
    anchor_drawn.Clear();
    DrawAnchor(s, images, back, 0, &anchor_drawn);
    areas.changed[0].Add(anchor_drawn);
  }
  areas.anchor = anchor;
  DrawSwirl(s, images, back, random, areas.drawn);
  Advance(s);
  for (std::size_t i = 1; i < FrameAreas::kDraws; ++i) areas.changed[i].Add(areas.drawn[i]);
}

bool LeaveComplete(const SceneState& s, TDXImageList& images) {
  return s.AnchorX <= -images.Items(0).Width() && s.SwirlAlpha == C::kFadeFloor;
}

}  // namespace abc::scene

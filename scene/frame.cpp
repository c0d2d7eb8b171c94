#include "scene/frame.h"

#include <algorithm>

#include "scene/rounding.h"
#include "scene/turn_table.h"
#include "scene/wrapping.h"

namespace abc::scene {

namespace {

using C = FrameConstants;

// The anchor word and the place of its letters.
void PlaceAnchor(SceneState& s, TDXImageList& images) {
  s.CurrentWord = C::kAnchorWord;
  if (!s.Leaving) {
    s.AnchorX = s.HomeX;
  } else if (-images.Items(0).Width() < s.AnchorX) {
    s.AnchorX = WrappingAdd(s.AnchorX, -C::kSlideStep);
  }
  s.PenY = C::kAnchorTop;
}

// Where the anchor letter of picture `item` goes, at 0.625 of its size:
// products in extended precision, nearest with halves to even, the height
// worked out before the width.
Rect AnchorRect(const SceneState& s, const TPictureCollectionItem& item) {
  const std::int32_t h = Nearest(static_cast<long double>(item.Height()) * C::kAnchorScale);
  const std::int32_t w = Nearest(static_cast<long double>(item.Width()) * C::kAnchorScale);
  return Rect{s.AnchorX, s.PenY, WrappingAdd(s.AnchorX, w), WrappingAdd(s.PenY, h)};
}

// The part of the anchor word's letters that lands on the surface.
Rect AnchorArea(SceneState s, TDXImageList& images, const SurfaceView& back) {
  Rect area;
  for (const char letter : s.CurrentWord) {
    const Rect r = AnchorRect(s, images.Items(letter - C::kLetterCodeBase))
                       .Intersect(Rect{0, 0, back.width, back.height});
    area = area.Union(r);
  }
  return area;
}

// Each letter of the anchor word, opaque, on `back`, whose pixel
// (0, 0) is pixel `origin` of the frame's surface (a part of it, when only
// some pixels of the anchor are drawn again).
void DrawAnchor(SceneState& s, TDXImageList& images, const SurfaceView& back, Point origin,
                Region* drawn) {
  for (const char letter : s.CurrentWord) {
    s.LetterIndex = letter - C::kLetterCodeBase;
    TPictureCollectionItem& item = images.Items(s.LetterIndex);
    const Rect dest = AnchorRect(s, item);
    if (!back.Empty()) {
      const Rect in_part{WrappingAdd(dest.left, -origin.x), WrappingAdd(dest.top, -origin.y),
                         WrappingAdd(dest.right, -origin.x), WrappingAdd(dest.bottom, -origin.y)};
      item.StretchBlend(back, in_part, 0, C::kAnchorAlpha, DrawNotes{drawn, false, {}});
    }
  }
}

// The swirl word, each letter turned about its top-left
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
    s.PenX = WrappingAdd(WrappingAdd(swing_x, s.PenX), random.Random(C::kPenJitter));
    const std::int32_t swing_y =
        Nearest(static_cast<long double>(TurnCos(s.FrameCount)) * item.Height());
    s.PenY = WrappingAdd(WrappingAdd(swing_y, s.PenY), random.Random(C::kPenJitter));
  }
}

// The frame counter moves on, but for the leave sequence, which stops the turn.
void Advance(SceneState& s) {
  if (!s.Leaving) s.FrameCount = WrappingAdd(s.FrameCount, 1);
}

// The smallest rectangle holding every pixel of `rect` that `region` has;
// `into` is widened to hold it as well.
void AddMet(const Region& region, const Rect& rect, Rect& into) {
  const int end = std::min(rect.bottom, region.EndRow());
  for (int y = std::max(rect.top, region.FirstRow()); y < end; ++y) {
    const Span span = region.Row(y);
    const int left = std::max(span.left, rect.left);
    const int right = std::min(span.right, rect.right);
    into = into.Union(Rect{left, y, right, y + 1});
  }
}

}  // namespace

void DrawScene(SceneState& s, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random) {
  FillRect(back, back.Whole(), 0);
  PlaceAnchor(s, images);
  DrawAnchor(s, images, back, Point{}, nullptr);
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
    FillRect(back, back.Whole(), 0);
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
  // An anchor that stays where it stood is still on the surface, but for
  // what the letters of the frame before covered, which their clear below
  // blacks out: that part of it is drawn again, over its old pixels or black,
  // and comes out as it was.
  Rect touched;
  if (anchor_stays) {
    for (const Region& region : swirl_drawn) AddMet(region, anchor, touched);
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
    const SurfaceView part = touched.Empty() ? SurfaceView{} : SubView(back, touched);
    DrawAnchor(s, images, part, Point{touched.left, touched.top}, nullptr);
  } else {
    ClearArea(back, anchor_drawn);
    anchor_drawn.Clear();
    DrawAnchor(s, images, back, Point{}, &anchor_drawn);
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

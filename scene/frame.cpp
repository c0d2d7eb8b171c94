#include "scene/frame.h"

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

// Steps 3 to 9 of a frame, each draw noting its pixels in `drawn` when given.
void DrawLetters(SceneState& s, TDXImageList& images, const SurfaceView& back,
                 RandomGenerator& random, Region* drawn) {
  // The anchor letter, at 0.625 of its size, opaque.
  s.CurrentWord = C::kAnchorWord;
  if (!s.Leaving) {
    s.AnchorX = s.HomeX;
  } else if (-images.Items(0).Width() < s.AnchorX) {
    s.AnchorX = Add(s.AnchorX, -C::kSlideStep);
  }
  s.PenY = C::kAnchorTop;
  for (const char letter : s.CurrentWord) {
    s.LetterIndex = letter - C::kLetterCodeBase;
    TPictureCollectionItem& item = images.Items(s.LetterIndex);
    // Products in extended precision; nearest with halves to even. The
    // height is worked out before the width.
    const std::int32_t h = Nearest(static_cast<long double>(item.Height()) * C::kAnchorScale);
    const std::int32_t w = Nearest(static_cast<long double>(item.Width()) * C::kAnchorScale);
    const Rect dest{s.AnchorX, s.PenY, Add(s.AnchorX, w), Add(s.PenY, h)};
    if (!back.Empty()) item.StretchBlend(back, dest, 0, C::kAnchorAlpha, drawn);
  }

  // The swirl word: each letter turned about its top-left corner, pulsing,
  // placed along a swinging, jittering pen path.
  s.CurrentWord = C::kSwirlWord;
  s.PenX = C::kSwirlStartX - random.Random(C::kSwirlStartJitter);
  s.PenY = C::kSwirlStartY - random.Random(C::kSwirlStartJitter);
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
                       s.FrameCount, s.SwirlAlpha, drawn);
    }
    // Rounded swing first, then the pen, then the jitter draw.
    const std::int32_t swing_x =
        Nearest(static_cast<long double>(TurnSin(s.FrameCount)) * item.Width());
    s.PenX = Add(Add(swing_x, s.PenX), random.Random(C::kPenJitter));
    const std::int32_t swing_y =
        Nearest(static_cast<long double>(TurnCos(s.FrameCount)) * item.Height());
    s.PenY = Add(Add(swing_y, s.PenY), random.Random(C::kPenJitter));
  }

  if (!s.Leaving) s.FrameCount = Add(s.FrameCount, 1);
}

}  // namespace

void DrawScene(SceneState& s, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random) {
  if (!back.Empty()) FillSurface(back, 0);
  DrawLetters(s, images, back, random, nullptr);
}

void DrawScene(SceneState& s, TDXImageList& images, const SurfaceView& back,
               RandomGenerator& random, FrameAreas& areas) {
  if (back.Empty()) {
    DrawLetters(s, images, back, random, nullptr);
    return;
  }
  const Size size{back.width, back.height};
  if (areas.drawn.Extent() != size) {
    areas.drawn.Resize(size);
    areas.drawn.Fill();
    areas.changed.Resize(size);
  }
  // What was drawn before goes back to black: the only pixels that are not.
  areas.changed.Clear();
  areas.changed.Add(areas.drawn);
  ClearArea(back, areas.drawn);
  areas.drawn.Clear();
  DrawLetters(s, images, back, random, &areas.drawn);
  areas.changed.Add(areas.drawn);
}

bool LeaveComplete(const SceneState& s, TDXImageList& images) {
  return s.AnchorX <= -images.Items(0).Width() && s.SwirlAlpha == C::kFadeFloor;
}

}  // namespace abc::scene

/*
 * Turns a draw's run-time format, opacity and key mode into template arguments and returns
 * pointers to the matching routines. PickSpans fixes the format, SpansFor the two modes, and the
 * engine setting then decides which ink loops go in.
 */
#include "scene/span_set.h"

#include "scene/draw_ops.h"
#include "scene/portable_spans.h"
#include "scene/vector_spans.h"

namespace abc::scene {
namespace {

SpanEngine g_span_engine = SpanEngine::kBest;

}  // namespace

namespace detail {
namespace {

template <PixelFormatId kId, DrawMode kMode, KeyMode kKey>
SpanSet SpansFor() {
  // Ink runs ignore kKey, so keyed and unkeyed draws share them; ink_on_black stays opaque even
  // when kMode is kBlend.
  SpanSet set{&Spans<kId, kMode, kKey>::Stretch, &Spans<kId, kMode, kKey>::Rotate,
              &Spans<kId, kMode, KeyMode::kNone>::InkRun,
              &Spans<kId, DrawMode::kOpaque, KeyMode::kNone>::InkRun};
#if ABC_VECTOR_SPANS
  // Only the two ink pointers are replaced; stretch and rotate stay portable with either engine.
  if (g_span_engine == SpanEngine::kBest && ProcessorHasVectorSpans()) {
    set.ink_run = &InkRunVector<kId, kMode>;
    set.ink_on_black = &InkOnBlackVector<kId>;
  }
#endif
  return set;
}

template <PixelFormatId kId>
SpanSet SpansFor(DrawMode mode, KeyMode key) {
  if (mode == DrawMode::kOpaque) {
    return key == KeyMode::kNone ? SpansFor<kId, DrawMode::kOpaque, KeyMode::kNone>()
                                 : SpansFor<kId, DrawMode::kOpaque, KeyMode::kColourKey>();
  }
  return key == KeyMode::kNone ? SpansFor<kId, DrawMode::kBlend, KeyMode::kNone>()
                               : SpansFor<kId, DrawMode::kBlend, KeyMode::kColourKey>();
}

}  // namespace

SpanSet PickSpans(PixelFormatId format, DrawMode mode, KeyMode key) {
  switch (format) {
    case PixelFormatId::kXrgb8888:
      return SpansFor<PixelFormatId::kXrgb8888>(mode, key);
    case PixelFormatId::kRgb888:
      return SpansFor<PixelFormatId::kRgb888>(mode, key);
    case PixelFormatId::kRgb565:
      return SpansFor<PixelFormatId::kRgb565>(mode, key);
    // Falls to the return below, which also catches values outside the enumerators, so every path
    // returns a set.
    case PixelFormatId::kRgb555:
      break;
  }
  return SpansFor<PixelFormatId::kRgb555>(mode, key);
}

}  // namespace detail

// Takes effect at the next PickSpans; sets already returned keep their pointers.
void UseSpanEngine(SpanEngine engine) {
  g_span_engine = engine;
}

}  // namespace abc::scene

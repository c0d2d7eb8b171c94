// The span routines of one draw, chosen once for its pixel format, opacity
// and colour key, and for the span engine in use (see UseSpanEngine).
#pragma once

#include "platform/pixel_format.h"
#include "scene/pixel_rules.h"
#include "scene/span_routines.h"

namespace abc::scene::detail {

struct SpanSet {
  StretchSpanFn stretch = nullptr;
  RotateSpanFn rotate = nullptr;
  InkRunFn ink_run = nullptr;
  InkRunFn ink_on_black = nullptr;  // a run of one value over black, opaque
};

SpanSet PickSpans(PixelFormatId format, DrawMode mode, KeyMode key);

}  // namespace abc::scene::detail

// Enlarging a picture by a whole factor: each of its pixels becomes an exact
// square of N x N pixels, so that nothing of it is blurred or shifted.
#pragma once

#include "platform/geometry.h"
#include "platform/pixel_scale.h"
#include "platform/surface.h"

namespace abc {

// Writes `area` of `dest` from `source` enlarged by `scale`, with the
// source's top-left corner at `origin` of `dest`: pixel (x, y) of `dest`
// shows pixel ((x - origin.x) / N, (y - origin.y) / N) of the source. Both
// are in the same pixel format; `area` lies within `dest` and shows only
// pixels of the source.
void EnlargeInto(const SurfaceView& dest, const Rect& area, const SurfaceView& source, Point origin,
                 PixelScale scale);

}  // namespace abc

// Shrinking a picture to fit a smaller place, each pixel of the result the
// average of the pixels it stands for, so that a small copy of a moving
// picture does not shimmer.
//
// Destination pixel x (and likewise y) stands for the source columns from
// floor(x * sw / dw) up to floor((x + 1) * sw / dw), exclusive: the columns
// are shared out in order, none twice, none left out, and every destination
// pixel gets at least one since sw >= dw. Each channel is the mean of its
// values there, rounded to the nearest (halves up); padding bits are 0.
#pragma once

#include "platform/geometry.h"
#include "platform/surface.h"

namespace abc {

// The largest size of `source`'s proportions that fits in `room`, never
// larger than `source` itself. Lengths are truncated, so that the result
// always fits; a room with no area gives no area.
Size FitInside(Size source, Size room);

// The destination pixels whose source pixels meet `source_area`, for a
// picture of `source` pixels shrunk to `dest` pixels: what to compute again
// after a change of the source there.
Rect ScaledArea(const Rect& source_area, Size source, Size dest);

// Writes `dest_area` of `dest` (clipped to it) from the whole of `source`
// shrunk to the size of `dest`. Both are in the same pixel format, and `dest`
// is no larger than `source` either way.
void ScaleDown(const SurfaceView& source, const SurfaceView& dest, const Rect& dest_area);

}  // namespace abc

/*
 * Rows of the area are written top to bottom: the first row of each source row's band is expanded
 * pixel by pixel, and the rest of the band is copied from it. EnlargeInto picks the instantiation
 * for the pixel size once, so the inner loops carry no format test.
 */
#include "platform/enlarge.h"

#include <algorithm>
#include <cstring>

namespace abc {

namespace {

template <int kBytes>
void EnlargeRows(const SurfaceView& dest, const Rect& area, const SurfaceView& source, Point origin,
                 int factor) {
  const auto row_bytes = static_cast<std::size_t>(area.Width()) * kBytes;
  const std::uint8_t* previous = nullptr;
  int previous_source_y = -1;
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint8_t* out = dest.Row(y) + static_cast<std::ptrdiff_t>(area.left) * kBytes;
    const int source_y = (y - origin.y) / factor;
    // The other rows of a source row's square are copies of its first.
    if (source_y == previous_source_y) {
      std::memcpy(out, previous, row_bytes);
      continue;
    }
    previous = out;
    previous_source_y = source_y;
    const std::uint8_t* in = source.Row(source_y);
    // With origin.x 10, factor 3 and area.left 14, source_x starts at 1 and next_square at 16, so
    // columns 14 and 15 take pixel 1 and pixel 2 starts at 16.
    int source_x = (area.left - origin.x) / factor;
    // The first column of the next source pixel's square.
    int next_square = origin.x + (source_x + 1) * factor;
    for (int x = area.left; x < area.right; ++source_x, next_square += factor) {
      const std::uint32_t value =
          LoadPixel<kBytes>(in + static_cast<std::ptrdiff_t>(source_x) * kBytes);
      for (const int end = std::min(next_square, area.right); x < end; ++x, out += kBytes) {
        StorePixel<kBytes>(out, value);
      }
    }
  }
}

}  // namespace

void EnlargeInto(const SurfaceView& dest, const Rect& area, const SurfaceView& source, Point origin,
                 PixelScale scale) {
  if (area.Empty()) return;
  WithPixelSize(*dest.format, [&](auto bytes) {
    EnlargeRows<bytes()>(dest, area, source, origin, scale.Factor());
  });
}

}  // namespace abc

#include "platform/scale_down.h"

#include <algorithm>
#include <cstdint>

namespace abc {

namespace {

// Where the source pixels of destination pixel `d` start, along one axis of
// `source` source pixels shrunk to `dest`. 64-bit products: exact for every
// size a window can have.
int FootprintStart(int d, int source, int dest) {
  return static_cast<int>(std::int64_t{d} * source / dest);
}

// The destination pixel whose footprint holds source pixel `s`: the last one
// that starts at or before it.
int DestFor(int s, int source, int dest) {
  return static_cast<int>((std::int64_t{s + 1} * dest - 1) / source);
}

template <int kBytes>
void ScaleRows(const SurfaceView& source, const SurfaceView& dest, const Rect& area) {
  const PixelFormat& f = *source.format;
  const ChannelLayout channels[] = {f.red, f.green, f.blue};
  for (int y = area.top; y < area.bottom; ++y) {
    const int sy0 = FootprintStart(y, source.height, dest.height);
    const int sy1 = FootprintStart(y + 1, source.height, dest.height);
    std::uint8_t* out = dest.Row(y) + static_cast<std::ptrdiff_t>(area.left) * kBytes;
    for (int x = area.left; x < area.right; ++x, out += kBytes) {
      const int sx0 = FootprintStart(x, source.width, dest.width);
      const int sx1 = FootprintStart(x + 1, source.width, dest.width);
      std::uint32_t sums[3] = {0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy) {
        const std::uint8_t* in = source.Row(sy) + static_cast<std::ptrdiff_t>(sx0) * kBytes;
        for (int sx = sx0; sx < sx1; ++sx, in += kBytes) {
          const std::uint32_t raw = LoadPixel<kBytes>(in);
          for (int c = 0; c < 3; ++c) sums[c] += (raw & channels[c].mask) >> channels[c].shift;
        }
      }
      // Nearest, halves up: (sum + count / 2) / count.
      const auto count = static_cast<std::uint32_t>((sy1 - sy0) * (sx1 - sx0));
      std::uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {
        pixel |= ((sums[c] + count / 2) / count) << channels[c].shift;
      }
      StorePixel<kBytes>(out, pixel);
    }
  }
}

}  // namespace

Size FitInside(Size source, Size room) {
  if (room.width <= 0 || room.height <= 0 || source.width <= 0 || source.height <= 0) {
    return Size{};
  }
  if (room.width >= source.width && room.height >= source.height) return source;
  // The narrower of the two ratios decides; the other length follows,
  // truncated, and is at least one pixel.
  if (std::int64_t{room.width} * source.height <= std::int64_t{room.height} * source.width) {
    const auto height = static_cast<int>(std::int64_t{room.width} * source.height / source.width);
    return Size{room.width, std::max(height, 1)};
  }
  const auto width = static_cast<int>(std::int64_t{room.height} * source.width / source.height);
  return Size{std::max(width, 1), room.height};
}

Rect ScaledArea(const Rect& source_area, Size source, Size dest) {
  const Rect clipped = source_area.Intersect(Rect{0, 0, source.width, source.height});
  if (clipped.Empty() || dest.width <= 0 || dest.height <= 0) return Rect{};
  return Rect{DestFor(clipped.left, source.width, dest.width),
              DestFor(clipped.top, source.height, dest.height),
              DestFor(clipped.right - 1, source.width, dest.width) + 1,
              DestFor(clipped.bottom - 1, source.height, dest.height) + 1};
}

void ScaleDown(const SurfaceView& source, const SurfaceView& dest, const Rect& dest_area) {
  const Rect area = dest_area.Intersect(dest.Whole());
  if (area.Empty() || source.Empty() || dest.width > source.width || dest.height > source.height) {
    return;
  }
  WithPixelSize(*source.format, [&](auto bytes) { ScaleRows<bytes()>(source, dest, area); });
}

}  // namespace abc

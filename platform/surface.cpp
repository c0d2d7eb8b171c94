#include "platform/surface.h"

#include <cstring>

namespace abc {

std::uint32_t ReadPixel(const SurfaceView& s, int x, int y) {
  assert(x >= 0 && x < s.width);
  const std::uint8_t* p = s.Row(y) + x * s.format->bytes_per_pixel;
  return WithPixelSize(*s.format, [p](auto bytes) { return LoadPixel<bytes()>(p); });
}

void WritePixel(const SurfaceView& s, int x, int y, std::uint32_t raw) {
  assert(x >= 0 && x < s.width);
  std::uint8_t* p = s.Row(y) + x * s.format->bytes_per_pixel;
  WithPixelSize(*s.format, [p, raw](auto bytes) { StorePixel<bytes()>(p, raw); });
}

namespace {

template <int kBytes>
void FillRows(const SurfaceView& s, const Rect& rect, std::uint32_t raw) {
  const std::size_t row_bytes = static_cast<std::size_t>(rect.Width()) * kBytes;
  std::uint8_t* first = s.Row(rect.top) + static_cast<std::ptrdiff_t>(rect.left) * kBytes;
  // A value whose bytes are all alike (black above all) is a plain byte fill,
  // in one piece when the rows follow each other without a gap.
  const auto byte = static_cast<std::uint8_t>(raw);
  bool bytes_alike = true;
  for (int i = 1; i < kBytes; ++i) bytes_alike &= static_cast<std::uint8_t>(raw >> (8 * i)) == byte;
  if (bytes_alike && static_cast<std::size_t>(s.pitch) == row_bytes) {
    std::memset(first, byte, row_bytes * static_cast<std::size_t>(rect.Height()));
    return;
  }
  if (bytes_alike) {
    std::memset(first, byte, row_bytes);
  } else {
    for (int x = 0; x < rect.Width(); ++x) StorePixel<kBytes>(first + x * kBytes, raw);
  }
  // The other rows are copies of the first (a window can be a whole screen
  // of pixels, filled while the program starts).
  for (int y = rect.top + 1; y < rect.bottom; ++y) {
    std::memcpy(s.Row(y) + static_cast<std::ptrdiff_t>(rect.left) * kBytes, first, row_bytes);
  }
}

}  // namespace

void FillRect(const SurfaceView& s, Rect rect, std::uint32_t raw) {
  // Clipped once; the pixel size is chosen once, outside the loops.
  rect = rect.Intersect(Rect{0, 0, s.width, s.height});
  if (rect.Empty() || s.Empty()) return;
  WithPixelSize(*s.format, [&](auto bytes) { FillRows<bytes()>(s, rect, raw); });
}

Surface::Surface(int width, int height, const PixelFormat& format) {
  const int w = width < 1 ? 1 : width;
  const int h = height < 1 ? 1 : height;
  const int pitch = (w * format.bytes_per_pixel + 3) & ~3;
  storage_.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), 0);
  view_ = SurfaceView{storage_.data(), w, h, pitch, &format};
}

}  // namespace abc

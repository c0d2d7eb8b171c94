#include "platform/surface.h"

#include <cstring>

namespace abc {

std::uint32_t ReadPixel(const SurfaceView& s, int x, int y) {
  assert(x >= 0 && x < s.width);
  const std::uint8_t* p = s.Row(y) + x * s.format->bytes_per_pixel;
  switch (s.format->bytes_per_pixel) {
    case 4:
      return LoadPixel<4>(p);
    case 3:
      return LoadPixel<3>(p);
    default:
      return LoadPixel<2>(p);
  }
}

void WritePixel(const SurfaceView& s, int x, int y, std::uint32_t raw) {
  assert(x >= 0 && x < s.width);
  std::uint8_t* p = s.Row(y) + x * s.format->bytes_per_pixel;
  switch (s.format->bytes_per_pixel) {
    case 4:
      StorePixel<4>(p, raw);
      break;
    case 3:
      StorePixel<3>(p, raw);
      break;
    default:
      StorePixel<2>(p, raw);
      break;
  }
}

void FillRect(const SurfaceView& s, Rect rect, std::uint32_t raw) {
  // Clipped once; then the first row pixel by pixel and the others as copies
  // of it (a window can be a whole screen of pixels, filled while the program
  // starts).
  rect = rect.Intersect(Rect{0, 0, s.width, s.height});
  if (rect.Empty() || s.Empty()) return;
  for (int x = rect.left; x < rect.right; ++x) WritePixel(s, x, rect.top, raw);
  const int bytes_per_pixel = s.format->bytes_per_pixel;
  const std::uint8_t* first = s.Row(rect.top) + rect.left * bytes_per_pixel;
  const auto row_bytes = static_cast<std::size_t>(rect.Width()) * bytes_per_pixel;
  for (int y = rect.top + 1; y < rect.bottom; ++y) {
    std::memcpy(s.Row(y) + rect.left * bytes_per_pixel, first, row_bytes);
  }
}

Surface::Surface(int width, int height, const PixelFormat& format) {
  const int w = width < 1 ? 1 : width;
  const int h = height < 1 ? 1 : height;
  const int pitch = (w * format.bytes_per_pixel + 3) & ~3;
  storage_.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), 0);
  view_ = SurfaceView{storage_.data(), w, h, pitch, &format};
}

}  // namespace abc

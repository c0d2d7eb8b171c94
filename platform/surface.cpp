#include "platform/surface.h"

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

Surface::Surface(int width, int height, const PixelFormat& format) {
  const int w = width < 1 ? 1 : width;
  const int h = height < 1 ? 1 : height;
  const int pitch = (w * format.bytes_per_pixel + 3) & ~3;
  storage_.assign(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h), 0);
  view_ = SurfaceView{storage_.data(), w, h, pitch, &format};
}

}  // namespace abc

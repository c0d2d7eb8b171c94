#include "platform/x11/common/pixel_format_match.h"

namespace abc::x11 {
namespace {

// The depths whose pixels the program can draw: 15 and 16 bits in two bytes,
// 24 bits in three or four, 32 bits (a window with alpha) in four.
bool DrawableDepth(int depth) {
  return depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// The storage width, in bytes, of the server's pixels of `depth`; 0 when
// the server has no pixel format of that depth.
int BytesPerPixel(Display* display, int depth) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
  int bytes = 0;
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth) bytes = formats[i].bits_per_pixel / 8;
  }
  if (formats != nullptr) XFree(formats);
  return bytes;
}

}  // namespace

// A format is recognised by its storage width and channel masks, so that the
// byte order of packed 24-bit pixels is checked rather than trusted to a
// format name (bytes B, G, R in memory, the value 0xRRGGBB read
// little-endian, is our rgb888).
const PixelFormat* MatchPixelMasks(int bytes, std::uint32_t red, std::uint32_t green,
                                   std::uint32_t blue) {
  for (const PixelFormat* format : kAllPixelFormats) {
    if (format->bytes_per_pixel == bytes && format->red.mask == red &&
        format->green.mask == green && format->blue.mask == blue) {
      return format;
    }
  }
  return nullptr;
}

const PixelFormat* FormatOfVisual(Display* display, const Visual* visual, int depth) {
  if (visual == nullptr || visual->c_class != TrueColor || !DrawableDepth(depth)) return nullptr;
  return MatchPixelMasks(BytesPerPixel(display, depth),
                         static_cast<std::uint32_t>(visual->red_mask),
                         static_cast<std::uint32_t>(visual->green_mask),
                         static_cast<std::uint32_t>(visual->blue_mask));
}

}  // namespace abc::x11

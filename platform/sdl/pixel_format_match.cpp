#include "platform/sdl/pixel_format_match.h"

#include <SDL2/SDL_pixels.h>

namespace abc::sdl {

// A format is recognised by its storage width and channel masks, so that the
// byte order of packed 24-bit pixels is checked rather than trusted to a
// format name (SDL's BGR24 is our rgb888: bytes B, G, R in memory, the value
// 0xRRGGBB read little-endian).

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

const PixelFormat* MatchPixelFormat(std::uint32_t sdl_format) {
  int bits = 0;
  Uint32 red = 0;
  Uint32 green = 0;
  Uint32 blue = 0;
  Uint32 alpha = 0;
  if (SDL_ISPIXELFORMAT_INDEXED(sdl_format) ||
      SDL_PixelFormatEnumToMasks(sdl_format, &bits, &red, &green, &blue, &alpha) != SDL_TRUE) {
    return nullptr;
  }
  return MatchPixelMasks(SDL_BYTESPERPIXEL(sdl_format), red, green, blue);
}

}  // namespace abc::sdl

// The desktop's pixel format, or a window's, as one of the formats the
// program draws in.
#pragma once

#include <cstdint>

#include "platform/pixel_format.h"

namespace abc::sdl {

// The format whose pixels take `bytes` bytes in memory and hold their
// channels under these masks; null for any other (channels of other widths
// or places).
const PixelFormat* MatchPixelMasks(int bytes, std::uint32_t red, std::uint32_t green,
                                   std::uint32_t blue);

// The same for one of SDL's pixel format codes; null also for an indexed
// format.
const PixelFormat* MatchPixelFormat(std::uint32_t sdl_format);

}  // namespace abc::sdl

// The desktop's pixel format as one of the formats the program draws in.
#pragma once

#include <SDL2/SDL_pixels.h>

#include "platform/pixel_format.h"

namespace abc::sdl {

// Null for a format the program does not draw in (indexed, or channels of
// other widths).
const PixelFormat* MatchPixelFormat(Uint32 sdl_format);

}  // namespace abc::sdl

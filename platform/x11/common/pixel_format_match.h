// The X server's pixel format, of the screen or of a window, as one of the
// formats the program draws in.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/pixel_format.h"

namespace abc::x11 {

// The format whose pixels take `bytes` bytes in memory and hold their
// channels under these masks; null for any other (channels of other widths
// or places).
const PixelFormat* MatchPixelMasks(int bytes, std::uint32_t red, std::uint32_t green,
                                   std::uint32_t blue);

// The program's format for a visual of `depth`: true colour in one of the
// depths and channel layouts it draws in. Null for any other (an indexed
// visual, such as the 8-bit screens' PseudoColor).
const PixelFormat* FormatOfVisual(Display* display, const Visual* visual, int depth);

}  // namespace abc::x11

// Paragraphs laid out in a box: left-aligned, wrapped at the box's width.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace abc {

class Font;

// Lays out paragraphs (each string one paragraph, an empty string an empty
// line) inside `box`, left-aligned, wrapping at the box's width, and draws
// them from the box's top, clipped to the box and the surface. A line breaks
// after the last word that fits; the spaces at the break are dropped; a word
// wider than the box is broken between characters. Returns the number of
// laid-out lines, those below the box included.
int DrawParagraphs(const Font& font, const SurfaceView& target, const Rect& box,
                   std::span<const std::string> lines, std::uint32_t raw_colour);

}  // namespace abc

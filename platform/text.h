// Text drawn with an installed outline font, found through fontconfig and
// rendered by FreeType.
//
// The program shows only a few short French texts in one small font: the help
// hint and the ten lines of the help window. Glyphs are rendered monochrome with
// the font's own hinting for monochrome output, so each pixel is either set in
// the text colour or left as it was: no blending, no blur, and the same result
// in every pixel format. The code knows no window system; it draws into any
// SurfaceView.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace abc {

// Decodes the code point that starts at byte `offset` of `utf8` (which must be
// less than utf8.size()) and moves `offset` past it. A malformed sequence gives
// U+FFFD and consumes its longest valid-looking prefix, at least one byte, so
// every byte of the input is consumed exactly once: overlong forms, surrogates,
// values above U+10FFFF, stray continuation bytes and sequences cut short by the
// end of the text are all replaced, never read past.
char32_t NextCodePoint(std::string_view utf8, std::size_t& offset);

class Font {
 public:
  // Resolves `family` through fontconfig to the closest installed face (Debian
  // maps "MS Sans Serif" to a sans-serif such as DejaVu Sans) at a character
  // (em) height of `pixel_height` pixels. Returns nullptr if no face at all can
  // be found or loaded, or if `pixel_height` is not positive.
  static std::unique_ptr<Font> Open(std::string_view family, int pixel_height);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The height of one line of text: ascent plus descent, each rounded to whole
  // pixels.
  int LineHeight() const;
  // From the top of the line box down to the baseline.
  int Ascent() const;
  // The advance width of one line, with kerning if the face has it.
  int TextWidth(std::string_view utf8) const;
  // Draws one line with the top-left corner of its line box at (x, y) (the
  // baseline at y + Ascent()), clipped to the surface, in the raw pixel value
  // `raw_colour` of the surface's format. Pixels are either set to that value
  // or left untouched.
  void DrawLine(const SurfaceView& target, int x, int y, std::string_view utf8,
                std::uint32_t raw_colour) const;
  // Lays out paragraphs (each string one paragraph, an empty string an empty
  // line) inside `box`, left-aligned, wrapping at the box's width, and draws
  // them from the box's top, clipped to the box and the surface. A line breaks
  // after the last word that fits; the spaces at the break are dropped; a word
  // wider than the box is broken between characters. Returns the number of
  // laid-out lines, those below the box included.
  int DrawParagraphs(const SurfaceView& target, const Rect& box, std::span<const std::string> lines,
                     std::uint32_t raw_colour) const;
  // The font file fontconfig resolved the family to, for diagnostics.
  std::string_view FaceFile() const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace abc

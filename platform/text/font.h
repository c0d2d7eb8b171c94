// An installed outline font, found through fontconfig and rendered by
// FreeType, with its rendered glyphs kept for the next time.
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
#include <string_view>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace abc {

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
  // The end of the longest run of whole code points from the start of `utf8`
  // that fits in `width_px`, at least one code point so that a layout that
  // breaks a word always advances.
  std::size_t FittingPrefix(std::string_view utf8, int width_px) const;
  // The font file fontconfig resolved the family to, for diagnostics.
  std::string_view FaceFile() const;

 private:
  struct Impl;
  explicit Font(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace abc

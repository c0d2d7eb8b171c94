// How many screen pixels, across and down, show one pixel of the piece's
// own drawing: 1 on an ordinary desktop, a whole N on a desktop whose
// session asks for N times larger windows (a HiDPI panel at 200 %: 2).
//
// Forms and the window system count in screen pixels; the controls inside a
// form, the scene and the texts' boxes count in the piece's own pixels, the
// numbers its stored descriptions give. Whole factors keep every pixel of
// the scene an exact square of screen pixels.
#pragma once

#include "platform/geometry.h"

namespace abc {

class PixelScale {
 public:
  // The largest factor the piece is shown at.
  static constexpr int kLargest = 4;

  constexpr PixelScale() = default;
  // `factor` is at least 1.
  explicit constexpr PixelScale(int factor) : factor_(factor) {}

  constexpr int Factor() const { return factor_; }
  constexpr int ToScreen(int length) const { return length * factor_; }
  constexpr Size ToScreen(Size size) const {
    return Size{size.width * factor_, size.height * factor_};
  }
  constexpr Rect ToScreen(const Rect& r) const {
    return Rect{r.left * factor_, r.top * factor_, r.right * factor_, r.bottom * factor_};
  }
  // Screen pixels as whole pixels of the piece's own, truncated.
  constexpr int FromScreen(int length) const { return length / factor_; }
  // A length in screen pixels as whole pixels of the piece's own, rounded
  // up, so that it holds everything the screen pixels hold.
  constexpr int FromScreenCovering(int length) const { return (length + factor_ - 1) / factor_; }

  friend constexpr bool operator==(const PixelScale&, const PixelScale&) = default;

 private:
  int factor_ = 1;
};

}  // namespace abc

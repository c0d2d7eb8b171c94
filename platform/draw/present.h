// Copying a back surface into a window's pixels: only into the visible part
// of the drawing control, and after a frame only what the frame changed,
// with the rectangles the window system is then to show.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/geometry.h"
#include "platform/pixel_scale.h"
#include "platform/region.h"
#include "platform/surface.h"

namespace abc {

// The visible part of a control: its rectangle less those of the controls in
// front of it. At most kMaxRects rectangles remain; more covering controls
// than that are not needed.
class ClipRects {
 public:
  static constexpr std::size_t kMaxRects = 16;

  void Add(const Rect& r) {
    if (!r.Empty() && count_ < rects_.size()) rects_[count_++] = r;
  }
  // Removes `hole` from every rectangle, splitting each into up to four.
  void Subtract(const Rect& hole);
  std::span<const Rect> Rects() const { return {rects_.data(), count_}; }
  bool Empty() const { return count_ == 0; }

 private:
  std::array<Rect, kMaxRects> rects_{};
  std::size_t count_ = 0;
};

// Copies `back`, placed at `target` in the window, into the window's pixels
// wherever `clip` lets it through. At a scale above 1 each pixel of `back`
// becomes a square of the window's (`target` and `clip` are in the window's
// pixels, `target` the enlarged back surface's place).
void CopyClipped(const SurfaceView& window, const SurfaceView& back, const Rect& target,
                 const ClipRects& clip, PixelScale scale = PixelScale{});

// What a damage copy keeps from one frame to the next, so that a steady
// frame allocates nothing.
struct DamageScratch {
  Region sent;              // what one region sends, in the window's pixels
  std::vector<Rect> cover;  // one region as rectangles
  std::vector<Rect> rects;  // all that is sent, as rectangles for the window system
};

// Copies the changed spans of each region of `changed` (in the back
// surface's pixels), cut to `clip`, from `back` placed at `target` into the
// window's pixels, and returns the rectangles to send: each region on its
// own, so that nothing between them is sent. Rows join a rectangle while
// that sends fewer pixels in vain than another rectangle would cost. At a
// scale above 1 the changed pixels are enlarged as CopyClipped does.
std::span<const Rect> CopyChanged(const SurfaceView& window, const SurfaceView& back,
                                  const Rect& target, const ClipRects& clip,
                                  std::span<const Region> changed, DamageScratch& scratch,
                                  PixelScale scale = PixelScale{});

}  // namespace abc

#include "platform/draw/present.h"

#include <algorithm>
#include <cstring>

#include "platform/enlarge.h"

namespace abc {

namespace {

// What the window system spends on one more rectangle of a present, in
// bytes of pixels sent (a request, its reply-less round through the server,
// the server's own bookkeeping of the damage): rows of changed pixels are
// sent as one rectangle with the rows around them when that sends fewer
// bytes in vain than this.
constexpr std::int64_t kRectCostBytes = 4096;

// CopyChanged at a scale above 1: each changed span of the back surface is a
// band of N rows of the window, enlarged wherever the clip lets it through.
std::span<const Rect> CopyChangedEnlarged(const SurfaceView& window, const SurfaceView& back,
                                          const Rect& target, const ClipRects& clip,
                                          std::span<const Region> changed, DamageScratch& scratch,
                                          PixelScale scale) {
  const std::int64_t rect_cost_pixels = kRectCostBytes / window.format->bytes_per_pixel;
  const Point origin{target.left, target.top};
  const int factor = scale.Factor();
  const Size window_size{window.width, window.height};
  if (scratch.sent.Extent() != window_size) scratch.sent.Resize(window_size);
  for (const Region& region : changed) {
    scratch.sent.Clear();
    for (int y = region.FirstRow(); y < region.EndRow(); ++y) {
      const Span span = region.Row(y);
      if (span.Empty()) continue;
      const Rect band{target.left + span.left * factor, target.top + y * factor,
                      target.left + span.right * factor, target.top + (y + 1) * factor};
      for (const Rect& c : clip.Rects()) {
        const Rect part = band.Intersect(c);
        if (part.Empty()) continue;
        EnlargeInto(window, part, back, origin, scale);
        for (int row = part.top; row < part.bottom; ++row) {
          scratch.sent.AddSpan(row, part.left, part.right);
        }
      }
    }
    scratch.sent.Cover(scratch.cover, rect_cost_pixels);
    scratch.rects.insert(scratch.rects.end(), scratch.cover.begin(), scratch.cover.end());
  }
  return scratch.rects;
}

}  // namespace

void ClipRects::Subtract(const Rect& hole) {
  ClipRects out;
  for (const Rect& r : Rects()) {
    const Rect h = r.Intersect(hole);
    if (h.Empty()) {
      out.Add(r);
      continue;
    }
    out.Add(Rect{r.left, r.top, r.right, h.top});
    out.Add(Rect{r.left, h.bottom, r.right, r.bottom});
    out.Add(Rect{r.left, h.top, h.left, h.bottom});
    out.Add(Rect{h.right, h.top, r.right, h.bottom});
  }
  *this = out;
}

void CopyClipped(const SurfaceView& window, const SurfaceView& back, const Rect& target,
                 const ClipRects& clip, PixelScale scale) {
  if (scale.Factor() > 1) {
    for (const Rect& r : clip.Rects()) {
      EnlargeInto(window, r, back, Point{target.left, target.top}, scale);
    }
    return;
  }
  const int bpp = window.format->bytes_per_pixel;
  for (const Rect& r : clip.Rects()) {
    const auto bytes = static_cast<std::size_t>(r.Width()) * bpp;
    // A band of whole rows that lie back to back on both sides is one copy.
    if (bytes == static_cast<std::size_t>(back.pitch) &&
        bytes == static_cast<std::size_t>(window.pitch) && r.left == target.left) {
      std::memcpy(window.Row(r.top), back.Row(r.top - target.top),
                  bytes * static_cast<std::size_t>(r.Height()));
      continue;
    }
    for (int y = r.top; y < r.bottom; ++y) {
      std::memcpy(window.Row(y) + r.left * bpp,
                  back.Row(y - target.top) + (r.left - target.left) * bpp, bytes);
    }
  }
}

std::span<const Rect> CopyChanged(const SurfaceView& window, const SurfaceView& back,
                                  const Rect& target, const ClipRects& clip,
                                  std::span<const Region> changed, DamageScratch& scratch,
                                  PixelScale scale) {
  scratch.rects.clear();
  if (clip.Empty()) return {};
  if (scale.Factor() > 1)
    return CopyChangedEnlarged(window, back, target, clip, changed, scratch, scale);
  const int bpp = window.format->bytes_per_pixel;
  const std::int64_t rect_cost_pixels = kRectCostBytes / bpp;
  // With nothing in front and the whole back surface in the window, the
  // changed rows are copied and sent as they are.
  const bool whole = clip.Rects().size() == 1 && clip.Rects()[0] == target;
  const Size window_size{window.width, window.height};
  if (!whole && scratch.sent.Extent() != window_size) scratch.sent.Resize(window_size);
  for (const Region& region : changed) {
    if (whole) {
      for (int y = region.FirstRow(); y < region.EndRow(); ++y) {
        const Span span = region.Row(y);
        if (span.Empty()) continue;
        std::memcpy(window.Row(y + target.top) + (span.left + target.left) * bpp,
                    back.Row(y) + span.left * bpp, static_cast<std::size_t>(span.Width()) * bpp);
      }
      region.Cover(scratch.cover, rect_cost_pixels);
      for (const Rect& r : scratch.cover) {
        scratch.rects.push_back(r.Moved(target.left, target.top));
      }
      continue;
    }
    scratch.sent.Clear();
    for (int y = region.FirstRow(); y < region.EndRow(); ++y) {
      const Span span = region.Row(y);
      if (span.Empty()) continue;
      const int window_y = y + target.top;
      for (const Rect& c : clip.Rects()) {
        if (window_y < c.top || window_y >= c.bottom) continue;
        const int left = std::max(span.left + target.left, c.left);
        const int right = std::min(span.right + target.left, c.right);
        if (left >= right) continue;
        std::memcpy(window.Row(window_y) + left * bpp, back.Row(y) + (left - target.left) * bpp,
                    static_cast<std::size_t>(right - left) * bpp);
        scratch.sent.AddSpan(window_y, left, right);
      }
    }
    // The rectangles may take in pixels beside the changed ones, even of the
    // controls in front; the window's pixels hold what it shows there, so
    // sending them again changes nothing.
    scratch.sent.Cover(scratch.cover, rect_cost_pixels);
    scratch.rects.insert(scratch.rects.end(), scratch.cover.begin(), scratch.cover.end());
  }
  return scratch.rects;
}

}  // namespace abc

/*
 * Maintains one span per surface row and reads bounds, pixel counts and covering rectangles back
 * from them. Rows gain pixels by widening their span, while first_row_ and end_row_ bracket the
 * rows touched, so that the queries skip the rest. Rows outside that bracket must hold empty
 * spans, which clearing and merging depend on. Resize comes first, since the row storage and the
 * clipping limits come from it.
 */
#include "platform/region.h"

#include <algorithm>
#include <cassert>

namespace abc {

void Region::Resize(Size size) {
  extent_ = Size{std::max(size.width, 0), std::max(size.height, 0)};
  rows_.assign(static_cast<std::size_t>(extent_.height), Span{});
  first_row_ = 0;
  end_row_ = 0;
}

void Region::Clear() {
  // Resetting the bracketed rows is enough because the others are already empty.
  std::fill(rows_.begin() + first_row_, rows_.begin() + end_row_, Span{});
  first_row_ = 0;
  end_row_ = 0;
}

void Region::Fill() {
  if (extent_.width <= 0 || extent_.height <= 0) return;
  std::fill(rows_.begin(), rows_.end(), Span{0, extent_.width});
  first_row_ = 0;
  end_row_ = extent_.height;
}

void Region::AddRect(const Rect& rect) {
  const int top = std::max(rect.top, 0);
  const int bottom = std::min(rect.bottom, extent_.height);
  for (int y = top; y < bottom; ++y) AddSpan(y, rect.left, rect.right);
}

void Region::Add(const Region& other) {
  // Same extent: the other's spans need no clipping.
  assert(other.extent_ == extent_);
  // An empty region has the bracket 0..0, and merging that would pull first_row_ down to 0.
  if (other.Empty()) return;
  for (int y = other.first_row_; y < other.end_row_; ++y) {
    const Span from = other.rows_[static_cast<std::size_t>(y)];
    Span& to = rows_[static_cast<std::size_t>(y)];
    if (from.Empty()) continue;
    if (to.Empty()) {
      to = from;
    } else {
      to.left = std::min(to.left, from.left);
      to.right = std::max(to.right, from.right);
    }
  }
  // Empty() looks at the bracket, which the loop above left alone, so it still tells whether this
  // region held anything before the merge.
  if (Empty()) {
    first_row_ = other.first_row_;
    end_row_ = other.end_row_;
  } else {
    first_row_ = std::min(first_row_, other.first_row_);
    end_row_ = std::max(end_row_, other.end_row_);
  }
}

Rect Region::Bounds() const {
  if (Empty()) return Rect{};
  // Starts inverted, left at the full width and right at 0, so the first span found replaces both.
  Rect bounds{extent_.width, first_row_, 0, end_row_};
  for (int y = first_row_; y < end_row_; ++y) {
    const Span span = Row(y);
    if (span.Empty()) continue;
    bounds.left = std::min(bounds.left, span.left);
    bounds.right = std::max(bounds.right, span.right);
  }
  return bounds;
}

std::int64_t Region::Area() const {
  std::int64_t area = 0;
  for (int y = first_row_; y < end_row_; ++y) {
    const Span span = Row(y);
    if (!span.Empty()) area += span.Width();
  }
  return area;
}

void Region::Cover(std::vector<Rect>& out, std::int64_t rect_cost_pixels) const {
  out.clear();
  // The rectangle still growing downwards, if any.
  Rect open;
  bool growing = false;
  for (int y = first_row_; y < end_row_; ++y) {
    const Span span = Row(y);
    if (span.Empty()) {
      if (growing) out.push_back(open);
      growing = false;
      continue;
    }
    if (growing) {
      const int left = std::min(open.left, span.left);
      const int right = std::max(open.right, span.right);
      // Pixels sent in vain: the widening of the rows above, and the part of
      // this row outside its span.
      const std::int64_t waste =
          std::int64_t{right - left - open.Width()} * open.Height() + (right - left - span.Width());
      // With open 0..10 over 4 rows and a span of 2..12, widening wastes 2 * 4 pixels above and 2
      // in this row; the row joins only if a rectangle costs more than 10.
      if (waste < rect_cost_pixels) {
        open = Rect{left, open.top, right, y + 1};
        continue;
      }
      out.push_back(open);
    }
    open = Rect{span.left, y, span.right, y + 1};
    growing = true;
  }
  if (growing) out.push_back(open);
}

}  // namespace abc

// An area of a surface, kept row by row as the span from the leftmost to the
// rightmost pixel of the row that belongs to it: where a frame drew, what it
// cleared, what must be sent to the window.
//
// Pixels between two parts of a row count as part of the area, so a region
// may hold a little more than what was added to it, never less: it can stand
// for "every pixel that may have changed", not for "the pixels that must be
// left alone". Adding a span is two comparisons; memory is taken when the
// region is sized, never when spans are added, so regions can be used in
// every frame without allocating.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace abc {

struct Span {
  int left = 0;   // inclusive
  int right = 0;  // exclusive
  int Width() const { return right - left; }
  bool Empty() const { return left >= right; }
  friend bool operator==(const Span&, const Span&) = default;
};

class Region {
 public:
  Region() = default;
  // An empty region of a surface of `size`.
  explicit Region(Size size) { Resize(size); }

  // Makes the region empty and fit for a surface of `size`.
  void Resize(Size size);
  Size Extent() const { return extent_; }

  void Clear();
  bool Empty() const { return first_row_ >= end_row_; }
  // The whole surface.
  void Fill();

  // Adds pixels left .. right - 1 of row y; what lies outside the surface is
  // left out.
  void AddSpan(int y, int left, int right) {
    if (y < 0 || y >= extent_.height) return;
    if (left < 0) left = 0;
    if (right > extent_.width) right = extent_.width;
    if (left >= right) return;
    Span& row = rows_[static_cast<std::size_t>(y)];
    if (row.left >= row.right) {
      row = Span{left, right};
    } else {
      if (left < row.left) row.left = left;
      if (right > row.right) row.right = right;
    }
    if (first_row_ >= end_row_) {
      first_row_ = y;
      end_row_ = y + 1;
    } else {
      if (y < first_row_) first_row_ = y;
      if (y >= end_row_) end_row_ = y + 1;
    }
  }
  void AddRect(const Rect& rect);
  // Adds every span of `other`, which must have the same extent.
  void Add(const Region& other);

  // Rows FirstRow() .. EndRow() - 1 are the only ones that may hold pixels.
  int FirstRow() const { return first_row_; }
  int EndRow() const { return end_row_; }
  // The row's pixels; an empty span when it has none.
  Span Row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
  Rect Bounds() const;
  std::int64_t Area() const;

  // Rectangles that cover the region, for a window system that takes
  // rectangles and charges for each one as for `rect_cost_pixels` pixels:
  // a row joins the rectangle above it when the pixels that adds beyond the
  // region cost less than a rectangle of its own. `out` is cleared first and
  // keeps its memory.
  void Cover(std::vector<Rect>& out, std::int64_t rect_cost_pixels) const;

 private:
  Size extent_;
  std::vector<Span> rows_;  // empty spans for rows without pixels
  int first_row_ = 0;
  int end_row_ = 0;
};

}  // namespace abc

// An area of a surface, kept as spans of whole pixels row by row: where a
// frame drew, what it cleared, what must be sent to the window.
//
// Each row holds a few sorted spans that neither overlap nor touch. When a
// row would need more spans than it has room for, its two closest spans are
// joined across the gap between them: a region only ever grows to a little
// more than what was added to it, never less, so it can stand for "every
// pixel that may have changed" but not for "the pixels that must be left
// alone". Memory is taken when the region is sized, never when spans are
// added, so regions can be used in every frame without allocating.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/geometry.h"

namespace abc {

struct Span {
  int left = 0;   // inclusive
  int right = 0;  // exclusive
  int Width() const { return right - left; }
  friend bool operator==(const Span&, const Span&) = default;
};

class Region {
 public:
  static constexpr int kMaxSpansPerRow = 4;

  Region() = default;
  // An empty region of a surface of `size` (each side at least 0).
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
  void AddSpan(int y, int left, int right);
  void AddRect(const Rect& rect);
  // Adds every span of `other`, which must have the same extent.
  void Add(const Region& other);

  // Rows first_row() .. end_row() - 1 are the only ones that may hold spans.
  int FirstRow() const { return first_row_; }
  int EndRow() const { return end_row_; }
  std::span<const Span> Row(int y) const {
    const RowSpans& row = rows_[static_cast<std::size_t>(y)];
    return {row.spans, static_cast<std::size_t>(row.count)};
  }
  Rect Bounds() const;
  std::int64_t Area() const;

  // Rectangles that cover the region, for a window system that takes
  // rectangles and charges for each one as for `rect_cost_pixels` pixels:
  // a span joins the rectangle above it when the pixels that adds beyond
  // the region cost less than a rectangle of its own. A rectangle widened
  // over the rows above can reach into one that ended there, so a few pixels
  // may be covered twice. `out` is cleared first and keeps its memory.
  void Cover(std::vector<Rect>& out, std::int64_t rect_cost_pixels) const;

 private:
  struct RowSpans {
    int count = 0;
    Span spans[kMaxSpansPerRow];
  };
  void Insert(RowSpans& row, Span span);

  Size extent_;
  std::vector<RowSpans> rows_;
  int first_row_ = 0;
  int end_row_ = 0;
};

}  // namespace abc

#include "platform/region.h"

#include <algorithm>
#include <array>

namespace abc {

void Region::Resize(Size size) {
  extent_ = Size{std::max(size.width, 0), std::max(size.height, 0)};
  rows_.assign(static_cast<std::size_t>(extent_.height), RowSpans{});
  first_row_ = 0;
  end_row_ = 0;
}

void Region::Clear() {
  for (int y = first_row_; y < end_row_; ++y) rows_[static_cast<std::size_t>(y)].count = 0;
  first_row_ = 0;
  end_row_ = 0;
}

void Region::Fill() {
  if (extent_.width <= 0 || extent_.height <= 0) return;
  for (RowSpans& row : rows_) {
    row.count = 1;
    row.spans[0] = Span{0, extent_.width};
  }
  first_row_ = 0;
  end_row_ = extent_.height;
}

void Region::Insert(RowSpans& row, Span span) {
  if (row.count == 0) {
    row.spans[0] = span;
    row.count = 1;
    return;
  }
  // Spans before the new one stay; those it overlaps or touches are taken
  // into it; the rest follow it.
  int first = 0;
  while (first < row.count && row.spans[first].right < span.left) ++first;
  int after = first;
  while (after < row.count && row.spans[after].left <= span.right) {
    span.left = std::min(span.left, row.spans[after].left);
    span.right = std::max(span.right, row.spans[after].right);
    ++after;
  }
  std::array<Span, kMaxSpansPerRow + 1> merged;
  int n = 0;
  for (int i = 0; i < first; ++i) merged[n++] = row.spans[i];
  merged[n++] = span;
  for (int i = after; i < row.count; ++i) merged[n++] = row.spans[i];
  if (n > kMaxSpansPerRow) {
    // No room: the two spans with the narrowest gap become one.
    int join = 0;
    for (int i = 1; i + 1 < n; ++i) {
      if (merged[i + 1].left - merged[i].right < merged[join + 1].left - merged[join].right) {
        join = i;
      }
    }
    merged[join].right = merged[join + 1].right;
    for (int i = join + 1; i + 1 < n; ++i) merged[i] = merged[i + 1];
    --n;
  }
  std::copy_n(merged.begin(), n, row.spans);
  row.count = n;
}

void Region::AddSpan(int y, int left, int right) {
  if (y < 0 || y >= extent_.height) return;
  left = std::max(left, 0);
  right = std::min(right, extent_.width);
  if (left >= right) return;
  Insert(rows_[static_cast<std::size_t>(y)], Span{left, right});
  if (Empty()) {
    first_row_ = y;
    end_row_ = y + 1;
  } else {
    first_row_ = std::min(first_row_, y);
    end_row_ = std::max(end_row_, y + 1);
  }
}

void Region::AddRect(const Rect& rect) {
  const int top = std::max(rect.top, 0);
  const int bottom = std::min(rect.bottom, extent_.height);
  for (int y = top; y < bottom; ++y) AddSpan(y, rect.left, rect.right);
}

void Region::Add(const Region& other) {
  const int end = std::min(other.end_row_, extent_.height);
  for (int y = other.first_row_; y < end; ++y) {
    for (const Span& span : other.Row(y)) AddSpan(y, span.left, span.right);
  }
}

Rect Region::Bounds() const {
  if (Empty()) return Rect{};
  Rect bounds{extent_.width, first_row_, 0, end_row_};
  for (int y = first_row_; y < end_row_; ++y) {
    const std::span<const Span> row = Row(y);
    if (row.empty()) continue;
    bounds.left = std::min(bounds.left, row.front().left);
    bounds.right = std::max(bounds.right, row.back().right);
  }
  return bounds;
}

std::int64_t Region::Area() const {
  std::int64_t area = 0;
  for (int y = first_row_; y < end_row_; ++y) {
    for (const Span& span : Row(y)) area += span.Width();
  }
  return area;
}

void Region::Cover(std::vector<Rect>& out, std::int64_t rect_cost_pixels) const {
  out.clear();
  // The rectangles still growing downwards, at most one per span of the row
  // above, sorted by x and apart from each other.
  std::array<Rect, kMaxSpansPerRow> open;
  int open_count = 0;
  const auto overlaps = [](const Rect& r, const Span& s) {
    return r.left < s.right && s.left < r.right;
  };
  for (int y = first_row_; y <= end_row_; ++y) {
    const std::span<const Span> row = y < end_row_ ? Row(y) : std::span<const Span>{};
    // How many of the row's spans meet each open rectangle and the other way
    // round; only a rectangle and a span that meet nothing else can join.
    std::array<int, kMaxSpansPerRow> open_hits{};
    std::array<int, kMaxSpansPerRow> span_hits{};
    std::array<int, kMaxSpansPerRow> partner{};
    for (int i = 0; i < open_count; ++i) {
      for (int j = 0; j < static_cast<int>(row.size()); ++j) {
        if (!overlaps(open[i], row[j])) continue;
        ++open_hits[i];
        ++span_hits[j];
        partner[i] = j;
      }
    }
    std::array<Rect, kMaxSpansPerRow> next;
    int next_count = 0;
    std::array<bool, kMaxSpansPerRow> taken{};
    for (int i = 0; i < open_count; ++i) {
      const Rect& r = open[i];
      if (open_hits[i] == 1 && span_hits[partner[i]] == 1) {
        const Span& s = row[partner[i]];
        const int left = std::min(r.left, s.left);
        const int right = std::max(r.right, s.right);
        // Pixels sent in vain: the widening of the rows above, and the part
        // of this row the span does not cover.
        const std::int64_t waste =
            std::int64_t{right - left - r.Width()} * r.Height() + (right - left - s.Width());
        if (waste < rect_cost_pixels) {
          next[next_count++] = Rect{left, r.top, right, y + 1};
          taken[partner[i]] = true;
          continue;
        }
      }
      out.push_back(r);
    }
    for (int j = 0; j < static_cast<int>(row.size()); ++j) {
      if (!taken[j]) next[next_count++] = Rect{row[j].left, y, row[j].right, y + 1};
    }
    // Kept in order of x (insertion: a handful at most).
    for (int i = 1; i < next_count; ++i) {
      for (int k = i; k > 0 && next[k].left < next[k - 1].left; --k)
        std::swap(next[k], next[k - 1]);
    }
    open = next;
    open_count = next_count;
  }
}

}  // namespace abc

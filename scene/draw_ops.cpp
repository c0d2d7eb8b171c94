/*
 * Clears regions and draws scaled patterns, in both cases clipping to the surface first and then
 * working on whole row pieces. A scaled draw takes its source box, blending rule and row routine
 * from one preparation step, turns the size ratio into fixed-point steps, and calls the routine
 * once per visible row.
 */
#include "scene/draw_ops.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "scene/fixed_point.h"
#include "scene/pixel_rules.h"
#include "scene/prepared_draw.h"

namespace abc::scene {

using detail::Prepare;
using detail::Prepared;
using detail::RowPointer;

void ClearArea(const SurfaceView& dst, const Region& area) {
  if (dst.Empty()) return;
  const int bytes = dst.format->bytes_per_pixel;
  const int end = std::min(area.EndRow(), dst.height);
  for (int y = area.FirstRow(); y < end; ++y) {
    const Span span = area.Row(y);
    const int left = std::max(span.left, 0);
    const int right = std::min(span.right, dst.width);
    // Also drops empty spans, whose negative width would become a huge size in memset.
    if (left < right) {
      std::memset(RowPointer(dst, y) + static_cast<std::ptrdiff_t>(left) * bytes, 0,
                  static_cast<std::size_t>(right - left) * bytes);
    }
  }
}

void StretchBlend(const SurfaceView& dst, const Rect& dst_rect, const Pattern& src,
                  std::int32_t alpha, const DrawNotes& notes) {
  const Prepared p = Prepare(dst, src, alpha);
  if (!p.drawable || dst_rect.Empty()) return;
  const std::int64_t left = dst_rect.left;
  const std::int64_t top = dst_rect.top;
  // Widened before subtracting, since the distance between two int edges can exceed an int.
  const std::int64_t width = std::int64_t{dst_rect.right} - left;
  const std::int64_t height = std::int64_t{dst_rect.bottom} - top;
  // Steps truncate, so i * fx stays below sw * 65536 for every i < width: a
  // row never reads past the pattern.
  const Fixed fx = FixedRatio(p.box.sw, width);
  // Ten source rows drawn on 4 give a step of 163840 (2.5), which picks rows 0, 2, 5 and 7.
  const Fixed fy = FixedRatio(p.box.sh, height);

  // i and j count from the unclipped corner; clipping only narrows their ranges.
  const std::int64_t i_begin = std::max<std::int64_t>(0, -left);
  // With left = -3, width 10 and a surface 5 wide, i runs from 3 to 8.
  const std::int64_t i_end = std::min<std::int64_t>(width, dst.width - left);
  const std::int64_t j_begin = std::max<std::int64_t>(0, -top);
  const std::int64_t j_end = std::min<std::int64_t>(height, dst.height - top);
  if (i_begin >= i_end || j_begin >= j_end) return;

  const int bytes = dst.format->bytes_per_pixel;
  const std::ptrdiff_t dst_offset = static_cast<std::ptrdiff_t>(left + i_begin) * bytes;
  const std::ptrdiff_t src_offset = static_cast<std::ptrdiff_t>(p.box.sx) * bytes;
  // Starting at the clipped column's own source position keeps the picture from shifting at the
  // edge.
  const Fixed u_begin = i_begin * fx;
  for (std::int64_t j = j_begin; j < j_end; ++j) {
    const std::uint8_t* src_row =
        RowPointer(src.surface, p.box.sy + FixedFloor(j * fy)) + src_offset;
    p.spans.stretch(RowPointer(dst, top + j) + dst_offset, i_end - i_begin, src_row, u_begin, fx,
                    p.rule);
  }
  if (notes.drawn != nullptr) {
    // Covers the whole clipped rectangle, including pixels the colour key skipped.
    notes.drawn->AddRect(Rect{static_cast<int>(left + i_begin), static_cast<int>(top + j_begin),
                              static_cast<int>(left + i_end), static_cast<int>(top + j_end)});
  }
}

}  // namespace abc::scene

#include "scene/draw_ops.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "scene/fixed_point.h"
#include "scene/pixel_rules.h"
#include "scene/prepared_draw.h"

namespace abc::scene {

using detail::kBytes16;
using detail::kBytes24;
using detail::kBytes32;
using detail::Prepare;
using detail::Prepared;
using detail::RowPointer;

namespace {

template <int kBytes>
void FillRows(const SurfaceView& dst, std::uint32_t raw) {
  const std::size_t row_bytes = static_cast<std::size_t>(dst.width) * kBytes;
  // A value whose bytes are all alike (black above all) is a plain byte fill,
  // in one piece when the rows follow each other without a gap.
  const auto byte = static_cast<std::uint8_t>(raw);
  bool bytes_alike = true;
  for (int i = 1; i < kBytes; ++i) bytes_alike &= static_cast<std::uint8_t>(raw >> (8 * i)) == byte;
  if (bytes_alike) {
    if (static_cast<std::size_t>(dst.pitch) == row_bytes) {
      std::memset(dst.pixels, byte, row_bytes * static_cast<std::size_t>(dst.height));
    } else {
      for (int y = 0; y < dst.height; ++y) std::memset(RowPointer(dst, y), byte, row_bytes);
    }
    return;
  }
  std::uint8_t* first = RowPointer(dst, 0);
  for (int x = 0; x < dst.width; ++x) StorePixel<kBytes>(first + x * kBytes, raw);
  for (int y = 1; y < dst.height; ++y) std::memcpy(RowPointer(dst, y), first, row_bytes);
}

}  // namespace

void FillSurface(const SurfaceView& dst, std::uint32_t raw) {
  if (dst.Empty()) return;
  switch (dst.format->bytes_per_pixel) {
    case kBytes32:
      FillRows<kBytes32>(dst, raw);
      break;
    case kBytes24:
      FillRows<kBytes24>(dst, raw);
      break;
    default:
      FillRows<kBytes16>(dst, raw);
      break;
  }
}

void ClearArea(const SurfaceView& dst, const Region& area) {
  if (dst.Empty()) return;
  const int bytes = dst.format->bytes_per_pixel;
  const int end = std::min(area.EndRow(), dst.height);
  for (int y = area.FirstRow(); y < end; ++y) {
    const Span span = area.Row(y);
    const int left = std::max(span.left, 0);
    const int right = std::min(span.right, dst.width);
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
  const std::int64_t width = std::int64_t{dst_rect.right} - left;
  const std::int64_t height = std::int64_t{dst_rect.bottom} - top;
  // Steps truncate, so i * fx stays below sw * 65536 for every i < width: a
  // row never reads past the pattern.
  const Fixed fx = FixedRatio(p.box.sw, width);
  const Fixed fy = FixedRatio(p.box.sh, height);

  // i and j count from the unclipped corner; clipping only narrows their ranges.
  const std::int64_t i_begin = std::max<std::int64_t>(0, -left);
  const std::int64_t i_end = std::min<std::int64_t>(width, dst.width - left);
  const std::int64_t j_begin = std::max<std::int64_t>(0, -top);
  const std::int64_t j_end = std::min<std::int64_t>(height, dst.height - top);
  if (i_begin >= i_end || j_begin >= j_end) return;

  const int bytes = dst.format->bytes_per_pixel;
  const std::ptrdiff_t dst_offset = static_cast<std::ptrdiff_t>(left + i_begin) * bytes;
  const std::ptrdiff_t src_offset = static_cast<std::ptrdiff_t>(p.box.sx) * bytes;
  const Fixed u_begin = i_begin * fx;
  for (std::int64_t j = j_begin; j < j_end; ++j) {
    const std::uint8_t* src_row =
        RowPointer(src.surface, p.box.sy + FixedFloor(j * fy)) + src_offset;
    p.spans.stretch(RowPointer(dst, top + j) + dst_offset, i_end - i_begin, src_row, u_begin, fx,
                    p.rule);
  }
  if (notes.drawn != nullptr) {
    notes.drawn->AddRect(Rect{static_cast<int>(left + i_begin), static_cast<int>(top + j_begin),
                              static_cast<int>(left + i_end), static_cast<int>(top + j_end)});
  }
}

}  // namespace abc::scene

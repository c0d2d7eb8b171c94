#include "scene/turn_cache.h"

#include <new>

namespace abc::scene {

namespace {

constexpr std::int64_t kMaskBits = 8;
constexpr std::size_t kSpareMaskBytes = 2;
// Rows cut by the surface's edge are learnt again when seen uncut: room for
// each row's mask twice over.
constexpr std::int64_t kMaskRoomPerRow = 2;
constexpr std::uint32_t kSlotMask = TurnCache::kSlots - 1;

std::int64_t MaskBytes(std::int64_t pixels) {
  return (pixels + kMaskBits - 1) / kMaskBits;
}

}  // namespace

TurnRecord::TurnRecord(const TurnWalk& walk, std::int64_t first_row_offset, std::int64_t rows,
                       std::int64_t row_pixels)
    : walk_(walk), first_row_offset_(first_row_offset) {
  rows_.resize(static_cast<std::size_t>(rows));
  // Room for every row's mask at its longest; reserved, not touched, so only
  // what rows actually use becomes resident.
  mask_capacity_ =
      static_cast<std::size_t>(rows * kMaskRoomPerRow * (MaskBytes(row_pixels) + kSpareMaskBytes));
  masks_.reserve(mask_capacity_);
}

TurnRow* TurnRecord::Row(std::int64_t offset) {
  const std::int64_t index = offset - first_row_offset_;
  if (index < 0 || index >= static_cast<std::int64_t>(rows_.size())) return nullptr;
  return &rows_[static_cast<std::size_t>(index)];
}

bool TurnRow::Covers(Fixed start_u, Fixed start_v, std::int64_t pixels, Fixed du, Fixed dv,
                     std::int64_t& t) const {
  if (count < 1) return false;
  const Fixed off_u = start_u - u;
  const Fixed off_v = start_v - v;
  // t from whichever coordinate moves; the check below makes sure it is a
  // whole number of steps on both.
  t = du != 0 ? off_u / du : dv != 0 ? off_v / dv : 0;
  return t >= 0 && pixels <= count - t && off_u == t * du && off_v == t * dv;
}

std::uint8_t* TurnRecord::TakeMask(TurnRow& row, std::int64_t pixels) {
  const auto bytes = static_cast<std::size_t>(MaskBytes(pixels)) + kSpareMaskBytes;
  if (bytes > mask_capacity_ - masks_.size()) return nullptr;
  // The room was sized from at most kMaxTurnPixels pixels: offsets fit 32 bits.
  row.mask_offset = static_cast<std::uint32_t>(masks_.size());
  masks_.resize(masks_.size() + bytes, 0);  // within the reserve: no new memory
  return masks_.data() + row.mask_offset;
}

TurnCache::TurnCache(const SurfaceView& picture, std::uint32_t color_key)
    : view_(picture), masked_key_(color_key & picture.format->ColourMask()) {
  const std::uint32_t colour_mask = view_.format->ColourMask();
  bool uniform = true;
  for (int y = 0; y < view_.height && uniform; ++y) {
    for (int x = 0; x < view_.width; ++x) {
      const std::uint32_t texel = ReadPixel(view_, x, y);
      if ((texel & colour_mask) == masked_key_) continue;
      if (!uniform_ink_) {
        uniform_ink_ = texel;
      } else if (*uniform_ink_ != texel) {
        uniform = false;
        break;
      }
    }
  }
  if (!uniform) uniform_ink_.reset();
}

bool TurnCache::Describes(const SurfaceView& view, std::uint32_t color_key) const {
  return view_.pixels != nullptr && view.pixels == view_.pixels && view.width == view_.width &&
         view.height == view_.height && view.pitch == view_.pitch &&
         view.format->id == view_.format->id &&
         (color_key & view_.format->ColourMask()) == masked_key_;
}

TurnRecord* TurnCache::Record(std::int32_t angle, const TurnWalk& walk,
                              std::int64_t first_row_offset, std::int64_t rows,
                              std::int64_t row_pixels) {
  if (rows <= 0 || row_pixels <= 0 || row_pixels > TurnRow::kMaxPixels ||
      rows > kMaxTurnPixels / row_pixels) {
    return nullptr;
  }
  std::unique_ptr<TurnRecord>& turn = turns_[static_cast<std::uint32_t>(angle) & kSlotMask];
  if (!turn || !turn->HasSteps(walk.du, walk.dv) || turn->Row(first_row_offset) == nullptr ||
      turn->Row(first_row_offset + rows - 1) == nullptr) {
    // Without memory for it the turn is drawn as if never seen: the cache
    // only saves work, it is never needed.
    turn.reset();
    try {
      turn = std::make_unique<TurnRecord>(walk, first_row_offset, rows, row_pixels);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return turn.get();
}

const TurnBox* TurnCache::Box(std::int32_t angle, std::int32_t width, std::int32_t height,
                              double pivot_x, double pivot_y) const {
  const BoxSlot& slot = boxes_[static_cast<std::uint32_t>(angle) & kSlotMask];
  if (!slot.kept || slot.width != width || slot.height != height || slot.pivot_x != pivot_x ||
      slot.pivot_y != pivot_y) {
    return nullptr;
  }
  return &slot.box;
}

void TurnCache::KeepBox(std::int32_t angle, std::int32_t width, std::int32_t height, double pivot_x,
                        double pivot_y, const TurnBox& box) {
  boxes_[static_cast<std::uint32_t>(angle) & kSlotMask] =
      BoxSlot{true, width, height, pivot_x, pivot_y, box};
}

}  // namespace abc::scene

#include "scene/turn_cache.h"

#include <new>

namespace abc::scene {

namespace {

constexpr std::int64_t kMaskBits = 8;
constexpr std::size_t kSpareMaskBytes = 2;
// Rows left unknown by a turn's first draw may be learnt cut by the surface's
// edge and again when seen uncut: room for each such row's mask twice over.
constexpr std::int64_t kMaskRoomPerRow = 2;
constexpr std::uint32_t kSlotMask = TurnCache::kSlots - 1;

std::int64_t MaskBytes(std::int64_t pixels) {
  return (pixels + kMaskBits - 1) / kMaskBits;
}

}  // namespace

TurnRecord::TurnRecord(const TurnWalk& walk, std::int64_t first_row_offset, std::int64_t rows,
                       std::int64_t row_pixels)
    : walk_(walk), first_row_offset_(first_row_offset), row_pixels_(row_pixels) {
  rows_.resize(static_cast<std::size_t>(rows));
}

void TurnRecord::Settle() {
  settled_ = true;
  std::int64_t unknown = 0;
  for (const TurnRow& row : rows_) unknown += row.count == TurnRow::kUnknown ? 1 : 0;
  // The record was sized from at most kMaxTurnPixels pixels: the room fits
  // 32-bit offsets.
  const std::size_t room =
      masks_.size() + static_cast<std::size_t>(unknown * kMaskRoomPerRow *
                                               (MaskBytes(row_pixels_) + kSpareMaskBytes));
  // The masks grew by doubling while they were learnt; they are copied into
  // a block of just the room they need. The room left over is reserved, not
  // touched, so it is resident only once rows use it.
  try {
    std::vector<std::uint8_t> settled;
    settled.reserve(room);
    settled.assign(masks_.begin(), masks_.end());
    masks_.swap(settled);
    mask_capacity_ = room;
  } catch (const std::bad_alloc&) {
    // Without memory for the room, the masks stay as they are and rows still
    // unknown are drawn as if never seen.
    mask_capacity_ = masks_.size();
  }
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
  if (settled_ && bytes > mask_capacity_ - masks_.size()) return nullptr;
  // Before the record settles, each row takes at most one mask, of at most
  // kMaxTurnPixels pixels in all; after, the room is bounded as Settle says:
  // offsets fit 32 bits.
  const std::size_t offset = masks_.size();
  try {
    masks_.resize(offset + bytes, 0);  // once settled, within the reserve: no new memory
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  row.mask_offset = static_cast<std::uint32_t>(offset);
  return masks_.data() + offset;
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

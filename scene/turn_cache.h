// What the turned draw remembers about a picture, so that drawing the same
// turn again costs little more than writing the pixels.
//
// A turned draw walks each destination row through the picture in fixed
// steps. Which of the row's texels are ink (differ from the colour key)
// depends only on where the walk starts, its steps and how many pixels it
// takes, not on where the row lands on the screen. The cache keeps, for each
// turn it has seen, one record per row: the walk (start, count) and a bit
// mask of its ink between the first and the last ink texel. A later row that
// walks the same texels, or some of them in a row cut by the surface's edge,
// paints from the mask without testing texels against the key. When all the
// ink of a picture is one pixel value (true of the letters here), no texel
// is read at all.
//
// Records are found by the turn's slot (the angle's low 8 bits, which are
// all that choose a turn) and are only used when the steps match; a row is
// used only for a walk along its own texels, so a record can never change a
// pixel. Memory is taken when a turn is first seen, never while it is reused.
//
// A turn seen for the first time has every row learnt at once, whole, so that
// its masks take exactly the bytes they hold; only rows that could not be
// learnt so have room set aside, for when later draws learn them.
//
// Where a draw's rows walk depends only on the turn, the sizes and the pivot,
// never on where the draw lands: a row of the same walk (the record's, see
// TurnWalk) always starts at the same column from the draw's x. A row learnt
// whole, cut by no edge, keeps that column, and a later draw of the same walk
// paints the row from it straight away, cut to the surface, without walking.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/surface.h"
#include "scene/fixed_point.h"

namespace abc::scene {

// One destination row of a turn: its walk and where its ink mask lies.
//
// A record is kept for every row of every turn of every picture (some
// 125,000 of them once the letters have turned once), so every field is as
// narrow as the rows here allow: 20 bytes a row.
struct TurnRow {
  static constexpr std::int16_t kUnknown = -1;
  static constexpr std::int16_t kNoRoom = -2;  // its mask found no room: never used
  static constexpr std::int16_t kNotWhole = INT16_MIN;
  // Rows longer than this are not remembered, so that pixel counts within a
  // row fit 16 bits.
  static constexpr std::int64_t kMaxPixels = INT16_MAX;

  // Whether a walk starting at (u, v) can be kept: its start is held in 32
  // bits, which holds every point of a picture up to 32,767 pixels a side.
  static bool Keeps(Fixed u, Fixed v) {
    return u >= INT32_MIN && u <= INT32_MAX && v >= INT32_MIN && v <= INT32_MAX;
  }

  std::int32_t u = 0;  // 16.16 start of the walk in the picture
  std::int32_t v = 0;
  std::uint32_t mask_offset = 0;  // bit k of the mask is pixel first_ink + k
  std::int16_t count = kUnknown;  // pixels walked; kUnknown until learnt
  std::int16_t first_ink = 0;     // first and last ink pixel; first > last: none
  std::int16_t last_ink = -1;
  // The walk's first pixel counted from the draw's x, when the walk was
  // learnt whole from a draw of the record's walk; kNotWhole otherwise.
  std::int16_t start_x = kNotWhole;

  bool Whole() const { return start_x != kNotWhole; }

  // Whether the walk from (start_u, start_v) by (du, dv) for `pixels` pixels
  // reads texels t .. t + pixels - 1 of this row's walk (same steps), and t.
  // A row cut by the surface's edge walks part of the uncut row's texels.
  bool Covers(Fixed start_u, Fixed start_v, std::int64_t pixels, Fixed du, Fixed dv,
              std::int64_t& t) const;
  // A row may be learnt (again) from a walk of `pixels` pixels it does not
  // cover: when unknown, or when known only from a shorter walk.
  bool MayLearn(std::int64_t pixels) const { return count != kNoRoom && count < pixels; }
};
static_assert(sizeof(TurnRow) == 20, "a row's record grows with every field made wider");

// What fixes where every row of a turned draw walks through the picture,
// whatever the draw's place: the steps along and across the rows, and the
// walk's start at the top-left corner of the unclipped draw, which lies at
// (left, top) from the draw's (x, y).
struct TurnWalk {
  Fixed du = 0;
  Fixed dv = 0;
  Fixed bu = 0;
  Fixed cv = 0;
  __extension__ __int128 u = 0;
  __extension__ __int128 v = 0;
  std::int64_t left = 0;
  std::int64_t top = 0;
  friend bool operator==(const TurnWalk&, const TurnWalk&) = default;
};

// The rows of one turn, by their offset from the draw's y.
class TurnRecord {
 public:
  TurnRecord(const TurnWalk& walk, std::int64_t first_row_offset, std::int64_t rows,
             std::int64_t row_pixels);

  bool HasSteps(Fixed du, Fixed dv) const { return du == walk_.du && dv == walk_.dv; }
  // The walk of the draw that made the record: rows are kept whole only for it.
  const TurnWalk& Walk() const { return walk_; }
  // The row `offset` below the draw's y; null outside the turn's rows.
  TurnRow* Row(std::int64_t offset);
  const std::uint8_t* Mask(const TurnRow& row) const { return masks_.data() + row.mask_offset; }

  // Takes room for a row's mask of `pixels` bits, zeroed, and two spare zero
  // bytes after it (readers take bits two bytes at a time); null when there
  // is no room (the row then stays unknown). Until the record is settled the
  // masks grow as they need; after that only into the room Settle set aside.
  std::uint8_t* TakeMask(TurnRow& row, std::int64_t pixels);

  // Whether the rows the turn's first draw could learn have been learnt.
  bool Settled() const { return settled_; }
  // Ends the first sight of the turn: the masks learnt so far keep exactly
  // their bytes, and each row still unknown has room for its mask twice over
  // at its longest (a row cut by the surface's edge is learnt again when seen
  // uncut). From here on, no draw takes memory for the turn.
  void Settle();

 private:
  TurnWalk walk_;
  std::int64_t first_row_offset_ = 0;
  std::int64_t row_pixels_ = 0;
  std::vector<TurnRow> rows_;
  std::vector<std::uint8_t> masks_;
  std::size_t mask_capacity_ = 0;
  bool settled_ = false;
};

// Where a turned draw's bounding box lies from the draw's (x, y).
struct TurnBox {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = 0;  // exclusive
  std::int64_t bottom = 0;
};

class TurnCache {
 public:
  static constexpr std::size_t kSlots = 256;
  // A turn larger than this many destination pixels is not remembered.
  static constexpr std::int64_t kMaxTurnPixels = std::int64_t{1} << 22;

  // `color_key` is a raw pixel of the picture's format; only its colour bits
  // count, as for the draws. The cache must not outlive the pixels, which
  // must not change while it lives.
  TurnCache(const SurfaceView& picture, std::uint32_t color_key);

  // True when the cache was made for exactly these pixels and this key.
  bool Describes(const SurfaceView& view, std::uint32_t color_key) const;
  // The raw value all ink texels share, if they share one.
  std::optional<std::uint32_t> UniformInk() const { return uniform_ink_; }

  // The record for a turn with the walk's steps, made (or made anew, for this
  // walk) for rows first_row_offset .. first_row_offset + rows - 1, none of
  // them longer than row_pixels; null when the turn is too large to remember.
  // A record just made is not settled: the draw learns what it can and then
  // settles it.
  TurnRecord* Record(std::int32_t angle, const TurnWalk& walk, std::int64_t first_row_offset,
                     std::int64_t rows, std::int64_t row_pixels);

  // The box kept for a turn of draws of these sizes and pivot, if any. It is
  // worked out in extended precision, the dearest part of a draw whose rows
  // are remembered, and is the same wherever the draw lands.
  const TurnBox* Box(std::int32_t angle, std::int32_t width, std::int32_t height, double pivot_x,
                     double pivot_y) const;
  void KeepBox(std::int32_t angle, std::int32_t width, std::int32_t height, double pivot_x,
               double pivot_y, const TurnBox& box);

 private:
  struct BoxSlot {
    bool kept = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double pivot_x = 0;
    double pivot_y = 0;
    TurnBox box;
  };
  std::array<BoxSlot, kSlots> boxes_;
  SurfaceView view_;
  std::uint32_t masked_key_ = 0;
  std::optional<std::uint32_t> uniform_ink_;
  std::array<std::unique_ptr<TurnRecord>, kSlots> turns_;
};

}  // namespace abc::scene

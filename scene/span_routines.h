// What a span routine is given, and how it reads the ink mask of a
// remembered row. A span routine is the inner loop of a draw: it paints one
// row's run of pixels, clipped beforehand, and is picked once per draw for
// the pixel format, the opacity and the colour key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/fixed_point.h"
#include "scene/pixel_rules.h"

namespace abc::scene::detail {

// Remembered rows are painted in blocks of eight pixels, one byte of the ink
// mask each; the vector loop paints a block at once.
inline constexpr int kBlockPixels = 8;

// What a turned span reads, fixed for a whole draw. Texels come from the whole
// picture surface, since the 16.16 source coordinates already include the
// pattern's origin.
struct TurnedWalk {
  const std::uint8_t* pixels = nullptr;
  std::ptrdiff_t pitch = 0;
  Fixed du = 0;
  Fixed dv = 0;
  TexelRule rule;
};

using StretchSpanFn = void (*)(std::uint8_t* dst, std::int64_t count, const std::uint8_t* src_row,
                               Fixed u, Fixed du, const TexelRule& rule);
using RotateSpanFn = void (*)(std::uint8_t* dst, std::int64_t count, Fixed u, Fixed v,
                              const TurnedWalk& walk);
// Paints `ink` on pixel k of a run where bit first_bit + k of the mask is set
// (bit b is bit b % 8 of byte b / 8); the mask stands for the colour-key test.
using InkRunFn = void (*)(std::uint8_t* dst, std::int64_t count, const std::uint8_t* mask,
                          std::int64_t first_bit, std::uint32_t ink, const TexelRule& rule);

// Eight mask bits from `bit` on, as the low byte. Masks end with spare zero
// bytes (see TurnRecord::TakeMask), so the second byte is always there.
inline std::uint32_t MaskByte(const std::uint8_t* mask, std::int64_t bit) {
  const std::uint8_t* at = mask + bit / kBlockPixels;
  const auto pair = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8);
  return (pair >> (bit % kBlockPixels)) & 0xFFu;
}

}  // namespace abc::scene::detail

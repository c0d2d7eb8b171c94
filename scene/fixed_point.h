// The one fixed-point representation of the drawing code: 16.16, that is an
// integer part in the high bits and 1/65536ths in the low 16 bits.
//
// Values are held in 64 bits. A source size times 65536, or a step times a
// pixel count, can exceed 32 bits for large surfaces, and a 64-bit product is
// exact for every size a surface can have, so no product here ever rounds.
#pragma once

#include <cstdint>

namespace abc::scene {

using Fixed = std::int64_t;

inline constexpr int kFixedFractionBits = 16;
inline constexpr Fixed kFixedOne = Fixed{1} << kFixedFractionBits;  // 65536

// An integer as a fixed-point value. Exact: a multiplication, never a left
// shift, so that negative values are as well defined as positive ones.
constexpr Fixed FixedFromInt(std::int64_t value) {
  return value * kFixedOne;
}

// The integer part of a fixed-point value, rounded toward minus infinity (an
// arithmetic shift). Texel lookups only pass values of 0 or more, where this
// is the same as dropping the fraction.
constexpr std::int64_t FixedFloor(Fixed value) {
  return value >> kFixedFractionBits;
}

// numerator / denominator as a fixed-point value: the product numerator * 65536
// is formed exactly in 64 bits and the quotient truncated toward zero, which
// is how the scaling steps are defined (a step is never rounded up, so a row
// of pixels never samples past the end of its source).
constexpr Fixed FixedRatio(std::int64_t numerator, std::int64_t denominator) {
  return FixedFromInt(numerator) / denominator;
}

}  // namespace abc::scene

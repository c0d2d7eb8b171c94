// The two ways the scene turns a real number into an integer. Both take the
// value in extended precision (64-bit mantissa), which is the precision every
// floating-point expression of the frame is formed in.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace abc::scene {

namespace rounding_detail {

inline constexpr long double kInt32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr long double kInt32Min = std::numeric_limits<std::int32_t>::min();

// An integral value converted to 32 bits, saturating at the limits; a NaN gives 0.
// Out-of-range conversions would otherwise be undefined.
inline std::int32_t SaturateIntegral(long double integral) {
  if (std::isnan(integral)) return 0;
  if (integral >= kInt32Max) return std::numeric_limits<std::int32_t>::max();
  if (integral <= kInt32Min) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(integral);
}

}  // namespace rounding_detail

// The integer nearest to x; an exact half goes to the even neighbour (142.5
// gives 142, 267.5 gives 268). Worked out by hand rather than with the
// floating-point environment's rounding mode, so nothing else can change it.
inline std::int32_t Nearest(long double x) {
  if (!std::isfinite(x)) return rounding_detail::SaturateIntegral(x);
  const long double below = std::floor(x);
  // Exact: subtracting the integer part of a binary floating-point number
  // never rounds.
  const long double fraction = x - below;
  constexpr long double kHalf = 0.5L;
  constexpr long double kTwo = 2.0L;
  // An integral value within 64 bits converts exactly, and its parity is its
  // lowest bit; beyond, the remainder of a division by two says it.
  constexpr long double kExactInt64 = 0x1p62L;
  const bool below_is_odd = std::fabs(below) < kExactInt64
                                ? (static_cast<std::int64_t>(below) & 1) != 0
                                : std::fmod(below, kTwo) != 0.0L;
  const bool round_up = fraction > kHalf || (fraction == kHalf && below_is_odd);
  return rounding_detail::SaturateIntegral(round_up ? below + 1.0L : below);
}

// The integer part of x, rounded toward zero.
inline std::int32_t Trunc(long double x) {
  return rounding_detail::SaturateIntegral(std::trunc(x));
}

}  // namespace abc::scene

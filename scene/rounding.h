// The two ways the scene turns a real number into an integer. Both take the
// value in extended precision (64-bit mantissa), which is the precision every
// floating-point expression of the frame is formed in.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace abc::scene {

namespace rounding_detail {

inline constexpr long double kInt32Max = std::numeric_limits<std::int32_t>::max();
inline constexpr long double kInt32Min = std::numeric_limits<std::int32_t>::min();

// An integral value converted to 32 bits, saturating at the limits; a NaN gives 0.
// Out-of-range conversions would otherwise be undefined. The value being
// integral, rounding it in whatever mode is exact, and is one instruction,
// where a conversion toward zero has to switch the mode and back.
inline std::int32_t SaturateIntegral(long double integral) {
  if (std::isnan(integral)) return 0;
  if (integral >= kInt32Max) return std::numeric_limits<std::int32_t>::max();
  if (integral <= kInt32Min) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::lrint(integral));
}

// Whether the processor rounds to nearest, halves to even, as it does
// unless someone changed the floating-point environment.
inline bool RoundsToNearest() {
  return std::fegetround() == FE_TONEAREST;
}

}  // namespace rounding_detail

// The integer nearest to x; an exact half goes to the even neighbour (142.5
// gives 142, 267.5 gives 268). That is the processor's own rounding in the
// default mode; in any other mode it is worked out by hand, so that nothing
// else can change it.
inline std::int32_t Nearest(long double x) {
  if (!std::isfinite(x)) return rounding_detail::SaturateIntegral(x);
  if (rounding_detail::RoundsToNearest()) return rounding_detail::SaturateIntegral(std::rint(x));
  const long double below = std::floor(x);
  // Exact: subtracting the integer part of a binary floating-point number
  // never rounds.
  const long double fraction = x - below;
  constexpr long double kHalf = 0.5L;
  constexpr long double kTwo = 2.0L;
  const bool below_is_odd = std::fmod(below, kTwo) != 0.0L;
  const bool round_up = fraction > kHalf || (fraction == kHalf && below_is_odd);
  return rounding_detail::SaturateIntegral(round_up ? below + 1.0L : below);
}

// The integer part of x, rounded toward zero: the nearest integer, one step
// back toward zero where that lies beyond x (the same, without switching the
// processor's rounding mode for it).
inline std::int32_t Trunc(long double x) {
  if (!std::isfinite(x) || !rounding_detail::RoundsToNearest()) {
    return rounding_detail::SaturateIntegral(std::trunc(x));
  }
  long double r = std::rint(x);
  if (x >= 0 && r > x) r -= 1.0L;
  if (x < 0 && r < x) r += 1.0L;
  return rounding_detail::SaturateIntegral(r);
}

}  // namespace abc::scene

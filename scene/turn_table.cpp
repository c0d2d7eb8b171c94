#include "scene/turn_table.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace abc::scene {
namespace {

// The residues of entries 64 and 192 come from the 64-bit mantissa of the
// x86 extended format; another long double would give other residues.
static_assert(std::numeric_limits<long double>::digits == 64,
              "turn table entries are defined in x86 extended precision");

constexpr std::uint32_t kAngleMask = kTurnSteps - 1;
// sin(t) = cos(t - quarter turn) = cos(t + three quarters of a turn).
constexpr std::uint32_t kSineOffset = 3 * kTurnSteps / 4;

using TurnTable = std::array<double, kTurnSteps>;

const TurnTable& Table() {
  static const TurnTable table = [] {
    TurnTable t{};
    constexpr long double kStep = 1.0L / kTurnSteps;
    constexpr long double kTwo = 2.0L;
    for (std::int32_t i = 0; i < kTurnSteps; ++i) {
      // Evaluated left to right as i * (1/256) * 2 * pi; only the last product
      // rounds, to the 64-bit mantissa. The cosine is rounded to a double once.
      const long double turn = static_cast<long double>(i) * kStep * kTwo;
      const long double radians = turn * std::numbers::pi_v<long double>;
      t[static_cast<std::size_t>(i)] = static_cast<double>(std::cos(radians));
    }
    return t;
  }();
  return table;
}

// The index of an angle: its low 8 bits, taken on the unsigned value so that
// negative angles and the 32-bit extremes wrap instead of overflowing.
std::size_t AngleIndex(std::uint32_t angle) {
  return angle & kAngleMask;
}

}  // namespace

double TurnCos(std::int32_t angle) {
  return Table()[AngleIndex(static_cast<std::uint32_t>(angle))];
}

double TurnSin(std::int32_t angle) {
  return Table()[AngleIndex(static_cast<std::uint32_t>(angle) + kSineOffset)];
}

}  // namespace abc::scene

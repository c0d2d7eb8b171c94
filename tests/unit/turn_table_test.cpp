#include "scene/turn_table.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "scene/fixed_point.h"
#include "scene/rounding.h"

namespace abc::scene {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

struct RoundCase {
  long double x;
  std::int32_t nearest;
  std::int32_t trunc;
};

// The scene's draw sizes (142.5 and 267.5 go to the even neighbour; 76.875 and
// 89.375 are the anchor letter's size) and the sign handling of both rules.
TEST(Rounding, NearestGoesToEvenOnHalvesAndTruncGoesTowardZero) {
  const RoundCase cases[] = {
      {142.5L, 142, 142}, {267.5L, 268, 267}, {76.875L, 77, 76}, {89.375L, 89, 89}, {0.5L, 0, 0},
      {1.5L, 2, 1},       {2.5L, 2, 2},       {-0.5L, 0, 0},     {-1.5L, -2, -1},   {-2.5L, -2, -2},
      {-2.6L, -3, -2},    {2.4999L, 2, 2},    {-0.0L, 0, 0},     {7.0L, 7, 7},      {-7.0L, -7, -7},
  };
  // The same whatever rounding mode the processor was left in.
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const RoundCase& c : cases) {
      EXPECT_EQ(Nearest(c.x), c.nearest) << static_cast<double>(c.x) << " mode " << mode;
      EXPECT_EQ(Trunc(c.x), c.trunc) << static_cast<double>(c.x) << " mode " << mode;
    }
  }
  std::fesetround(FE_TONEAREST);
  // Sizes as the frame forms them: an item size times an exact scale.
  EXPECT_EQ(Nearest(123 * 0.625L), 77);
  EXPECT_EQ(Nearest(143 * 0.625L), 89);
  EXPECT_EQ(Nearest(114 * 1.25L), 142);
  EXPECT_EQ(Nearest(214 * 1.25L), 268);
}

TEST(Rounding, OutOfRangeSaturatesAndNanGivesZero) {
  EXPECT_EQ(Nearest(1e30L), kInt32Max);
  EXPECT_EQ(Nearest(-1e30L), kInt32Min);
  EXPECT_EQ(Trunc(1e30L), kInt32Max);
  EXPECT_EQ(Trunc(-1e30L), kInt32Min);
  EXPECT_EQ(Nearest(std::numeric_limits<long double>::infinity()), kInt32Max);
  EXPECT_EQ(Trunc(-std::numeric_limits<long double>::infinity()), kInt32Min);
  EXPECT_EQ(Nearest(std::numeric_limits<long double>::quiet_NaN()), 0);
  EXPECT_EQ(Trunc(std::numeric_limits<long double>::quiet_NaN()), 0);
  EXPECT_EQ(Nearest(2147483647.4L), kInt32Max);
  EXPECT_EQ(Trunc(-2147483648.9L), kInt32Min);
}

TEST(TurnTable, QuarterTurnsAreExactOrTinyResidues) {
  EXPECT_EQ(TurnCos(0), 1.0);
  EXPECT_EQ(TurnCos(128), -1.0);
  EXPECT_EQ(TurnSin(64), 1.0);
  EXPECT_EQ(TurnSin(192), -1.0);
  // Formed in extended precision, the entries for a quarter and three quarters
  // of a turn are residues far below what a double computation leaves
  // (about 6e-17), but not zero.
  for (const std::int32_t angle : {64, 192}) {
    EXPECT_NE(TurnCos(angle), 0.0) << angle;
    EXPECT_LT(std::fabs(TurnCos(angle)), 1e-18) << angle;
  }
  EXPECT_EQ(TurnSin(0), TurnCos(192));
  EXPECT_EQ(TurnSin(128), TurnCos(64));
  // The swirl's first step: the residue times the width of "c" rounds to 0.
  EXPECT_EQ(Nearest(static_cast<long double>(TurnSin(0)) * 114), 0);
  EXPECT_EQ(Nearest(static_cast<long double>(TurnCos(0)) * 144), 144);
  // Truncated to 16.16, the residues are 0.
  for (const std::int32_t angle : {64, 192}) {
    EXPECT_EQ(std::trunc(static_cast<long double>(TurnCos(angle)) * kFixedOne), 0.0L) << angle;
  }
}

TEST(TurnTable, OnlyTheLowEightBitsOfAnAngleCount) {
  struct WrapCase {
    std::int32_t angle;
    std::int32_t same_as;
  };
  const WrapCase cases[] = {{-1, 255},
                            {256, 0},
                            {-256, 0},
                            {257, 1},
                            {-128, 128},
                            {kInt32Max, 255},
                            {kInt32Min, 0},
                            {-193, 63},
                            {1000, 232},
                            {kInt32Min + 5, 5},
                            {kInt32Max - 64, 191}};
  for (const WrapCase& c : cases) {
    EXPECT_EQ(TurnCos(c.angle), TurnCos(c.same_as)) << c.angle;
    EXPECT_EQ(TurnSin(c.angle), TurnSin(c.same_as)) << c.angle;
  }
}

TEST(TurnTable, EntriesFollowCosineAndSine) {
  for (std::int32_t i = 0; i < kTurnSteps; ++i) {
    const double radians = 2.0 * std::numbers::pi * i / kTurnSteps;
    EXPECT_NEAR(TurnCos(i), std::cos(radians), 1e-15) << i;
    EXPECT_NEAR(TurnSin(i), std::sin(radians), 1e-15) << i;
  }
}

}  // namespace
}  // namespace abc::scene

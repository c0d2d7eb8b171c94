// Regions: what a frame drew or changed, row by row, and the rectangles in
// which the changed rows are sent to the window system.
#include "platform/region.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace abc {
namespace {

constexpr Size kSurface{64, 48};

TEST(Region, KeepsEachRowFromItsFirstToItsLastPixelWithinTheSurface) {
  Region r(kSurface);
  EXPECT_TRUE(r.Empty());
  r.AddSpan(5, 10, 20);
  r.AddSpan(5, 30, 35);  // a second part: the gap between counts as well
  r.AddSpan(7, -4, 3);   // cut at the left edge
  r.AddSpan(8, 60, 90);  // cut at the right edge
  r.AddSpan(-1, 0, 10);  // rows outside the surface are left out
  r.AddSpan(kSurface.height, 0, 10);
  r.AddSpan(9, 70, 80);  // wholly outside
  EXPECT_EQ(r.Row(5), (Span{10, 35}));
  EXPECT_EQ(r.Row(7), (Span{0, 3}));
  EXPECT_EQ(r.Row(8), (Span{60, 64}));
  EXPECT_TRUE(r.Row(6).Empty());
  EXPECT_TRUE(r.Row(9).Empty());
  EXPECT_EQ(r.FirstRow(), 5);
  EXPECT_EQ(r.EndRow(), 9);
  EXPECT_EQ(r.Bounds(), (Rect{0, 5, 64, 9}));
  EXPECT_EQ(r.Area(), 25 + 3 + 4);

  Region other(kSurface);
  other.AddRect(Rect{2, 4, 12, 6});
  r.Add(other);
  EXPECT_EQ(r.Row(4), (Span{2, 12}));
  EXPECT_EQ(r.Row(5), (Span{2, 35}));
  EXPECT_EQ(r.FirstRow(), 4);

  r.Clear();
  EXPECT_TRUE(r.Empty());
  for (int y = 0; y < kSurface.height; ++y) EXPECT_TRUE(r.Row(y).Empty());
}

struct CoverCase {
  const char* name;
  std::function<void(Region&)> fill;
  int most_rects;
};

class RegionCover : public ::testing::TestWithParam<CoverCase> {};

// Every pixel of the region lies in exactly one rectangle, and the pixels
// sent beyond it cost less than the rectangles they save.
TEST_P(RegionCover, SendsEveryPixelOnceAndLittleMore) {
  constexpr std::int64_t kRectCost = 64;
  Region r(kSurface);
  GetParam().fill(r);
  std::vector<Rect> rects;
  r.Cover(rects, kRectCost);
  std::vector<int> hits(static_cast<std::size_t>(kSurface.width * kSurface.height), 0);
  std::int64_t sent = 0;
  for (const Rect& rect : rects) {
    ASSERT_FALSE(rect.Empty());
    sent += std::int64_t{rect.Width()} * rect.Height();
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x)
        ++hits[static_cast<std::size_t>(y * kSurface.width + x)];
    }
  }
  for (int y = 0; y < kSurface.height; ++y) {
    const Span span = r.Row(y);
    for (int x = 0; x < kSurface.width; ++x) {
      const int h = hits[static_cast<std::size_t>(y * kSurface.width + x)];
      ASSERT_LE(h, 1) << "(" << x << ", " << y << ") sent twice";
      if (x >= span.left && x < span.right) {
        ASSERT_EQ(h, 1) << "(" << x << ", " << y << ") not sent";
      }
    }
  }
  EXPECT_LE(static_cast<int>(rects.size()), GetParam().most_rects);
  // Each row joins a rectangle only when that costs less than one of its
  // own: altogether never more than sending every row alone.
  std::int64_t rows = 0;
  for (int y = 0; y < kSurface.height; ++y) rows += r.Row(y).Empty() ? 0 : 1;
  EXPECT_LE(sent + static_cast<std::int64_t>(rects.size()) * kRectCost,
            r.Area() + rows * kRectCost);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RegionCover,
    ::testing::Values(CoverCase{"Empty", [](Region&) {}, 0},
                      CoverCase{"Rectangle",
                                [](Region& r) {
                                  r.AddRect(Rect{3, 4, 40, 30});
                                },
                                1},
                      // A turned letter's rows: each a little wider, then narrower.
                      CoverCase{"Diamond",
                                [](Region& r) {
                                  for (int y = 0; y < 40; ++y) {
                                    const int half = y < 20 ? y : 39 - y;
                                    r.AddSpan(y, 30 - half, 31 + half);
                                  }
                                },
                                12},
                      // Two letters far apart, with no row between them.
                      CoverCase{"TwoBands",
                                [](Region& r) {
                                  r.AddRect(Rect{0, 0, 10, 8});
                                  r.AddRect(Rect{50, 30, 60, 44});
                                },
                                2},
                      // Rows that wander from one side to the other send each row alone
                      // rather than the whole width.
                      CoverCase{"Zigzag",
                                [](Region& r) {
                                  for (int y = 0; y < 24; ++y)
                                    r.AddSpan(y, y % 2 == 0 ? 0 : 52, y % 2 == 0 ? 12 : 64);
                                },
                                24}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc

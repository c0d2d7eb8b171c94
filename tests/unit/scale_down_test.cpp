// Shrinking a picture to fit: the size it gets, the mean it takes for each
// pixel (checked against a plain floating-point mean in every format), and
// the area to compute again after a change.
#include "platform/scale_down.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/pixel_format.h"
#include "platform/surface.h"

namespace abc {
namespace {

struct FitCase {
  Size source;
  Size room;
  Size fitted;
};

TEST(FitInside, KeepsTheProportionsAndNeverGrows) {
  const FitCase cases[] = {
      {{800, 600}, {1024, 768}, {800, 600}},  // fits: as it is
      {{800, 600}, {800, 600}, {800, 600}},
      {{800, 600}, {320, 200}, {266, 200}},  // the height decides; 266.67 truncated
      {{800, 600}, {300, 400}, {300, 225}},  // the width decides
      {{800, 600}, {799, 600}, {799, 599}},  // one pixel short: 599.25 truncated
      {{800, 600}, {1, 1}, {1, 1}},          // never less than a pixel
      {{800, 600}, {4000, 2}, {2, 2}},       // 2.67 truncated
      {{800, 600}, {0, 200}, {0, 0}},        // no room at all
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitInside(c.source, c.room), c.fitted) << c.room.width << "x" << c.room.height;
  }
}

std::uint32_t Noise(int x, int y) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 13;
  h *= 0xC2B2AE3Du;
  return h ^ (h >> 16);
}

// The mean of each channel over the source pixels a destination pixel
// stands for, as the rule states it, in floating point.
std::uint32_t ExpectedPixel(const SurfaceView& source, Size dest, int x, int y) {
  const PixelFormat& f = *source.format;
  const ChannelLayout channels[] = {f.red, f.green, f.blue};
  double sums[3] = {0, 0, 0};
  int count = 0;
  for (int sy = 0; sy < source.height; ++sy) {
    if (sy < std::floor(double(y) * source.height / dest.height) ||
        sy >= std::floor(double(y + 1) * source.height / dest.height))
      continue;
    for (int sx = 0; sx < source.width; ++sx) {
      if (sx < std::floor(double(x) * source.width / dest.width) ||
          sx >= std::floor(double(x + 1) * source.width / dest.width))
        continue;
      const std::uint32_t raw = ReadPixel(source, sx, sy);
      for (int c = 0; c < 3; ++c) sums[c] += (raw & channels[c].mask) >> channels[c].shift;
      ++count;
    }
  }
  std::uint32_t pixel = 0;
  for (int c = 0; c < 3; ++c) {
    pixel |= static_cast<std::uint32_t>(std::floor(sums[c] / count + 0.5)) << channels[c].shift;
  }
  return pixel;
}

TEST(ScaleDown, EachPixelIsTheRoundedMeanOfItsSourcePixelsInEveryFormat) {
  const Size sources[] = {{17, 11}, {8, 6}, {9, 9}};
  const Size dests[] = {{5, 4}, {8, 6}, {1, 1}, {7, 2}, {3, 3}};
  for (const PixelFormat* format : kAllPixelFormats) {
    for (Size s : sources) {
      Surface source(s.width, s.height, *format);
      for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
          WritePixel(source.View(), x, y, Noise(x, y) & format->ColourMask());
        }
      }
      for (Size d : dests) {
        if (d.width > s.width || d.height > s.height) continue;
        Surface dest(d.width, d.height, *format);
        ScaleDown(source.View(), dest.View(), dest.View().Whole());
        for (int y = 0; y < d.height; ++y) {
          for (int x = 0; x < d.width; ++x) {
            ASSERT_EQ(ReadPixel(dest.View(), x, y), ExpectedPixel(source.View(), d, x, y))
                << format->name << " " << s.width << "x" << s.height << " to " << d.width << "x"
                << d.height << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(ScaledArea, HoldsExactlyThePixelsWhoseSourceMeetsTheArea) {
  const Size source{13, 10};
  const Size dest{5, 4};
  const Rect areas[] = {
      {0, 0, 1, 1}, {12, 9, 13, 10}, {3, 2, 7, 5}, {-4, -4, 40, 40}, {5, 5, 5, 9}};
  for (const Rect& area : areas) {
    const Rect scaled = ScaledArea(area, source, dest);
    for (int y = 0; y < dest.height; ++y) {
      for (int x = 0; x < dest.width; ++x) {
        // The footprint of (x, y), as the rule states it.
        const Rect footprint{x * source.width / dest.width, y * source.height / dest.height,
                             (x + 1) * source.width / dest.width,
                             (y + 1) * source.height / dest.height};
        const bool meets = !footprint.Intersect(area).Empty();
        const bool inside =
            x >= scaled.left && x < scaled.right && y >= scaled.top && y < scaled.bottom;
        EXPECT_EQ(inside, meets) << "area " << area.left << "," << area.top << " at " << x << ","
                                 << y;
      }
    }
  }
}

}  // namespace
}  // namespace abc

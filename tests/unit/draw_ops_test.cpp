#include "scene/draw_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pixel_format.h"
#include "platform/surface.h"
#include "scene/turn_cache.h"
#include "scene/turn_table.h"

namespace abc::scene {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kOne = 65536;  // 16.16 one, spelt out independently of the code

// ---------------------------------------------------------------------------
// Fixtures

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

std::uint32_t PaddingBits(const PixelFormat& f) {
  return f.StorageMask() & ~f.ColourMask();
}

// Every pixel a hashed raw value, padding bits included where the format has
// them, so that a draw that drops or keeps them shows.
void FillNoise(const SurfaceView& s, std::uint32_t seed) {
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      WritePixel(s, x, y,
                 Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) &
                     s.format->StorageMask());
    }
  }
}

// A picture-like source: about a third of the texels are the key colour, with
// random padding bits on top; the rest random colours with random padding.
void FillKeyedNoise(const SurfaceView& s, std::uint32_t key, std::uint32_t seed) {
  const PixelFormat& f = *s.format;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const std::uint32_t h =
          Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed);
      const std::uint32_t padding = (h >> 7) & PaddingBits(f);
      const std::uint32_t colour = h % 3 == 0 ? key & f.ColourMask() : h & f.ColourMask();
      WritePixel(s, x, y, colour | padding);
    }
  }
}

Surface Clone(const Surface& s) {
  Surface copy(s.Width(), s.Height(), s.Format());
  std::memcpy(copy.View().pixels, s.View().pixels, s.ByteSize());
  return copy;
}

::testing::AssertionResult SameSurface(const Surface& expected, const Surface& actual) {
  int mismatches = 0;
  std::ostringstream out;
  for (int y = 0; y < expected.Height(); ++y) {
    for (int x = 0; x < expected.Width(); ++x) {
      const std::uint32_t e = ReadPixel(expected.View(), x, y);
      const std::uint32_t a = ReadPixel(actual.View(), x, y);
      if (e != a) {
        if (++mismatches <= 8) {
          out << " (" << x << "," << y << ") expected 0x" << std::hex << e << " got 0x" << a
              << std::dec;
        }
      }
    }
  }
  if (mismatches == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << mismatches << " pixels differ:" << out.str();
}

// A destination that is a window into a larger canvas, so that a write outside
// the window (a clipping fault) lands on canvas pixels the test compares too.
constexpr int kCanvasMargin = 5;

SurfaceView Window(const Surface& canvas, int width, int height) {
  SurfaceView v = canvas.View();
  v.pixels += kCanvasMargin * v.pitch + kCanvasMargin * v.format->bytes_per_pixel;
  v.width = width;
  v.height = height;
  return v;
}

Surface MakeCanvas(int width, int height, const PixelFormat& f) {
  Surface canvas(width + 2 * kCanvasMargin, height + 2 * kCanvasMargin, f);
  FillNoise(canvas.View(), 5);
  return canvas;
}

// ---------------------------------------------------------------------------
// Reference texel rule, written from the rule's wording rather than the code.

std::uint32_t Channel8(const ChannelLayout& c, std::uint32_t raw) {
  const std::uint32_t value = (raw >> c.shift) % (1u << c.bits);
  return value * (1u << (8 - c.bits));
}

std::uint32_t Place(const ChannelLayout& c, std::uint32_t value8) {
  return (value8 / (1u << (8 - c.bits))) << c.shift;
}

std::uint32_t ReferenceBlend(const PixelFormat& f, std::uint32_t src, std::uint32_t dst, int a) {
  const auto red_green = [&](const ChannelLayout& c) {
    return Place(c, (Channel8(c, src) * a + Channel8(c, dst) * (255 - a)) / 256);
  };
  const int s = static_cast<int>(Channel8(f.blue, src));
  const int d = static_cast<int>(Channel8(f.blue, dst));
  const int blue = d + static_cast<int>(std::floor((s - d) * a / 256.0));
  return red_green(f.red) | red_green(f.green) | Place(f.blue, static_cast<std::uint32_t>(blue));
}

void ReferencePut(const SurfaceView& dst, std::int64_t x, std::int64_t y, std::uint32_t texel,
                  const Pattern& p, int alpha) {
  const std::uint32_t colour = dst.format->ColourMask();
  if (p.transparent && (texel & colour) == (p.color_key & colour)) return;
  const int xi = static_cast<int>(x);
  const int yi = static_cast<int>(y);
  WritePixel(
      dst, xi, yi,
      alpha >= 255 ? texel : ReferenceBlend(*dst.format, texel, ReadPixel(dst, xi, yi), alpha));
}

std::uint32_t Texel(const Pattern& p, std::int64_t u, std::int64_t v) {
  EXPECT_TRUE(u >= p.rect.left && u < p.rect.right && v >= p.rect.top && v < p.rect.bottom)
      << "reference read outside the pattern at " << u << "," << v;
  return ReadPixel(p.surface, static_cast<int>(u), static_cast<int>(v));
}

// The scaled draw, pixel by pixel: every destination pixel inside the
// rectangle works out its own texel from its distance to the rectangle's corner.
void ReferenceStretch(const SurfaceView& dst, const Rect& r, const Pattern& p, int alpha) {
  if (alpha <= 0 || r.left >= r.right || r.top >= r.bottom) return;
  const std::int64_t w = std::int64_t{r.right} - r.left;
  const std::int64_t h = std::int64_t{r.bottom} - r.top;
  const std::int64_t fx = std::int64_t{p.rect.Width()} * kOne / w;
  const std::int64_t fy = std::int64_t{p.rect.Height()} * kOne / h;
  for (int y = 0; y < dst.height; ++y) {
    for (int x = 0; x < dst.width; ++x) {
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
      const std::int64_t i = std::int64_t{x} - r.left;
      const std::int64_t j = std::int64_t{y} - r.top;
      ReferencePut(dst, x, y, Texel(p, p.rect.left + i * fx / kOne, p.rect.top + j * fy / kOne), p,
                   alpha);
    }
  }
}

struct TurnArgs {
  int x;
  int y;
  int w;
  int h;
  double cx;
  double cy;
  int angle;
  int alpha;
};

std::string Describe(const TurnArgs& t) {
  std::ostringstream out;
  out << "x=" << t.x << " y=" << t.y << " w=" << t.w << " h=" << t.h << " cx=" << t.cx
      << " cy=" << t.cy << " angle=" << t.angle << " alpha=" << t.alpha;
  return out.str();
}

// The turned draw, pixel by pixel. Each pixel's source point comes straight
// from the start formula (no stepping); a row skips pixels until the walk has
// entered the pattern on both axes, and a pixel is drawn while one more step
// would still not pass the far edge of the pattern on either axis (an axis
// that does not move counts whole 1/65536ths instead).
void ReferenceRotate(const SurfaceView& dst, const TurnArgs& t, const Pattern& p) {
  if (t.alpha <= 0 || t.w == 0 || t.h == 0) return;
  const long double cos_a = TurnCos(t.angle);
  const long double sin_a = TurnSin(t.angle);
  std::int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  const int corners[4][2] = {{0, 0}, {t.w, 0}, {0, t.h}, {t.w, t.h}};
  for (int i = 0; i < 4; ++i) {
    const long double px = std::trunc(corners[i][0] - static_cast<long double>(t.w) * t.cx);
    const long double py = std::trunc(corners[i][1] - static_cast<long double>(t.h) * t.cy);
    const auto x = static_cast<std::int64_t>(std::trunc(px * cos_a - py * sin_a)) + t.x;
    const auto y = static_cast<std::int64_t>(std::trunc(px * sin_a + py * cos_a)) + t.y;
    min_x = i == 0 ? x : std::min(min_x, x);
    max_x = i == 0 ? x : std::max(max_x, x);
    min_y = i == 0 ? y : std::min(min_y, y);
    max_y = i == 0 ? y : std::max(max_y, y);
  }
  min_x = std::max<std::int64_t>(min_x, 0);
  min_y = std::max<std::int64_t>(min_y, 0);
  max_x = std::min<std::int64_t>(max_x, dst.width);
  max_y = std::min<std::int64_t>(max_y, dst.height);
  if (max_x <= min_x || max_y <= min_y) return;

  const auto c = static_cast<std::int64_t>(std::trunc(TurnCos(-t.angle) * 65536.0L));
  const auto s = static_cast<std::int64_t>(std::trunc(TurnSin(-t.angle) * 65536.0L));
  const std::int64_t sw = p.rect.Width();
  const std::int64_t sh = p.rect.Height();
  const std::int64_t du = sw * c / t.w;
  const std::int64_t dv = sh * s / t.h;
  const std::int64_t bu = sw * s / t.w;
  const std::int64_t cv = sh * c / t.h;
  const std::int64_t ls = p.rect.left * kOne, rs = std::int64_t{p.rect.right} * kOne;
  const std::int64_t ts = p.rect.top * kOne, bs = std::int64_t{p.rect.bottom} * kOne;
  const auto pu = static_cast<std::int64_t>(std::trunc(sw * static_cast<long double>(t.cx) * kOne));
  const auto pv = static_cast<std::int64_t>(std::trunc(sh * static_cast<long double>(t.cy) * kOne));

  for (std::int64_t y = min_y; y < max_y; ++y) {
    const auto u_at = [&](std::int64_t x) { return pu + (x - t.x) * du + (t.y - y) * bu + ls; };
    const auto v_at = [&](std::int64_t x) { return pv + (x - t.x) * dv - (t.y - y) * cv + ts; };
    const auto entered = [](std::int64_t q, std::int64_t step, std::int64_t lo, std::int64_t hi) {
      return !(step > 0 && q < lo) && !(step < 0 && q >= hi);
    };
    std::int64_t first = min_x;
    while (first < dst.width &&
           !(entered(u_at(first), du, ls, rs) && entered(v_at(first), dv, ts, bs))) {
      ++first;
    }
    if (first == dst.width) continue;
    const auto stays = [&](std::int64_t q, std::int64_t q_first, std::int64_t step,
                           std::int64_t drawn_before, std::int64_t lo, std::int64_t hi) {
      if (step > 0) return q + step <= hi;
      if (step < 0) return q + step >= lo;
      return q_first >= lo && q_first < hi && drawn_before < hi - q_first;
    };
    for (std::int64_t x = first; x < dst.width; ++x) {
      const std::int64_t u = u_at(x);
      const std::int64_t v = v_at(x);
      if (stays(u, u_at(first), du, x - first, ls, rs) &&
          stays(v, v_at(first), dv, x - first, ts, bs)) {
        ReferencePut(dst, x, y, Texel(p, u / kOne, v / kOne), p, t.alpha);
      }
    }
  }
}

const PixelFormat* const kFormats[] = {&kXrgb8888, &kRgb888, &kRgb565, &kRgb555};

// A pattern in the middle of a larger picture surface, so that a read outside
// the pattern's rectangle picks up pixels the reference never uses.
struct PatternFixture {
  Surface picture;
  Pattern pattern;
};

PatternFixture MakePattern(const PixelFormat& f, Rect rect, int surface_w, int surface_h,
                           std::uint32_t key, std::uint32_t seed) {
  PatternFixture fx{Surface(surface_w, surface_h, f), {}};
  FillKeyedNoise(fx.picture.View(), key, seed);
  fx.pattern.surface = fx.picture.View();
  fx.pattern.rect = rect;
  fx.pattern.transparent = true;
  fx.pattern.color_key = key;
  return fx;
}

// ---------------------------------------------------------------------------
// FillRect, the one fill of a surface's pixels

TEST(FillRect, WritesEveryPixelCutToTheFormatAndLeavesRowPaddingAlone) {
  struct FillCase {
    const PixelFormat* format;
    std::uint32_t raw;
    std::uint32_t stored;
  };
  const FillCase cases[] = {{&kXrgb8888, 0xAB123456u, 0xAB123456u},
                            {&kRgb888, 0xAB123456u, 0x123456u},
                            {&kRgb565, 0x12345678u, 0x5678u},
                            {&kRgb555, 0x0000FFFFu, 0xFFFFu},
                            {&kXrgb8888, 0u, 0u},
                            {&kRgb888, 0u, 0u},
                            {&kRgb565, 0x4242u, 0x4242u}};
  for (const FillCase& c : cases) {
    // Width 3: rows of 6, 9 or 12 bytes in a 4-byte aligned pitch.
    Surface s(3, 4, *c.format);
    FillNoise(s.View(), 7);
    const SurfaceView v = s.View();
    std::vector<std::uint8_t> row_tails;
    const int row_bytes = 3 * c.format->bytes_per_pixel;
    for (int y = 0; y < 4; ++y)
      row_tails.insert(row_tails.end(), v.Row(y) + row_bytes, v.Row(y) + v.pitch);
    FillRect(v, v.Whole(), c.raw);
    std::vector<std::uint8_t> after;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 3; ++x) EXPECT_EQ(ReadPixel(v, x, y), c.stored) << c.format->name;
      after.insert(after.end(), v.Row(y) + row_bytes, v.Row(y) + v.pitch);
    }
    EXPECT_EQ(after, row_tails) << c.format->name;
  }
}

TEST(FillRect, FillsOnlyThePartOfTheRectangleInsideTheSurface) {
  // Rectangles partly or wholly outside a 5 x 4 surface, in every format:
  // pixels inside both change, every other pixel keeps its noise.
  const Rect rects[] = {{-2, -1, 2, 2}, {3, 2, 9, 9}, {1, 1, 4, 3}, {6, 0, 8, 4}, {2, 2, 2, 3}};
  for (const PixelFormat* format : {&kXrgb8888, &kRgb888, &kRgb565, &kRgb555}) {
    for (const Rect& rect : rects) {
      Surface s(5, 4, *format);
      FillNoise(s.View(), 11);
      Surface before(5, 4, *format);
      std::memcpy(before.View().pixels, s.View().pixels, s.ByteSize());
      const std::uint32_t raw = 0x00A5C3E1u & format->StorageMask();
      FillRect(s.View(), rect, raw);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
          const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
          EXPECT_EQ(ReadPixel(s.View(), x, y), inside ? raw : ReadPixel(before.View(), x, y))
              << format->name << " at " << x << "," << y;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// StretchBlend

// Hand-worked steps: fx = trunc(sw * 65536 / dw) and texel i * fx >> 16.
TEST(StretchBlend, ScalesByNearestTexelAtThePixelCorner) {
  struct ScaleCase {
    int sw;
    int dw;
    std::vector<int> texel_columns;
  };
  const ScaleCase cases[] = {
      {2, 4, {0, 0, 1, 1}},           // fx 32768
      {4, 3, {0, 1, 2}},              // fx 87381: the last texel is skipped
      {3, 4, {0, 0, 1, 2}},           // fx 49152
      {3, 3, {0, 1, 2}},              // 1:1
      {5, 2, {0, 2}},                 // fx 163840
      {1, 3, {0, 0, 0}},              // a single texel stretched
      {3, 7, {0, 0, 0, 1, 1, 2, 2}},  // fx 28086
  };
  for (const PixelFormat* f : kFormats) {
    for (const ScaleCase& c : cases) {
      // Texel (column k, row m) has a distinct non-key colour.
      Surface picture(c.sw, 2, *f);
      for (int m = 0; m < 2; ++m) {
        for (int k = 0; k < c.sw; ++k) {
          WritePixel(picture.View(), k, m,
                     PackRgb(*f, static_cast<std::uint8_t>(40 * k + 8),
                             static_cast<std::uint8_t>(100 * m + 16), 200));
        }
      }
      Pattern p{picture.View(), Rect{0, 0, c.sw, 2}, true, 0};
      // The same steps apply to rows: 2 texel rows into dw rows.
      const int dh = c.dw;
      Surface dst(c.dw + 2, dh + 2, *f);
      StretchBlend(dst.View(), Rect{1, 1, 1 + c.dw, 1 + dh}, p, 255);
      const std::int64_t fy = 2 * kOne / dh;
      for (int j = 0; j < dh; ++j) {
        for (int i = 0; i < c.dw; ++i) {
          const int m = static_cast<int>(j * fy >> 16);
          EXPECT_EQ(ReadPixel(dst.View(), 1 + i, 1 + j),
                    ReadPixel(picture.View(), c.texel_columns[static_cast<std::size_t>(i)], m))
              << f->name << " sw=" << c.sw << " dw=" << c.dw << " i=" << i << " j=" << j;
        }
      }
      // The frame around the rectangle stays untouched.
      for (int x = 0; x < c.dw + 2; ++x) {
        EXPECT_EQ(ReadPixel(dst.View(), x, 0), 0u);
        EXPECT_EQ(ReadPixel(dst.View(), x, dh + 1), 0u);
      }
      for (int y = 0; y < dh + 2; ++y) {
        EXPECT_EQ(ReadPixel(dst.View(), 0, y), 0u);
        EXPECT_EQ(ReadPixel(dst.View(), c.dw + 1, y), 0u);
      }
    }
  }
}

// Against the pixel-by-pixel reference: the anchor letter's scale, clipping at
// each edge and corner, off-surface rectangles, blends and 32-bit extremes.
TEST(StretchBlend, MatchesThePixelByPixelRuleInEveryFormat) {
  struct StretchCase {
    Rect rect;
    int alpha;
  };
  const StretchCase cases[] = {
      {{3, 2, 3 + 12, 2 + 14}, 255},    // shrink 19x22 -> 12x14 (0.625)
      {{1, 1, 1 + 30, 1 + 25}, 255},    // enlarge
      {{-5, 4, -5 + 12, 4 + 14}, 255},  // clipped left
      {{4, -6, 4 + 12, -6 + 14}, 255},  // clipped top
      {{25, 4, 25 + 12, 4 + 14}, 255},  // clipped right
      {{4, 20, 4 + 12, 20 + 14}, 255},  // clipped bottom
      {{-7, -9, 35, 33}, 255},          // clipped on all sides
      {{-20, 4, -8, 18}, 255},          // wholly left: nothing
      {{32, 4, 40, 18}, 255},           // wholly right: nothing
      {{3, 2, 15, 16}, 128},            // blend
      {{-3, 2, 15, 30}, 1},             // blend, clipped
      {{3, 2, 15, 16}, 254},            // blend, nearly opaque
      {{3, 2, 15, 16}, 256},            // above 255: opaque
      {{3, 2, 15, 16}, 0},              // nothing
      {{3, 2, 15, 16}, -40},            // nothing
      {{5, 5, 5, 9}, 255},              // empty
      {{9, 5, 5, 9}, 255},              // inverted
      {{kInt32Min, kInt32Min, kInt32Max, kInt32Max}, 255},
      {{kInt32Min, 3, 20, 9}, 200},
      {{3, kInt32Max - 5, 20, kInt32Max}, 255},
      {{kInt32Max - 1, 2, kInt32Max, 9}, 255},
  };
  for (const PixelFormat* f : kFormats) {
    const std::uint32_t key = PackColorRef(*f, 0xFFFFFF);
    PatternFixture fx = MakePattern(*f, Rect{2, 3, 2 + 19, 3 + 22}, 25, 28, key, 11);
    for (const StretchCase& c : cases) {
      Surface dst = MakeCanvas(30, 24, *f);
      Surface expected = Clone(dst);
      ReferenceStretch(Window(expected, 30, 24), c.rect, fx.pattern, c.alpha);
      StretchBlend(Window(dst, 30, 24), c.rect, fx.pattern, c.alpha);
      EXPECT_TRUE(SameSurface(expected, dst))
          << f->name << " rect " << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
          << c.rect.bottom << " alpha " << c.alpha;
    }
  }
}

// ---------------------------------------------------------------------------
// The texel rule, through 1 x 1 draws of both operations.

enum class Operation { kStretch, kRotate };

std::uint32_t DrawOne(Operation op, const PixelFormat& f, std::uint32_t texel,
                      std::uint32_t dst_raw, bool transparent, std::uint32_t key, int alpha) {
  Surface picture(1, 1, f);
  WritePixel(picture.View(), 0, 0, texel);
  Surface dst(1, 1, f);
  WritePixel(dst.View(), 0, 0, dst_raw);
  const Pattern p{picture.View(), Rect{0, 0, 1, 1}, transparent, key};
  if (op == Operation::kStretch) {
    StretchBlend(dst.View(), Rect{0, 0, 1, 1}, p, alpha);
  } else {
    RotateBlend(dst.View(), 0, 0, 1, 1, p, 0.0, 0.0, 0, alpha);
  }
  return ReadPixel(dst.View(), 0, 0);
}

constexpr Operation kOperations[] = {Operation::kStretch, Operation::kRotate};

TEST(TexelRule, ColourKeyIgnoresBitsOfNoChannel) {
  struct KeyCase {
    const PixelFormat* format;
    std::uint32_t texel;
    std::uint32_t key;
    bool skipped;
  };
  const KeyCase cases[] = {
      {&kXrgb8888, 0xFF000000u, 0x000000u, true},    // black with the top byte set
      {&kXrgb8888, 0x00000000u, 0xFF000000u, true},  // key with the top byte set
      {&kXrgb8888, 0x7FFFFFFFu, 0xFFFFFFu, true},    // white with padding
      {&kXrgb8888, 0x01000001u, 0x000000u, false},   // one blue bit differs
      {&kXrgb8888, 0x00FFFFFEu, 0xFFFFFFu, false},
      {&kRgb888, 0xFFFFFFu, 0xFFFFFFu, true},
      {&kRgb888, 0x000001u, 0x000000u, false},
      {&kRgb565, 0xFFFFu, 0xFFFFu, true},
      {&kRgb565, 0x0000u, 0x0000u, true},
      {&kRgb565, 0x0020u, 0x0000u, false},  // lowest green bit
      {&kRgb555, 0x8000u, 0x0000u, true},   // black with the top bit set
      {&kRgb555, 0xFFFFu, 0x7FFFu, true},   // white with the top bit set
      {&kRgb555, 0x7FFFu, 0xFFFFu, true},
      {&kRgb555, 0x8001u, 0x0000u, false},
  };
  const std::uint32_t kBackground = 0x5A5A5Au;
  for (const Operation op : kOperations) {
    for (const KeyCase& c : cases) {
      for (const int alpha : {255, 100}) {
        const std::uint32_t background = kBackground & c.format->ColourMask();
        const std::uint32_t got = DrawOne(op, *c.format, c.texel, background, true, c.key, alpha);
        const std::uint32_t drawn =
            alpha >= 255 ? c.texel : ReferenceBlend(*c.format, c.texel, background, alpha);
        EXPECT_EQ(got, c.skipped ? background : drawn)
            << c.format->name << " texel 0x" << std::hex << c.texel << " key 0x" << c.key
            << std::dec << " alpha " << alpha << " op " << static_cast<int>(op);
        // Without transparency the key plays no part.
        EXPECT_EQ(DrawOne(op, *c.format, c.texel, background, false, c.key, alpha), drawn)
            << c.format->name << " untransparent, op " << static_cast<int>(op);
      }
    }
  }
}

// Opaque draws copy the raw texel, padding bits included; blends write padding
// bits as 0; opacity 0 or less draws nothing.
TEST(TexelRule, OpacityChoosesNothingCopyOrBlend) {
  struct OpacityCase {
    const PixelFormat* format;
    std::uint32_t texel;
    std::uint32_t dst;
  };
  const OpacityCase cases[] = {{&kXrgb8888, 0xC1336699u, 0xFF102030u},
                               {&kRgb888, 0x336699u, 0x102030u},
                               {&kRgb565, 0x9A5Fu, 0x1234u},
                               {&kRgb555, 0xCA5Fu, 0x9234u}};
  for (const Operation op : kOperations) {
    for (const OpacityCase& c : cases) {
      for (const int alpha : {kInt32Min, -1, 0}) {
        EXPECT_EQ(DrawOne(op, *c.format, c.texel, c.dst, false, 0, alpha), c.dst)
            << c.format->name << " alpha " << alpha;
      }
      for (const int alpha : {255, 256, 1000, kInt32Max}) {
        EXPECT_EQ(DrawOne(op, *c.format, c.texel, c.dst, false, 0, alpha), c.texel)
            << c.format->name << " alpha " << alpha;
      }
      for (const int alpha : {1, 2, 77, 128, 200, 254}) {
        const std::uint32_t got = DrawOne(op, *c.format, c.texel, c.dst, false, 0, alpha);
        EXPECT_EQ(got, ReferenceBlend(*c.format, c.texel, c.dst, alpha))
            << c.format->name << " alpha " << alpha;
        EXPECT_EQ(got & PaddingBits(*c.format), 0u) << c.format->name << " alpha " << alpha;
      }
    }
  }
}

// Worked by hand: red and green weigh the destination by 255 - a, blue takes
// d + floor((s - d) * a / 256), so the two differ by one where the floor of a
// negative difference rounds away from zero.
TEST(TexelRule, BlueBlendsDifferentlyFromRedAndGreen) {
  struct HandCase {
    const PixelFormat* format;
    std::uint32_t texel;
    std::uint32_t dst;
    int alpha;
    std::uint32_t expected;
  };
  const HandCase cases[] = {
      // 255 * 128 >> 8 = 127 everywhere.
      {&kXrgb8888, 0xFFFFFFu, 0x000000u, 128, 0x7F7F7Fu},
      // Red, green: 255 * 127 >> 8 = 126; blue: 255 + floor(-127.5) = 127.
      {&kXrgb8888, 0x000000u, 0xFFFFFFu, 128, 0x7E7E7Fu},
      {&kRgb888, 0x000000u, 0xFFFFFFu, 128, 0x7E7E7Fu},
      // Red, green: 255 * 254 >> 8 = 253; blue: 255 + floor(-255 / 256) = 254.
      {&kXrgb8888, 0x000000u, 0xFFFFFFu, 1, 0xFDFDFEu},
      // White over white: red and green lose one, blue does not.
      {&kXrgb8888, 0xFFFFFFu, 0xFFFFFFu, 200, 0xFEFEFFu},
      // Padding of both sides dropped.
      {&kXrgb8888, 0xAAFFFFFFu, 0x55000000u, 128, 0x7F7F7Fu},
      // 5-6-5 white over black: 248 * 128 >> 8 = 124 -> 15; 252 -> 126 -> 31.
      {&kRgb565, 0xFFFFu, 0x0000u, 128, 0x7BEFu},
      // 5-5-5 black over white at 8: red, green 248 * 247 >> 8 = 239 -> 29;
      // blue 248 + floor(-7.75) = 240 -> 30; the top bit written 0.
      {&kRgb555, 0x0000u, 0xFFFFu, 8, 0x77BEu},
  };
  for (const Operation op : kOperations) {
    for (const HandCase& c : cases) {
      EXPECT_EQ(DrawOne(op, *c.format, c.texel, c.dst, false, 0, c.alpha), c.expected)
          << c.format->name << std::hex << " texel 0x" << c.texel << " dst 0x" << c.dst;
    }
  }
}

// A table of colour pairs and opacities in every format against the reference
// formula.
TEST(TexelRule, BlendsMatchTheChannelFormulaInEveryFormat) {
  const std::uint32_t colours[] = {0x000000u, 0xFFFFFFu, 0x808080u, 0x7F7F7Fu,
                                   0x123456u, 0xFEDCBAu, 0x01FF02u, 0xF00F0Fu};
  const int alphas[] = {1, 3, 64, 127, 128, 129, 191, 253, 254};
  for (const PixelFormat* f : kFormats) {
    for (const std::uint32_t s : colours) {
      for (const std::uint32_t d : colours) {
        const std::uint32_t texel = PackColorRef(*f, s);
        const std::uint32_t dst = PackColorRef(*f, d);
        for (const int a : alphas) {
          EXPECT_EQ(DrawOne(Operation::kStretch, *f, texel, dst, false, 0, a),
                    ReferenceBlend(*f, texel, dst, a))
              << f->name << std::hex << " s 0x" << s << " d 0x" << d << std::dec << " a " << a;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// RotateBlend

// A 3 x 2 pattern drawn 1:1 about (5, 5) on a 10 x 10 surface, the results
// worked out by hand from the bounding box and the row rule. The texels are
//   A B C
//   D E F
// Sampling at the pixel's top-left corner and the truncating pixel count lose
// one edge row or column of the pattern at every quarter turn but 0.
TEST(RotateBlend, QuarterTurnsByHand) {
  struct Placed {
    int x;
    int y;
    char texel;
  };
  struct QuarterCase {
    int angle;
    std::vector<Placed> pixels;
  };
  const QuarterCase cases[] = {
      // Box [5,8) x [5,7): a plain copy.
      {0, {{5, 5, 'A'}, {6, 5, 'B'}, {7, 5, 'C'}, {5, 6, 'D'}, {6, 6, 'E'}, {7, 6, 'F'}}},
      // Box [3,5) x [5,8); du 0, dv -65536, bu -65536: each row skips one
      // pixel (V starts on the bottom edge) and draws one, from texel row 1.
      {64, {{4, 5, 'D'}, {4, 6, 'E'}, {4, 7, 'F'}}},
      // Box [2,5) x [3,5); the first row has V on the bottom edge and dv 0:
      // nothing; the second skips one pixel and draws F, E.
      {128, {{3, 4, 'F'}, {4, 4, 'E'}}},
      // Box [5,7) x [2,5); the first row has U on the right edge and du 0:
      // nothing; then C F and B E.
      {192, {{5, 3, 'C'}, {6, 3, 'F'}, {5, 4, 'B'}, {6, 4, 'E'}}},
      // A full turn later, and -64, the same as 0 and 192.
      {256, {{5, 5, 'A'}, {6, 5, 'B'}, {7, 5, 'C'}, {5, 6, 'D'}, {6, 6, 'E'}, {7, 6, 'F'}}},
      {-64, {{5, 3, 'C'}, {6, 3, 'F'}, {5, 4, 'B'}, {6, 4, 'E'}}},
  };
  for (const PixelFormat* f : kFormats) {
    Surface picture(3, 2, *f);
    const auto texel_value = [&](char t) {
      const int n = t - 'A' + 1;
      return PackRgb(*f, static_cast<std::uint8_t>(40 * n), static_cast<std::uint8_t>(255 - 30 * n),
                     static_cast<std::uint8_t>(20 * n));
    };
    for (int i = 0; i < 6; ++i) {
      WritePixel(picture.View(), i % 3, i / 3, texel_value(static_cast<char>('A' + i)));
    }
    const Pattern p{picture.View(), Rect{0, 0, 3, 2}, true, 0};
    for (const QuarterCase& c : cases) {
      Surface dst(10, 10, *f);
      RotateBlend(dst.View(), 5, 5, 3, 2, p, 0.0, 0.0, c.angle, 255);
      Surface expected(10, 10, *f);
      for (const Placed& px : c.pixels)
        WritePixel(expected.View(), px.x, px.y, texel_value(px.texel));
      EXPECT_TRUE(SameSurface(expected, dst)) << f->name << " angle " << c.angle;
    }
  }
}

// Against the pixel-by-pixel reference: odd angles, the scene's 1.25 scale,
// shrinking, mirrored sizes, pivots, clipping at every edge and corner,
// opaque and blended, in every format.
TEST(RotateBlend, MatchesThePixelByPixelRuleInEveryFormat) {
  const TurnArgs cases[] = {
      {9, 7, 6, 5, 0, 0, 0, 255},
      {9, 7, 6, 5, 0, 0, 1, 255},
      {9, 7, 6, 5, 0, 0, 13, 255},
      {9, 7, 6, 5, 0, 0, 37, 255},
      {9, 7, 6, 5, 0, 0, 64, 255},
      {9, 7, 6, 5, 0, 0, 100, 255},
      {12, 12, 6, 5, 0, 0, 128, 255},
      {12, 12, 6, 5, 0, 0, 160, 255},
      {12, 12, 6, 5, 0, 0, 192, 255},
      {12, 12, 6, 5, 0, 0, 229, 255},
      {12, 12, 6, 5, 0, 0, -1, 255},
      {12, 12, 6, 5, 0, 0, 300, 255},
      {9, 7, 11, 13, 0, 0, 21, 255},   // enlarged
      {9, 7, 3, 2, 0, 0, 21, 255},     // shrunk
      {12, 10, -6, 5, 0, 0, 21, 255},  // mirrored across
      {12, 10, 6, -5, 0, 0, 90, 255},  // mirrored down
      {12, 10, 6, 5, 0.5, 0.5, 45, 255},
      {12, 10, 6, 5, 1.0, 0.25, 200, 255},
      {12, 10, 6, 5, -0.3, 0.7, 77, 255},
      // At quarter turns one step of each row is 0; pivots outside the
      // pattern put that standing coordinate before or past the pattern.
      {9, 7, 6, 5, -0.5, 0, 64, 255},
      {9, 7, 6, 5, 1.5, 0, 64, 255},
      {9, 7, 6, 5, 0, -0.5, 0, 255},
      {9, 7, 6, 5, 0, 1.5, 0, 255},
      {12, 12, 6, 5, 0, -0.5, 128, 255},
      {12, 12, 6, 5, 0, 1.5, 128, 255},
      {12, 12, 6, 5, -0.5, 0, 192, 255},
      {12, 12, 6, 5, 1.5, 0, 192, 255},
      {12, 12, 6, 5, 0.5, 0.5, 64, 255},
      {12, 12, 6, 5, 0.5, 0.5, 192, 255},
      {-2, 9, 7, 6, 0, 0, 11, 255},    // clipped left
      {1, 9, 7, 6, 0, 0, 70, 255},     // clipped left
      {9, -2, 7, 6, 0, 0, 11, 255},    // clipped top
      {9, 2, 7, 6, 0, 0, 150, 255},    // clipped top
      {21, 9, 7, 6, 0, 0, 11, 255},    // clipped right
      {23, 9, 7, 6, 0, 0, 250, 255},   // clipped right
      {9, 17, 7, 6, 0, 0, 11, 255},    // clipped bottom
      {9, 19, 7, 6, 0, 0, 40, 255},    // clipped bottom
      {-3, -3, 9, 8, 0, 0, 30, 255},   // clipped top-left
      {22, 18, 9, 8, 0, 0, 160, 255},  // clipped bottom-right
      {-40, 9, 6, 5, 0, 0, 11, 255},   // wholly off the surface
      {9, 7, 6, 5, 0, 0, 37, 128},     // blended
      {-2, 18, 9, 8, 0, 0, 99, 3},     // blended and clipped
      {9, 7, 6, 5, 0, 0, 37, 0},       // nothing
      {9, 7, 0, 5, 0, 0, 37, 255},     // nothing
  };
  for (const PixelFormat* f : kFormats) {
    const std::uint32_t key = PackColorRef(*f, 0);
    PatternFixture fx = MakePattern(*f, Rect{2, 1, 2 + 5, 1 + 4}, 9, 7, key, 3);
    for (const TurnArgs& t : cases) {
      Surface dst = MakeCanvas(24, 20, *f);
      Surface expected = Clone(dst);
      ReferenceRotate(Window(expected, 24, 20), t, fx.pattern);
      RotateBlend(Window(dst, 24, 20), t.x, t.y, t.w, t.h, fx.pattern, t.cx, t.cy, t.angle,
                  t.alpha);
      EXPECT_TRUE(SameSurface(expected, dst)) << f->name << " " << Describe(t);
    }
  }
}

// A swirl letter at the scene's size on the back surface, every angle of a
// turn, with the first letter's pivot.
TEST(RotateBlend, SceneSizedLetterMatchesTheReferenceAtEveryAngle) {
  PatternFixture fx = MakePattern(kXrgb8888, Rect{0, 0, 114, 144}, 114, 144, 0, 21);
  Surface dst(800, 600, kXrgb8888);
  for (int angle = 0; angle < 256; angle += 3) {
    FillRect(dst.View(), dst.View().Whole(), 0);
    Surface expected = Clone(dst);
    const TurnArgs t{200, 375, 142, 180, 0, 0, angle, angle % 2 == 0 ? 255 : 180};
    ReferenceRotate(expected.View(), t, fx.pattern);
    RotateBlend(dst.View(), t.x, t.y, t.w, t.h, fx.pattern, 0.0, 0.0, t.angle, t.alpha);
    ASSERT_TRUE(SameSurface(expected, dst)) << Describe(t);
  }
}

// Clipping decides which pixels are visited, never what they show: a draw
// onto a small surface equals the same draw onto a large one, cropped.
TEST(RotateBlend, ClippingOnlyCrops) {
  const int kMargin = 40;
  PatternFixture fx = MakePattern(kRgb565, Rect{0, 0, 11, 9}, 11, 9, 0, 5);
  for (int angle = 1; angle < 256; angle += 22) {
    for (const Point at : {Point{-6, 4}, Point{4, -6}, Point{14, 5}, Point{5, 12}, Point{-4, -4}}) {
      Surface small(16, 14, kRgb565);
      Surface large(16 + 2 * kMargin, 14 + 2 * kMargin, kRgb565);
      RotateBlend(small.View(), at.x, at.y, 14, 11, fx.pattern, 0.0, 0.0, angle, 255);
      RotateBlend(large.View(), at.x + kMargin, at.y + kMargin, 14, 11, fx.pattern, 0.0, 0.0, angle,
                  255);
      Surface cropped(16, 14, kRgb565);
      for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 16; ++x) {
          WritePixel(cropped.View(), x, y, ReadPixel(large.View(), x + kMargin, y + kMargin));
        }
      }
      EXPECT_TRUE(SameSurface(cropped, small))
          << "angle " << angle << " at " << at.x << "," << at.y;
    }
  }
}

// A wide pattern drawn into a column one pixel wide needs steps beyond the
// 64-bit fast path; the result must be the same rule.
TEST(RotateBlend, HugeStepsFollowTheSameRule) {
  PatternFixture fx = MakePattern(kXrgb8888, Rect{0, 0, 20000, 3}, 20000, 3, 0, 17);
  for (const int angle : {0, 5, 64, 100, 128, 200}) {
    for (const int w : {1, 2, -1}) {
      Surface dst(8, 8, kXrgb8888);
      FillNoise(dst.View(), 4);
      Surface expected = Clone(dst);
      const TurnArgs t{4, 4, w, 3, 0, 0, angle, 255};
      ReferenceRotate(expected.View(), t, fx.pattern);
      RotateBlend(dst.View(), t.x, t.y, t.w, t.h, fx.pattern, 0.0, 0.0, t.angle, t.alpha);
      EXPECT_TRUE(SameSurface(expected, dst)) << Describe(t);
    }
  }
}

// A pattern 2^20 texels wide squeezed into one column of enormous height and
// turned by 58: du = 2^20 * 9616 and the first row starts about 2^64 / 65536
// texels before the pattern. Worked exactly, no visible pixel reaches the
// pattern; cut to 64 bits, that start would wrap to just before the pattern
// and the row would draw.
TEST(RotateBlend, StartsBeyondSixtyFourBitsDrawNothing) {
  constexpr int kWide = 1 << 20;
  constexpr int kWrapX = 1829470263;  // (kWrapX * du) just below 2^64
  Surface picture(kWide, 1, kRgb565);
  FillRect(picture.View(), picture.View().Whole(), 0xFFFFu);
  const Pattern p{picture.View(), Rect{0, 0, kWide, 1}, false, 0};
  Surface dst(16, 16, kRgb565);
  RotateBlend(dst.View(), kWrapX, 0, 1, kInt32Max, p, 0.0, 0.0, 58, 255);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) EXPECT_EQ(ReadPixel(dst.View(), x, y), 0u) << x << "," << y;
  }
}

// Sizes so large that every step is 0: every pixel samples the pattern's
// first texel, on every row.
TEST(RotateBlend, HugeSizesSampleTheFirstTexel) {
  PatternFixture fx = MakePattern(kXrgb8888, Rect{1, 1, 4, 3}, 5, 5, 0xFFFFFF, 2);
  fx.pattern.transparent = false;
  Surface dst(6, 4, kXrgb8888);
  RotateBlend(dst.View(), 0, 0, kInt32Max, kInt32Max, fx.pattern, 0.0, 0.0, 0, 255);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(ReadPixel(dst.View(), x, y), ReadPixel(fx.picture.View(), 1, 1)) << x << "," << y;
    }
  }
}

// Arguments at the 32-bit limits, pivots out of range and broken patterns:
// nothing undefined happens (the sanitizer build checks), and draws whose
// box misses the surface or whose pattern is unusable leave it untouched.
TEST(DrawOps, ExtremeArgumentsAreSafe) {
  PatternFixture fx = MakePattern(kRgb555, Rect{0, 0, 5, 4}, 5, 4, 0, 8);
  Surface dst(12, 10, kRgb555);
  FillNoise(dst.View(), 1);
  const int extremes[] = {kInt32Min, kInt32Min + 1, -65537,        -1,       0,
                          1,         65536,         kInt32Max - 1, kInt32Max};
  for (const int a : extremes) {
    for (const int b : extremes) {
      RotateBlend(dst.View(), a, b, a, b, fx.pattern, 0.0, 0.0, a, 128);
      RotateBlend(dst.View(), 3, 3, a, b, fx.pattern, 0.5, 0.5, b, 255);
      RotateBlend(dst.View(), a, 3, 7, b, fx.pattern, 1.0, -1.0, 37, kInt32Max);
      RotateBlend(dst.View(), b, a, b, 6, fx.pattern, 4096.0, -4096.0, a, 200);
      StretchBlend(dst.View(), Rect{a, b, b, a}, fx.pattern, 200);
      StretchBlend(dst.View(), Rect{a, 2, kInt32Max, b}, fx.pattern, 255);
    }
  }

  const Surface before = Clone(dst);
  const double bad_pivots[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e300, -4096.5};
  for (const double pivot : bad_pivots) {
    RotateBlend(dst.View(), 3, 3, 5, 4, fx.pattern, pivot, 0.0, 10, 255);
    RotateBlend(dst.View(), 3, 3, 5, 4, fx.pattern, 0.0, pivot, 10, 255);
  }
  RotateBlend(dst.View(), kInt32Min, kInt32Min, 5, 4, fx.pattern, 0.0, 0.0, 10, 255);
  RotateBlend(dst.View(), kInt32Max, kInt32Max, kInt32Max, kInt32Max, fx.pattern, 0.0, 0.0, 0, 255);

  // Unusable patterns: outside or partly outside the surface, empty, or in
  // another pixel format.
  const Rect bad_rects[] = {{-1, 0, 4, 4}, {0, 0, 6, 4},
                            {0, 0, 5, 5},  {2, 2, 2, 4},
                            {3, 0, 1, 4},  {kInt32Min, kInt32Min, kInt32Max, kInt32Max}};
  for (const Rect& r : bad_rects) {
    Pattern p = fx.pattern;
    p.rect = r;
    StretchBlend(dst.View(), Rect{0, 0, 12, 10}, p, 255);
    RotateBlend(dst.View(), 3, 3, 5, 4, p, 0.0, 0.0, 10, 255);
  }
  Surface other(5, 4, kRgb565);
  FillNoise(other.View(), 3);
  const Pattern mismatched{other.View(), Rect{0, 0, 5, 4}, false, 0};
  StretchBlend(dst.View(), Rect{0, 0, 12, 10}, mismatched, 255);
  RotateBlend(dst.View(), 3, 3, 5, 4, mismatched, 0.0, 0.0, 10, 255);
  const Pattern empty{SurfaceView{}, Rect{0, 0, 0, 0}, false, 0};
  StretchBlend(dst.View(), Rect{0, 0, 12, 10}, empty, 255);
  RotateBlend(dst.View(), 3, 3, 5, 4, empty, 0.0, 0.0, 10, 255);
  EXPECT_TRUE(SameSurface(before, dst));

  // An empty destination is a valid target that takes nothing.
  const SurfaceView nowhere{};
  FillRect(nowhere, Rect{0, 0, 4, 4}, 0xFFFFu);
  StretchBlend(nowhere, Rect{0, 0, 5, 5}, fx.pattern, 255);
  RotateBlend(nowhere, 0, 0, 5, 5, fx.pattern, 0.0, 0.0, 0, 255);
}

// ---------------------------------------------------------------------------
// Remembered turns: a turned draw with a turn cache paints from what it learnt
// of each row, and must paint exactly what the rule says, whichever engine
// runs it.

enum class InkKind : std::uint8_t { kOneValue, kManyValues };

// A picture whose ink is scattered like the dotted letter's, with wholly
// transparent stretches (a band at the top left) so that rows start and end
// on transparent texels; its ink is one raw value or many.
PatternFixture MakeInkPattern(const PixelFormat& f, InkKind kind, std::uint32_t key) {
  constexpr int kWidth = 23;
  constexpr int kHeight = 17;
  PatternFixture fx{Surface(kWidth, kHeight, f), {}};
  const std::uint32_t one_ink = PackRgb(f, 200, 40, 90) | PaddingBits(f);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t h =
          Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 31);
      const bool transparent = h % 5 < 2 || (y < 6 && x < 12);
      const std::uint32_t padding = (h >> 7) & PaddingBits(f);
      std::uint32_t texel = (key & f.ColourMask()) | padding;
      if (!transparent) texel = kind == InkKind::kOneValue ? one_ink : (h >> 3) & f.StorageMask();
      if (!transparent && (texel & f.ColourMask()) == (key & f.ColourMask())) texel ^= 1u;
      WritePixel(fx.picture.View(), x, y, texel);
    }
  }
  fx.pattern.surface = fx.picture.View();
  fx.pattern.rect = Rect{2, 2, kWidth - 2, kHeight - 2};
  fx.pattern.transparent = true;
  fx.pattern.color_key = key;
  return fx;
}

class RememberedTurns : public ::testing::TestWithParam<SpanEngine> {
 protected:
  void SetUp() override { UseSpanEngine(GetParam()); }
  void TearDown() override { UseSpanEngine(SpanEngine::kBest); }
};

// One cache lives through many draws of the same turns at different places:
// the first draw of a turn learns its rows, later ones paint from them (rows
// learnt whole straight from their start column, cut to the surface), rows
// cut by an edge are painted from part of an uncut row or learnt again when
// seen uncut later, and draws that paint nothing or land off the surface
// still make the turn's record. Every draw must equal the pixel-by-pixel rule.
TEST_P(RememberedTurns, EveryDrawMatchesThePixelByPixelRule) {
  struct Place {
    int x;
    int y;
    int alpha;
  };
  const Place places[] = {
      {20, 16, 255}, {20, 16, 128}, {-3, 15, 200}, {34, 14, 255}, {20, -4, 90},  {19, 27, 255},
      {-30, 5, 255}, {21, 17, 0},   {22, 15, 77},  {-6, -5, 255}, {36, 28, 140}, {18, 14, 255},
  };
  struct Shape {
    int w;
    int h;
    double pivot_x;
    double pivot_y;
  };
  // The scene's 1.25 scale with its top-left pivot; then the pivot a fraction
  // of a pixel lower, which keeps the steps and the rows but not the texels
  // (the turns learnt for the first shape must not be used); a shrink (steps
  // longer than a texel); a centred pivot.
  const Shape shapes[] = {
      {24, 16, 0.0, 0.0}, {24, 16, 0.0, 0.03}, {10, 7, 0.0, 0.0}, {24, 16, 0.5, 0.5}};
  const int angles[] = {0, 1, 37, 64, 100, 128, 192, 230};
  for (const PixelFormat* f : kFormats) {
    const std::uint32_t key = PackColorRef(*f, 0xFFFFFF);
    for (const InkKind kind : {InkKind::kOneValue, InkKind::kManyValues}) {
      PatternFixture fx = MakeInkPattern(*f, kind, key);
      for (const bool reversed : {false, true}) {
        TurnCache cache(fx.picture.View(), key);
        fx.pattern.turn_cache = &cache;
        for (const Shape& shape : shapes) {
          for (const int angle : angles) {
            for (std::size_t i = 0; i < std::size(places); ++i) {
              const Place& at = places[reversed ? std::size(places) - 1 - i : i];
              const TurnArgs t{at.x,          at.y,          shape.w, shape.h,
                               shape.pivot_x, shape.pivot_y, angle,   at.alpha};
              Surface dst = MakeCanvas(40, 32, *f);
              Surface expected = Clone(dst);
              ReferenceRotate(Window(expected, 40, 32), t, fx.pattern);
              RotateBlend(Window(dst, 40, 32), t.x, t.y, t.w, t.h, fx.pattern, t.cx, t.cy, t.angle,
                          t.alpha);
              ASSERT_TRUE(SameSurface(expected, dst))
                  << f->name << (kind == InkKind::kOneValue ? " one ink value" : " many")
                  << (reversed ? " reversed " : " ") << Describe(t);
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RememberedTurns,
                         ::testing::Values(SpanEngine::kBest, SpanEngine::kPortable),
                         [](const ::testing::TestParamInfo<SpanEngine>& info) {
                           return std::string(info.param == SpanEngine::kBest ? "best"
                                                                              : "portable");
                         });

// Told that the surface is black but for some regions, a remembered draw
// paints rows over black without reading them; where those regions hold
// other pixels it must blend with them. Either way the result is the rule's,
// and the region the draw notes holds every pixel it changed.
TEST_P(RememberedTurns, DrawsToldWhereTheSurfaceIsBlackMatchTheRuleAndNoteWhatTheyChange) {
  constexpr int kWidth = 40;
  constexpr int kHeight = 32;
  // Pixels other than black, and the region that says where they are.
  const Rect inked{6, 9, 27, 20};
  struct Place {
    int x;
    int y;
    int alpha;
  };
  const Place places[] = {{16, 12, 255}, {16, 12, 128}, {-6, 10, 200}, {30, 8, 90}, {12, -5, 255}};
  for (const PixelFormat* f : kFormats) {
    const std::uint32_t key = PackColorRef(*f, 0xFFFFFF);
    PatternFixture fx = MakeInkPattern(*f, InkKind::kOneValue, key);
    TurnCache cache(fx.picture.View(), key);
    fx.pattern.turn_cache = &cache;
    for (const int angle : {0, 37, 64, 100, 200}) {
      for (const Place& at : places) {
        Surface canvas = MakeCanvas(kWidth, kHeight, *f);
        const SurfaceView dst = Window(canvas, kWidth, kHeight);
        FillRect(dst, dst.Whole(), 0);
        Region not_black(Size{kWidth, kHeight});
        not_black.AddRect(inked);
        for (int y = inked.top; y < inked.bottom; ++y) {
          for (int x = inked.left; x < inked.right; ++x) {
            WritePixel(dst, x, y, PackRgb(*f, 40 + x * 5, 200 - y * 3, 90));
          }
        }
        const Surface before = Clone(canvas);
        Surface expected = Clone(canvas);
        const TurnArgs t{at.x, at.y, 24, 16, 0.0, 0.0, angle, at.alpha};
        ReferenceRotate(Window(expected, kWidth, kHeight), t, fx.pattern);
        Region drawn(Size{kWidth, kHeight});
        RotateBlend(dst, t.x, t.y, t.w, t.h, fx.pattern, t.cx, t.cy, t.angle, t.alpha,
                    DrawNotes{&drawn, true, std::span<const Region>(&not_black, 1)});
        ASSERT_TRUE(SameSurface(expected, canvas)) << f->name << " " << Describe(t);
        for (int y = 0; y < kHeight; ++y) {
          for (int x = 0; x < kWidth; ++x) {
            if (ReadPixel(dst, x, y) == ReadPixel(Window(before, kWidth, kHeight), x, y)) continue;
            const Span span = drawn.Row(y);
            ASSERT_TRUE(x >= span.left && x < span.right)
                << f->name << " " << Describe(t) << ": (" << x << ", " << y << ") changed unnoted";
          }
        }
      }
    }
  }
}

// A cache made for other pixels or another key must not be used: the draw
// then reads its own texels.
TEST(TurnCache, IsIgnoredForOtherPixelsOrAnotherKey) {
  const std::uint32_t key = PackColorRef(kRgb565, 0xFFFFFF);
  PatternFixture learnt = MakeInkPattern(kRgb565, InkKind::kOneValue, key);
  PatternFixture other = MakeInkPattern(kRgb565, InkKind::kManyValues, key);
  TurnCache cache(learnt.picture.View(), key);
  struct Misuse {
    const char* what;
    Pattern pattern;
  };
  Pattern other_pixels = other.pattern;
  Pattern other_key = learnt.pattern;
  other_key.color_key = PackColorRef(kRgb565, 0);
  const Misuse cases[] = {{"other pixels", other_pixels}, {"another key", other_key}};
  for (const Misuse& c : cases) {
    Pattern with_cache = c.pattern;
    with_cache.turn_cache = &cache;
    learnt.pattern.turn_cache = &cache;
    for (const int angle : {0, 37, 150}) {
      Surface dst = MakeCanvas(40, 32, kRgb565);
      RotateBlend(Window(dst, 40, 32), 20, 16, 24, 16, learnt.pattern, 0.0, 0.0, angle, 255);
      Surface expected = Clone(dst);
      const TurnArgs t{20, 16, 24, 16, 0.0, 0.0, angle, 180};
      ReferenceRotate(Window(expected, 40, 32), t, c.pattern);
      RotateBlend(Window(dst, 40, 32), t.x, t.y, t.w, t.h, with_cache, t.cx, t.cy, t.angle,
                  t.alpha);
      EXPECT_TRUE(SameSurface(expected, dst)) << c.what << " " << Describe(t);
    }
  }
}

// Ink of one value lets rows be painted without reading texels; it must be
// one raw value, padding bits included, since an opaque draw copies them.
TEST(TurnCache, FindsInkOfOneValue) {
  struct InkCase {
    const char* what;
    const PixelFormat* format;
    std::vector<std::uint32_t> texels;  // 2 x 2, the key is 0
    std::optional<std::uint32_t> ink;
  };
  const InkCase cases[] = {
      {"no ink", &kRgb565, {0, 0, 0, 0}, std::nullopt},
      {"one value", &kRgb565, {0, 0x1234, 0x1234, 0}, 0x1234},
      {"two values", &kRgb888, {0x10, 0, 0x11, 0}, std::nullopt},
      {"one colour, two paddings", &kXrgb8888, {0x01FFFFFF, 0x02FFFFFF, 0, 0}, std::nullopt},
      {"key with padding is not ink", &kRgb555, {0x8000, 0x7FFF, 0, 0x7FFF}, 0x7FFF},
  };
  for (const InkCase& c : cases) {
    Surface picture(2, 2, *c.format);
    for (int i = 0; i < 4; ++i) WritePixel(picture.View(), i % 2, i / 2, c.texels[i]);
    const TurnCache cache(picture.View(), 0);
    EXPECT_EQ(cache.UniformInk(), c.ink) << c.what;
  }
}

}  // namespace
}  // namespace abc::scene

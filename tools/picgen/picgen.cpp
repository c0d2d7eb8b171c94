// picgen: draws the four letter pictures of the piece from an outline font
// and stores them as picture records, together with a contact sheet so that a
// person can look at the letters.
//
//   picgen <font file> <repository root>
//
// writes <root>/assets/pictures/{a,b,c,banner}.rec and <root>/docs/letters.png
// and prints the measured figures of every picture. The output depends only
// on the font file: every random choice comes from a generator with a fixed
// seed, and the glyphs are rendered without hinting.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace picgen {
namespace {

// FreeType keeps outline coordinates in 26.6 fixed point.
constexpr double kSubpixelsPerPixel = 64.0;
// The em size at which the lowercase "a" of the font comes out about 143
// pixels tall; every glyph is then fitted to its exact box from there, so
// this only sets the stroke weights before the final small stretch.
constexpr int kLetterEmSizePx = 300;
// Grey coverage from which a rendered pixel counts as ink (of 0..255).
constexpr int kInkCoverageThreshold = 128;
constexpr int kBannerEmSizePx = 11;
constexpr int kBannerBaselineRow = 8;
constexpr std::string_view kBannerText = "abc  cbb  abc  cbb  abc  cbb  abc";

// A black and white picture, top row first; true is ink.
struct Mask {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> ink;

  Mask(int width, int height)
      : width_px(width), height_px(height), ink(static_cast<size_t>(width * height), 0) {}
  bool At(int x, int y) const { return ink[static_cast<size_t>(y * width_px + x)] != 0; }
  void Set(int x, int y, bool value) { ink[static_cast<size_t>(y * width_px + x)] = value; }
  int Count() const { return static_cast<int>(std::count(ink.begin(), ink.end(), 1)); }
};

// A local reshaping of a terminal: outline points near (x, y) (pixels, rows
// counted from the top) move up by `lift_px`, fading out with a Gaussian of
// `radius_px`. The slope of the fade stays well below one, so the outline
// cannot fold over itself.
struct Lift {
  double x_px;
  double y_px;
  double radius_px;
  double lift_px;
};

// How one letter is fitted into its picture. The outline is emboldened first
// (to reach the ink share of the original drawing), then stretched
// independently in x and y so that its bounding box covers the box at the
// top-left corner of the picture, reaching `bleed_px` past each side so that
// the extreme curves put ink into the edge pixels. Finally a terminal of the
// font that sits lower than in the original drawing is lifted into place.
struct LetterPlan {
  const char* name;
  char32_t code;
  int width_px;
  int height_px;
  int box_width_px;
  int box_height_px;
  double embolden_px;
  double bleed_px;
  Lift lift;
};

// The tail of "a" turns up higher than the font's, touching the right edge in
// rows 111 to 119.
constexpr LetterPlan kLetterA{"a", U'a', 123, 143, 123, 143, 1.25, 0.3, {122.0, 124.0, 12.0, 9.0}};
// The last column and the bottom row of "b" stay blank; its shape is the font's
// (no lift), thinned a little to the glyph area of the original.
constexpr LetterPlan kLetterB{"b", U'b', 141, 214, 140, 213, -0.8, 0.3, {0.0, 0.0, 1.0, 0.0}};
// The bottom row of "c" stays blank, and its lower tip rises to rows 88 and 89.
constexpr LetterPlan kLetterC{"c", U'c', 114, 144, 114, 143, 1.6, 0.3, {113.0, 95.0, 12.0, 7.0}};

// The dither of "b": along a row the dots alternate, but at each step the
// previous value repeats with this chance, which gives the irregular breaks;
// each stretch of the glyph starts with a random value, so the rows keep no
// fixed phase against each other.
constexpr std::uint32_t kDitherRepeatPerMille = 185;
constexpr std::uint64_t kDitherSeed = 0x61626362u;

// A small fixed-seed generator (splitmix64), so that the dither is the same
// on every run and every machine.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A value 0 <= r < n by the upper bits of a 64-bit product, which is free
  // of the bias a remainder would have.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }

 private:
  std::uint64_t state_;
};

void Check(FT_Error error, const char* what) {
  if (error != 0)
    throw std::runtime_error(std::string(what) + " failed (FreeType error " +
                             std::to_string(error) + ")");
}

// Renders an outline whose coordinates are already in the picture's frame
// (y up, the picture covering 0..width and 0..height) and thresholds it.
Mask RenderOutline(FT_Library library, FT_Outline* outline, int width_px, int height_px) {
  std::vector<std::uint8_t> grey(static_cast<size_t>(width_px * height_px), 0);
  FT_Bitmap bitmap{};
  bitmap.rows = static_cast<unsigned>(height_px);
  bitmap.width = static_cast<unsigned>(width_px);
  bitmap.pitch = width_px;  // positive pitch: the first row in memory is the top row
  bitmap.buffer = grey.data();
  bitmap.num_grays = 256;
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  Check(FT_Outline_Get_Bitmap(library, outline, &bitmap), "FT_Outline_Get_Bitmap");
  Mask mask(width_px, height_px);
  for (size_t i = 0; i < grey.size(); ++i) mask.ink[i] = grey[i] >= kInkCoverageThreshold;
  return mask;
}

Mask DrawLetter(FT_Library library, FT_Face face, const LetterPlan& plan) {
  Check(FT_Set_Pixel_Sizes(face, 0, kLetterEmSizePx), "FT_Set_Pixel_Sizes");
  Check(FT_Load_Char(face, plan.code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), "FT_Load_Char");
  FT_Outline outline{};
  const FT_Outline& source = face->glyph->outline;
  Check(FT_Outline_New(library, static_cast<FT_UInt>(source.n_points),
                       static_cast<FT_Int>(source.n_contours), &outline),
        "FT_Outline_New");
  Check(FT_Outline_Copy(&source, &outline), "FT_Outline_Copy");
  // Emboldening strength is the total growth of a stroke; lround keeps the
  // requested width to the nearest 1/64 pixel.
  if (plan.embolden_px != 0.0) {
    Check(FT_Outline_Embolden(&outline, std::lround(plan.embolden_px * kSubpixelsPerPixel)),
          "FT_Outline_Embolden");
  }
  FT_BBox box{};
  Check(FT_Outline_Get_BBox(&outline, &box), "FT_Outline_Get_BBox");
  const double scale_x = (plan.box_width_px + 2.0 * plan.bleed_px) * kSubpixelsPerPixel /
                         static_cast<double>(box.xMax - box.xMin);
  const double scale_y = (plan.box_height_px + 2.0 * plan.bleed_px) * kSubpixelsPerPixel /
                         static_cast<double>(box.yMax - box.yMin);
  // The box hangs from the top-left corner; in FreeType's y-up frame its
  // bottom lies at (height - box height) pixels above the picture's bottom.
  const double left_px = -plan.bleed_px;
  const double bottom_px = plan.height_px - plan.box_height_px - plan.bleed_px;
  for (int i = 0; i < outline.n_points; ++i) {
    FT_Vector& p = outline.points[i];
    const double x_px = (p.x - box.xMin) * scale_x / kSubpixelsPerPixel + left_px;
    double y_up_px = (p.y - box.yMin) * scale_y / kSubpixelsPerPixel + bottom_px;
    const double dx = x_px - plan.lift.x_px;
    const double dy = (plan.height_px - y_up_px) - plan.lift.y_px;
    const double r2 = plan.lift.radius_px * plan.lift.radius_px;
    y_up_px += plan.lift.lift_px * std::exp(-(dx * dx + dy * dy) / (2.0 * r2));
    // Points are rounded to the nearest 1/64 pixel, FreeType's resolution.
    p.x = std::lround(x_px * kSubpixelsPerPixel);
    p.y = std::lround(y_up_px * kSubpixelsPerPixel);
  }
  Mask mask = RenderOutline(library, &outline, plan.width_px, plan.height_px);
  FT_Outline_Done(library, &outline);
  return mask;
}

// Fills the glyph area with the irregular one-in-two dither; true is a dot.
Mask DitherArea(const Mask& area) {
  SplitMix64 random(kDitherSeed);
  Mask dots(area.width_px, area.height_px);
  for (int y = 0; y < area.height_px; ++y) {
    bool previous_inside = false;
    bool previous_dot = false;
    for (int x = 0; x < area.width_px; ++x) {
      if (!area.At(x, y)) {
        previous_inside = false;
        continue;
      }
      bool dot = false;
      if (!previous_inside) {
        dot = random.Below(2) == 1;
      } else {
        const bool repeat = random.Below(1000) < kDitherRepeatPerMille;
        dot = repeat ? previous_dot : !previous_dot;
      }
      dots.Set(x, y, dot);
      previous_inside = true;
      previous_dot = dot;
    }
  }
  return dots;
}

// The banner: one line of small text, rendered with hinting in FreeType's
// monochrome mode, which is made for pure black and white at small sizes.
Mask DrawBanner(FT_Face face) {
  constexpr int kWidthPx = 272;
  constexpr int kHeightPx = 10;
  Check(FT_Set_Pixel_Sizes(face, 0, kBannerEmSizePx), "FT_Set_Pixel_Sizes");
  const auto advance_px = [&](char c) {
    Check(FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_TARGET_MONO), "FT_Load_Char");
    // Advances are whole pixels after hinting; the shift drops the 26.6 fraction.
    return static_cast<int>(face->glyph->advance.x >> 6);
  };
  int text_width_px = 0;
  for (char c : kBannerText) text_width_px += advance_px(c);
  Mask mask(kWidthPx, kHeightPx);
  // Centred; an odd leftover pixel goes to the right side.
  int pen_x = (kWidthPx - text_width_px) / 2;
  for (char c : kBannerText) {
    Check(FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO),
          "FT_Load_Char");
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& b = g->bitmap;
    for (unsigned row = 0; row < b.rows; ++row) {
      for (unsigned col = 0; col < b.width; ++col) {
        const std::uint8_t byte = b.buffer[static_cast<int>(row) * b.pitch + col / 8];
        if (((byte >> (7 - col % 8)) & 1) == 0) continue;
        const int x = pen_x + g->bitmap_left + static_cast<int>(col);
        const int y = kBannerBaselineRow - g->bitmap_top + static_cast<int>(row);
        if (x >= 0 && x < kWidthPx && y >= 0 && y < kHeightPx) mask.Set(x, y, true);
      }
    }
    pen_x += static_cast<int>(g->advance.x >> 6);
  }
  return mask;
}

// ---- picture records ----

constexpr std::string_view kClassName = "TDIB";
constexpr std::uint32_t kInfoHeaderSizeBytes = 40;
constexpr std::uint32_t kRowAlignmentBits = 32;

struct Bgr {
  std::uint8_t blue, green, red;
};
constexpr Bgr kBlack{0, 0, 0};
constexpr Bgr kWhite{255, 255, 255};

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A record: class name, BITMAPINFOHEADER, colour table, rows bottom first,
// each padded with zero bits to a multiple of 32 bits. `index_of` gives the
// colour-table index of an ink or a background pixel (1 and 8 bits per
// pixel); 24-bit pictures store white ink on black directly.
std::vector<std::uint8_t> MakeRecord(const Mask& mask, int bits_per_pixel,
                                     const std::vector<Bgr>& palette, int ink_index,
                                     int background_index) {
  const int row_bytes = static_cast<int>((mask.width_px * bits_per_pixel + kRowAlignmentBits - 1) /
                                         kRowAlignmentBits * (kRowAlignmentBits / 8));
  const std::uint32_t image_bytes = static_cast<std::uint32_t>(row_bytes * mask.height_px);
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>(kClassName.size()));
  out.insert(out.end(), kClassName.begin(), kClassName.end());
  PutU32(out, kInfoHeaderSizeBytes);
  PutU32(out, static_cast<std::uint32_t>(mask.width_px));
  PutU32(out, static_cast<std::uint32_t>(mask.height_px));  // positive: bottom row first
  PutU16(out, 1);                                           // planes
  PutU16(out, static_cast<std::uint16_t>(bits_per_pixel));
  PutU32(out, 0);  // no compression
  PutU32(out, image_bytes);
  PutU32(out, 0);  // horizontal resolution
  PutU32(out, 0);  // vertical resolution
  PutU32(out, 0);  // colours used: 0 means the full table of the depth
  PutU32(out, 0);  // colours important
  for (const Bgr& c : palette) {
    out.insert(out.end(), {c.blue, c.green, c.red, 0});
  }
  for (int y = mask.height_px - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<size_t>(row_bytes), 0);
    for (int x = 0; x < mask.width_px; ++x) {
      const bool ink = mask.At(x, y);
      const int index = ink ? ink_index : background_index;
      switch (bits_per_pixel) {
        case 1:
          // The leftmost pixel is the most significant bit of the first byte.
          row[static_cast<size_t>(x / 8)] |= static_cast<std::uint8_t>(index << (7 - x % 8));
          break;
        case 8:
          row[static_cast<size_t>(x)] = static_cast<std::uint8_t>(index);
          break;
        case 24: {
          const Bgr c = ink ? kWhite : kBlack;
          row[static_cast<size_t>(3 * x)] = c.blue;
          row[static_cast<size_t>(3 * x + 1)] = c.green;
          row[static_cast<size_t>(3 * x + 2)] = c.red;
          break;
        }
        default:
          throw std::logic_error("unsupported depth");
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path.string());
  std::printf("wrote %s (%zu bytes)\n", path.string().c_str(), bytes.size());
}

// ---- contact sheet ----

constexpr int kSheetZoom = 2;
constexpr int kSheetGapPx = 16;
constexpr std::uint8_t kSheetGrey = 128;

// The three letters side by side and the banner below them, each shown in the
// colours it is stored in and doubled in size, on a grey ground that makes
// the picture borders visible.
void WriteContactSheet(const std::filesystem::path& path, const std::vector<Mask>& letters,
                       const std::vector<bool>& ink_is_white, const Mask& banner) {
  int width_px = kSheetGapPx;
  int letters_height_px = 0;
  for (const Mask& m : letters) {
    width_px += m.width_px * kSheetZoom + kSheetGapPx;
    letters_height_px = std::max(letters_height_px, m.height_px * kSheetZoom);
  }
  width_px = std::max(width_px, banner.width_px * kSheetZoom + 2 * kSheetGapPx);
  const int height_px =
      kSheetGapPx + letters_height_px + kSheetGapPx + banner.height_px * kSheetZoom + kSheetGapPx;
  std::vector<std::uint8_t> grey(static_cast<size_t>(width_px * height_px), kSheetGrey);
  const auto blit = [&](const Mask& m, bool white_ink, int left, int top) {
    for (int y = 0; y < m.height_px * kSheetZoom; ++y) {
      for (int x = 0; x < m.width_px * kSheetZoom; ++x) {
        const bool ink = m.At(x / kSheetZoom, y / kSheetZoom);
        grey[static_cast<size_t>((top + y) * width_px + left + x)] = (ink == white_ink) ? 255 : 0;
      }
    }
  };
  int left = kSheetGapPx;
  for (size_t i = 0; i < letters.size(); ++i) {
    // Letters stand on a common baseline: their bottoms line up.
    blit(letters[i], ink_is_white[i], left,
         kSheetGapPx + letters_height_px - letters[i].height_px * kSheetZoom);
    left += letters[i].width_px * kSheetZoom + kSheetGapPx;
  }
  blit(banner, true, kSheetGapPx, kSheetGapPx + letters_height_px + kSheetGapPx);

  FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    throw std::runtime_error("cannot encode " + path.string());
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width_px), static_cast<png_uint_32>(height_px),
               8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_px; ++y) png_write_row(png, &grey[static_cast<size_t>(y * width_px)]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  std::printf("wrote %s (%dx%d)\n", path.string().c_str(), width_px, height_px);
}

// ---- measurements ----

// Prints the runs of ink in a row as "first-last" column pairs.
std::string Runs(const Mask& m, int y) {
  std::string s;
  for (int x = 0; x < m.width_px; ++x) {
    if (!m.At(x, y) || (x > 0 && m.At(x - 1, y))) continue;
    int last = x;
    while (last + 1 < m.width_px && m.At(last + 1, y)) ++last;
    s += " " + std::to_string(x) + "-" + std::to_string(last);
  }
  return s;
}

std::string ColumnRuns(const Mask& m, int x) {
  std::string s;
  for (int y = 0; y < m.height_px; ++y) {
    if (!m.At(x, y) || (y > 0 && m.At(x, y - 1))) continue;
    int last = y;
    while (last + 1 < m.height_px && m.At(x, last + 1)) ++last;
    s += " " + std::to_string(y) + "-" + std::to_string(last);
  }
  return s;
}

void Report(const char* name, const Mask& m, std::initializer_list<int> rows) {
  const int ink = m.Count();
  std::printf("%s: %dx%d, ink %d of %d (%.1f %%)\n", name, m.width_px, m.height_px, ink,
              m.width_px * m.height_px, 100.0 * ink / (m.width_px * m.height_px));
  std::printf("  top row:%s\n  bottom row:%s\n", Runs(m, 0).c_str(),
              Runs(m, m.height_px - 1).c_str());
  std::printf("  left column:%s\n  right column:%s\n", ColumnRuns(m, 0).c_str(),
              ColumnRuns(m, m.width_px - 1).c_str());
  for (int y : rows) std::printf("  row %d:%s\n", y, Runs(m, y).c_str());
}

void ReportDither(const Mask& area, const Mask& dots) {
  int area_px = area.Count(), dots_px = 0, h_pairs = 0, h_differ = 0, v_pairs = 0, v_alike = 0;
  for (int y = 0; y < area.height_px; ++y) {
    for (int x = 0; x < area.width_px; ++x) {
      if (!area.At(x, y)) continue;
      dots_px += dots.At(x, y);
      if (x + 1 < area.width_px && area.At(x + 1, y)) {
        ++h_pairs;
        h_differ += dots.At(x, y) != dots.At(x + 1, y);
      }
      if (y + 1 < area.height_px && area.At(x, y + 1)) {
        ++v_pairs;
        v_alike += dots.At(x, y) == dots.At(x, y + 1);
      }
    }
  }
  std::printf(
      "  dither: area %d px, %d dots (%.1f %%), horizontal pairs differ %.1f %%,"
      " vertical pairs alike %.1f %%\n",
      area_px, dots_px, 100.0 * dots_px / area_px, 100.0 * h_differ / h_pairs,
      100.0 * v_alike / v_pairs);
}

int Run(const char* font_path, const std::filesystem::path& root) {
  FT_Library library = nullptr;
  Check(FT_Init_FreeType(&library), "FT_Init_FreeType");
  FT_Face face = nullptr;
  Check(FT_New_Face(library, font_path, 0, &face), "FT_New_Face");

  const Mask a = DrawLetter(library, face, kLetterA);
  const Mask b_area = DrawLetter(library, face, kLetterB);
  const Mask b = DitherArea(b_area);
  const Mask c = DrawLetter(library, face, kLetterC);
  const Mask banner = DrawBanner(face);

  Report("a", a, {20, 40, 60, 80, 100, 115, 130});
  Report("b area", b_area, {5, 20, 60, 100, 140, 180, 205});
  Report("b dots", b, {});
  ReportDither(b_area, b);
  Report("c", c, {10, 30, 72, 88, 89, 110, 135});
  Report("banner", banner, {});

  const std::vector<Bgr> two_colours{kWhite, kBlack};
  std::vector<Bgr> greys;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    greys.push_back({v, v, v});
  }
  constexpr int kWhiteIndex1Bit = 0, kBlackIndex1Bit = 1, kWhiteIndex8Bit = 255,
                kBlackIndex8Bit = 0;
  const std::filesystem::path pictures = root / "assets" / "pictures";
  std::filesystem::create_directories(pictures);
  // "a" and "c" are white glyphs on black; the dots of "b" are black on white.
  constexpr int kBilevel = 1, kGreyIndexed = 8, kTrueColour = 24;
  WriteFile(pictures / "a.rec",
            MakeRecord(a, kBilevel, two_colours, kWhiteIndex1Bit, kBlackIndex1Bit));
  WriteFile(pictures / "b.rec",
            MakeRecord(b, kBilevel, two_colours, kBlackIndex1Bit, kWhiteIndex1Bit));
  WriteFile(pictures / "c.rec",
            MakeRecord(c, kGreyIndexed, greys, kWhiteIndex8Bit, kBlackIndex8Bit));
  // Without a colour table the indices are unused: 24-bit pixels carry their colour.
  WriteFile(pictures / "banner.rec", MakeRecord(banner, kTrueColour, {}, 0, 0));

  std::filesystem::create_directories(root / "docs");
  WriteContactSheet(root / "docs" / "letters.png", {a, b, c}, {true, false, true}, banner);

  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}

}  // namespace
}  // namespace picgen

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <font file> <repository root>\n", argv[0]);
    return 2;
  }
  try {
    return picgen::Run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picgen: %s\n", e.what());
    return 1;
  }
}

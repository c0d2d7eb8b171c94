// Checks the four stored picture records byte by byte and by what they show,
// so that a regenerated set that lost a feature of the letters, a colour
// table entry or the dither of "b" is caught. The records are parsed here on
// their own, independently of the program's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace abc {
namespace {

constexpr int kClassNameLength = 4;
constexpr int kInfoHeaderOffset = 1 + kClassNameLength;
constexpr int kInfoHeaderSizeBytes = 40;
constexpr int kColourTableOffset = kInfoHeaderOffset + kInfoHeaderSizeBytes;
constexpr int kColourEntryBytes = 4;
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 255;

enum Edge : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

struct RecordCase {
  const char* file;
  int record_bytes;
  int width_px;
  int height_px;
  int bits_per_pixel;
  int image_bytes;
  int row_bytes;
  int colour_entries;
  // The grey of the glyph's pixels; the rest is the other one.
  std::uint8_t ink;
  // Ink pixels in the picture and how far a redraw may stray from them, in
  // tenths of a percent of the picture's pixels; a negative count skips it.
  int ink_px;
  int ink_tolerance_permille;
  unsigned edges_touched;
  unsigned edges_blank;
};

const RecordCase kRecords[] = {
    {"a.rec", 2341, 123, 143, 1, 2288, 16, 2, kWhite, 7894, 20, kLeft | kTop | kRight | kBottom, 0},
    {"b.rec", 4333, 141, 214, 1, 4280, 20, 2, kBlack, 4924, 10, kLeft | kTop, kRight | kBottom},
    {"c.rec", 17773, 114, 144, 8, 16704, 116, 256, kWhite, 5962, 20, kLeft | kTop | kRight,
     kBottom},
    {"banner.rec", 8205, 272, 10, 24, 8160, 816, 0, kWhite, -1, 0, 0, 0},
};

std::uint32_t U32(const std::vector<std::uint8_t>& b, int at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, int at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::vector<std::uint8_t> ReadRecord(const char* file) {
  std::ifstream in(std::string(ABC_SOURCE_DIR "/assets/pictures/") + file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A decoded picture: one grey per pixel, top row first, plus whether every
// pixel was a pure black or white (equal channels, 0 or 255).
struct Picture {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint8_t> grey;
  bool pure = true;

  bool Ink(int x, int y, std::uint8_t ink) const { return grey[y * width_px + x] == ink; }
};

// Decodes a record already known to have the case's layout.
Picture Decode(const std::vector<std::uint8_t>& bytes, const RecordCase& c) {
  Picture p{c.width_px, c.height_px, std::vector<std::uint8_t>(c.width_px * c.height_px), true};
  const int pixels_at = kColourTableOffset + c.colour_entries * kColourEntryBytes;
  const auto table_grey = [&](int index) {
    const int at = kColourTableOffset + index * kColourEntryBytes;
    const std::uint8_t b = bytes[at], g = bytes[at + 1], r = bytes[at + 2];
    p.pure = p.pure && b == g && g == r && (b == kBlack || b == kWhite);
    return b;
  };
  for (int y = 0; y < c.height_px; ++y) {
    // Rows are stored bottom row first.
    const std::uint8_t* row = &bytes[pixels_at + (c.height_px - 1 - y) * c.row_bytes];
    for (int x = 0; x < c.width_px; ++x) {
      std::uint8_t grey = 0;
      if (c.bits_per_pixel == 1) {
        grey = table_grey((row[x / 8] >> (7 - x % 8)) & 1);
      } else if (c.bits_per_pixel == 8) {
        // The grey table would make any index a grey; only 0 and 255 are allowed.
        p.pure = p.pure && (row[x] == kBlack || row[x] == kWhite);
        grey = table_grey(row[x]);
      } else {
        const std::uint8_t* px = row + 3 * x;
        p.pure = p.pure && px[0] == px[1] && px[1] == px[2] && (px[0] == kBlack || px[0] == kWhite);
        grey = px[0];
      }
      p.grey[y * c.width_px + x] = grey;
    }
  }
  return p;
}

TEST(PictureRecord, HeaderColourTableAndRowsFollowTheRecordLayout) {
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> b = ReadRecord(c.file);
    ASSERT_EQ(static_cast<int>(b.size()), c.record_bytes);
    EXPECT_EQ(b[0], kClassNameLength);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 1 + kClassNameLength), "TDIB");
    const int h = kInfoHeaderOffset;
    EXPECT_EQ(U32(b, h), static_cast<std::uint32_t>(kInfoHeaderSizeBytes));
    EXPECT_EQ(static_cast<std::int32_t>(U32(b, h + 4)), c.width_px);
    // Positive height: the rows are stored bottom row first.
    EXPECT_EQ(static_cast<std::int32_t>(U32(b, h + 8)), c.height_px);
    EXPECT_EQ(U16(b, h + 12), 1);
    EXPECT_EQ(U16(b, h + 14), c.bits_per_pixel);
    EXPECT_EQ(U32(b, h + 16), 0u) << "compression";
    EXPECT_EQ(static_cast<int>(U32(b, h + 20)), c.image_bytes);
    EXPECT_EQ(c.image_bytes, c.row_bytes * c.height_px);
    for (int field = 24; field < kInfoHeaderSizeBytes; field += 4) {
      EXPECT_EQ(U32(b, h + field), 0u) << "header byte " << field;
    }
    // Entry i: 1-bit tables are white then black, the 8-bit table is the grey ramp.
    for (int i = 0; i < c.colour_entries; ++i) {
      const int at = kColourTableOffset + i * kColourEntryBytes;
      const int grey = c.colour_entries == 2 ? (i == 0 ? kWhite : kBlack) : i;
      EXPECT_EQ(b[at], grey);
      EXPECT_EQ(b[at + 1], grey);
      EXPECT_EQ(b[at + 2], grey);
      EXPECT_EQ(b[at + 3], 0) << "entry " << i;
    }
    // The fill bits after each row's last pixel are zero.
    const int pixels_at = kColourTableOffset + c.colour_entries * kColourEntryBytes;
    const int used_bits = c.width_px * c.bits_per_pixel;
    for (int row = 0; row < c.height_px; ++row) {
      for (int bit = used_bits; bit < c.row_bytes * 8; ++bit) {
        const std::uint8_t byte = b[pixels_at + row * c.row_bytes + bit / 8];
        ASSERT_EQ((byte >> (7 - bit % 8)) & 1, 0) << "stored row " << row << " bit " << bit;
      }
    }
  }
}

TEST(PictureRecord, PixelsArePureBlackOrWhiteWithInkOnTheStatedEdges) {
  for (const RecordCase& c : kRecords) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = ReadRecord(c.file);
    ASSERT_EQ(static_cast<int>(bytes.size()), c.record_bytes);
    const Picture p = Decode(bytes, c);
    EXPECT_TRUE(p.pure);
    int ink = 0;
    for (int y = 0; y < p.height_px; ++y) {
      for (int x = 0; x < p.width_px; ++x) ink += p.Ink(x, y, c.ink);
    }
    EXPECT_GT(ink, 0);
    if (c.ink_px >= 0) {
      const int total = p.width_px * p.height_px;
      EXPECT_NEAR(ink, c.ink_px, total * c.ink_tolerance_permille / 1000);
    }
    const auto edge_ink = [&](Edge edge) {
      int count = 0;
      const bool vertical = edge == kLeft || edge == kRight;
      const int length = vertical ? p.height_px : p.width_px;
      for (int i = 0; i < length; ++i) {
        const int x = edge == kLeft ? 0 : edge == kRight ? p.width_px - 1 : i;
        const int y = edge == kTop ? 0 : edge == kBottom ? p.height_px - 1 : i;
        count += p.Ink(x, y, c.ink);
      }
      return count;
    };
    for (Edge edge : {kLeft, kTop, kRight, kBottom}) {
      if (c.edges_touched & edge) {
        EXPECT_GT(edge_ink(edge), 0) << "edge " << edge;
      }
      if (c.edges_blank & edge) {
        EXPECT_EQ(edge_ink(edge), 0) << "edge " << edge;
      }
    }
  }
}

// The glyph area behind the dots of "b": the dots grown by one pixel in every
// direction and shrunk again, which fills the gaps between the dots but not
// the white around the glyph.
std::vector<std::uint8_t> ClosedArea(const Picture& p, std::uint8_t ink) {
  const int w = p.width_px, h = p.height_px;
  const auto any3x3 = [&](const std::vector<std::uint8_t>& m, int x, int y, bool outside) {
    bool any = false, all = true;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = x + dx, yy = y + dy;
        const bool v = (xx < 0 || yy < 0 || xx >= w || yy >= h) ? outside : m[yy * w + xx] != 0;
        any = any || v;
        all = all && v;
      }
    }
    return std::pair{any, all};
  };
  std::vector<std::uint8_t> dots(w * h), grown(w * h), closed(w * h);
  for (int i = 0; i < w * h; ++i) dots[i] = p.grey[i] == ink;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) grown[y * w + x] = any3x3(dots, x, y, false).first;
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) closed[y * w + x] = any3x3(grown, x, y, false).second;
  }
  return closed;
}

// Where the strokes of the letters lie: the run of ink that covers a column
// on a given row must start and end within a few pixels of the drawing.
struct StrokeCase {
  int record;
  int row;
  int inside_column;
  int first_column;
  int last_column;
};

const StrokeCase kStrokes[] = {
    {0, 80, 85, 73, 99},      // "a": the stem down the right side
    {0, 115, 0, 0, 30},       // "a": the bowl on the left
    {1, 60, 34, 22, 46},      // "b": the stem
    {1, 140, 130, 112, 139},  // "b": the right side of the bowl
    {2, 72, 0, 0, 24},        // "c": the thick left side
};
constexpr int kStrokeToleranceColumns = 3;

TEST(PictureRecord, StrokesAndTerminalsSitWhereTheLettersHaveThem) {
  std::vector<Picture> pictures;
  for (const RecordCase& c : kRecords) pictures.push_back(Decode(ReadRecord(c.file), c));
  // "b" is made of dots; its strokes are measured on the glyph area they fill.
  const std::vector<std::uint8_t> b_area = ClosedArea(pictures[1], kRecords[1].ink);
  for (const StrokeCase& s : kStrokes) {
    SCOPED_TRACE(std::string(kRecords[s.record].file) + " row " + std::to_string(s.row));
    const Picture& p = pictures[s.record];
    const auto ink = [&](int x) {
      return s.record == 1 ? b_area[s.row * p.width_px + x] != 0
                           : p.Ink(x, s.row, kRecords[s.record].ink);
    };
    ASSERT_TRUE(ink(s.inside_column));
    int first = s.inside_column, last = s.inside_column;
    while (first > 0 && ink(first - 1)) --first;
    while (last + 1 < p.width_px && ink(last + 1)) ++last;
    EXPECT_NEAR(first, s.first_column, kStrokeToleranceColumns);
    EXPECT_NEAR(last, s.last_column, kStrokeToleranceColumns);
  }
  // The tail of "a" touches the right edge in rows 111 to 119, the lower tip
  // of "c" in rows 88 and 89.
  struct Contact {
    int record, first_row, last_row;
  };
  for (const Contact& t : {Contact{0, 111, 119}, Contact{2, 88, 89}}) {
    SCOPED_TRACE(kRecords[t.record].file);
    const Picture& p = pictures[t.record];
    int first = -1, last = -1;
    for (int y = 0; y < p.height_px; ++y) {
      if (!p.Ink(p.width_px - 1, y, kRecords[t.record].ink)) continue;
      if (first < 0) first = y;
      last = y;
    }
    EXPECT_NEAR(first, t.first_row, kStrokeToleranceColumns);
    EXPECT_NEAR(last, t.last_row, kStrokeToleranceColumns);
  }
}

TEST(PictureRecord, BIsAnIrregularOneInTwoDitherWithoutOutline) {
  const RecordCase& c = kRecords[1];
  const Picture p = Decode(ReadRecord(c.file), c);
  const std::vector<std::uint8_t> area = ClosedArea(p, c.ink);
  const int w = p.width_px, h = p.height_px;
  int area_px = 0, dots_px = 0, h_pairs = 0, h_differ = 0, v_pairs = 0, v_alike = 0;
  int longest_row_run = 0, longest_column_run = 0;
  std::vector<int> column_run(w, 0);
  for (int y = 0; y < h; ++y) {
    int row_run = 0;
    for (int x = 0; x < w; ++x) {
      const bool dot = p.Ink(x, y, c.ink);
      row_run = dot ? row_run + 1 : 0;
      column_run[x] = dot ? column_run[x] + 1 : 0;
      longest_row_run = std::max(longest_row_run, row_run);
      longest_column_run = std::max(longest_column_run, column_run[x]);
      if (!area[y * w + x]) continue;
      ++area_px;
      dots_px += dot;
      if (x + 1 < w && area[y * w + x + 1]) {
        ++h_pairs;
        h_differ += dot != p.Ink(x + 1, y, c.ink);
      }
      if (y + 1 < h && area[(y + 1) * w + x]) {
        ++v_pairs;
        v_alike += dot == p.Ink(x, y + 1, c.ink);
      }
    }
  }
  // About 9800 pixels of glyph, one in two of them a dot.
  EXPECT_NEAR(area_px, 9800, 400);
  EXPECT_NEAR(100.0 * dots_px / area_px, 50.0, 3.0);
  // Mostly alternating along a row (81 % of pairs differ), but with breaks,
  // so neither a solid fill nor a perfect checkerboard.
  EXPECT_NEAR(100.0 * h_differ / h_pairs, 81.0, 4.0);
  // No fixed phase between rows: vertical neighbours alike about half the time.
  EXPECT_NEAR(100.0 * v_alike / v_pairs, 50.0, 6.0);
  // No solid outline: the dots never run on along a row or a column.
  EXPECT_LE(longest_row_run, 8);
  EXPECT_LE(longest_column_run, 24);
}

}  // namespace
}  // namespace abc

/*
 * Checks the text code from bytes to pixels: decoding UTF-8, opening a font, measuring and drawing
 * one line, then wrapping paragraphs into a box. Surfaces are expected to start at zero, so the
 * tests read a nonzero pixel as ink. Most drawing tests compare pixels with a reference drawn
 * another way, such as the same line on a larger surface, because the glyph shapes depend on the
 * face fontconfig finds. DrawLine is checked first against its measured box and at the edges of a
 * view; the wrapping tests then use DrawLine to build the picture DrawParagraphs should give.
 * Without a usable face the tests that need one are skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "help_text.h"
#include "platform/pixel_format.h"
#include "platform/surface.h"
#include "platform/text/font.h"
#include "platform/text/layout.h"
#include "platform/text/utf8.h"

namespace abc {
namespace {

constexpr const char* kFamily = "MS Sans Serif";
constexpr int kCharacterHeightPx = 11;
// Sixteen ASCII characters, so a byte is also a character here; the width and ink limits below are
// set for this text at 11 pixels.
constexpr const char* kHint = "touche F1 : aide";

// A colour whose channels differ, so that a pixel written with the wrong
// format or byte order is caught.
std::uint32_t InkFor(const PixelFormat& format) {
  // The packed value must not be 0 in any tested format, since the tests take 0 as untouched
  // background.
  return PackRgb(format, 0xF0, 0x88, 0x18);
}

// All tests share one font; opening it reads the fontconfig cache.
class TextTest : public ::testing::Test {
 protected:
  // Runs once per test suite, so TextTest and the derived TextFormatTest each open the font for
  // themselves through the same static pointer. The pointer owns the font after release() and
  // stays null if no face was found.
  static void SetUpTestSuite() { font_ = Font::Open(kFamily, kCharacterHeightPx).release(); }
  static void TearDownTestSuite() {
    delete font_;
    // Leaves no dangling pointer for the next suite that shares this static member.
    font_ = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so font() is not called there with a null
    // pointer.
    if (font_ == nullptr) {
      GTEST_SKIP() << "fontconfig finds no usable face for \"" << kFamily << "\"";
    }
  }
  static const Font& font() { return *font_; }

  static Font* font_;
};
Font* TextTest::font_ = nullptr;

// Every pixel, row by row.
std::vector<std::uint32_t> PixelsOf(const SurfaceView& s) {
  // Pixel (x, y) lands at index y * width + x, which the clipping test below relies on. Row
  // padding is left out, so surfaces of different pitch can be compared.
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) out.push_back(ReadPixel(s, x, y));
  }
  return out;
}

// The bounding box of all pixels that differ from `background`; empty if none.
Rect InkBox(const SurfaceView& s, std::uint32_t background) {
  // Starts inside out, so the first ink pixel sets all four edges through min and max. Right and
  // bottom are exclusive: a single pixel at (3, 2) gives {3, 2, 4, 3}. With no ink the box stays
  // inside out and the empty Rect is returned instead.
  Rect box{s.width, s.height, 0, 0};
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (ReadPixel(s, x, y) != background) {
        box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
      }
    }
  }
  return box.Empty() ? Rect{} : box;
}

TEST(TextUtf8Test, DecodesAndReplacesMalformedSequences) {
  // U+FFFD, the Unicode replacement character.
  constexpr char32_t kBad = 0xFFFD;
  struct Case {
    const char* name;
    std::string input;
    std::vector<char32_t> expected;
  };
  // The number of replacements follows one rule: a valid beginning that is cut short gives one,
  // and a byte that cannot continue the sequence starts anew. So E2 82 before "b" gives one, while
  // E0 80 AF gives three, as 80 may not follow E0, and 80 and AF cannot lead. Some literals are
  // split because a hex escape would otherwise take the following "a" or "b" as another digit.
  const Case cases[] = {
      {"ascii", "aZ ", {U'a', U'Z', U' '}},
      {"two-byte accents", "\xC3\xA9\xC3\xA8", {0xE9, 0xE8}},
      {"three-byte", "\xE2\x82\xAC", {0x20AC}},
      {"four-byte", "\xF0\x9F\x98\x80", {0x1F600}},
      {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
      {"windows-1252 byte",
       "r\xE9"
       "a",
       {U'r', kBad, U'a'}},
      {"stray continuation",
       "\x80"
       "a",
       {kBad, U'a'}},
      {"invalid lead", "\xFF\xFE", {kBad, kBad}},
      {"overlong two-byte", "\xC0\xAF", {kBad, kBad}},
      {"overlong three-byte", "\xE0\x80\xAF", {kBad, kBad, kBad}},
      {"surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
      {"cut short at the end", "a\xE2\x82", {U'a', kBad}},
      {"lead alone at the end", "a\xC3", {U'a', kBad}},
      {"cut short before ascii",
       "\xE2\x82"
       "b",
       {kBad, U'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char32_t> decoded;
    // NextCodePoint alone advances offset, so the two assertions stop the test if it stands still,
    // which would loop forever, or runs past the end of the input.
    for (std::size_t offset = 0; offset < c.input.size();) {
      const std::size_t before = offset;
      decoded.push_back(NextCodePoint(c.input, offset));
      ASSERT_GT(offset, before);
      ASSERT_LE(offset, c.input.size());
    }
    EXPECT_EQ(decoded, c.expected);
  }
}

TEST(TextOpenTest, RejectsANonPositiveHeight) {
  EXPECT_EQ(Font::Open(kFamily, 0), nullptr);
  EXPECT_EQ(Font::Open(kFamily, -11), nullptr);
}

TEST(TextOpenTest, AnUnknownFamilyFallsBackToAnInstalledFace) {
  // Opening the usual family first tells a machine without fonts, where the test is skipped, from
  // a failed fallback, where it must fail.
  const std::unique_ptr<Font> known = Font::Open(kFamily, kCharacterHeightPx);
  if (known == nullptr) GTEST_SKIP() << "fontconfig finds no usable face";
  const std::unique_ptr<Font> unknown = Font::Open("No Such Family 7f3a", kCharacterHeightPx);
  ASSERT_NE(unknown, nullptr);
  EXPECT_FALSE(unknown->FaceFile().empty());
  EXPECT_GT(unknown->TextWidth(kHint), 0);
}

TEST_F(TextTest, MetricsArePlausibleForElevenPixels) {
  const int hint_width = font().TextWidth(kHint);
  // Logged because the limits below are loose and the face differs between machines; the output
  // shows which one was measured.
  std::cout << "[ text     ] face " << font().FaceFile() << ", line height " << font().LineHeight()
            << ", ascent " << font().Ascent() << ", \"" << kHint << "\" " << hint_width << " x "
            << font().LineHeight() << " px\n";
  EXPECT_FALSE(font().FaceFile().empty());
  // An 11-pixel em needs a line of about 13 pixels (ascent plus descent).
  EXPECT_GE(font().LineHeight(), kCharacterHeightPx);
  // Together with the check above this allows a line of 11 to 16 pixels.
  EXPECT_LE(font().LineHeight(), kCharacterHeightPx + 5);
  EXPECT_GT(font().Ascent(), font().LineHeight() / 2);
  EXPECT_LT(font().Ascent(), font().LineHeight());
  // The hint was 77 pixels wide in the original face; a substitute may be
  // somewhat wider or narrower, not a different size class.
  EXPECT_GE(hint_width, 60);
  EXPECT_LE(hint_width, 110);
  EXPECT_EQ(font().TextWidth(""), 0);
  EXPECT_LT(font().TextWidth("touche"), hint_width);
  // Accented letters take the advance of their base letter.
  EXPECT_EQ(font().TextWidth("é"), font().TextWidth("e"));
  // Also shows that width is counted per character: "è" is two bytes in UTF-8 but must add no more
  // than "e" does.
  EXPECT_EQ(font().TextWidth("flèches"), font().TextWidth("fleches"));
}

// Combines the shared font with a pixel format as parameter; the test bodies run once for each
// entry of kAllPixelFormats.
class TextFormatTest : public TextTest, public ::testing::WithParamInterface<const PixelFormat*> {};

TEST_P(TextFormatTest, DrawLineSetsOnlyTheInkColourInsideTheLineBox) {
  const PixelFormat& format = *GetParam();
  constexpr int kWidth = 131;  // odd, so 3-byte rows end in padding
  constexpr int kHeight = 24;
  constexpr int kX = 5;
  constexpr int kY = 4;
  constexpr std::uint8_t kPadding = 0xA5;
  Surface surface(kWidth, kHeight, format);
  const SurfaceView view = surface.View();
  const int row_bytes = kWidth * format.bytes_per_pixel;
  // Marks the bytes between the last pixel and the pitch, so that a write past the end of a row
  // shows up in the check of the padding below. At three bytes a pixel the pixels of a row take
  // 393 bytes.
  for (int y = 0; y < kHeight; ++y)
    std::fill(view.Row(y) + row_bytes, view.Row(y) + view.pitch, kPadding);

  const std::uint32_t ink = InkFor(format);
  font().DrawLine(view, kX, kY, kHint, ink);

  // The box comes from the measuring methods, so this test also ties TextWidth and LineHeight to
  // what DrawLine really covers.
  const Rect line_box = Rect::FromSize(kX, kY, font().TextWidth(kHint), font().LineHeight());
  int ink_pixels = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint32_t p = ReadPixel(view, x, y);
      if (p == 0) continue;
      // Demands the exact ink value, so a blended edge pixel, as smoothed text would have, fails
      // here.
      ASSERT_EQ(p, ink) << "at " << x << "," << y;
      EXPECT_TRUE(x >= line_box.left && x < line_box.right && y >= line_box.top &&
                  y < line_box.bottom)
          << "ink outside the line box at " << x << "," << y;
      ++ink_pixels;
    }
    for (int b = row_bytes; b < view.pitch; ++b) ASSERT_EQ(view.Row(y)[b], kPadding);
  }
  // Sixteen characters of 11-pixel text: a few hundred set pixels, not a
  // handful and not a filled box.
  EXPECT_GT(ink_pixels, 100);
  EXPECT_LT(ink_pixels, line_box.Width() * line_box.Height() / 2);

  // The same glyph shapes in every format.
  Surface reference(kWidth, kHeight, kXrgb8888);
  // Ink 1 is enough, since the comparison only asks whether a pixel is set, not which colour it
  // has.
  font().DrawLine(reference.View(), kX, kY, kHint, 1);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_EQ(ReadPixel(view, x, y) != 0, ReadPixel(reference.View(), x, y) != 0)
          << "at " << x << "," << y;
    }
  }
}

TEST_P(TextFormatTest, DrawLineClipsAtEveryEdge) {
  const PixelFormat& format = *GetParam();
  const std::uint32_t ink = InkFor(format);
  constexpr int kMargin = 40;
  constexpr int kWidth = 50;
  constexpr int kHeight = 9;  // shorter than a line
  // The view drawn into lies in the middle of a larger surface, with 40 pixels on each side to
  // catch writes that escape it.
  const Rect window = Rect::FromSize(kMargin, kMargin, kWidth, kHeight);
  const int text_width = font().TextWidth(kHint);
  struct Case {
    const char* name;
    int x;
    int y;
  };
  // Positions are relative to the window's top left corner. With x = kWidth - 20 = 30 only the
  // first 20 columns of the text can show; with x = -text_width - 1 the line ends one pixel before
  // the left edge, so nothing may show.
  const Case cases[] = {
      {"inside, wider and taller than the view", 2, -2},
      {"across the left edge", -30, 0},
      {"across the right edge", kWidth - 20, 0},
      {"across the top edge", 0, -6},
      {"across the bottom edge", 0, kHeight - 4},
      {"across a corner", -25, kHeight - 3},
      {"beyond the left edge", -text_width - 1, 0},
      {"beyond the right edge", kWidth, 0},
      {"beyond the top edge", 0, -font().LineHeight() - 1},
      {"beyond the bottom edge", 0, kHeight},
      {"far away", -100000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clipped drawing must show exactly the window's part of the same
    // line drawn on a large surface, and touch nothing around the window.
    Surface clipped(kWidth + 2 * kMargin, kHeight + 2 * kMargin, format);
    // SubView moves the origin to (40, 40), hence the margin added to both coordinates in the
    // whole drawing. That surface is only 130 pixels wide and may cut the text too, but beyond
    // column 90, where the window ends.
    font().DrawLine(SubView(clipped.View(), window), c.x, c.y, kHint, ink);
    Surface whole(kWidth + 2 * kMargin, kHeight + 2 * kMargin, format);
    font().DrawLine(whole.View(), kMargin + c.x, kMargin + c.y, kHint, ink);
    for (int y = 0; y < clipped.Height(); ++y) {
      for (int x = 0; x < clipped.Width(); ++x) {
        const bool in_window =
            x >= window.left && x < window.right && y >= window.top && y < window.bottom;
        // Outside the window the surface must still hold its initial zero.
        const std::uint32_t expected = in_window ? ReadPixel(whole.View(), x, y) : 0;
        ASSERT_EQ(ReadPixel(clipped.View(), x, y), expected) << "at " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TextAllFormats, TextFormatTest, ::testing::ValuesIn(kAllPixelFormats),
                         [](const auto& info) { return std::string(info.param->name); });

TEST_F(TextTest, AccentsHaveInkAboveTheLetter) {
  // Two spare pixels on each side of the letter, which is drawn at (2, 2), leave room for ink
  // outside the line box to be seen.
  const int width = font().TextWidth("e") + 4;
  const int height = font().LineHeight() + 4;
  for (const char* accented : {"é", "è"}) {
    SCOPED_TRACE(accented);
    Surface plain(width, height, kXrgb8888);
    Surface marked(width, height, kXrgb8888);
    font().DrawLine(plain.View(), 2, 2, "e", 1);
    font().DrawLine(marked.View(), 2, 2, accented, 1);
    const Rect e_box = InkBox(plain.View(), 0);
    const Rect accented_box = InkBox(marked.View(), 0);
    ASSERT_FALSE(e_box.Empty());
    // The accent is ink above the top of the plain letter, within the line.
    EXPECT_LT(accented_box.top, e_box.top);
    // The line box starts at row 2, so an accent above that row would reach into the line before.
    EXPECT_GE(accented_box.top, 2);
    // Equal bottoms show that the accent does not push the letter off its baseline.
    EXPECT_EQ(accented_box.bottom, e_box.bottom);
  }
}

TEST_F(TextTest, ParagraphsWrapAtTheBoxWidth) {
  struct Case {
    const char* name;
    std::vector<std::string> paragraphs;
    std::string width_of;  // the box is as wide as this text, plus `extra_px`
    int extra_px;
    std::vector<std::string> expected_lines;
  };
  // Widths are given as text because they depend on the face. "abc abc" less one pixel no longer
  // holds two words, so each word gets its own line. An empty text plus 1 gives a box one pixel
  // wide, where a line must still take one character or wrapping would never end. The broken long
  // word relies on "efgh" fitting the width of "abcd" and "efghi" not.
  const Case cases[] = {
      {"two words a line", {"abc abc abc abc"}, "abc abc", 0, {"abc abc", "abc abc"}},
      {"one pixel short", {"abc abc abc abc"}, "abc abc", -1, {"abc", "abc", "abc", "abc"}},
      {"spaces at a break are dropped", {"aaa     bbb"}, "aaa", 0, {"aaa", "bbb"}},
      {"leading spaces are kept", {"  aaa"}, "  aaa", 0, {"  aaa"}},
      {"long word broken between characters", {"abcdefghij"}, "abcd", 0, {"abcd", "efgh", "ij"}},
      {"word broken after a shorter word", {"ab cdefghij"}, "abcd", 0, {"ab", "cdef", "ghij"}},
      {"box narrower than a character", {"abc"}, "", 1, {"a", "b", "c"}},
      {"accented words",
       {"les flèches du clavier"},
       "les flèches",
       2,
       {"les flèches", "du clavier"}},
      {"empty paragraphs take a line each", {"x", "", "", "y"}, "x", 0, {"x", "", "", "y"}},
      {"spaces only", {"   "}, "x", 0, {"   "}},
  };
  const int line_height = font().LineHeight();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int box_width = font().TextWidth(c.width_of) + c.extra_px;
    const int lines = static_cast<int>(c.expected_lines.size());
    // The box is exactly as high as the expected lines, and lies off the surface's corner with a
    // few pixels free on all sides, so misplaced ink is found by the comparison below.
    const Rect box = Rect::FromSize(3, 2, box_width, line_height * lines);
    Surface laid_out(box_width + 8, box.bottom + 3, kXrgb8888);
    EXPECT_EQ(DrawParagraphs(font(), laid_out.View(), box, c.paragraphs, 1), lines);

    // The expected lines, one under the other, cut at the box.
    Surface expected(laid_out.Width(), laid_out.Height(), kXrgb8888);
    // Drawing through the view of the box cuts glyphs just as the layout must, which matters for
    // the box one pixel wide. An empty line draws nothing but still moves the next one down.
    for (int i = 0; i < lines; ++i) {
      font().DrawLine(SubView(expected.View(), box), 0, i * line_height, c.expected_lines[i], 1);
    }
    EXPECT_EQ(PixelsOf(laid_out.View()), PixelsOf(expected.View()));
  }
}

TEST_F(TextTest, LinesBelowTheBoxAreCountedButNotDrawn) {
  const std::vector<std::string> paragraphs = {"aaa", "bbb", "ccc"};
  const int line_height = font().LineHeight();
  // One and a half lines: at a line height of 13 the box is 19 rows high and shows 6 rows of the
  // second line. The surface has room for four lines, so a third one drawn by mistake would be
  // seen.
  const Rect box = Rect::FromSize(0, 0, 40, line_height + line_height / 2);
  Surface surface(40, 4 * line_height, kXrgb8888);
  // The count covers all three lines, though the third starts below the box.
  EXPECT_EQ(DrawParagraphs(font(), surface.View(), box, paragraphs, 1), 3);
  const Rect ink = InkBox(surface.View(), 0);
  EXPECT_LE(ink.bottom, box.bottom);
  EXPECT_GE(ink.bottom, line_height);  // the second line shows in part
}

TEST_F(TextTest, ParagraphBoxPartlyOffTheSurfaceIsClipped) {
  // Boxes are in the coordinates of the window, which is 40 by 25 pixels. The first covers it
  // wholly, the second runs out at the right and bottom, the third lies entirely outside, and the
  // last is inside out (left 15, right 5). No pixel can meet the conditions below for the last
  // two, so there any ink fails the test.
  for (const Rect& box : {Rect{-30, -5, 60, 40}, Rect{10, 10, 300, 300},
                          Rect{-500, -500, -400, -400}, Rect{15, 12, 5, 2}}) {
    Surface big(60, 50, kXrgb8888);
    const Rect window{10, 10, 50, 35};
    DrawParagraphs(font(), SubView(big.View(), window), box, help_text::kLines, 1);
    const std::vector<std::uint32_t> pixels = PixelsOf(big.View());
    for (int y = 0; y < big.Height(); ++y) {
      for (int x = 0; x < big.Width(); ++x) {
        if (pixels[y * big.Width() + x] == 0) continue;
        // Window coordinates: inside the window and inside the box.
        const int wx = x - window.left;
        const int wy = y - window.top;
        ASSERT_TRUE(x >= window.left && x < window.right && y >= window.top && y < window.bottom)
            << "at " << x << "," << y;
        ASSERT_TRUE(wx >= box.left && wx < box.right && wy >= box.top && wy < box.bottom)
            << "at " << x << "," << y;
      }
    }
  }
}

TEST_F(TextTest, TheTenHelpLinesFitTheHelpWindow) {
  Surface window(help_text::kWidth, help_text::kHeight, kXrgb8888);
  const Rect box = Rect::FromSize(0, 0, help_text::kWidth, help_text::kHeight);
  const int lines = DrawParagraphs(font(), window.View(), box, help_text::kLines, 1);
  const Rect ink = InkBox(window.View(), 0);
  std::cout << "[ text     ] help text: " << lines << " lines, " << lines * font().LineHeight()
            << " px of " << help_text::kHeight << ", ink " << ink.left << "," << ink.top << " to "
            << ink.right << "," << ink.bottom << "\n";
  // Equal counts mean that no help line was wrapped, since a wrapped one would add a line.
  EXPECT_EQ(lines, static_cast<int>(help_text::kLines.size()));
  EXPECT_LE(lines * font().LineHeight(), help_text::kHeight);
  // The last line, "la touche Echap ...", is drawn, inside the tenth line box.
  EXPECT_GT(ink.bottom, 9 * font().LineHeight());
  EXPECT_LE(ink.bottom, 10 * font().LineHeight());
  EXPECT_LE(ink.right, help_text::kWidth);
}

}  // namespace
}  // namespace abc

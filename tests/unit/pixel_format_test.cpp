#include "platform/pixel_format.h"

#include <gtest/gtest.h>

namespace abc {
namespace {

struct KeyCase {
  const PixelFormat* format;
  std::uint32_t white;
};

// White must fill every colour bit and no padding bit, so that a picture's
// white pixels equal a white colour key exactly.
TEST(PixelFormat, WhiteFillsExactlyTheColourBits) {
  const KeyCase cases[] = {
      {&kXrgb8888, 0xFFFFFFu}, {&kRgb888, 0xFFFFFFu}, {&kRgb565, 0xFFFFu}, {&kRgb555, 0x7FFFu}};
  for (const auto& c : cases) {
    EXPECT_EQ(PackColorRef(*c.format, 0xFFFFFF), c.white) << c.format->name;
    EXPECT_EQ(PackColorRef(*c.format, 0), 0u) << c.format->name;
    EXPECT_EQ(c.format->ColourMask(), c.white) << c.format->name;
  }
}

TEST(PixelFormat, WideningPutsChannelBitsAtTheTopOfTheByte) {
  EXPECT_EQ(WidenChannel(kRgb565.green, 0x07E0u), 0xFCu);
  EXPECT_EQ(WidenChannel(kRgb555.red, 0x7C00u), 0xF8u);
  EXPECT_EQ(WidenChannel(kRgb565.blue, 0x0001u), 0x08u);
  EXPECT_EQ(WidenChannel(kXrgb8888.red, 0xFF123456u), 0x12u);
}

TEST(PixelFormat, NamesRoundTrip) {
  for (const PixelFormat* f : kAllPixelFormats) {
    ASSERT_TRUE(PixelFormatByName(f->name).has_value());
    EXPECT_EQ(&PixelFormatFor(*PixelFormatByName(f->name)), f);
  }
  EXPECT_FALSE(PixelFormatByName("rgb332").has_value());
}

}  // namespace
}  // namespace abc

// abc-icon-png: writes the program icon, scaled to SIZE x SIZE pixels, as a
// PNG file for the desktop's icon theme.
//
//   abc-icon-png SIZE OUT.png
//
// The picture is the one the program gives its windows, so the menu entry
// and the window show the same icon. Scaling is nearest-neighbour: the icon
// is a flat red square in a one-pixel white frame, and blending would only
// smear pink into the frame.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/icon.h"
#include "tools/png_writer.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMinSize = 1;
constexpr int kMaxSize = 1024;
constexpr int kArgCount = 3;
constexpr int kBytesPerPixel = 3;
constexpr int kRedShift = 16;
constexpr int kGreenShift = 8;
constexpr std::uint32_t kChannelMask = 0xFF;

constexpr const char* kUsage = "usage: abc-icon-png SIZE OUT.png (SIZE from 1 to 1024)\n";

// The source pixel for destination pixel `dest` along one axis. The centre of
// destination pixel d sits at source coordinate c = (d + 1/2) * source / dest;
// the nearest source pixel is the one that contains c. When c falls exactly on
// the boundary between two source pixels (16 from 32 does this for every
// pixel), the tie is broken towards the nearer edge of the picture, and the
// right half is the mirror image of the left half. A frame one pixel wide thus
// survives on all four sides, and the picture stays symmetric.
int SourceIndex(int dest, int dest_size, int source_size) {
  if (2 * dest + 1 > dest_size) {
    return source_size - 1 - SourceIndex(dest_size - 1 - dest, dest_size, source_size);
  }
  // ceil(c) - 1: the containing pixel, or the lower one on a tie.
  const int numerator = (2 * dest + 1) * source_size;
  const int denominator = 2 * dest_size;
  return (numerator + denominator - 1) / denominator - 1;
}

abc::tools::RgbImage ScaledIcon(int size) {
  const abc::Icon icon = abc::ProgramIcon();
  abc::tools::RgbImage image;
  image.width = size;
  image.height = size;
  image.rgb.resize(static_cast<std::size_t>(size) * size * kBytesPerPixel);
  std::size_t at = 0;
  for (int y = 0; y < size; ++y) {
    const int source_y = SourceIndex(y, size, abc::Icon::kSize);
    for (int x = 0; x < size; ++x) {
      const int source_x = SourceIndex(x, size, abc::Icon::kSize);
      const std::uint32_t argb = icon.argb[source_y * abc::Icon::kSize + source_x];
      image.rgb[at++] = static_cast<std::uint8_t>((argb >> kRedShift) & kChannelMask);
      image.rgb[at++] = static_cast<std::uint8_t>((argb >> kGreenShift) & kChannelMask);
      image.rgb[at++] = static_cast<std::uint8_t>(argb & kChannelMask);
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != kArgCount) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  const std::string_view size_text = argv[1];
  int size = 0;
  const auto [end, parse_error] =
      std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (parse_error != std::errc{} || end != size_text.data() + size_text.size() || size < kMinSize ||
      size > kMaxSize) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  std::string error;
  if (!abc::tools::WritePng(argv[2], ScaledIcon(size), error)) {
    std::fprintf(stderr, "abc-icon-png: %s\n", error.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

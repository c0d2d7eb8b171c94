/*
 * Turns the built-in icon picture into an array of kSize x kSize pixels, parsed at the first
 * request and kept in a static. The quoted strings are collected first and then read by position;
 * whatever the picture lacks leaves its pixels 0.
 */
#include "platform/icon.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/assets.h"

namespace abc {

namespace {

// Reads the built-in icon, a two-colour-per-character picture in the X pixmap
// text format: a header "width height colours 1", one line per colour
// ("c #RRGGBB"), then one quoted line per row.
std::array<std::uint32_t, Icon::kSize * Icon::kSize> LoadIcon() {
  std::array<std::uint32_t, Icon::kSize * Icon::kSize> pixels{};
  const std::string_view text = assets::AsText(assets::Find("abc.xpm"));
  std::vector<std::string_view> quoted;
  for (std::size_t pos = 0; (pos = text.find('"', pos)) != std::string_view::npos;) {
    const std::size_t end = text.find('"', pos + 1);
    if (end == std::string_view::npos) break;
    quoted.push_back(text.substr(pos + 1, end - pos - 1));
    pos = end + 1;
  }
  if (quoted.empty()) return pixels;
  // The colour count follows the second space: in "32 32 5 1" the remainder is "5 1", and atoi
  // stops after the 5.
  const int colours = std::atoi(
      std::string(quoted[0].substr(quoted[0].find(' ', quoted[0].find(' ') + 1) + 1)).c_str());
  std::array<std::uint32_t, 256> palette{};
  for (int i = 0; i < colours && 1 + i < static_cast<int>(quoted.size()); ++i) {
    const std::string_view line = quoted[1 + i];
    const auto hash = line.find('#');
    if (line.empty() || hash == std::string_view::npos) continue;
    const auto rgb = std::strtoul(std::string(line.substr(hash + 1, 6)).c_str(), nullptr, 16);
    // The line's first character is the index: "a c #102030" stores 0xFF102030 under 'a'. A
    // character without a '#' colour keeps 0.
    palette[static_cast<unsigned char>(line[0])] = 0xFF000000u | static_cast<std::uint32_t>(rgb);
  }
  for (int y = 0; y < Icon::kSize; ++y) {
    // With 5 colours, row 0 is quoted[6].
    const std::size_t row = 1 + static_cast<std::size_t>(colours) + y;
    if (row >= quoted.size()) break;
    for (int x = 0; x < Icon::kSize && x < static_cast<int>(quoted[row].size()); ++x) {
      pixels[y * Icon::kSize + x] = palette[static_cast<unsigned char>(quoted[row][x])];
    }
  }
  return pixels;
}

}  // namespace

Icon ProgramIcon() {
  static const auto pixels = LoadIcon();
  return Icon{pixels};
}

}  // namespace abc

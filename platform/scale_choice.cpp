/*
 * Works out a whole display scale from a request and a monitor size. The text helpers turn the
 * environment value and the resource text into numbers, or into nothing when malformed, and
 * SessionScale ranks the two sources. ChooseDesktopScale puts an explicit option ahead of both,
 * caps the result and lowers it until the scaled window fits.
 */
#include "platform/scale_choice.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace abc {

namespace {

constexpr std::string_view kXftDpiName = "Xft.dpi:";
constexpr char kLineEnd = '\n';
constexpr int kDecimalBase = 10;
// Added before truncating, so that a half rounds up.
constexpr double kHalf = 0.5;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool AllDigits(std::string_view text) {
  // all_of is true for empty text, hence the separate test; the cast keeps negative char values
  // out of isdigit.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// A plain decimal number, digits with an optional fraction: no sign, no
// exponent, nothing after it.
std::optional<double> PlainDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // Digits are required on both sides of a point, so "96." and ".5" are refused.
  if (!AllDigits(whole) || (point != std::string_view::npos && !AllDigits(fraction))) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Both dimensions must fit; an exact match counts.
bool Fits(const ScaleRequest& request, Size monitor, int factor) {
  const Size shown = PixelScale(factor).ToScreen(request.window);
  return shown.width <= monitor.width && shown.height <= monitor.height;
}

}  // namespace

std::optional<int> GdkScale(const char* value) {
  // A string_view must not be built from a null pointer.
  if (value == nullptr) return std::nullopt;
  const std::string_view text = TrimBlanks(value);
  if (!AllDigits(text)) return std::nullopt;
  int scale = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), scale, kDecimalBase);
  // Digits alone can still overflow int, which from_chars reports as an error.
  if (error != std::errc{} || end != text.data() + text.size() || scale < 1) return std::nullopt;
  return scale;
}

std::optional<double> XftDpi(std::string_view resources) {
  std::optional<double> dpi;
  while (!resources.empty()) {
    const std::size_t end = resources.find(kLineEnd);
    const std::string_view line = resources.substr(0, end);
    // Without a line end this was the last line, and emptying the rest ends the loop.
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
    // The name must open the line, so an indented entry is passed over.
    if (!line.starts_with(kXftDpiName)) continue;
    const std::optional<double> value = PlainDecimal(TrimBlanks(line.substr(kXftDpiName.size())));
    // A later line sets the resource again, whatever the earlier one said.
    dpi = value.has_value() && *value > 0 ? value : std::nullopt;
  }
  return dpi;
}

// A malformed or zero gdk_scale falls through to the resources. There 144 dpi gives 1.5, plus a
// half 2, so scale 2; 120 dpi gives 1.25 and scale 1.
std::optional<int> SessionScale(const char* gdk_scale, std::string_view resources) {
  if (const std::optional<int> scale = GdkScale(gdk_scale)) return scale;
  const std::optional<double> dpi = XftDpi(resources);
  if (!dpi) return std::nullopt;
  // Nearest, halves up; a resolution under 96 still shows the piece at 1.
  return std::max(1, static_cast<int>(std::floor(*dpi / kUnscaledDpi + kHalf)));
}

ScaleChoice ChooseDesktopScale(const ScaleRequest& request, Size monitor) {
  const int wanted = std::min(
      request.option.value_or(SessionScale(request.gdk_scale, request.resources).value_or(1)),
      PixelScale::kLargest);
  // For a 640x480 window on 1920x1080 with 4 wanted, 4 is too wide, 3 is too high at 1440, and 2
  // fits at 1280x960.
  int factor = wanted;
  while (factor > 1 && !Fits(request, monitor, factor)) --factor;
  ScaleChoice choice{PixelScale(factor), 0};
  // A session scale that had to shrink is not reported, only an explicit option.
  if (request.option && factor < *request.option) choice.option_cut_from = *request.option;
  return choice;
}

}  // namespace abc

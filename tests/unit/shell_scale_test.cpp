// The desktop at a whole scale N: every place and size the program uses is
// N times the one at scale 1 (the main window centred by the same rule, the
// help window at the main window's corner, the hint panel), and the texts
// are drawn by the font at N times their height, not enlarged: their edges
// do not follow the N x N grid.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "help_text.h"
#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

constexpr int kHintTop = 569;
constexpr std::uint32_t kF1Ms = 2550;

struct ScaleCase {
  const char* name;
  int scale;
  Size screen;
  Point main_at;  // where the main window is centred, in screen pixels
};

class DesktopScale : public ProgramTest, public ::testing::WithParamInterface<ScaleCase> {};

// Whether some N x N square of `rect` in `pixels` holds more than one value:
// a picture enlarged by whole pixels has none.
bool BreaksTheGrid(const SurfaceView& pixels, const Rect& rect, int scale) {
  for (int y = rect.top; y + scale <= rect.bottom; y += scale) {
    for (int x = rect.left; x + scale <= rect.right; x += scale) {
      const std::uint32_t first = ReadPixel(pixels, x, y);
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          if (ReadPixel(pixels, x + dx, y + dy) != first) return true;
        }
      }
    }
  }
  return false;
}

TEST_P(DesktopScale, PlacesAndSizesAreNTimesTheirsAndTextsStaySharp) {
  const ScaleCase& c = GetParam();
  const int n = c.scale;
  MemoryBackend backend(c.screen);
  backend.pixel_scale = PixelScale(n);
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  backend.SetEndOfTime(kF1Ms + 1000);
  std::optional<Rect> panel;
  std::optional<Rect> panel_on_screen;
  Size label;
  bool hint_sharp = false;
  bool help_sharp = false;
  bool help_has_text = false;
  Rect rich_edit;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    if (now_ms == kHintFirstTickMs + kFrameIntervalMs) {
      panel = Rect::FromSize(Fenetre->Panel->Left(), Fenetre->Panel->Top(), Fenetre->Panel->Width(),
                             Fenetre->Panel->Height());
      panel_on_screen = Fenetre->Panel->ScreenRectInForm();
      label = Size{Fenetre->Aide->Width(), Fenetre->Aide->Height()};
      hint_sharp = BreaksTheGrid(backend.WindowPixels(kMain), *panel_on_screen, n);
    }
    if (now_ms == kF1Ms + 50) {
      rich_edit = Interaction->RichEdit->ScreenRectInForm();
      const SurfaceView help = backend.WindowPixels(kFirstHelp);
      help_sharp = BreaksTheGrid(help, Whole(help), n);
      help_has_text = !AllPixels(help, Whole(help), [](std::uint32_t p) { return p == 0; });
    }
  });
  Run(backend);

  const Rect main = Rect::FromSize(c.main_at.x, c.main_at.y, n * kMainWidth, n * kMainHeight);
  EXPECT_EQ(backend.Find(kMain)->bounds, main);
  EXPECT_EQ(backend.Find(kMain)->shown_count, 1);
  const Rect help = Rect::FromSize(main.left + n * kHelpOffsetLeft, main.top + n * kHelpOffsetTop,
                                   n * help_text::kWidth, n * help_text::kHeight);
  ASSERT_NE(backend.Find(kFirstHelp), nullptr);
  EXPECT_EQ(backend.Find(kFirstHelp)->bounds_history, std::vector<Rect>{help})
      << "made at its place and size, never shown elsewhere";
  EXPECT_EQ(rich_edit, (Rect{0, 0, n * help_text::kWidth, n * help_text::kHeight}));
  // The hint panel: the label's size in the program's own pixels, placed as
  // at scale 1, and N times that on the screen.
  ASSERT_TRUE(panel.has_value());
  EXPECT_EQ(*panel,
            Rect::FromSize((kMainWidth - label.width) / 2, kHintTop, label.width, label.height));
  EXPECT_EQ(*panel_on_screen, PixelScale(n).ToScreen(*panel));
  EXPECT_TRUE(hint_sharp);
  EXPECT_TRUE(help_has_text);
  EXPECT_TRUE(help_sharp);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DesktopScale,
    ::testing::Values(ScaleCase{"TwoOn4k", 2, {3840, 2160}, {1120, 480}},
                      // The same rule leaves an odd top: (2234 - 1200) / 2.
                      ScaleCase{"TwoOn3456x2234", 2, {3456, 2234}, {928, 517}},
                      ScaleCase{"ThreeOn4k", 3, {3840, 2160}, {720, 180}},
                      ScaleCase{"TwoOnAScreenItFillsExactly", 2, {1600, 1200}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc::shell::test

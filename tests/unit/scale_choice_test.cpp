// How the desktop's scale is chosen: --scale, else GDK_SCALE, else Xft.dpi
// over 96 to the nearest whole number, else 1; at most 4, and never more
// than lets the 800 x 600 window fit the primary monitor. Values that make
// no sense count as absent.
#include "platform/scale_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace abc {
namespace {

// Runs ChooseDesktopScale once for each row of a table and compares both parts of its answer: the
// factor, and the option value that had to be cut. A row gives the three sources of a scale and
// the monitor, while the window stays the same throughout. Rows share no state, so their order
// doesn't matter.
constexpr Size kWindow{800, 600};
// Height decides here: 2160 / 600 is 3.6 and 3840 / 800 is 4.8, so 3 is the largest scale that
// fits.
constexpr Size k4k{3840, 2160};
// Only scale 1 fits, since scale 2 needs 1200 rows and there are 1080.
constexpr Size kFullHd{1920, 1080};

struct ChoiceCase {
  // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  std::optional<int> option;
  const char* gdk_scale;  // null: unset
  // One resource a line, name and value parted by a colon; the last line may lack its newline.
  const char* resources;
  Size monitor;
  int factor;
  // The option's value if the monitor forced a smaller scale, else 0. On k4k, option 4 gives
  // factor 3 and 4 here; GDK_SCALE 4 also gives 3 but leaves 0.
  int option_cut_from = 0;
};

class ScaleChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ScaleChoiceTest, ChoosesTheScale) {
  const ChoiceCase& c = GetParam();
  const ScaleChoice choice =
      ChooseDesktopScale(ScaleRequest{c.option, c.gdk_scale, c.resources, kWindow}, c.monitor);
  EXPECT_EQ(choice.scale.Factor(), c.factor);
  EXPECT_EQ(choice.option_cut_from, c.option_cut_from);
}

// The dpi rows sit around the rounding point: 144 / 96 is 1.5 and gives 2, 143 / 96 is 1.49 and
// gives 1, and 40 / 96 rounds to 0, which is raised to 1. On 7680 x 4320 a scale of 7 would fit,
// so there the limit of 4 decides.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleChoiceTest,
    ::testing::Values(
        ChoiceCase{"NothingSaid", std::nullopt, nullptr, "", k4k, 1},
        ChoiceCase{"OptionWinsOverBoth", 1, "2", "Xft.dpi:\t192\n", k4k, 1},
        ChoiceCase{"GdkScaleWinsOverDpi", std::nullopt, "3", "Xft.dpi:\t96\n", k4k, 3},
        ChoiceCase{"Dpi192", std::nullopt, nullptr, "Xft.dpi:\t192\n", k4k, 2},
        ChoiceCase{"Dpi144IsHalfUp", std::nullopt, nullptr, "Xft.dpi:\t144\n", k4k, 2},
        ChoiceCase{"Dpi143", std::nullopt, nullptr, "Xft.dpi:\t143\n", k4k, 1},
        ChoiceCase{"Dpi288", std::nullopt, nullptr, "Xft.dpi:\t288\n", k4k, 3},
        ChoiceCase{"DpiBelow96", std::nullopt, nullptr, "Xft.dpi:\t40\n", k4k, 1},
        ChoiceCase{"DpiFraction", std::nullopt, nullptr, "Xft.dpi: 191.5\n", k4k, 2},
        ChoiceCase{"DpiAmongOthers", std::nullopt, nullptr,
                   "Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi:\t192\nXft.rgba:\trgb\n", k4k, 2},
        ChoiceCase{"DpiLastLineWins", std::nullopt, nullptr, "Xft.dpi: 96\nXft.dpi: 192", k4k, 2},
        ChoiceCase{"OtherDpiResource", std::nullopt, nullptr, "*dpi:\t192\nXft.dpix:\t192\n", k4k,
                   1},
        // Nonsense counts as absent: GDK_SCALE's falls through to Xft.dpi.
        ChoiceCase{"GdkScaleZero", std::nullopt, "0", "Xft.dpi:\t192\n", k4k, 2},
        ChoiceCase{"GdkScaleNegative", std::nullopt, "-2", "", k4k, 1},
        ChoiceCase{"GdkScaleText", std::nullopt, "two", "Xft.dpi:\t192\n", k4k, 2},
        ChoiceCase{"GdkScaleEmpty", std::nullopt, "", "", k4k, 1},
        ChoiceCase{"GdkScaleTrailingText", std::nullopt, "2x", "", k4k, 1},
        ChoiceCase{"GdkScaleFraction", std::nullopt, "1.5", "", k4k, 1},
        ChoiceCase{"DpiZero", std::nullopt, nullptr, "Xft.dpi:\t0\n", k4k, 1},
        ChoiceCase{"DpiNegative", std::nullopt, nullptr, "Xft.dpi:\t-192\n", k4k, 1},
        ChoiceCase{"DpiText", std::nullopt, nullptr, "Xft.dpi:\thigh\n", k4k, 1},
        ChoiceCase{"DpiEmpty", std::nullopt, nullptr, "Xft.dpi:\n", k4k, 1},
        ChoiceCase{"DpiExponent", std::nullopt, nullptr, "Xft.dpi:\t1.92e2\n", k4k, 1},
        // The monitor: the largest scale that fits, and a word only when the
        // option asked for more.
        ChoiceCase{"OptionCutToFit", 3, nullptr, "", kFullHd, 1, 3},
        ChoiceCase{"OptionTwoOnFullHd", 2, nullptr, "", Size{1600, 1200}, 2},
        ChoiceCase{"OptionCutByOne", 4, nullptr, "", k4k, 3, 4},
        ChoiceCase{"SessionCutSilently", std::nullopt, "4", "", k4k, 3},
        ChoiceCase{"SessionAboveLargest", std::nullopt, "8", "", Size{7680, 4320}, 4},
        ChoiceCase{"DpiCutSilently", std::nullopt, nullptr, "Xft.dpi:\t192\n", kFullHd, 1},
        ChoiceCase{"MonitorTooSmallForOne", std::nullopt, nullptr, "", Size{640, 480}, 1},
        ChoiceCase{"NoMonitor", 2, nullptr, "", Size{}, 1, 2}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc

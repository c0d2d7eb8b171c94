// Which monitor the program's windows go to, and how a window is centred
// on it.
#include "platform/monitor.h"

#include <gtest/gtest.h>

#include <string>

namespace abc {
namespace {

// Two 1024x768 monitors side by side fill this screen exactly, so kWhole is both the screen's full
// area and the union of kLeft and kRight.
constexpr Size kScreen{2048, 768};
constexpr Rect kLeft = Rect::FromSize(0, 0, 1024, 768);
constexpr Rect kRight = Rect::FromSize(1024, 0, 1024, 768);
constexpr Rect kWhole = Rect::FromSize(0, 0, 2048, 768);
// The position is that of the right-hand monitor but the size is zero, so a choice that looked
// only at the flag or at the position would still take it.
constexpr Rect kNoArea = Rect::FromSize(1024, 0, 0, 0);

struct ChoiceCase {
  // Becomes the suffix of the test's name, so it must be unique in its suite and hold only
  // characters GoogleTest accepts there.
  const char* name;
  DisplayLayout layout;
  Rect expected;
};

class PrimaryChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PrimaryChoice, TakesTheFlaggedMonitorElseTheFirstElseTheScreen) {
  EXPECT_EQ(PrimaryMonitorOf(GetParam().layout), GetParam().expected);
}

// "First" means list order, not position: in NoneFlagged the right-hand monitor is listed first
// and wins although the other starts at x = 0. An entry without area is passed over even when
// flagged, and with no usable entry left the result is the whole screen from (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Layouts, PrimaryChoice,
    ::testing::Values(
        ChoiceCase{"PrimaryFirst",
                   {kScreen, {{kLeft, MonitorRole::kPrimary}, {kRight, MonitorRole::kOther}}},
                   kLeft},
        ChoiceCase{"PrimaryListedSecond",
                   {kScreen, {{kLeft, MonitorRole::kOther}, {kRight, MonitorRole::kPrimary}}},
                   kRight},
        ChoiceCase{"NoneFlagged",
                   {kScreen, {{kRight, MonitorRole::kOther}, {kLeft, MonitorRole::kOther}}},
                   kRight},
        ChoiceCase{"OneMonitor", {kScreen, {{kWhole, MonitorRole::kOther}}}, kWhole},
        ChoiceCase{"NoMonitorListed", {kScreen, {}}, kWhole},
        // A monitor whose outputs are all off keeps its entry, without area.
        ChoiceCase{"FlaggedButWithoutArea",
                   {kScreen, {{kNoArea, MonitorRole::kPrimary}, {kLeft, MonitorRole::kOther}}},
                   kLeft},
        ChoiceCase{"NoneWithArea", {kScreen, {{kNoArea, MonitorRole::kPrimary}}}, kWhole}),
    [](const auto& info) { return std::string(info.param.name); });

struct CentringCase {
  const char* name;
  Rect area;
  Size size;
  Rect expected;
};

class Centring : public ::testing::TestWithParam<CentringCase> {};

TEST_P(Centring, CentresByTruncatingDivisionAndNeverBeyondTheTopLeftCorner) {
  EXPECT_EQ(CentredOn(GetParam().area, GetParam().size), GetParam().expected);
}

// The offset is half the spare room added to the area's corner: (1024 - 800) / 2 = 112, which on
// the right-hand monitor gives 1024 + 112 = 1136. BelowAnother has odd spare room, 225 / 2 = 112
// and 169 / 2 = 84, so y = 768 + 84 = 852. SmallerThanTheWindow would give 1024 - 80 = 944 and 100
// - 60 = 40; both stop at the area's corner, and the window keeps its full size.
INSTANTIATE_TEST_SUITE_P(
    Areas, Centring,
    ::testing::Values(
        CentringCase{"AtTheOrigin", kLeft, {800, 600}, Rect::FromSize(112, 84, 800, 600)},
        CentringCase{"RightOfAnother", kRight, {800, 600}, Rect::FromSize(1136, 84, 800, 600)},
        CentringCase{"BelowAnother",
                     Rect::FromSize(0, 768, 1025, 769),
                     {800, 600},
                     Rect::FromSize(112, 852, 800, 600)},
        CentringCase{"SmallerThanTheWindow",
                     Rect::FromSize(1024, 100, 640, 480),
                     {800, 600},
                     Rect::FromSize(1024, 100, 800, 600)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc

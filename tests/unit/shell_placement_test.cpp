// Where the main window shows: centred once on the primary monitor, never
// off its top-left corner, and never at the position its description
// stores; the backdrop covers that monitor, and follows it when the display
// changes, while the main window stays where it was first shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

// The stored position and size, replaced before the window first shows.
constexpr Rect kStoredBounds = Rect::FromSize(1, 182, 705, 431);

struct PlacementCase {
  const char* name;
  Size screen;
  // Top-left corner of the main window: half of what the screen leaves over on each axis, or 0
  // where the screen is smaller than the window.
  Point expected;
};

class Placement : public ProgramTest, public ::testing::WithParamInterface<PlacementCase> {};

// Takes the bounds at the main window's first flush, the first time its pixels reach the screen,
// and compares them with the bounds at the end. The history in between shows whether the window
// passed through the stored rectangle on the way.
TEST_P(Placement, CentresTheMainWindowOnceAndNeverShowsItAtItsStoredPosition) {
  const PlacementCase& c = GetParam();
  MemoryBackend backend(c.screen);
  backend.SetEndOfTime(1000);
  std::optional<Rect> first_shown;
  backend.on_flush = [&](WindowHandle window, const SurfaceView&) {
    // Keeps the first flush only; later ones must not replace it, or a window that was centred
    // late would go unnoticed.
    if (window == kMain && !first_shown) first_shown = backend.Find(kMain)->bounds;
  };
  Run(backend);

  const Rect expected = Rect::FromSize(c.expected.x, c.expected.y, kMainWidth, kMainHeight);
  ASSERT_TRUE(first_shown.has_value());
  EXPECT_EQ(*first_shown, expected);
  const auto* main = backend.Find(kMain);
  EXPECT_EQ(main->bounds, expected) << "nothing moves it afterwards";
  EXPECT_EQ(main->shown_count, 1);
  // Checks every recorded rectangle and not just the last, so even a brief use of the stored
  // position or size fails.
  for (const Rect& r : main->bounds_history) {
    EXPECT_NE(r, kStoredBounds);
    EXPECT_EQ(r.Width(), kMainWidth);
    EXPECT_EQ(r.Height(), kMainHeight);
  }
  EXPECT_EQ(backend.Find(kBackdrop)->bounds, (Rect{0, 0, c.screen.width, c.screen.height}));
}

// At 1024 x 768 the 800 x 600 window leaves 224 and 168, which gives 112 and 84. One pixel more on
// each axis leaves 225 and 169 and rounds down to the same point. 1024 x 480 shows that the axes
// are treated apart: 112 across, but 0 down, as the window is taller than the screen.
INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(PlacementCase{"S1024x768", {1024, 768}, {112, 84}},
                                           PlacementCase{"S800x600", {800, 600}, {0, 0}},
                                           PlacementCase{"S640x480", {640, 480}, {0, 0}},
                                           PlacementCase{"S1025x769", {1025, 769}, {112, 84}},
                                           PlacementCase{"S1920x1080", {1920, 1080}, {560, 240}},
                                           PlacementCase{"S1024x480", {1024, 480}, {112, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two monitors side by side on one 2048 x 768 screen, as a user declares
// them, and the screen as a single monitor.
constexpr Size kWideScreen{2048, 768};
constexpr Rect kLeftMonitor = Rect::FromSize(0, 0, 1024, 768);
// Starts at x 1024, where the left monitor ends, so the two touch without overlapping.
constexpr Rect kRightMonitor = Rect::FromSize(1024, 0, 1024, 768);

struct MonitorCase {
  const char* name;
  std::vector<Monitor> monitors;
  // In coordinates of the whole screen, not of the monitor: centring on the right monitor adds its
  // left edge, 1024 + 112 = 1136.
  Point main;
  Rect backdrop;
};

class MonitorPlacement : public ProgramTest, public ::testing::WithParamInterface<MonitorCase> {};

// The screen is the same 2048 x 768 in each case, so only the list of monitors and their roles can
// account for a different result.
TEST_P(MonitorPlacement, CentresTheMainWindowOnThePrimaryMonitorAndCoversItWithTheBackdrop) {
  const MonitorCase& c = GetParam();
  MemoryBackend backend(kWideScreen);
  backend.SetMonitors(c.monitors);
  backend.SetEndOfTime(1000);
  Run(backend);

  EXPECT_EQ(backend.Find(kMain)->bounds,
            Rect::FromSize(c.main.x, c.main.y, kMainWidth, kMainHeight));
  EXPECT_EQ(backend.Find(kMain)->shown_count, 1);
  EXPECT_EQ(backend.Find(kBackdrop)->bounds, c.backdrop);
}

// NoPrimaryFlag lists the right monitor first and marks neither as primary: the first in the list
// then counts, hence 1136 again. OneMonitor is not marked either; its 2048 leave 1248 beside the
// window, and half of that is 624.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MonitorPlacement,
    ::testing::Values(
        MonitorCase{"PrimaryLeft",
                    {{kLeftMonitor, MonitorRole::kPrimary}, {kRightMonitor, MonitorRole::kOther}},
                    {112, 84},
                    kLeftMonitor},
        MonitorCase{"PrimaryRight",
                    {{kLeftMonitor, MonitorRole::kOther}, {kRightMonitor, MonitorRole::kPrimary}},
                    {1136, 84},
                    kRightMonitor},
        MonitorCase{"NoPrimaryFlag",
                    {{kRightMonitor, MonitorRole::kOther}, {kLeftMonitor, MonitorRole::kOther}},
                    {1136, 84},
                    kRightMonitor},
        MonitorCase{"OneMonitor",
                    {{Rect::FromSize(0, 0, 2048, 768), MonitorRole::kOther}},
                    {624, 84},
                    Rect::FromSize(0, 0, 2048, 768)}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr std::uint32_t kDisplayChangeMs = 1000;
constexpr std::uint32_t kBlackBgr = 0x000000;

struct DisplayChangeCase {
  const char* name;
  DisplayLayout before;
  DisplayLayout after;
  // Worked out from the layout before the change, since the window must not be centred a second
  // time.
  Point main;
  Rect backdrop_after;
};

class DisplayChange : public ProgramTest,
                      public ::testing::WithParamInterface<DisplayChangeCase> {};

// Stacking, focus and corner pixels are read while the program runs, because exit processing hides
// the windows and would leave nothing to look at.
TEST_P(DisplayChange, TheBackdropFollowsThePrimaryMonitorAndTheMainWindowStays) {
  const DisplayChangeCase& c = GetParam();
  MemoryBackend backend(c.before.screen);
  backend.SetMonitors(c.before.monitors);
  backend.ChangeDisplayAt(kDisplayChangeMs, c.after);
  backend.SetEndOfTime(2 * kDisplayChangeMs);
  // What the screen shows a frame after the change, while the piece runs.
  const Rect& monitor = c.backdrop_after;
  std::vector<WindowHandle> stacking;
  WindowHandle focus = kNoWindow;
  std::vector<std::uint32_t> corners;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    // Lets the first frame from 1100 on through and no other. The filled corners list doubles as
    // the mark that the sample has been taken.
    if (now_ms < kDisplayChangeMs + kFrameIntervalMs || !corners.empty()) return;
    stacking = backend.Stacking();
    focus = backend.Focus();
    // The right and bottom edges lie just outside the rectangle, so the last pixel is one less:
    // (1279, 1023) on a 1280 x 1024 monitor.
    for (const Point& p :
         {Point{monitor.left, monitor.top}, Point{monitor.right - 1, monitor.top},
          Point{monitor.left, monitor.bottom - 1}, Point{monitor.right - 1, monitor.bottom - 1}}) {
      corners.push_back(backend.ScreenPixel(p.x, p.y));
    }
  });
  Run(backend);

  const Rect main = Rect::FromSize(c.main.x, c.main.y, kMainWidth, kMainHeight);
  const std::vector<Rect>& history = backend.Find(kMain)->bounds_history;
  // The history may hold positions from before the centring, so the search finds the first centred
  // entry, and from there on each entry must be the same, the change at 1000 included.
  const auto centred = std::find(history.begin(), history.end(), main);
  ASSERT_NE(centred, history.end()) << "never centred";
  EXPECT_TRUE(std::all_of(centred, history.end(), [&](const Rect& r) { return r == main; }))
      << "the main window moved";
  EXPECT_EQ(backend.Find(kBackdrop)->bounds, monitor);
  EXPECT_EQ(stacking, (std::vector<WindowHandle>{kBackdrop, kMain}));
  EXPECT_EQ(focus, kMain);
  // The monitor is black to its corners: the desktop shows nowhere there.
  EXPECT_EQ(corners, std::vector<std::uint32_t>(4, PackColorRef(kXrgb8888, kBlackBgr)));
}

// An empty monitor list stands for the whole screen as one monitor. In ScreenShrinks the window
// was centred at (240, 212) on 1280 x 1024 and reaches to 1040 and 812, past the new 1024 x 768
// screen, yet it must not move. In PrimaryMonitorChanges only the roles swap: the backdrop goes to
// the right monitor while the main window stays on the left one.
INSTANTIATE_TEST_SUITE_P(Changes, DisplayChange,
                         ::testing::Values(DisplayChangeCase{"ScreenGrows",
                                                             {{1024, 768}, {}},
                                                             {{1280, 1024}, {}},
                                                             {112, 84},
                                                             Rect::FromSize(0, 0, 1280, 1024)},
                                           DisplayChangeCase{"ScreenShrinks",
                                                             {{1280, 1024}, {}},
                                                             {{1024, 768}, {}},
                                                             {240, 212},
                                                             Rect::FromSize(0, 0, 1024, 768)},
                                           DisplayChangeCase{
                                               "PrimaryMonitorChanges",
                                               {kWideScreen,
                                                {{kLeftMonitor, MonitorRole::kPrimary},
                                                 {kRightMonitor, MonitorRole::kOther}}},
                                               {kWideScreen,
                                                {{kLeftMonitor, MonitorRole::kOther},
                                                 {kRightMonitor, MonitorRole::kPrimary}}},
                                               {112, 84},
                                               kRightMonitor}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc::shell::test

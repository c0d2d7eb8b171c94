// Where the main window shows: centred once on the screen, never off its
// top-left corner, and never at the position its description stores.
#include <gtest/gtest.h>

#include <optional>

#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

// The stored position and size, replaced before the window first shows.
constexpr Rect kStoredBounds = Rect::FromSize(1, 182, 705, 431);

struct PlacementCase {
  const char* name;
  Size screen;
  Point expected;
};

class Placement : public ProgramTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, CentresTheMainWindowOnceAndNeverShowsItAtItsStoredPosition) {
  const PlacementCase& c = GetParam();
  MemoryBackend backend(c.screen);
  backend.SetEndOfTime(1000);
  std::optional<Rect> first_shown;
  backend.on_flush = [&](WindowHandle window, const SurfaceView&) {
    if (window == kMain && !first_shown) first_shown = backend.Find(kMain)->bounds;
  };
  Run(backend);

  const Rect expected = Rect::FromSize(c.expected.x, c.expected.y, kMainWidth, kMainHeight);
  ASSERT_TRUE(first_shown.has_value());
  EXPECT_EQ(*first_shown, expected);
  const auto* main = backend.Find(kMain);
  EXPECT_EQ(main->bounds, expected) << "nothing moves it afterwards";
  EXPECT_EQ(main->shown_count, 1);
  for (const Rect& r : main->bounds_history) {
    EXPECT_NE(r, kStoredBounds);
    EXPECT_EQ(r.Width(), kMainWidth);
    EXPECT_EQ(r.Height(), kMainHeight);
  }
  EXPECT_EQ(backend.Find(kBackdrop)->bounds, (Rect{0, 0, c.screen.width, c.screen.height}));
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement,
                         ::testing::Values(PlacementCase{"S1024x768", {1024, 768}, {112, 84}},
                                           PlacementCase{"S800x600", {800, 600}, {0, 0}},
                                           PlacementCase{"S640x480", {640, 480}, {0, 0}},
                                           PlacementCase{"S1025x769", {1025, 769}, {112, 84}},
                                           PlacementCase{"S1920x1080", {1920, 1080}, {560, 240}},
                                           PlacementCase{"S1024x480", {1024, 480}, {112, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abc::shell::test

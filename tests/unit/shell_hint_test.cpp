// The help hint "touche F1 : aide": shown at the hint clock's first tick,
// about 2 s after start, centred on the window's width at row 569 with the
// label's own size, removed 5 s later whether or not the application is
// active, and never painted over by the frames while it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

constexpr int kHintTop = 569;
// The hint clock's second tick, which removes the panel.
constexpr std::uint32_t kHintGoneMs = kHintFirstTickMs + kHintShownMs;

// What a flush of the main window shows of the hint.
struct HintSighting {
  std::uint32_t at_ms;
  bool shown;
  std::int32_t tag;
};

struct TimelineCase {
  const char* name;
  // Left empty, the event does not happen; a case without reactivation stays inactive to the end.
  std::optional<std::uint32_t> deactivate_at_ms;
  std::optional<std::uint32_t> reactivate_at_ms;
};

class HintTimeline : public ProgramTest, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(HintTimeline, ShownAtTheFirstTickAndRemovedFiveSecondsLater) {
  const TimelineCase& c = GetParam();
  MemoryBackend backend;
  if (c.deactivate_at_ms) backend.At(*c.deactivate_at_ms, Action::kFocusElsewhere);
  if (c.reactivate_at_ms) backend.At(*c.reactivate_at_ms, Action::kFocusWindow, 0, kMain);
  constexpr std::uint32_t kEndMs = 9000;
  backend.SetEndOfTime(kEndMs);
  std::vector<HintSighting> sightings;
  // The hint is watched through flushes and not through frames, because frames stop while the
  // application is inactive and the hint must still come and go then.
  backend.on_flush = [&](WindowHandle window, const SurfaceView&) {
    // Flushes of other windows, and those made while no main window is registered, say nothing
    // about the hint.
    if (window != kMain || Fenetre == nullptr) return;
    // The panel may not exist at the time of a flush, which counts as not shown.
    const bool shown = Fenetre->Panel != nullptr && Fenetre->Panel->Visible();
    sightings.push_back({backend.NowMs(), shown, Fenetre->Tag});
  };
  bool timer_gone_after_hint = false;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    // Each frame after the removal overwrites this, so the last one decides. Without any such
    // frame it stays false.
    if (now_ms > kHintGoneMs) timer_gone_after_hint = Fenetre->Timer == nullptr;
  });
  Run(backend);

  std::optional<std::uint32_t> first_shown;
  std::optional<std::uint32_t> last_shown;
  for (const HintSighting& s : sightings) {
    if (s.shown && !first_shown) first_shown = s.at_ms;
    if (s.shown) last_shown = s.at_ms;
    // The first tick shows the panel while Tag is 1, then sets it to 2.
    if (s.at_ms < kHintFirstTickMs) {
      EXPECT_EQ(s.tag, 0) << "at " << s.at_ms;
    } else if (s.at_ms > kHintFirstTickMs) {
      // A flush at the very moment of the first tick is left unchecked, since it may see the tag
      // on either side of the change.
      EXPECT_EQ(s.tag, 2) << "at " << s.at_ms;
    }
  }
  ASSERT_TRUE(first_shown.has_value()) << "the hint never showed";
  EXPECT_EQ(*first_shown, kHintFirstTickMs);
  // Strictly less: even a flush at the moment of removal must no longer show the panel. The value
  // exists whenever first_shown does.
  EXPECT_LT(*last_shown, kHintGoneMs);
  // The removal itself is flushed at once, also while inactive.
  ASSERT_FALSE(sightings.empty());
  bool removal_seen = false;
  for (const HintSighting& s : sightings) {
    if (s.at_ms == kHintGoneMs && !s.shown) removal_seen = true;
  }
  EXPECT_TRUE(removal_seen);
  // The timer is only looked at in frames. The case deactivated at 500 for good has none after the
  // removal, while the one reactivated at 8000 has frames from 8100 on.
  if (!c.deactivate_at_ms || c.reactivate_at_ms) {
    EXPECT_TRUE(timer_gone_after_hint) << "the hint clock is disposed of after its second tick";
  }
}

INSTANTIATE_TEST_SUITE_P(Activation, HintTimeline,
                         ::testing::Values(TimelineCase{"Active", std::nullopt, std::nullopt},
                                           TimelineCase{"InactiveBeforeIt", 500, std::nullopt},
                                           TimelineCase{"InactiveWhileShown", 3000, 8000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The panel takes the label's size and is centred on the 800-pixel window
// with truncating division; its top row is 569.
struct PlacementCase {
  const char* name;
  int label_width;
  int label_height;
  int panel_left;
};

class HintPlacement : public ProgramTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(HintPlacement, CentredWithTruncatingDivisionAtRow569) {
  const PlacementCase& c = GetParam();
  MemoryBackend backend;
  backend.SetEndOfTime(kHintFirstTickMs + 500);
  std::optional<Rect> panel;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    // The label is resized before the first tick, because the panel takes its size from the label
    // when the hint is shown.
    if (now_ms == kHintFirstTickMs - 500) {
      Fenetre->Aide->SetBounds(Rect::FromSize(0, 0, c.label_width, c.label_height));
    }
    // Only the first frame after the tick is recorded; the panel is known to exist by then.
    if (now_ms > kHintFirstTickMs && !panel) {
      panel = Rect::FromSize(Fenetre->Panel->Left(), Fenetre->Panel->Top(), Fenetre->Panel->Width(),
                             Fenetre->Panel->Height());
    }
  });
  Run(backend);
  ASSERT_TRUE(panel.has_value());
  EXPECT_EQ(*panel, Rect::FromSize(c.panel_left, kHintTop, c.label_width, c.label_height));
}

// For 77 the left edge is 723 / 2 = 361, the half dropped, the same as 722 / 2 for 78. Rounding
// down instead would give -1 for 801 and -2 for 803, so the last two cases tell the two kinds of
// division apart.
INSTANTIATE_TEST_SUITE_P(
    LabelSizes, HintPlacement,
    ::testing::Values(PlacementCase{"Stored77x13", 77, 13, 361},
                      PlacementCase{"Even78", 78, 13, 361}, PlacementCase{"One", 1, 1, 399},
                      PlacementCase{"WholeWidth", 800, 13, 0},
                      // (800 - 801) / 2 truncates toward zero, (800 - 803) / 2 gives -1.
                      PlacementCase{"OneWider", 801, 13, 0},
                      PlacementCase{"ThreeWider", 803, 13, -1}),
    [](const auto& info) { return std::string(info.param.name); });

using Hint = ProgramTest;

TEST_F(Hint, PanelHasTheLabelsOwnSizeAndShowsWhiteText) {
  MemoryBackend backend;
  backend.SetEndOfTime(kHintFirstTickMs + 500);
  Rect panel;
  Size label;
  std::vector<std::uint32_t> shown;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    // The first frame after the tick, by which time the panel is placed and its text is in the
    // window's pixels.
    if (now_ms == kHintFirstTickMs + kFrameIntervalMs) {
      panel = Rect::FromSize(Fenetre->Panel->Left(), Fenetre->Panel->Top(), Fenetre->Panel->Width(),
                             Fenetre->Panel->Height());
      label = Size{Fenetre->Aide->Width(), Fenetre->Aide->Height()};
      shown = Snapshot(backend.WindowPixels(kMain), panel);
    }
  });
  Run(backend);
  // The expected bounds are worked out from the label itself, so a label of no size would agree
  // with a panel of no size.
  ASSERT_GT(label.width, 0);
  ASSERT_GT(label.height, 0);
  EXPECT_EQ(panel,
            Rect::FromSize((kMainWidth - label.width) / 2, kHintTop, label.width, label.height));
  const std::uint32_t white = PackColorRef(kXrgb8888, kWhiteBgr);
  const auto white_pixels = std::count(shown.begin(), shown.end(), white);
  EXPECT_GT(white_pixels, 0) << "the label's text is white";
  EXPECT_EQ(white_pixels + std::count(shown.begin(), shown.end(), 0u),
            static_cast<std::ptrdiff_t>(shown.size()))
      << "white text on black, nothing else";
}

TEST_F(Hint, FramesNeverPaintOverThePanelAndPaintThereAgainOnceItIsGone) {
  MemoryBackend backend;
  backend.SetEndOfTime(kHintGoneMs + 1000);
  std::optional<Rect> panel;
  std::vector<std::uint32_t> hint_pixels;
  int frames_while_shown = 0;
  int frames_after = 0;
  // This hook receives the window's own pixels at each frame, which can then be compared with the
  // surface the frame was drawn on.
  Settings.on_frame = [&](const SurfaceView& window) {
    const std::uint32_t now_ms = backend.NowMs();
    const SurfaceView back = Fenetre->DXDraw->Surface();
    // Both ends are excluded, so the test does not depend on whether the frame or the hint clock
    // goes first when they fall on the same moment.
    if (now_ms > kHintFirstTickMs && now_ms < kHintGoneMs) {
      if (!panel) {
        panel = Rect::FromSize(Fenetre->Panel->Left(), Fenetre->Panel->Top(),
                               Fenetre->Panel->Width(), Fenetre->Panel->Height());
        // The first frame with the hint supplies the reference; the later ones must leave those
        // pixels exactly as they were.
        hint_pixels = Snapshot(window, *panel);
      }
      ++frames_while_shown;
      EXPECT_EQ(Snapshot(window, *panel), hint_pixels) << "frame at " << now_ms;
      // The frame did reach the window everywhere else, and would have
      // drawn something else where the hint is.
      EXPECT_NE(Snapshot(back, *panel), hint_pixels);
      // The full-width strip above the panel, rows 0 to 568, must match the drawn frame, which
      // shows that the frame was clipped around the hint and not skipped.
      EXPECT_EQ(Snapshot(window, Rect{0, 0, kMainWidth, panel->top}),
                Snapshot(back, Rect{0, 0, kMainWidth, panel->top}));
    } else if (now_ms > kHintGoneMs && panel) {
      ++frames_after;
      // With the panel gone, its old place must follow the drawn frame again and keep no remains
      // of the hint.
      EXPECT_EQ(Snapshot(window, *panel), Snapshot(back, *panel)) << "frame at " << now_ms;
    }
  };
  Run(backend);
  // Five seconds at ten frames a second give about 50 frames with the hint, and the last second
  // about 10 without it. The bounds are looser and only ensure that both branches really ran.
  EXPECT_GT(frames_while_shown, 40);
  EXPECT_GT(frames_after, 5);
}

}  // namespace
}  // namespace abc::shell::test

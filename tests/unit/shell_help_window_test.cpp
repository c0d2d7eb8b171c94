// The help window that F1 opens: where it shows, what it says, that it takes
// the keys while shown and gives them back when it hides itself five seconds
// after its creation, and that it never ends the program or gets painted
// over by the frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "help_text.h"
#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

// Halfway between two frame marks, so no frame shares its moment with the key press or with the
// hiding 5 s later, and "before" and "after" are unambiguous in the checks.
constexpr std::uint32_t kF1Ms = 1050;

struct GeometryCase {
  const char* name;
  Size screen;
  // The expected corner of the main window, 800 x 600 and centred on the screen: for 1024 x 768
  // that is (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84.
  Point main_at;
};

class HelpGeometry : public ProgramTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(HelpGeometry, ShowsOverTheMainWindowsCornerWithTheTenLines) {
  const GeometryCase& c = GetParam();
  MemoryBackend backend(c.screen);
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  backend.SetEndOfTime(kF1Ms + 1000);
  std::vector<std::string> lines;
  Rect rich_edit;
  bool active = false;
  bool in_front = false;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    // Only the frame at 1100, the first after F1, is looked at. The values are copied out there
    // and compared once the run is over.
    if (now_ms != kF1Ms + 50) return;
    // A failure here leaves only the callback, not the test: the run goes on, and the copies keep
    // their initial values and fail the checks below.
    ASSERT_NE(Interaction, nullptr);
    lines = Interaction->RichEdit->Lines.items;
    rich_edit = Rect::FromSize(Interaction->RichEdit->Left(), Interaction->RichEdit->Top(),
                               Interaction->RichEdit->Width(), Interaction->RichEdit->Height());
    active = backend.Focus() == kFirstHelp;
    // The stacking order runs from back to front, so the last entry is the frontmost window.
    in_front = backend.Stacking().back() == kFirstHelp;
    EXPECT_NE(Fenetre->Application().MainForm(), Interaction) << "a help window is never main";
  });
  Run(backend);

  const Rect expected = Rect::FromSize(c.main_at.x + kHelpOffsetLeft, c.main_at.y + kHelpOffsetTop,
                                       help_text::kWidth, help_text::kHeight);
  const auto* help = backend.Find(kFirstHelp);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->bounds, expected);
  // Made at its place and size: never at the stored 245, 199 or any other.
  EXPECT_EQ(help->bounds_history, std::vector<Rect>{expected});
  EXPECT_EQ(help->spec.stacking, WindowStacking::kTopmost);
  EXPECT_EQ(help->spec.pointer, PointerStyle::kHidden);
  EXPECT_EQ(help->spec.taskbar, TaskbarEntry::kHidden);
  EXPECT_EQ(help->spec.background_bgr, 0u);
  EXPECT_EQ(lines, help_text::kLines);
  // These bounds are relative to the help window: the text control starts at its corner and fills
  // it entirely.
  EXPECT_EQ(rich_edit, (Rect{0, 0, help_text::kWidth, help_text::kHeight}));
  EXPECT_TRUE(active);
  EXPECT_TRUE(in_front);
}

INSTANTIATE_TEST_SUITE_P(Screens, HelpGeometry,
                         ::testing::Values(GeometryCase{"S1024x768", {1024, 768}, {112, 84}},
                                           GeometryCase{"S800x600", {800, 600}, {0, 0}},
                                           GeometryCase{"S1920x1080", {1920, 1080}, {560, 240}}),
                         [](const auto& info) { return std::string(info.param.name); });

using HelpWindow = ProgramTest;

TEST_F(HelpWindow, PixelsAreItsOwnWhiteTextOnBlackAndFramesNeverTouchThem) {
  MemoryBackend backend;
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  backend.SetEndOfTime(kF1Ms + kHelpShownMs - 500);
  std::vector<std::uint32_t> shown;
  int frames_checked = 0;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    // This must come before the lookup, which finds no help window until F1 has been pressed.
    if (now_ms < kF1Ms) return;
    const SurfaceView help = backend.Find(kFirstHelp)->pixels.View();
    // The first frame after F1, at 1100, supplies the reference picture; it has nothing to be
    // compared with yet.
    if (shown.empty()) {
      shown = Snapshot(help, Whole(help));
      return;
    }
    ++frames_checked;
    EXPECT_EQ(Snapshot(help, Whole(help)), shown) << "frame at " << now_ms;
  });
  Run(backend);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(help_text::kWidth * help_text::kHeight));
  const std::uint32_t white = PackColorRef(kXrgb8888, kWhiteBgr);
  const auto whites = std::count(shown.begin(), shown.end(), white);
  EXPECT_GT(whites, 100) << "the text is there";
  // White and zero pixels together make up the whole window, so no third colour is present, such
  // as a blended edge of a letter or a piece of the main window's frame.
  EXPECT_EQ(whites + std::count(shown.begin(), shown.end(), 0u),
            static_cast<std::ptrdiff_t>(shown.size()));
  // The run ends at 5550, before the window hides at 6050. The frames from 1200 to 5500 are
  // compared, 44 of them; the bound only guards against a run that checked hardly any.
  EXPECT_GT(frames_checked, 30);
}

TEST_F(HelpWindow, ARepaintAfterAResizeShowsTheTextAtWhateverSizeItIsGiven) {
  // A manager that draws a 1-pixel border inside the window's place makes
  // it 298 x 132; the text shows there, cut at the new edges, and again
  // when the window gets its own size back.
  constexpr std::uint32_t kShrinkMs = kF1Ms + 1000;
  // Both resizes and the three looks at the window fall before it hides at 6050.
  constexpr std::uint32_t kGrowMs = kF1Ms + 2000;
  MemoryBackend backend;
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  backend.ResizeAt(kShrinkMs, kFirstHelp, Size{help_text::kWidth - 2, help_text::kHeight - 2});
  backend.ResizeAt(kGrowMs, kFirstHelp, Size{help_text::kWidth, help_text::kHeight});
  backend.SetEndOfTime(kF1Ms + kHelpShownMs - 500);
  const std::uint32_t white = PackColorRef(kXrgb8888, kWhiteBgr);
  // The white pixels on the screen, and the window's size, at a moment.
  auto shown_text = [&] {
    // The size is read anew at each call, because the resizes change the bounds between calls and
    // the loops must cover just what the window has then.
    const auto* help = backend.Find(kFirstHelp);
    int whites = 0;
    for (int y = 0; y < help->bounds.Height(); ++y) {
      for (int x = 0; x < help->bounds.Width(); ++x) {
        whites += backend.ShownPixel(kFirstHelp, x, y) == white;
      }
    }
    return std::pair{whites, Size{help->bounds.Width(), help->bounds.Height()}};
  };
  std::vector<std::pair<int, Size>> seen;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    // Frames come at whole tenths of a second; the resizes come between.
    if (now_ms == kShrinkMs - 50 || now_ms == kShrinkMs + 50 || now_ms == kGrowMs + 50) {
      seen.push_back(shown_text());
    }
  });
  Run(backend);
  // All three moments must have been frames, at 2000, 2100 and 3100; otherwise the indices below
  // would read past the end.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_GT(seen[0].first, 100) << "the text is there before";
  EXPECT_EQ(seen[1].second, (Size{help_text::kWidth - 2, help_text::kHeight - 2}));
  // The cut may cost the pixels on the last two columns and rows, so a tenth is allowed to go
  // missing: 500 white pixels before need more than 450 here.
  EXPECT_GT(seen[1].first, seen[0].first * 9 / 10) << "the text shows in the smaller window";
  // Both the count of white pixels and the size must match, so nothing cut off by the smaller size
  // stays lost.
  EXPECT_EQ(seen[2], seen[0]) << "all of it again at the window's own size";
}

TEST_F(HelpWindow, HiddenWindowsHoldNoPixelsHoweverManyHelpsWereShown) {
  // F1, a click on the main window to take the keys back, F1 again: a new
  // help window every 200 ms, up to 25 shown at once, each hiding 5 s after
  // its creation.
  constexpr int kDisplays = 100;
  constexpr std::uint32_t kEveryMs = 200;
  MemoryBackend backend;
  for (int i = 0; i < kDisplays; ++i) {
    const std::uint32_t at_ms = kF1Ms + static_cast<std::uint32_t>(i) * kEveryMs;
    backend.At(at_ms, Action::kKeyDown, vk::kF1);
    // The main window needs the keys back before the next F1, since a help window that is active
    // keeps F1 to itself and no new one would be made.
    backend.At(at_ms + kEveryMs / 2, Action::kFocusWindow, 0, kMain);
  }
  // The last F1 comes at 1050 + 99 * 200 = 20850 and its window hides at 25850; the run goes on
  // one second longer so that frames also see every help window hidden.
  const std::uint32_t last_hidden_ms = kF1Ms + (kDisplays - 1) * kEveryMs + kHelpShownMs;
  backend.SetEndOfTime(last_hidden_ms + 1000);
  // Four bytes a pixel; the cast comes first so that the product is computed as std::size_t.
  const auto help_bytes = static_cast<std::size_t>(help_text::kWidth) * help_text::kHeight * 4;
  int most_shown = 0;
  bool only_shown_ones_hold_pixels = true;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    int shown = 0;
    for (const MemoryBackend::Window& window : backend.Windows()) {
      // Handles below the first help window's belong to other windows, which this test does not
      // measure.
      if (window.handle < kFirstHelp) continue;
      shown += window.visible;
      const std::size_t expected = window.visible ? help_bytes : 0;
      if (window.pixels.ByteSize() != expected) {
        only_shown_ones_hold_pixels = false;
        ADD_FAILURE() << "help window " << window.handle << " at " << now_ms << " holds "
                      << window.pixels.ByteSize() << " bytes";
      }
    }
    most_shown = std::max(most_shown, shown);
  });
  Run(backend);
  EXPECT_EQ(HelpWindows(backend).size(), static_cast<std::size_t>(kDisplays));
  // 5000 / 200 = 25. Openings and hidings fall 50 ms off the frame marks, so a frame never catches
  // a window in the middle of either, and the count is exact.
  EXPECT_EQ(most_shown, static_cast<int>(kHelpShownMs / kEveryMs));
  EXPECT_TRUE(only_shown_ones_hold_pixels);
}

TEST_F(HelpWindow, ShownAgainItMakesItsPixelsAnewAndShowsTheSameText) {
  // The program never shows a hidden help window again; the window itself
  // must still be able to, with pixels made anew.
  // Frames come at whole tenths of a second: one while the window is shown,
  // one after it has hidden itself.
  constexpr std::uint32_t kShownMs = 2000;
  constexpr std::uint32_t kAgainMs = 7000;
  MemoryBackend backend;
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  // The end at 8000 comes before the help clock's next tick at 11050, so the window is still shown
  // when it is looked at again.
  backend.SetEndOfTime(kAgainMs + 1000);
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> again;
  bool released_while_hidden = false;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    // Before F1 there is no help window to look at.
    const MemoryBackend::Window* found = backend.Find(kFirstHelp);
    if (found == nullptr) return;
    const MemoryBackend::Window& help = *found;
    if (now_ms == kShownMs) first = Snapshot(help.shown.View(), Whole(help.shown.View()));
    if (now_ms == kAgainMs) {
      // This has to be read before Show, which makes the window visible and gives it pixels again.
      released_while_hidden = !help.visible && help.pixels.ByteSize() == 0;
      Interaction->Show();
    }
    // The picture is taken one frame after the call to Show, not in the same callback, so the
    // program has had time to paint it.
    if (now_ms == kAgainMs + kFrameIntervalMs) {
      again = Snapshot(help.shown.View(), Whole(help.shown.View()));
    }
  });
  Run(backend);
  EXPECT_TRUE(released_while_hidden);
  // Two empty pictures would compare equal, so the first must be known to hold something.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(again, first);
  EXPECT_EQ(backend.Find(kFirstHelp)->shown_count, 2);
}

TEST_F(HelpWindow, TakesTheKeysWhileShownAndGivesThemBackWhenItHides) {
  MemoryBackend backend;
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  // While the help window is active: none of these reach the main window.
  backend.At(2010, Action::kKeyDown, vk::kF1);
  // One Left and two Rights: should they reach the main window after all, opposite moves could not
  // cancel out and hide it.
  backend.At(2020, Action::kKeyDown, vk::kLeft);
  backend.At(2030, Action::kKeyDown, vk::kRight);
  backend.At(2030, Action::kKeyDown, vk::kRight);
  backend.At(3010, Action::kKeyDown, vk::kEscape);
  backend.At(3020, Action::kKeyUp, vk::kEscape);
  // After it has hidden itself, they do again.
  const std::uint32_t hidden_ms = kF1Ms + kHelpShownMs;
  backend.At(hidden_ms + 210, Action::kKeyDown, vk::kLeft);
  // Only the release is sent here, with no press before it: the release alone is what starts the
  // leaving.
  backend.At(hidden_ms + 410, Action::kKeyUp, vk::kEscape);
  // Far beyond the last key, so that the program ends by itself and the result can be kClosed
  // rather than the end of the session.
  backend.SetEndOfTime(60000);
  // The maps are keyed by frame time, and operator[] on a time without a frame would quietly give
  // a default value. Each time looked up below is therefore a multiple of 100, such as hidden_ms +
  // 250 = 6300.
  std::map<std::uint32_t, std::int32_t> home_x;
  std::map<std::uint32_t, bool> leaving;
  std::map<std::uint32_t, WindowHandle> focus;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    home_x[now_ms] = Scene.HomeX;
    leaving[now_ms] = Scene.Leaving;
    focus[now_ms] = backend.Focus();
  });
  const ProgramResult result = Run(backend);

  EXPECT_EQ(HelpWindows(backend), std::vector<WindowHandle>{kFirstHelp}) << "F1 made one window";
  EXPECT_EQ(home_x[4000], home_x[1000]);
  EXPECT_FALSE(leaving[4000]);
  EXPECT_EQ(focus[hidden_ms - 50], kFirstHelp);
  EXPECT_FALSE(backend.Find(kFirstHelp)->visible);
  EXPECT_EQ(focus[hidden_ms + 50], kMain);
  // Left at 6260 shows in the frame at 6300. The difference of 2 from the value at 1000 also
  // proves that the earlier keys left no trace.
  EXPECT_EQ(home_x[hidden_ms + 250], home_x[1000] + 2);
  EXPECT_FALSE(leaving[hidden_ms + 350]);
  EXPECT_TRUE(leaving[hidden_ms + 450]);
  EXPECT_EQ(result.end, ProgramEnd::kClosed) << "Escape released in the main window ends it";
  EXPECT_EQ(backend.Find(kFirstHelp)->shown_count, 1);
}

TEST_F(HelpWindow, SecondWindowAfterReactivationIsInFrontAndEachHidesOnItsOwnClock) {
  MemoryBackend backend;
  constexpr std::uint32_t kFirstMs = 1050;
  constexpr std::uint32_t kClickMs = 2050;
  constexpr std::uint32_t kSecondMs = 3050;
  backend.At(kFirstMs, Action::kKeyDown, vk::kF1);
  // The click moves the keys to the main window but leaves the first help window shown, so the
  // second F1 makes a second one beside it.
  backend.At(kClickMs, Action::kFocusWindow, 0, kMain);
  backend.At(kSecondMs, Action::kKeyDown, vk::kF1);
  constexpr std::uint32_t kEndMs = 10000;
  backend.SetEndOfTime(kEndMs);
  std::map<std::uint32_t, std::vector<WindowHandle>> stacking;
  std::map<std::uint32_t, WindowHandle> focus;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    stacking[now_ms] = backend.Stacking();
    focus[now_ms] = backend.Focus();
  });
  const ProgramResult result = Run(backend);

  ASSERT_EQ(HelpWindows(backend), (std::vector<WindowHandle>{kFirstHelp, kSecondHelp}));
  EXPECT_EQ(backend.Find(kSecondHelp)->bounds, backend.Find(kFirstHelp)->bounds);
  for (const auto& [t, order] : stacking) {
    const bool first = std::count(order.begin(), order.end(), kFirstHelp) != 0;
    const bool second = std::count(order.begin(), order.end(), kSecondHelp) != 0;
    // The first window shows from 1050 to 6050 and the second from 3050 to 8050, so the frames
    // from 3100 to 6000 must find both.
    EXPECT_EQ(first, t > kFirstMs && t < kFirstMs + kHelpShownMs) << "at " << t;
    EXPECT_EQ(second, t > kSecondMs && t < kSecondMs + kHelpShownMs) << "at " << t;
    if (second) {
      EXPECT_EQ(order.back(), kSecondHelp) << "at " << t;
    }
  }
  EXPECT_EQ(focus[kClickMs + 50], kMain);
  EXPECT_EQ(focus[kSecondMs + 50], kSecondHelp);
  // The first one hides while the second is active: activation stays there.
  EXPECT_EQ(focus[kFirstMs + kHelpShownMs + 50], kSecondHelp);
  // At 8100 no help window is left, and the keys are back with the main window.
  EXPECT_EQ(focus[kSecondMs + kHelpShownMs + 50], kMain);
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
}

TEST_F(HelpWindow, CloseRequestHidesItForGoodAndTheProgramGoesOn) {
  MemoryBackend backend;
  constexpr std::uint32_t kCloseMs = 2050;
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  backend.At(kCloseMs, Action::kCloseWindow, 0, kFirstHelp);
  // Its clock fires again at 6050 and 11050 on the hidden window.
  constexpr std::uint32_t kEndMs = 12000;
  backend.SetEndOfTime(kEndMs);
  std::map<std::uint32_t, WindowHandle> focus;
  OnEachFrame(backend, [&](std::uint32_t now_ms) { focus[now_ms] = backend.Focus(); });
  const ProgramResult result = Run(backend);

  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
  EXPECT_EQ(focus[kCloseMs + 50], kMain);
  // The last frame is at 11900, so the program kept running through both later ticks of the help
  // clock.
  EXPECT_EQ(focus.rbegin()->first, kEndMs - kFrameIntervalMs);
  EXPECT_EQ(backend.Find(kFirstHelp)->shown_count, 1);
  const auto& hides = backend.HideCalls();
  // The request at 2050 accounts for the single hide; the ticks at 6050 and 11050 must not issue
  // another for a window already hidden.
  EXPECT_EQ(std::count(hides.begin(), hides.end(), std::vector<WindowHandle>{kFirstHelp}), 1);
}

TEST_F(HelpWindow, AHiddenWindowIsNeverShownAgainTheNextF1MakesANewOne) {
  MemoryBackend backend;
  backend.At(kF1Ms, Action::kKeyDown, vk::kF1);
  constexpr std::uint32_t kAgainMs = kF1Ms + kHelpShownMs + 1000;
  backend.At(kAgainMs, Action::kKeyDown, vk::kF1);
  backend.SetEndOfTime(kAgainMs + 1000);
  WindowHandle newest = kNoWindow;
  OnEachFrame(backend, [&](std::uint32_t) {
    // Interaction is null until the first F1. Each later frame overwrites the handle, so the one
    // left at the end is from the last frame.
    if (Interaction != nullptr) newest = Interaction->Handle();
  });
  Run(backend);
  EXPECT_EQ(HelpWindows(backend), (std::vector<WindowHandle>{kFirstHelp, kSecondHelp}));
  EXPECT_EQ(newest, kSecondHelp) << "Interaction refers to the newest";
  EXPECT_EQ(backend.Find(kFirstHelp)->shown_count, 1);
  EXPECT_EQ(backend.Find(kSecondHelp)->shown_count, 1);
}

}  // namespace
}  // namespace abc::shell::test

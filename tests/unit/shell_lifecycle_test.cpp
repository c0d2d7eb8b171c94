// Start-up, the main-window rule, the close rules, exit processing and the
// exit codes, on the whole program running in memory.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "shell_test_support.h"

namespace abc::shell::test {
namespace {

using Lifecycle = ProgramTest;

constexpr std::uint32_t kShortRunMs = 1500;

// Records the state at the moment of each showing, because the order of creation and showing can
// no longer be told from the windows once the run has ended. The first record must be the
// backdrop, alone and already covering the screen in black.
TEST_F(Lifecycle, BackdropIsShownBlackAndMaximisedBeforeTheMainWindowIsMade) {
  constexpr Size kScreen{1024, 768};
  MemoryBackend backend(kScreen);
  struct Showing {
    WindowHandle window;
    std::size_t windows_existing;
    bool screen_black;
  };
  std::vector<Showing> showings;
  backend.on_show = [&](WindowHandle window) {
    bool black = true;
    // Both loops stop at the first pixel that is not black, so black ends up true only if the
    // whole 1024 x 768 screen was.
    for (int y = 0; y < kScreen.height && black; ++y) {
      for (int x = 0; x < kScreen.width && black; ++x) black = backend.ScreenPixel(x, y) == 0;
    }
    showings.push_back({window, backend.Windows().size(), black});
  };
  backend.SetEndOfTime(kShortRunMs);
  const ProgramResult result = Run(backend);

  ASSERT_FALSE(showings.empty());
  EXPECT_EQ(showings.front().window, kBackdrop);
  EXPECT_EQ(showings.front().windows_existing, 1u) << "shown before the main window exists";
  EXPECT_TRUE(showings.front().screen_black) << "the whole screen is black at once";

  const auto* backdrop = backend.Find(kBackdrop);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->spec.caption, "Splash");
  EXPECT_EQ(backdrop->spec.placement, WindowPlacement::kMaximized);
  EXPECT_EQ(backdrop->spec.focus, WindowFocus::kNever);
  EXPECT_EQ(backdrop->spec.stacking, WindowStacking::kNormal);
  EXPECT_EQ(backdrop->spec.taskbar, TaskbarEntry::kHidden);
  EXPECT_EQ(backdrop->spec.pointer, PointerStyle::kDefault);
  EXPECT_EQ(backdrop->spec.background_bgr, 0u);
  EXPECT_EQ(backdrop->bounds, (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(backdrop->spec.contents, WindowContents::kBackgroundOnly);
  EXPECT_EQ(backdrop->pixels.ByteSize(), 0u) << "the backdrop keeps no pixels of its own";

  const auto* main = backend.Find(kMain);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->spec.caption, "abc");
  EXPECT_EQ(main->spec.stacking, WindowStacking::kTopmost);
  EXPECT_EQ(main->spec.taskbar, TaskbarEntry::kShown);
  EXPECT_EQ(main->spec.pointer, PointerStyle::kHidden);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
}

// The checks run inside the frame callback, since the main form, the focus and the stacking only
// mean something while the program runs; exit processing destroys the windows.
TEST_F(Lifecycle, MainWindowIsTheFenetreInFrontAndActiveNeverTheBackdrop) {
  MemoryBackend backend;
  int frames = 0;
  OnEachFrame(backend, [&](std::uint32_t) {
    ++frames;
    // A failed ASSERT leaves only the callback, not the test, but it keeps the lines below from
    // using a null Fenetre.
    ASSERT_NE(Fenetre, nullptr);
    const TApplication& app = Fenetre->Application();
    EXPECT_EQ(app.MainForm(), Fenetre);
    EXPECT_NE(app.MainForm(), Splash);
    EXPECT_EQ(backend.Focus(), kMain);
    // The list runs from back to front, so the main window comes last.
    EXPECT_EQ(backend.Stacking(), (std::vector<WindowHandle>{kBackdrop, kMain}));
  });
  backend.SetEndOfTime(kShortRunMs);
  Run(backend);
  // Without a single frame the callback's checks would not have run and the test would pass on
  // nothing.
  EXPECT_GT(frames, 0);
}

TEST_F(Lifecycle, CloseRequestOnTheBackdropHidesItAndTheProgramGoesOn) {
  MemoryBackend backend;
  constexpr std::uint32_t kCloseMs = 1050;
  constexpr std::uint32_t kEndMs = 3000;
  // The request falls between the frames at 1000 and 1100: the first must still see the backdrop,
  // the second must not.
  backend.At(kCloseMs, Action::kCloseWindow, 0, kBackdrop);
  backend.SetEndOfTime(kEndMs);
  std::vector<std::uint32_t> frames;
  std::vector<bool> backdrop_visible;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    frames.push_back(now_ms);
    backdrop_visible.push_back(backend.Find(kBackdrop)->visible);
    EXPECT_EQ(backend.Focus(), kMain);
  });
  const ProgramResult result = Run(backend);

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded) << "the close request must not end the program";
  ASSERT_FALSE(frames.empty());
  // The run ends at 3000 before a frame is drawn at that time, so the last one is at 2900.
  // Reaching it shows that the frames went on after the close request.
  EXPECT_EQ(frames.back(), kEndMs - kFrameIntervalMs);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(backdrop_visible[i], frames[i] < kCloseMs) << "frame at " << frames[i];
  }
  ASSERT_FALSE(backend.HideCalls().empty());
  // The first hide call is the one the close request caused and names the backdrop alone; the one
  // from exit processing comes later.
  EXPECT_EQ(backend.HideCalls().front(), std::vector<WindowHandle>{kBackdrop});
}

// Closing the main window ends the program whatever the help windows do.
struct CloseMainCase {
  const char* name;
  // No value means that F1 is not pressed and no help window exists.
  std::optional<std::uint32_t> f1_at_ms;
  std::uint32_t close_at_ms;
};

class CloseMain : public ProgramTest, public ::testing::WithParamInterface<CloseMainCase> {};

// The end of time lies well after the close request, so kClosed shows that the request ended the
// run and not the clock.
TEST_P(CloseMain, EndsTheProgramWithZeroAndNoFurtherFrame) {
  const CloseMainCase& c = GetParam();
  MemoryBackend backend;
  constexpr std::uint32_t kEndMs = 20000;
  if (c.f1_at_ms) {
    backend.At(*c.f1_at_ms, Action::kKeyDown, vk::kF1);
    backend.At(*c.f1_at_ms + 10, Action::kKeyUp, vk::kF1);
  }
  backend.At(c.close_at_ms, Action::kCloseWindow, 0, kMain);
  backend.SetEndOfTime(kEndMs);
  std::vector<std::uint32_t> frames;
  RecordFrameTimes(backend, frames);
  const ProgramResult result = Run(backend);

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kClosed);
  ASSERT_FALSE(frames.empty());
  EXPECT_LE(frames.back(), c.close_at_ms);
  // A help window counts here even if it was hidden or destroyed by then, so the Hidden row
  // expects one as well.
  EXPECT_EQ(HelpWindows(backend).size(), c.f1_at_ms ? 1u : 0u);
}

// The two rows with F1 differ only in the time of the close: 550 ms after the press the help
// window is still up, 6550 ms after it the window has gone by itself.
INSTANTIATE_TEST_SUITE_P(HelpWindows, CloseMain,
                         ::testing::Values(CloseMainCase{"Absent", std::nullopt, 1050},
                                           CloseMainCase{"Visible", 500, 1050},
                                           CloseMainCase{"Hidden", 500, 7050}),
                         [](const auto& info) { return std::string(info.param.name); });

// Exit processing hides every visible window in one step, then destroys all
// windows newest first, the backdrop last.
struct ExitCase {
  const char* name;
  std::vector<MemoryBackend::Scripted> script;
  std::uint32_t end_ms;
  // Compared with a sorted list, so the handles stand in ascending order here; the order within
  // the one hide call is left open. destroy_order, by contrast, must match exactly.
  std::vector<WindowHandle> hidden_at_exit;
  std::vector<WindowHandle> destroy_order;
};

class ExitProcessing : public ProgramTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitProcessing, HidesAllVisibleWindowsTogetherThenDestroysNewestFirst) {
  const ExitCase& c = GetParam();
  MemoryBackend backend;
  for (const auto& s : c.script) backend.At(s.at_ms, s.action, s.key, s.window);
  backend.SetEndOfTime(c.end_ms);
  Run(backend);

  ASSERT_FALSE(backend.HideCalls().empty());
  // The last hide call belongs to exit processing. Earlier ones can come from a help window that
  // hid during the run, as in OneHiddenOneVisible.
  EXPECT_EQ(Sorted(backend.HideCalls().back()), c.hidden_at_exit);
  EXPECT_EQ(backend.DestroyOrder(), c.destroy_order);
  // The backend keeps a record of each window after its destruction, which is what lets this loop
  // look for one that was left over.
  for (const auto& w : backend.Windows()) EXPECT_TRUE(w.destroyed) << "window " << w.handle;
}

using S = MemoryBackend::Scripted;

// In OneHiddenOneVisible the focus returns to the main window at 1000, before the second F1. At
// 6000 the first help window, opened at 500, is hidden and the second, opened at 2000, is not; so
// only the second is in the last hide call, yet both are destroyed, the second first.
INSTANTIATE_TEST_SUITE_P(
    Windows, ExitProcessing,
    ::testing::Values(ExitCase{"NoHelpWindow", {}, 1000, {kBackdrop, kMain}, {kMain, kBackdrop}},
                      ExitCase{"OneVisibleHelpWindow",
                               {S{500, Action::kKeyDown, vk::kF1, kNoWindow}},
                               2000,
                               {kBackdrop, kMain, kFirstHelp},
                               {kFirstHelp, kMain, kBackdrop}},
                      ExitCase{"OneHiddenOneVisible",
                               {S{500, Action::kKeyDown, vk::kF1, kNoWindow},
                                S{1000, Action::kFocusWindow, 0, kMain},
                                S{2000, Action::kKeyDown, vk::kF1, kNoWindow}},
                               6000,
                               {kBackdrop, kMain, kSecondHelp},
                               {kSecondHelp, kFirstHelp, kMain, kBackdrop}},
                      ExitCase{"ClosedByTheUser",
                               {S{500, Action::kKeyDown, vk::kF1, kNoWindow},
                                S{1000, Action::kCloseWindow, 0, kMain}},
                               9000,
                               {kBackdrop, kMain, kFirstHelp},
                               {kFirstHelp, kMain, kBackdrop}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ends the session by an event at 1550, long before the end of time at 10000, so a run that
// ignored the event would show in its later frames. Exactly one hide call is allowed, as nothing
// else hides a window in this run.
TEST_F(Lifecycle, SessionEndRunsExitProcessingAndGivesZero) {
  MemoryBackend backend;
  constexpr std::uint32_t kSessionEndMs = 1550;
  backend.At(kSessionEndMs, Action::kSessionEnd);
  backend.SetEndOfTime(10000);
  std::vector<std::uint32_t> frames;
  RecordFrameTimes(backend, frames);
  const ProgramResult result = Run(backend);

  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.end, ProgramEnd::kSessionEnded);
  ASSERT_FALSE(frames.empty());
  EXPECT_LT(frames.back(), kSessionEndMs);
  ASSERT_EQ(backend.HideCalls().size(), 1u);
  EXPECT_EQ(Sorted(backend.HideCalls().back()), (std::vector<WindowHandle>{kBackdrop, kMain}));
  EXPECT_EQ(backend.DestroyOrder(), (std::vector<WindowHandle>{kMain, kBackdrop}));
}

// A window the window system refuses to make is an error, reported in a
// message box captioned with the title. Refused for the backdrop, or for the
// main window for good, it is an error of start-up: exit code 1. Refused only
// while the main window's creation handler asks for it, it is reported like
// any failure of that handler: the window is made when it is shown, and the
// program ends at the first frame tick with 0, as the drawing surface could
// not be set up.
struct RefusedWindowCase {
  const char* name;
  // Numbers of the creation attempts to refuse, counted from 1 over the whole run: 1 is the
  // backdrop, 2 the main window as asked for by its creation handler, 3 the main window again when
  // it is shown.
  std::set<int> refused_creations;
  int exit_code;
  ProgramEnd end;
  int frames;
  // Only windows that were really made appear here: none if the backdrop is refused, the backdrop
  // alone if the main window is refused both times.
  std::vector<WindowHandle> destroy_order;
};

class RefusedWindow : public ProgramTest,
                      public ::testing::WithParamInterface<RefusedWindowCase> {};

TEST_P(RefusedWindow, IsReportedAndEndsTheProgram) {
  const RefusedWindowCase& c = GetParam();
  MemoryBackend backend;
  // Has to be set before the run, since the first attempts happen at start-up.
  backend.refused_window_creations = c.refused_creations;
  backend.SetEndOfTime(5000);
  int frames = 0;
  OnEachFrame(backend, [&](std::uint32_t) { ++frames; });
  const ProgramResult result = Run(backend);

  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.end, c.end);
  EXPECT_EQ(frames, c.frames);
  ASSERT_FALSE(backend.ErrorBoxes().empty());
  EXPECT_EQ(backend.ErrorBoxes().front().caption, "abc");
  // Only the first box is compared, so a later error that follows from the refused window does not
  // matter to the test.
  EXPECT_EQ(backend.ErrorBoxes().front().message, "Erreur lors de la création de la fenêtre.");
  EXPECT_EQ(backend.DestroyOrder(), c.destroy_order);
}

// MainWindowOnce refuses attempt 2 but lets attempt 3 through. Start-up therefore succeeds, one
// frame is counted, and the program closes with 0, destroying both windows.
INSTANTIATE_TEST_SUITE_P(
    Creations, RefusedWindow,
    ::testing::Values(
        RefusedWindowCase{"Backdrop", {1}, 1, ProgramEnd::kStartupFailed, 0, {}},
        RefusedWindowCase{
            "MainWindowForGood", {2, 3}, 1, ProgramEnd::kStartupFailed, 0, {kBackdrop}},
        RefusedWindowCase{"MainWindowOnce", {2}, 0, ProgramEnd::kClosed, 1, {kMain, kBackdrop}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first run changes what could leak into the second: it moves HomeX by one Left and sets
// Leaving. Its backend goes out of scope before the second one is made.
TEST_F(Lifecycle, RunsInOneProcessDoNotShareState) {
  // A run that ends in the leave sequence, then a fresh one: the second
  // starts from the unit's starting values.
  std::int32_t first_home_x = 0;
  {
    MemoryBackend backend;
    backend.At(150, Action::kKeyDown, vk::kLeft);
    backend.At(160, Action::kKeyUp, vk::kEscape);
    backend.SetEndOfTime(60000);
    first_home_x = 0;
    OnEachFrame(backend, [&](std::uint32_t now_ms) {
      // Taken at the first frame, before the Left at 150, so it is the untouched starting
      // position. If the first run's state were kept, the second run would start from a moved
      // HomeX and with Leaving still set.
      if (now_ms == kFrameIntervalMs) first_home_x = Scene.HomeX;
    });
    EXPECT_EQ(Run(backend).end, ProgramEnd::kClosed);
    EXPECT_TRUE(Scene.Leaving);
  }
  MemoryBackend backend;
  backend.SetEndOfTime(kShortRunMs);
  int frames = 0;
  std::int32_t second_home_x = 0;
  OnEachFrame(backend, [&](std::uint32_t now_ms) {
    ++frames;
    EXPECT_FALSE(Scene.Leaving);
    if (now_ms == kFrameIntervalMs) second_home_x = Scene.HomeX;
  });
  EXPECT_EQ(Run(backend).end, ProgramEnd::kSessionEnded);
  // A run of 1500 ms at one frame each 100 ms gives more than ten, so the second run did not stop
  // early.
  EXPECT_GT(frames, 10);
  // The same seed gives the same starting position.
  EXPECT_EQ(second_home_x, first_home_x);
  EXPECT_EQ(backend.ErrorBoxes().size(), 0u);
}

}  // namespace
}  // namespace abc::shell::test

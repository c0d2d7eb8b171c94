// The window-manager rules on recorded sequences of X events, one case a
// kind of manager or a fault: the rules run against a made-up server (its
// windows, frames, properties and focus as each case scripts them) and a
// clock the case sets (wm_scene.h), and each case checks what the rules ask
// of the server, and at which millisecond. The milliseconds are written from
// the rules' own timings (timings.h).
#include <gtest/gtest.h>
// Xlib after Google Test (see wm_fake_server.h).
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/x11/wm/deadline.h"
#include "platform/x11/wm/timings.h"
#include "tests/unit/wm_fake_server.h"
#include "tests/unit/wm_scene.h"

namespace abc::x11::wm::fake {
namespace {

const Desktop kEwmhManager = {
    {AtomName::kNetActiveWindow, AtomName::kNetMoveresizeWindow, AtomName::kNetWmStateMaximizedVert,
     AtomName::kNetWmStateMaximizedHorz},
    "openbox"};
// A manager that announces nothing (a plain ICCCM one), or no manager at
// all: the server shows the same to the program.
const Desktop kNoEwmh = {};
// wlroots' X manager, known by its name (traits.cpp).
const Desktop kWlroots = {kEwmhManager.supported, "wlroots wm"};

// When the program shows both windows, and when the manager shows them.
constexpr std::uint32_t kMappedMs = 0;
constexpr std::uint32_t kBackdropShownMs = 5;
constexpr std::uint32_t kShownMs = 10;

// The program shows both windows; the manager shows them in place at
// kShownMs, and gives the main window the focus.
std::vector<Step> ShownInPlace(std::vector<Step> then) {
  std::vector<Step> steps = {
      {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
      {kShownMs,
       [](Scene& scene) {
         scene.ShowBothInPlace();
         scene.FocusOn(kMain);
       }},
  };
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

// The program shows both windows; the manager shows the backdrop in place at
// kBackdropShownMs and the main window at kShownMs centred as a dialog, 150
// pixels off, and gives it the focus.
std::vector<Step> ShownCentred(std::vector<Step> then) {
  std::vector<Step> steps = {
      {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
      {kBackdropShownMs, [](Scene& scene) { scene.ShowBackdropInPlace(); }},
      {kShownMs,
       [](Scene& scene) {
         scene.ShowFramed(kMain, kMainFrame, Point{262, 84}, kMainSize, 1, 0);
         scene.FocusOn(kMain);
       }},
  };
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

TEST(WindowManagerRules, RaisesAClickedWindowAboveAllAskedBackThenLearned) {
  // A click on the backdrop: the manager raises its frame above the main
  // window's, and does not put the order right when asked.
  constexpr std::uint32_t kClickMs = 2000;
  constexpr std::uint32_t kAskedMs = kClickMs + kOrderSettleMs;
  constexpr std::uint32_t kWithdrawnMs = kAskedMs + kOrderAnswerMs;
  // The manager lets go of the withdrawn main window: back on the root.
  constexpr std::uint32_t kLetGoMs = kWithdrawnMs + 10;
  constexpr std::uint32_t kHelpMs = kLetGoMs + 90;
  Scene scene(kEwmhManager);
  RunCase(scene,
          ShownInPlace({
              {kClickMs,
               [](Scene& scene) {
                 scene.Server().root_children = {kMainFrame, kBackdropFrame};
                 scene.Send(Scene::Restacked(kBackdropFrame));
               }},
              {kLetGoMs,
               [](Scene& scene) {
                 scene.Server().windows[kMain].parent = kRoot;
                 scene.Send(Scene::Reparented(kMain, kRoot));
               }},
              // A help window made after that is shown without the manager
              // from the start.
              {kHelpMs, [](Scene& scene) { scene.DescribeHelp(); }},
          }),
          {{{kAskedMs, "message _NET_ACTIVE_WINDOW 0x21"},
            {kWithdrawnMs, "withdraw 0x21"},
            {kLetGoMs, "override-redirect 0x21"},
            {kLetGoMs, "configure 0x21 112,84 800x600 border 0"},
            {kLetGoMs, "map 0x21"},
            {kHelpMs, "override-redirect 0x22"}}});
}

TEST(WindowManagerRules, GivesTheKeysToTheBackdropTheMainWindowTakesThemBackAtOnce) {
  constexpr std::uint32_t kAwayMs = 2000;
  Scene scene(kEwmhManager);
  RunCase(scene,
          ShownInPlace({
              {kAwayMs,
               [](Scene& scene) {
                 scene.Send(Scene::FocusedOut(kMain));
                 scene.FocusOn(kBackdrop);
               }},
              {kAwayMs + 20, [](Scene& scene) { scene.FocusOn(kMain); }},
          }),
          {{{kAwayMs, "message _NET_ACTIVE_WINDOW 0x21"}}, {"focus 0x21"}});
}

TEST(WindowManagerRules, StillNamesAWindowItLetGoOfAsActiveTheKeysAreTakenBack) {
  constexpr std::uint32_t kAwayMs = 2000;
  Scene scene(kEwmhManager);
  RunCase(scene,
          ShownInPlace({
              // The manager's focus falls to a window of its own, while it
              // goes on naming the main window its active one.
              {kAwayMs,
               [](Scene& scene) {
                 scene.Server().windows[kRoot].lists[kAtoms[AtomName::kNetActiveWindow]] = {kMain};
                 scene.Send(Scene::FocusedOut(kMain));
                 scene.FocusOn(kCheck);
               }},
          }),
          {{{kAwayMs + kFocusCheckDelayMs, "message _NET_ACTIVE_WINDOW 0x21"}}});
}

// The manager centres the main window and keeps it there: asked back twice,
// in two ways, each after a look, then learned to keep its own places; it
// never lets go of the window it is withdrawn from, which is shown without
// it all the same, put back on the root by the program, and only then whole.
// The case's time begins at `origin_ms` on the rules' clock.
void ExpectOwnPlaceKept(std::uint32_t origin_ms) {
  constexpr std::uint32_t kAskedMs = kShownMs + kPlaceLookMs;
  constexpr std::uint32_t kAskedAgainMs = kAskedMs + kPlaceLookMs;
  constexpr std::uint32_t kWithdrawnMs = kAskedAgainMs + kPlaceLookMs;
  constexpr std::uint32_t kShownUnmanagedMs = kWithdrawnMs + kHandOverMs;
  Scene scene(kEwmhManager, origin_ms);
  RunCase(scene, ShownCentred({}),
          {{{kBackdropShownMs, "hide-shape 0x21"},
            {kBackdropShownMs, "map 0x21"},
            {kAskedMs, "configure 0x21 112,84 800x600"},
            {kAskedAgainMs, "message _NET_MOVERESIZE_WINDOW 0x21"},
            {kWithdrawnMs, "withdraw 0x21"},
            {kShownUnmanagedMs, "override-redirect 0x21"},
            {kShownUnmanagedMs, "reparent 0x21 to 0x1 at 112,84"},
            {kShownUnmanagedMs, "reveal-shape 0x21"},
            {kShownUnmanagedMs, "map 0x21"}}});
}

TEST(WindowManagerRules, KeepsItsOwnPlaceAskedBackTwiceInTwoWaysThenLearned) {
  ExpectOwnPlaceKept(0);
}

TEST(WindowManagerRules, KeepsItsOwnPlaceWhileTheClockWraps) {
  // The clock's 32-bit count wraps between the manager's first move and the
  // second request: every deadline of the case lies across the wrap.
  ExpectOwnPlaceKept(UINT32_MAX - kShownMs - kPlaceLookMs - kPlaceLookMs / 2);
}

TEST(WindowManagerRules, PlacesAWindowByRulesOfItsOwnHiddenUntilPutBack) {
  constexpr std::uint32_t kAskedMs = kShownMs + kPlaceLookMs;
  // The manager puts the window back when asked.
  constexpr std::uint32_t kPutBackMs = kAskedMs + 40;
  constexpr std::uint32_t kSeenInPlaceMs = kPutBackMs + kPlaceLookMs;
  Scene scene(kEwmhManager);
  RunCase(scene,
          ShownCentred({
              {kPutBackMs,
               [](Scene& scene) {
                 scene.Server().windows[kMain].on_root = kMainPlace;
                 scene.Send(Scene::Configured(kMain, kMainSize));
               }},
          }),
          // Not whole before it is in place, and never taken from the
          // manager.
          {{{kBackdropShownMs, "hide-shape 0x21"},
            {kBackdropShownMs, "map 0x21"},
            {kAskedMs, "configure 0x21 112,84 800x600"},
            {kSeenInPlaceMs, "reveal-shape 0x21"}},
           {"reveal-shape 0x21"},
           0,
           kSeenInPlaceMs});
}

TEST(WindowManagerRules, TitlesEveryWindowTheMainWindowIsNeverGivenToIt) {
  // The backdrop's frame has a title bar; it is judged once the manager has
  // settled.
  constexpr std::uint32_t kJudgedMs = kShownMs + kOrderSettleMs;
  Scene scene(kEwmhManager);
  RunCase(scene,
          {
              {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
              {kShownMs, [](Scene& scene) { scene.ShowBackdropInPlace(20); }},
          },
          {{{kMappedMs, "map 0x20"},
            {kJudgedMs, "geometry 0x120"},
            {kJudgedMs, "override-redirect 0x21"},
            {kJudgedMs, "configure 0x21 112,84 800x600 border 0"},
            {kJudgedMs, "map 0x21"}},
           {"withdraw 0x21", "hide-shape 0x21"}});
}

TEST(WindowManagerRules, SizesTheBackdropsFrameOnlyAfterShowingItTheMainWindowIsGivenToIt) {
  constexpr std::uint32_t kFrameSizedMs = kShownMs + 20;
  constexpr std::uint32_t kJudgedMs = kFrameSizedMs + kOrderSettleMs;
  Scene scene(kEwmhManager);
  RunCase(
      scene,
      {
          {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
          {kShownMs, [](Scene& scene) { scene.ShowBackdropInPlace(20); }},
          {kFrameSizedMs,
           [](Scene& scene) {
             scene.Server().windows[kBackdropFrame].geometry = WindowGeometry{-1, -1, 1026, 770, 0};
             scene.Send(Scene::Restacked(kBackdropFrame));
           }},
      },
      {{{kMappedMs, "map 0x20"}, {kJudgedMs, "hide-shape 0x21"}, {kJudgedMs, "map 0x21"}},
       {"override-redirect 0x21", "withdraw 0x21"}});
}

TEST(WindowManagerRules, ShowsNoBackdropTheMainWindowIsHeldForItOnlyAWhile) {
  Scene scene(kEwmhManager);
  RunCase(scene, {{kMappedMs, [](Scene& scene) { scene.MapBoth(); }}},
          {{{kMappedMs, "map 0x20"},
            {kMappedMs + kMapHoldMs, "hide-shape 0x21"},
            {kMappedMs + kMapHoldMs, "map 0x21"}}});
}

TEST(WindowManagerRules, FramesAgainstTheRequestATitleBarOverTheMainWindowLearned) {
  constexpr std::uint32_t kJudgedMs = kShownMs + kOrderSettleMs;
  // The manager lets go: WM_STATE first, while the window is still in its
  // frame, then the window back on the root.
  constexpr std::uint32_t kStateGoneMs = kJudgedMs + 20;
  constexpr std::uint32_t kOnRootMs = kStateGoneMs + 10;
  Scene scene(kEwmhManager);
  RunCase(scene,
          {
              {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
              {kBackdropShownMs, [](Scene& scene) { scene.ShowBackdropInPlace(); }},
              {kShownMs,
               [](Scene& scene) {
                 scene.ShowFramed(kMain, kMainFrame, kMainPlace, kMainSize, 1, 20);
                 scene.FocusOn(kMain);
               }},
              {kStateGoneMs,
               [](Scene& scene) { scene.Send(Scene::PropertyChanged(kMain, AtomName::kWmState)); }},
              {kOnRootMs, [](Scene& scene) { scene.Send(Scene::Reparented(kMain, kRoot)); }},
          },
          {{{kJudgedMs, "geometry 0x121"},
            {kJudgedMs, "withdraw 0x21"},
            {kOnRootMs, "override-redirect 0x21"},
            {kOnRootMs, "map 0x21"}}});
}

TEST(WindowManagerRules, PassesOverActivationsTheProgramSetsTheFocusItself) {
  Scene scene(kEwmhManager);
  RunCase(scene,
          {
              {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
              {kShownMs, [](Scene& scene) { scene.ShowBothInPlace(); }},
          },
          {{{kShownMs, "message _NET_ACTIVE_WINDOW 0x21"},
            {kShownMs + kFocusCheckDelayMs, "focus 0x21"}}});
}

TEST(WindowManagerRules, MovesAWindowLongAfterPlacingItAskedBackThenLearnedIfItGoesOn) {
  // Seconds after the main window was shown in its place, the manager moves
  // it out of the way of a window of its own, and puts it back when asked;
  // it does so again and again, and the move after the last one asked back
  // tells that it keeps places of its own.
  constexpr std::uint32_t kFirstMoveMs = 2000;
  constexpr std::uint32_t kMovesApartMs = 1000;
  constexpr std::uint32_t kPutBackAfterAskMs = 40;
  static constexpr Point kMovedTo{kMainPlace.x, kMainPlace.y + 11};
  constexpr auto kLastMoveMs = kFirstMoveMs + kLateMovesPutBack * kMovesApartMs;
  std::vector<Step> moves;
  std::vector<Request> expected;
  for (int move = 0; move <= kLateMovesPutBack; ++move) {
    const std::uint32_t moved_ms = kFirstMoveMs + static_cast<std::uint32_t>(move) * kMovesApartMs;
    const std::uint32_t asked_ms = moved_ms + kPlaceLookMs;
    moves.push_back(
        {moved_ms, [](Scene& scene) { scene.MoveInFrame(kMain, kMovedTo, kMainSize); }});
    if (move == kLateMovesPutBack) {
      expected.push_back({asked_ms, "withdraw 0x21"});
      break;
    }
    expected.push_back({asked_ms, "configure 0x21 112,84 800x600"});
    moves.push_back({asked_ms + kPutBackAfterAskMs,
                     [](Scene& scene) { scene.MoveInFrame(kMain, kMainPlace, kMainSize); }});
  }
  Scene scene(kEwmhManager);
  RunCase(scene, ShownInPlace(moves),
          {expected,
           // Asked the first way only, each time, and not again once the
           // manager has moved it once too often.
           {"message _NET_MOVERESIZE_WINDOW", "configure 0x21 112,84 800x600 "},
           kFirstMoveMs,
           kLastMoveMs + kPlaceLookMs + 1});
}

// What a manager that maximised the backdrop does with it later, and
// whether the backdrop is asked back.
struct MaximisedMoveCase {
  const char* what;
  Point on_root;
  Size size;
  bool asked_back;
};

TEST(WindowManagerRules, MovesAMaximisedWindowPartlyOffItsPlaceAskedBack) {
  constexpr std::uint32_t kMovedMs = 2000;
  const MaximisedMoveCase kCases[] = {
      {"moved down, out of the way of a window of the manager's", Point{0, 30}, Size{1024, 768},
       true},
      {"fitted below a panel", Point{0, 30}, Size{1024, 738}, false},
  };
  for (const MaximisedMoveCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const Point on_root = c.on_root;
    const Size size = c.size;
    Scene scene(kEwmhManager);
    RunCase(scene,
            ShownInPlace(
                {{kMovedMs,
                  [on_root, size](Scene& scene) { scene.MoveInFrame(kBackdrop, on_root, size); }}}),
            c.asked_back ? Expected{{{kMovedMs + kPlaceLookMs, "configure 0x20 0,0 1024x768"}}}
                         : Expected{{}, {"configure 0x20", "message"}, kMovedMs});
  }
}

// The primary monitor goes while the piece runs: the program gives the
// backdrop the monitor that is primary now, and the manager moves the main
// window off the place where no monitor is.
struct MonitorRemovedCase {
  const char* what;
  Desktop desktop;
  std::vector<Request> in_order;
  std::vector<std::string> never;
};

TEST(WindowManagerRules, AMonitorRemovedTheBackdropFollowsItTheMainWindowKeepsItsPlace) {
  constexpr std::uint32_t kRemovedMs = 400;
  const MonitorRemovedCase kCases[] = {
      {"a manager that maximised the backdrop maximises it anew where it now lies",
       kEwmhManager,
       {{kRemovedMs, "normal-hints 0x20 0,0 800x600"},
        {kRemovedMs, "message _NET_WM_STATE remove 0x20"},
        {kRemovedMs, "configure 0x20 0,0 800x600"},
        {kRemovedMs, "message _NET_WM_STATE add 0x20"},
        {kRemovedMs + kPlaceLookMs, "configure 0x21 112,84 800x600"}},
       {}},
      {"a manager that knows no maximised state is asked to move it",
       kNoEwmh,
       {{kRemovedMs, "normal-hints 0x20 0,0 800x600"},
        {kRemovedMs, "configure 0x20 0,0 800x600"},
        {kRemovedMs + kPlaceLookMs, "configure 0x21 112,84 800x600"}},
       {"message _NET_WM_STATE"}},
  };
  for (const MonitorRemovedCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Scene scene(c.desktop);
    RunCase(scene,
            ShownInPlace({
                {kRemovedMs,
                 [](Scene& scene) {
                   WindowSpec backdrop;
                   backdrop.bounds = Rect::FromSize(0, 0, 800, 600);
                   backdrop.focus = WindowFocus::kNever;
                   backdrop.placement = WindowPlacement::kMaximized;
                   scene.Link().Place(kBackdrop, backdrop);
                   scene.Send(Scene::Configured(kBackdrop, Size{800, 576}));
                   scene.MoveInFrame(kMain, Point{0, 0}, kMainSize);
                 }},
            }),
            {c.in_order, c.never});
  }
}

// Where the focus goes when a help window hides under a manager that keeps
// no active window, and whether the main window takes the keys back.
struct FocusAfterHideCase {
  const char* what;
  // The window the manager gives the focus, and how long after the hide.
  ::Window focused;
  std::uint32_t after_ms;
  bool taken_back;
};

TEST(WindowManagerRules, HandsTheKeysToAWindowOfItsOwnWhenAHelpWindowHidesTakenBack) {
  // A window the manager made for itself (aewm++'s 24 x 24 one off the
  // screen), and another program's client: the window with WM_STATE, its
  // frame, which holds it in a window of its own, as openbox's do, and a
  // child of the client that holds its focus.
  constexpr ::Window kManagersOwn = 0x77;
  constexpr ::Window kOtherClient = 0x40;
  constexpr ::Window kOtherFrame = 0x140;
  constexpr ::Window kOtherFrameInside = 0x141;
  constexpr ::Window kOtherFocusChild = 0x41;
  constexpr std::uint32_t kHelpMs = 2000;
  constexpr std::uint32_t kHelpShownMs = kHelpMs + 10;
  constexpr std::uint32_t kHiddenMs = kHelpMs + 5000;
  const FocusAfterHideCase kCases[] = {
      {"the manager's own window, at once", kManagersOwn, 10, true},
      {"the manager's own window, after a while", kManagersOwn, kManagerFocusAfterHideMs, false},
      {"another program's window", kOtherClient, 10, false},
      {"the frame of another program's window", kOtherFrame, 10, false},
      {"a window inside another program's window", kOtherFocusChild, 10, false},
  };
  for (const FocusAfterHideCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t focused_ms = kHiddenMs + c.after_ms;
    Scene scene(kNoEwmh);
    FakeServer& server = scene.Server();
    server.windows[kOtherClient].lists[kAtoms[AtomName::kWmState]] = {NormalState, None};
    server.windows[kOtherClient].parent = kOtherFrameInside;
    server.windows[kOtherFrameInside].parent = kOtherFrame;
    server.windows[kOtherFrame].children = {kOtherFrameInside};
    server.windows[kOtherFrameInside].children = {kOtherClient};
    server.windows[kOtherFocusChild].parent = kOtherClient;
    server.windows[kOtherClient].children = {kOtherFocusChild};
    const ::Window focused = c.focused;
    RunCase(scene,
            ShownInPlace({
                {kHelpMs,
                 [](Scene& scene) {
                   scene.DescribeHelp();
                   scene.Link().Map(kHelp, Activation::kActivate);
                 }},
                {kHelpShownMs,
                 [](Scene& scene) {
                   scene.ShowFramed(kHelp, kHelpFrame, Point{122, 102}, Size{400, 300}, 1, 0);
                   scene.Send(Scene::FocusedOut(kMain));
                   scene.FocusOn(kHelp);
                 }},
                // The program hides the help window and activates the main
                // window, which takes the focus itself.
                {kHiddenMs,
                 [](Scene& scene) {
                   scene.Link().Withdrawn(kHelp);
                   scene.Send(Scene::Hidden(kHelp));
                   scene.Link().Activate(kMain);
                   scene.FocusOn(kMain);
                 }},
                {focused_ms,
                 [focused](Scene& scene) {
                   scene.Server().focus = focused;
                   scene.Send(Scene::FocusedOut(kMain));
                 }},
            }),
            c.taken_back ? Expected{{{kHiddenMs, "focus 0x21"},
                                     {focused_ms + kFocusCheckDelayMs, "get-focus"},
                                     {focused_ms + kFocusCheckDelayMs, "focus 0x21"}}}
                         : Expected{{{kHiddenMs, "focus 0x21"},
                                     {focused_ms + kFocusCheckDelayMs, "get-focus"}},
                                    {"focus 0x21"},
                                    focused_ms});
  }
}

TEST(WindowManagerRules, NoManagerTheProgramShowsRaisesAndFocusesItsWindowsItself) {
  // The server shows the backdrop as it is asked, then the main window,
  // which was held back only until the backdrop was seen without a frame.
  constexpr std::uint32_t kMainShownMs = kShownMs + 10;
  Scene scene(kNoEwmh);
  RunCase(scene,
          {
              {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
              {kShownMs,
               [](Scene& scene) {
                 scene.ShowOnRoot(kBackdrop, Point{0, 0}, Size{kScreen.Width(), kScreen.Height()});
               }},
              {kMainShownMs, [](Scene& scene) { scene.ShowOnRoot(kMain, kMainPlace, kMainSize); }},
          },
          {{{kMappedMs, "map 0x20"},
            {kShownMs, "hide-shape 0x21"},
            {kShownMs, "map 0x21"},
            {kMainShownMs, "raise 0x21"},
            {kMainShownMs, "focus 0x21"},
            {kMainShownMs, "reveal-shape 0x21"}},
           // Nobody to ask, and nothing to put back.
           {"message", "configure", "withdraw"}});
}

TEST(WindowManagerRules, PlainIcccmManagerKeepingItsOwnPlaceAskedBackOnceThenLearned) {
  // A manager that knows no EWMH: the program raises and focuses the main
  // window itself, asks the manager to put it back the one way the ICCCM
  // has, and takes it from the manager after the next look.
  constexpr std::uint32_t kAskedMs = kShownMs + kPlaceLookMs;
  constexpr std::uint32_t kWithdrawnMs = kAskedMs + kPlaceLookMs;
  Scene scene(kNoEwmh);
  RunCase(scene, ShownCentred({}),
          {{{kShownMs, "raise 0x21"},
            {kShownMs, "focus 0x21"},
            {kAskedMs, "configure 0x21 112,84 800x600"},
            {kWithdrawnMs, "withdraw 0x21"},
            {kWithdrawnMs + kHandOverMs, "override-redirect 0x21"},
            {kWithdrawnMs + kHandOverMs, "map 0x21"}},
           {"message"}});
}

TEST(WindowManagerRules, WlrootsNamedTheMainWindowIsShownWithoutItTheBackdropTakesInput) {
  // The traits table's row: the main window is made override-redirect and
  // mapped at once, in its place; the backdrop takes the focus from the
  // manager (its input hint and WM_TAKE_FOCUS).
  Scene scene(kWlroots);
  RunCase(scene, {{kMappedMs, [](Scene& scene) { scene.MapBoth(); }}},
          {{{kMappedMs, "wm-hints 0x20 input 1"},
            {kMappedMs, "protocols 0x20 WM_DELETE_WINDOW _NET_WM_PING WM_TAKE_FOCUS"},
            {kMappedMs, "override-redirect 0x21"},
            {kMappedMs, "map 0x20"},
            {kMappedMs, "map 0x21"}},
           {"hide-shape 0x21", "withdraw 0x21"}});
}

TEST(WindowManagerRules, TheManagerQuitsItsWindowsAreGoneWhileTheRulesAskAboutThem) {
  // The manager frames and shows the backdrop and quits at once: by the
  // time the rules hear of the show, the backdrop's frame and the manager's
  // own window, which the root still names, are gone. The main window is
  // held for nothing that will come, and is shown without a manager.
  constexpr std::uint32_t kMainShownMs = kShownMs + 10;
  Scene scene(kEwmhManager);
  RunCase(scene,
          {
              {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
              {kShownMs,
               [](Scene& scene) {
                 scene.Server().gone = {kBackdropFrame, kCheck};
                 scene.Send(Scene::Reparented(kBackdrop, kBackdropFrame));
                 scene.Send(Scene::Shown(kBackdrop));
                 scene.Send(Scene::Destroyed(kCheck));
               }},
              {kMainShownMs, [](Scene& scene) { scene.ShowOnRoot(kMain, kMainPlace, kMainSize); }},
          },
          {{{kShownMs, "geometry 0x120 gone"},
            {kShownMs, "map 0x21"},
            {kMainShownMs, "read _NET_SUPPORTING_WM_CHECK 0x5 gone"},
            {kMainShownMs, "raise 0x21"},
            {kMainShownMs, "focus 0x21"}},
           {"message _NET_ACTIVE_WINDOW"},
           kMainShownMs});
}

TEST(WindowManagerRules, TheServerStopsAnsweringOneShortWaitUntilItAnswersAgain) {
  // The server stops as the order is to be read and both windows' places
  // looked at: one probe goes unanswered, and no turn of the rules waits
  // longer than it. Nothing is asked of the server until it is heard from
  // again; then a restack has the order read as before.
  constexpr std::uint32_t kStoppedLookMs = kShownMs + kOrderSettleMs;
  constexpr std::uint32_t kAnswersAgainMs = 2000;
  constexpr std::uint32_t kLookAgainMs = kAnswersAgainMs + kOrderSettleMs;
  Scene scene(kEwmhManager);
  RunCase(scene,
          {
              {kMappedMs, [](Scene& scene) { scene.MapBoth(); }},
              {kShownMs,
               [](Scene& scene) {
                 scene.ShowBothInPlace();
                 scene.FocusOn(kMain);
                 scene.Server().answers = false;
               }},
              {kAnswersAgainMs,
               [](Scene& scene) {
                 scene.Server().answers = true;
                 scene.Send(Scene::Restacked(kMainFrame));
               }},
          },
          {{{kStoppedLookMs, "probe 0x20 unanswered"},
            {kLookAgainMs, "probe 0x20"},
            {kLookAgainMs, "query-tree 0x1"}},
           {"probe", "query-tree", "place-on-root", "geometry", "read", "get-focus"},
           kStoppedLookMs + 1,
           kAnswersAgainMs});
  EXPECT_LE(scene.LongestTurnMs(), static_cast<std::uint32_t>(kServerTimeDeadlineMs));
}

// The manager's ping of `xwindow`, or, sent to the root, the answer as the
// root hears it.
XEvent Ping(::Window xwindow) {
  XEvent ping = Event(ClientMessage, xwindow);
  ping.xclient.message_type = kAtoms[AtomName::kWmProtocols];
  ping.xclient.format = kPropertyFormat32;
  ping.xclient.data.l[0] = static_cast<long>(kAtoms[AtomName::kNetWmPing]);
  return ping;
}

TEST(WindowManagerRules, PingsTheProgramAnsweredAtOnceTheAnswerNotAgain) {
  constexpr std::uint32_t kPingMs = 500;
  constexpr std::uint32_t kAnswerHeardMs = kPingMs + 10;
  Scene scene(kEwmhManager);
  RunCase(scene,
          ShownInPlace({
              {kPingMs, [](Scene& scene) { scene.Send(Ping(kMain)); }},
              {kAnswerHeardMs, [](Scene& scene) { scene.Send(Ping(kRoot)); }},
          }),
          {{{kPingMs, "message WM_PROTOCOLS 0x1"}}, {"message WM_PROTOCOLS"}, kPingMs + 1});
}

// A deadline and the next wake, on a clock whose count wraps.
struct WrapCase {
  const char* what;
  std::uint32_t now_ms;
  std::uint32_t at_ms;
  std::int32_t ms_until;
};

TEST(WindowManagerRules, DeadlinesCountAcrossTheClockWrap) {
  const WrapCase kCases[] = {
      {"due after the wrap, now before it", UINT32_MAX - 9, 20, 30},
      {"passed before the wrap, now after it", 5, UINT32_MAX - 4, -10},
      {"due now at the wrap", 0, 0, 0},
      {"due in 100 ms without a wrap", 1000, 1100, 100},
  };
  for (const WrapCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Deadline deadline;
    deadline.Arm(c.at_ms);
    EXPECT_EQ(deadline.MsUntil(c.now_ms), c.ms_until);
    EXPECT_EQ(deadline.Due(c.now_ms), c.ms_until <= 0);
    EXPECT_EQ(deadline.Pending(c.now_ms), c.ms_until > 0);
    // The earliest of it and one an hour away, however the count wraps.
    Deadline later;
    later.ArmIn(c.now_ms, 3600 * 1000);
    EXPECT_TRUE(later.Later(deadline));
    NextWake wake(c.now_ms);
    wake.Consider(later);
    wake.Consider(deadline);
    EXPECT_EQ(wake.Ms(), std::max(c.ms_until, std::int32_t{0}));
  }
}

}  // namespace
}  // namespace abc::x11::wm::fake

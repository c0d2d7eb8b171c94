// The window-manager rules on a made-up server (wm_fake_server.h), with the
// program's backdrop and main window described as the program describes
// them, the events a case sends, and the run of a case: its steps at their
// milliseconds, the rules' turns in between as the event loop has them, and
// the check of what the rules asked of the server.
#pragma once

#include <gtest/gtest.h>
// Xlib after Google Test (see wm_fake_server.h).
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/wm/window_manager.h"
#include "tests/unit/wm_fake_server.h"

namespace abc::x11::wm::fake {

// The screen: 1024 x 768, the main window centred, the backdrop over it all.
constexpr Rect kScreen = Rect::FromSize(0, 0, 1024, 768);
constexpr Rect kMainBounds = Rect::FromSize(112, 84, 800, 600);
constexpr Size kMainSize{kMainBounds.Width(), kMainBounds.Height()};
constexpr Point kMainPlace{kMainBounds.left, kMainBounds.top};

// What runs the desktop, as the server shows it.
struct Desktop {
  // The EWMH names the manager announces on its own window; none for no
  // EWMH manager (a plain ICCCM one, or none at all).
  std::vector<AtomName> supported;
  // The name the manager gives its own window.
  std::string name;
};

inline XEvent Event(int type, ::Window event_window) {
  XEvent event{};
  event.type = type;
  event.xany.window = event_window;
  return event;
}

class Scene {
 public:
  // The case's time begins at `origin_ms` on the rules' clock.
  explicit Scene(const Desktop& desktop, std::uint32_t origin_ms = 0)
      : clock_(origin_ms), server_(clock_) {
    if (!desktop.supported.empty()) {
      server_.windows[kRoot].lists[kAtoms[AtomName::kNetSupportingWmCheck]] = {kCheck};
      server_.windows[kCheck].lists[kAtoms[AtomName::kNetSupportingWmCheck]] = {kCheck};
      std::vector<unsigned long>& names =
          server_.windows[kRoot].lists[kAtoms[AtomName::kNetSupported]];
      for (AtomName name : desktop.supported) names.push_back(kAtoms[name]);
    }
    server_.manager_name = desktop.name;
    link_.emplace(server_, clock_, kAtoms);
    WindowSpec backdrop;
    backdrop.bounds = kScreen;
    backdrop.focus = WindowFocus::kNever;
    backdrop.placement = WindowPlacement::kMaximized;
    backdrop.taskbar = TaskbarEntry::kHidden;
    link_->Describe(kBackdrop, backdrop, None);
    server_.windows[kBackdrop].lists[kAtoms[AtomName::kNetWmState]] = {
        kAtoms[AtomName::kNetWmStateMaximizedVert], kAtoms[AtomName::kNetWmStateMaximizedHorz]};
    WindowSpec main;
    main.bounds = kMainBounds;
    main.stacking = WindowStacking::kTopmost;
    link_->Describe(kMain, main, None);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  FakeServer& Server() { return server_; }
  WindowManagerLink& Link() { return *link_; }

  // The program shows the backdrop and the main window, the main window
  // active.
  void MapBoth() {
    link_->Map(kBackdrop, Activation::kNoActivate);
    link_->Map(kMain, Activation::kActivate);
  }
  // The program makes a help window over the main window's corner, owned by
  // it.
  void DescribeHelp() {
    WindowSpec help;
    help.bounds = Rect::FromSize(122, 102, 400, 300);
    help.stacking = WindowStacking::kTopmost;
    link_->Describe(kHelp, help, kMain);
  }

  // The manager frames `xwindow` in `frame`, the window at `on_root` and
  // the frame `frame_margin` wider on each side and `title` taller at the
  // top, shows them above the root's other children, and the window is
  // exposed.
  void ShowFramed(::Window xwindow, ::Window frame, Point on_root, Size size, int frame_margin,
                  int title) {
    FakeServer::FakeWindow& window = server_.windows[xwindow];
    window.parent = frame;
    window.on_root = on_root;
    window.geometry =
        WindowGeometry{frame_margin, frame_margin + title, size.width, size.height, 0};
    window.map_state = IsViewable;
    server_.windows[frame].geometry =
        WindowGeometry{on_root.x - frame_margin, on_root.y - frame_margin - title,
                       size.width + 2 * frame_margin, size.height + 2 * frame_margin + title, 0};
    server_.windows[frame].parent = kRoot;
    server_.root_children.push_back(frame);
    Send(Reparented(xwindow, frame));
    Send(Configured(xwindow, size));
    Send(Shown(xwindow));
    Send(Exposed(xwindow));
  }
  // The server shows `xwindow` itself, a child of the root, at `on_root`
  // (no manager frames it), above the root's other children.
  void ShowOnRoot(::Window xwindow, Point on_root, Size size) {
    FakeServer::FakeWindow& window = server_.windows[xwindow];
    window.parent = kRoot;
    window.on_root = on_root;
    window.geometry = WindowGeometry{on_root.x, on_root.y, size.width, size.height, 0};
    window.map_state = IsViewable;
    server_.root_children.push_back(xwindow);
    Send(Shown(xwindow));
    Send(Exposed(xwindow));
  }
  // The backdrop shown where the program puts it, in a frame with a 1-pixel
  // border (`title` taller at the top). The rules run at once after, as the
  // event loop has them, so that the main window, held back until then,
  // is mapped.
  void ShowBackdropInPlace(int title = 0) {
    ShowFramed(kBackdrop, kBackdropFrame, Point{kScreen.left, kScreen.top},
               Size{kScreen.Width(), kScreen.Height()}, 1, title);
    Tick();
  }
  // Both shown where the program puts them, each in a frame with a
  // 1-pixel border.
  void ShowBothInPlace() {
    ShowBackdropInPlace();
    ShowFramed(kMain, kMainFrame, kMainPlace, kMainSize, 1, 0);
  }

  void Send(const XEvent& event) { link_->Observe(event); }
  // The server gives `xwindow` the focus.
  void FocusOn(::Window xwindow) {
    server_.focus = xwindow;
    Send(FocusedIn(xwindow));
  }

  static XEvent Shown(::Window xwindow) {
    XEvent event = Event(MapNotify, xwindow);
    event.xmap.window = xwindow;
    return event;
  }
  static XEvent Exposed(::Window xwindow) { return Event(Expose, xwindow); }
  static XEvent Reparented(::Window xwindow, ::Window parent) {
    XEvent event = Event(ReparentNotify, xwindow);
    event.xreparent.window = xwindow;
    event.xreparent.parent = parent;
    return event;
  }
  static XEvent Configured(::Window xwindow, Size size) {
    XEvent event = Event(ConfigureNotify, xwindow);
    event.xconfigure.window = xwindow;
    event.xconfigure.width = size.width;
    event.xconfigure.height = size.height;
    return event;
  }
  // The manager moves `xwindow` in its frame to `on_root`, at `size`, and
  // tells it so, as the ICCCM has it: the window's place within the frame is
  // unchanged, and only the manager's report (a sent ConfigureNotify) says
  // where it is.
  void MoveInFrame(::Window xwindow, Point on_root, Size size) {
    FakeServer::FakeWindow& window = server_.windows[xwindow];
    window.on_root = on_root;
    window.geometry.width = size.width;
    window.geometry.height = size.height;
    XEvent event = Configured(xwindow, size);
    event.xconfigure.send_event = True;
    event.xconfigure.x = on_root.x;
    event.xconfigure.y = on_root.y;
    Send(event);
  }
  static XEvent Hidden(::Window xwindow) {
    XEvent event = Event(UnmapNotify, xwindow);
    event.xunmap.window = xwindow;
    return event;
  }
  // The root's report that one of its children was restacked.
  static XEvent Restacked(::Window child) {
    XEvent event = Event(ConfigureNotify, kRoot);
    event.xconfigure.window = child;
    return event;
  }
  // The window's own report that it was destroyed.
  static XEvent Destroyed(::Window xwindow) {
    XEvent event = Event(DestroyNotify, xwindow);
    event.xdestroywindow.window = xwindow;
    return event;
  }
  static XEvent FocusedIn(::Window xwindow) {
    XEvent event = Event(FocusIn, xwindow);
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    return event;
  }
  static XEvent FocusedOut(::Window xwindow) {
    XEvent event = FocusedIn(xwindow);
    event.type = FocusOut;
    return event;
  }
  static XEvent PropertyChanged(::Window xwindow, AtomName property) {
    XEvent event = Event(PropertyNotify, xwindow);
    event.xproperty.atom = kAtoms[property];
    return event;
  }

  // Runs what falls due until `at_ms` of the case's time, as the event loop
  // does, then sets the clock there.
  void RunUntil(std::uint32_t at_ms) {
    // Far more turns than any case needs: rules that keep asking to run at
    // once fail the case instead of hanging it.
    constexpr int kMostTurns = 1000;
    int turns = 0;
    while (wake_ms_ >= 0 && clock_.CaseMs() + static_cast<std::uint32_t>(wake_ms_) <= at_ms) {
      if (++turns > kMostTurns) {
        ADD_FAILURE() << "the rules asked to run again " << kMostTurns << " times before " << at_ms
                      << " ms, the last at " << clock_.CaseMs() << " ms";
        break;
      }
      clock_.now_ms += static_cast<std::uint32_t>(wake_ms_);
      Tick();
    }
    if (clock_.CaseMs() < at_ms) clock_.now_ms += at_ms - clock_.CaseMs();
  }
  // One turn of the rules, as the event loop runs them.
  void Tick() {
    const std::uint32_t before_ms = clock_.CaseMs();
    wake_ms_ = link_->Tick();
    longest_turn_ms_ = std::max(longest_turn_ms_, clock_.CaseMs() - before_ms);
  }
  // The case's time now.
  std::uint32_t NowMs() const { return clock_.CaseMs(); }
  // The longest the rules took over one turn (only a server that does not
  // answer makes them take any time).
  std::uint32_t LongestTurnMs() const { return longest_turn_ms_; }

 private:
  FakeClock clock_;
  FakeServer server_;
  std::optional<WindowManagerLink> link_;
  std::int32_t wake_ms_ = -1;
  std::uint32_t longest_turn_ms_ = 0;
};

struct Step {
  std::uint32_t at_ms;
  std::function<void(Scene&)> act;
};

// What the rules must ask of the server in a case, and what never.
struct Expected {
  // `in_order`: in this order, each at its millisecond; other requests may
  // come between. `never`: requests that must not be made from
  // `never_from_ms` until `never_until_ms` (each matched at the start of the
  // request's text).
  Expected(std::vector<Request> in_order, std::vector<std::string> never = {},
           std::uint32_t never_from_ms = 0, std::uint32_t never_until_ms = UINT32_MAX)
      : in_order(std::move(in_order)),
        never(std::move(never)),
        never_from_ms(never_from_ms),
        never_until_ms(never_until_ms) {}

  std::vector<Request> in_order;
  std::vector<std::string> never;
  std::uint32_t never_from_ms;
  std::uint32_t never_until_ms;
};

inline std::string Log(const std::vector<Request>& requests) {
  std::ostringstream text;
  for (const Request& request : requests) {
    text << "  " << request.at_ms << " " << request.text << "\n";
  }
  return text.str();
}

// Runs `steps` on `scene`, each once the rules have done what fell due
// before it, then the rules until they have run out, and checks what they
// asked of the server.
inline void RunCase(Scene& scene, const std::vector<Step>& steps, const Expected& expected) {
  // Long enough after the last step for every rule to have run out.
  constexpr std::uint32_t kRunOutMs = 3000;
  for (const Step& step : steps) {
    scene.RunUntil(step.at_ms);
    step.act(scene);
    scene.Tick();
  }
  scene.RunUntil(scene.NowMs() + kRunOutMs);
  const std::vector<Request>& requests = scene.Server().requests;
  auto next = requests.begin();
  for (const Request& wanted : expected.in_order) {
    next = std::find_if(next, requests.end(), [&wanted](const Request& made) {
      return made.at_ms == wanted.at_ms && made.text == wanted.text;
    });
    if (next == requests.end()) {
      ADD_FAILURE() << "no \"" << wanted.text << "\" at " << wanted.at_ms
                    << " ms, in order; the rules asked:\n"
                    << Log(requests);
      return;
    }
    ++next;
  }
  for (const std::string& never : expected.never) {
    for (const Request& made : requests) {
      EXPECT_FALSE(made.at_ms >= expected.never_from_ms && made.at_ms < expected.never_until_ms &&
                   made.text.rfind(never, 0) == 0)
          << "\"" << made.text << "\" at " << made.at_ms << " ms; the rules asked:\n"
          << Log(requests);
    }
  }
}

}  // namespace abc::x11::wm::fake

// The window-manager rules on recorded sequences of X events, one case a
// kind of manager: the rules run against a made-up server (its windows,
// frames, properties and focus as each case scripts them) and a clock the
// test sets, and each case checks what the rules ask of the server, and at
// which millisecond.
#include <gtest/gtest.h>
// Xlib after Google Test, whose own names Xlib's macros (None, Bool) would
// otherwise stand in for.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/clock.h"
#include "platform/x11/wm/server.h"
#include "platform/x11/wm/window_manager.h"

namespace abc::x11::wm {
namespace {

constexpr ::Window kRoot = 0x1;
constexpr ::Window kCheck = 0x5;  // the manager's own window
constexpr ::Window kBackdrop = 0x20;
constexpr ::Window kMain = 0x21;
constexpr ::Window kHelp = 0x22;
constexpr ::Window kBackdropFrame = 0x120;
constexpr ::Window kMainFrame = 0x121;
constexpr ::Window kGroupLeader = 0x99;
constexpr Atom kFirstAtom = 100;

const Atoms kAtoms = Atoms::Numbered(kFirstAtom);

// The screen: 1024 x 768, the main window centred, the backdrop over it all.
constexpr Rect kScreen = Rect::FromSize(0, 0, 1024, 768);
constexpr Rect kMainBounds = Rect::FromSize(112, 84, 800, 600);

class FakeClock final : public Clock {
 public:
  std::uint32_t NowMs32() const override { return now_ms; }
  std::uint32_t now_ms = 0;
};

std::string Hex(::Window xwindow) {
  std::ostringstream text;
  text << "0x" << std::hex << xwindow;
  return text.str();
}

// A request or question the rules made, and when.
struct Request {
  std::uint32_t at_ms;
  std::string text;
};

// A server that records every request and answers the questions from the
// state the case gives it: the windows' parents, places and properties, the
// root's children, the focus, and whether it answers at all.
class FakeServer final : public Server {
 public:
  struct FakeWindow {
    ::Window parent = kRoot;
    WindowGeometry geometry;
    Point on_root;
    int map_state = IsUnmapped;
    std::map<Atom, std::vector<unsigned long>> lists;
  };

  explicit FakeServer(FakeClock& clock) : clock_(clock) {}

  ::Window Root() const override { return kRoot; }
  bool ShapesWindows() const override { return true; }

  void MapRaised(::Window xwindow) override { Note("map " + Hex(xwindow)); }
  void Withdraw(::Window xwindow) override { Note("withdraw " + Hex(xwindow)); }
  void Raise(::Window xwindow) override { Note("raise " + Hex(xwindow)); }
  void Configure(::Window xwindow, unsigned int mask, const XWindowChanges& changes) override {
    std::ostringstream text;
    text << "configure " << Hex(xwindow) << " " << changes.x << "," << changes.y << " "
         << changes.width << "x" << changes.height;
    if ((mask & CWBorderWidth) != 0) text << " border " << changes.border_width;
    Note(text.str());
  }
  void SetOverrideRedirect(::Window xwindow) override { Note("override-redirect " + Hex(xwindow)); }
  void Reparent(::Window xwindow, ::Window parent, int x, int y) override {
    Note("reparent " + Hex(xwindow) + " to " + Hex(parent) + " at " + std::to_string(x) + "," +
         std::to_string(y));
  }
  void SetInputFocus(::Window xwindow, Time /*time*/) override {
    Note("focus " + Hex(xwindow));
    focus = xwindow;
  }
  void SendToRoot(const XEvent& message) override {
    Note("message " + AtomText(message.xclient.message_type) + " " + Hex(message.xclient.window));
  }
  void SelectInput(::Window /*xwindow*/, long /*mask*/) override {}
  void ChangeProperty(::Window xwindow, Atom property, Atom /*type*/, int /*format*/,
                      const void* /*items*/, int /*count*/) override {
    Note("property " + AtomText(property) + " " + Hex(xwindow));
  }
  void DeleteProperty(::Window xwindow, Atom property) override {
    Note("delete " + AtomText(property) + " " + Hex(xwindow));
  }
  void HideShape(::Window xwindow) override { Note("hide-shape " + Hex(xwindow)); }
  void RevealShape(::Window xwindow) override { Note("reveal-shape " + Hex(xwindow)); }
  void Flush() override {}

  void SetClass(::Window /*xwindow*/, const std::string& /*class_name*/) override {}
  void SetWmHints(::Window /*xwindow*/, const XWMHints& /*hints*/) override {}
  void SetProtocols(::Window /*xwindow*/, const std::vector<Atom>& /*protocols*/) override {}
  void SetNormalHints(::Window xwindow, const XSizeHints& hints) override {
    Note("normal-hints " + Hex(xwindow) + " " + std::to_string(hints.x) + "," +
         std::to_string(hints.y) + " " + std::to_string(hints.width) + "x" +
         std::to_string(hints.height));
  }
  ::Window CreateHiddenWindow() override { return kGroupLeader; }
  void DestroyWindow(::Window /*xwindow*/) override {}

  std::vector<unsigned long> ReadList32(::Window xwindow, Atom property, Atom /*type*/) override {
    Note("read " + AtomText(property) + " " + Hex(xwindow));
    const auto& lists = windows[xwindow].lists;
    const auto list = lists.find(property);
    return list == lists.end() ? std::vector<unsigned long>{} : list->second;
  }
  std::string ReadString(::Window xwindow, Atom property, Atom /*type*/) override {
    Note("read " + AtomText(property) + " " + Hex(xwindow));
    return manager_name;
  }
  std::optional<WindowTree> QueryTree(::Window xwindow) override {
    Note("query-tree " + Hex(xwindow));
    if (xwindow == kRoot) return WindowTree{None, root_children};
    return WindowTree{windows[xwindow].parent, {}};
  }
  std::optional<WindowGeometry> Geometry(::Window xwindow) override {
    Note("geometry " + Hex(xwindow));
    return windows[xwindow].geometry;
  }
  std::optional<XWindowAttributes> Attributes(::Window xwindow) override {
    Note("attributes " + Hex(xwindow));
    XWindowAttributes attributes{};
    attributes.map_state = windows[xwindow].map_state;
    return attributes;
  }
  std::optional<Point> PlaceOnRoot(::Window xwindow) override {
    Note("place-on-root " + Hex(xwindow));
    return windows[xwindow].on_root;
  }
  ::Window FocusWindow() override {
    Note("get-focus");
    return focus;
  }
  std::optional<Time> ProbeTime(::Window xwindow, Atom /*probe*/, int deadline_ms) override {
    if (!answers) {
      Note("probe " + Hex(xwindow) + " unanswered");
      clock_.now_ms += static_cast<std::uint32_t>(deadline_ms);
      return std::nullopt;
    }
    Note("probe " + Hex(xwindow));
    return ++time;
  }

  static std::string AtomText(Atom atom) {
    static const std::map<AtomName, std::string> kNames = {
        {AtomName::kNetActiveWindow, "_NET_ACTIVE_WINDOW"},
        {AtomName::kNetMoveresizeWindow, "_NET_MOVERESIZE_WINDOW"},
        {AtomName::kNetWmUserTime, "_NET_WM_USER_TIME"},
        {AtomName::kNetWmState, "_NET_WM_STATE"},
        {AtomName::kWmState, "WM_STATE"},
        {AtomName::kWmProtocols, "WM_PROTOCOLS"},
        {AtomName::kNetSupported, "_NET_SUPPORTED"},
        {AtomName::kNetSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
        {AtomName::kNetWmName, "_NET_WM_NAME"},
    };
    for (const auto& [name, text] : kNames) {
      if (kAtoms[name] == atom) return text;
    }
    return "atom-" + std::to_string(atom);
  }

  std::vector<Request> requests;
  std::map<::Window, FakeWindow> windows;
  std::vector<::Window> root_children;  // bottom first
  ::Window focus = None;
  std::string manager_name;
  bool answers = true;
  Time time = 1000;

 private:
  void Note(std::string text) { requests.push_back(Request{clock_.now_ms, std::move(text)}); }

  FakeClock& clock_;
};

XEvent Event(int type, ::Window event_window) {
  XEvent event{};
  event.type = type;
  event.xany.window = event_window;
  return event;
}

// The rules on a fake server, with the program's backdrop and main window
// described as the program describes them, and the events a case sends.
class Scene {
 public:
  // `supported`: the EWMH names the manager announces; none for a manager
  // that announces none.
  explicit Scene(const std::vector<AtomName>& supported) : server_(clock_) {
    if (!supported.empty()) {
      server_.windows[kRoot].lists[kAtoms[AtomName::kNetSupportingWmCheck]] = {kCheck};
      server_.windows[kCheck].lists[kAtoms[AtomName::kNetSupportingWmCheck]] = {kCheck};
      std::vector<unsigned long>& names =
          server_.windows[kRoot].lists[kAtoms[AtomName::kNetSupported]];
      for (AtomName name : supported) names.push_back(kAtoms[name]);
    }
    link_.emplace(server_, clock_, kAtoms);
    WindowSpec backdrop;
    backdrop.bounds = kScreen;
    backdrop.focus = WindowFocus::kNever;
    backdrop.placement = WindowPlacement::kMaximized;
    backdrop.taskbar = TaskbarEntry::kHidden;
    link_->Describe(kBackdrop, backdrop, None);
    server_.windows[kBackdrop].lists[kAtoms[AtomName::kNetWmState]] = {
        kAtoms[AtomName::kNetWmStateMaximizedVert], kAtoms[AtomName::kNetWmStateMaximizedHorz]};
    main_.bounds = kMainBounds;
    main_.stacking = WindowStacking::kTopmost;
    link_->Describe(kMain, main_, None);
  }

  FakeServer& Server() { return server_; }
  WindowManagerLink& Link() { return *link_; }

  // The program shows the backdrop and the main window, the main window
  // active.
  void MapBoth() {
    link_->Map(kBackdrop, Activation::kNoActivate);
    link_->Map(kMain, Activation::kActivate);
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
    ShowFramed(kMain, kMainFrame, Point{kMainBounds.left, kMainBounds.top},
               Size{kMainBounds.Width(), kMainBounds.Height()}, 1, 0);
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
  // The root's report that one of its children was restacked.
  static XEvent Restacked(::Window child) {
    XEvent event = Event(ConfigureNotify, kRoot);
    event.xconfigure.window = child;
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

  // Runs what falls due until `at_ms`, as the event loop does, then sets
  // the clock there.
  void RunUntil(std::uint32_t at_ms) {
    // Far more turns than any case needs: a rule that keeps asking to run
    // at once fails the case instead of hanging it.
    constexpr int kMostTurns = 1000;
    for (int turn = 0; turn < kMostTurns && wake_ms_ >= 0 &&
                       clock_.now_ms + static_cast<std::uint32_t>(wake_ms_) <= at_ms;
         ++turn) {
      clock_.now_ms += static_cast<std::uint32_t>(wake_ms_);
      Tick();
    }
    clock_.now_ms = std::max(clock_.now_ms, at_ms);
  }
  void Tick() { wake_ms_ = link_->Tick(); }
  std::uint32_t NowMs() const { return clock_.now_ms; }

 private:
  FakeClock clock_;
  FakeServer server_;
  std::optional<WindowManagerLink> link_;
  WindowSpec main_;
  std::int32_t wake_ms_ = -1;
};

struct Step {
  std::uint32_t at_ms;
  std::function<void(Scene&)> act;
};

struct ManagerCase {
  const char* name;
  std::vector<AtomName> supported;
  std::vector<Step> steps;
  // What the rules ask of the server, in this order, each at its
  // millisecond; other requests may come between.
  std::vector<Request> expected;
  // Requests the rules must never make in the case (from `never_from_ms`,
  // until `never_until_ms`).
  std::vector<std::string> never;
  std::uint32_t never_from_ms = 0;
  std::uint32_t never_until_ms = UINT32_MAX;
};

const std::vector<AtomName> kEwmh = {AtomName::kNetActiveWindow, AtomName::kNetMoveresizeWindow,
                                     AtomName::kNetWmStateMaximizedVert,
                                     AtomName::kNetWmStateMaximizedHorz};

// The program shows both windows at 0; the manager shows them in place at
// 10, and gives the main window the focus.
std::vector<Step> ShownInPlace(std::vector<Step> then) {
  std::vector<Step> steps = {
      {0, [](Scene& scene) { scene.MapBoth(); }},
      {10,
       [](Scene& scene) {
         scene.ShowBothInPlace();
         scene.FocusOn(kMain);
       }},
  };
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

// The program shows both windows at 0; the manager shows the backdrop in
// place at 5 and the main window at 10 centred as a dialog, 150 pixels off,
// and gives it the focus.
std::vector<Step> ShownCentred(std::vector<Step> then) {
  std::vector<Step> steps = {
      {0, [](Scene& scene) { scene.MapBoth(); }},
      {5, [](Scene& scene) { scene.ShowBackdropInPlace(); }},
      {10,
       [](Scene& scene) {
         scene.ShowFramed(kMain, kMainFrame, Point{262, 84},
                          Size{kMainBounds.Width(), kMainBounds.Height()}, 1, 0);
         scene.FocusOn(kMain);
       }},
  };
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

std::string Log(const std::vector<Request>& requests) {
  std::ostringstream text;
  for (const Request& request : requests)
    text << "  " << request.at_ms << " " << request.text << "\n";
  return text.str();
}

const ManagerCase kCases[] = {
    {"raises a clicked window above all: asked to put it back, then learned",
     kEwmh,
     ShownInPlace({
         // A click on the backdrop: the manager raises its frame above the
         // main window's.
         {2000,
          [](Scene& scene) {
            scene.Server().root_children = {kMainFrame, kBackdropFrame};
            scene.Send(Scene::Restacked(kBackdropFrame));
          }},
         // The manager lets go of the withdrawn main window: back on the
         // root, its WM_STATE gone.
         {2310,
          [](Scene& scene) {
            scene.Server().windows[kMain].parent = kRoot;
            scene.Send(Scene::Reparented(kMain, kRoot));
          }},
         // A help window made after that is shown without the manager at
         // once.
         {2400,
          [](Scene& scene) {
            WindowSpec help;
            help.bounds = Rect::FromSize(122, 102, 400, 300);
            help.stacking = WindowStacking::kTopmost;
            scene.Link().Describe(kHelp, help, kMain);
          }},
     }),
     {{2050, "message _NET_ACTIVE_WINDOW 0x21"},
      {2300, "withdraw 0x21"},
      {2310, "override-redirect 0x21"},
      {2310, "configure 0x21 112,84 800x600 border 0"},
      {2310, "map 0x21"},
      {2400, "override-redirect 0x22"}},
     {}},
    {"gives the keys to the backdrop: the main window takes them back at once",
     kEwmh,
     ShownInPlace({
         {2000,
          [](Scene& scene) {
            scene.Send(Scene::FocusedOut(kMain));
            scene.FocusOn(kBackdrop);
          }},
         {2020, [](Scene& scene) { scene.FocusOn(kMain); }},
     }),
     {{2000, "message _NET_ACTIVE_WINDOW 0x21"}},
     {"focus 0x21"}},
    {"still names a window it let go of as active: the keys are taken back",
     kEwmh,
     ShownInPlace({
         // The manager's focus falls to a window of its own, while it goes
         // on naming the main window its active one.
         {2000,
          [](Scene& scene) {
            scene.Server().windows[kRoot].lists[kAtoms[AtomName::kNetActiveWindow]] = {kMain};
            scene.Send(Scene::FocusedOut(kMain));
            scene.FocusOn(kCheck);
          }},
     }),
     {{2100, "message _NET_ACTIVE_WINDOW 0x21"}},
     {}},
    {"keeps its own place: asked back twice, in two ways, then learned",
     kEwmh,
     ShownCentred({}),
     {{5, "hide-shape 0x21"},
      {5, "map 0x21"},
      {110, "configure 0x21 112,84 800x600"},
      {210, "message _NET_MOVERESIZE_WINDOW 0x21"},
      {310, "withdraw 0x21"},
      // The manager never lets go: shown without it all the same, put back
      // on the root by the program, and only then whole.
      {610, "override-redirect 0x21"},
      {610, "reparent 0x21 to 0x1 at 112,84"},
      {610, "reveal-shape 0x21"},
      {610, "map 0x21"}},
     {}},
    {"places a window by rules of its own as it maps it: hidden until put back",
     kEwmh,
     ShownCentred({
         // The manager puts it back when asked.
         {150,
          [](Scene& scene) {
            scene.Server().windows[kMain].on_root = Point{kMainBounds.left, kMainBounds.top};
            scene.Send(Scene::Configured(kMain, Size{kMainBounds.Width(), kMainBounds.Height()}));
          }},
     }),
     {{5, "hide-shape 0x21"},
      {5, "map 0x21"},
      {110, "configure 0x21 112,84 800x600"},
      {250, "reveal-shape 0x21"}},
     // Not whole before it is in place, and never taken from the manager.
     {"reveal-shape 0x21"},
     0,
     250},
    {"titles every window, the backdrop too: the main window is never given to it",
     kEwmh,
     {
         {0, [](Scene& scene) { scene.MapBoth(); }},
         {10, [](Scene& scene) { scene.ShowBackdropInPlace(20); }},
     },
     // Judged once the manager has settled, 50 ms after it shows the
     // backdrop.
     {{0, "map 0x20"},
      {60, "geometry 0x120"},
      {60, "override-redirect 0x21"},
      {60, "configure 0x21 112,84 800x600 border 0"},
      {60, "map 0x21"}},
     {"withdraw 0x21", "hide-shape 0x21"}},
    {"shows the backdrop in a frame it sizes only then: the main window given to it",
     kEwmh,
     {
         {0, [](Scene& scene) { scene.MapBoth(); }},
         {10, [](Scene& scene) { scene.ShowBackdropInPlace(20); }},
         {30,
          [](Scene& scene) {
            scene.Server().windows[kBackdropFrame].geometry = WindowGeometry{-1, -1, 1026, 770, 0};
            scene.Send(Scene::Restacked(kBackdropFrame));
          }},
     },
     {{0, "map 0x20"}, {80, "hide-shape 0x21"}, {80, "map 0x21"}},
     {"override-redirect 0x21", "withdraw 0x21"}},
    {"shows no backdrop: the main window is held back for it for 1 s at most",
     kEwmh,
     {{0, [](Scene& scene) { scene.MapBoth(); }}},
     {{0, "map 0x20"}, {1000, "hide-shape 0x21"}, {1000, "map 0x21"}},
     {}},
    {"frames against the request: a title bar over the main window, learned",
     kEwmh,
     {
         {0, [](Scene& scene) { scene.MapBoth(); }},
         {5, [](Scene& scene) { scene.ShowBackdropInPlace(); }},
         {10,
          [](Scene& scene) {
            scene.ShowFramed(kMain, kMainFrame, Point{kMainBounds.left, kMainBounds.top},
                             Size{kMainBounds.Width(), kMainBounds.Height()}, 1, 20);
            scene.FocusOn(kMain);
          }},
         // The manager lets go: WM_STATE first, while the window is still
         // in its frame, then the window back on the root.
         {80, [](Scene& scene) { scene.Send(Scene::PropertyChanged(kMain, AtomName::kWmState)); }},
         {90, [](Scene& scene) { scene.Send(Scene::Reparented(kMain, kRoot)); }},
     },
     {{60, "geometry 0x121"},
      {60, "withdraw 0x21"},
      {90, "override-redirect 0x21"},
      {90, "map 0x21"}},
     {}},
    {"passes over activations: the program sets the focus itself after 100 ms",
     kEwmh,
     {
         {0, [](Scene& scene) { scene.MapBoth(); }},
         {10, [](Scene& scene) { scene.ShowBothInPlace(); }},
     },
     {{10, "message _NET_ACTIVE_WINDOW 0x21"}, {110, "focus 0x21"}},
     {}},
    {"a monitor removed: the backdrop follows it, the main window keeps its place",
     kEwmh,
     ShownInPlace({
         // The left one of two monitors goes: the program puts the
         // backdrop on the one left, and the manager, maximising it there,
         // moves the main window along.
         {400,
          [](Scene& scene) {
            WindowSpec backdrop;
            backdrop.bounds = Rect::FromSize(0, 0, 800, 600);
            backdrop.focus = WindowFocus::kNever;
            backdrop.placement = WindowPlacement::kMaximized;
            scene.Link().Place(kBackdrop, backdrop);
            scene.Send(Scene::Configured(kBackdrop, Size{800, 576}));
            scene.Server().windows[kMain].on_root = Point{0, 0};
            scene.Send(Scene::Configured(kMain, Size{800, 600}));
          }},
     }),
     {{400, "normal-hints 0x20 0,0 800x600"}, {500, "configure 0x21 112,84 800x600"}},
     {"configure 0x20"}},
    {"the server stalled: no round trip from a timer once it stops answering",
     kEwmh,
     {
         {0, [](Scene& scene) { scene.MapBoth(); }},
         {10,
          [](Scene& scene) {
            scene.ShowBothInPlace();
            scene.FocusOn(kMain);
            scene.Server().answers = false;
          }},
     },
     // The order was to be read at 60, the main window's place looked at
     // at 110: each first asks whether the server answers, which costs the
     // 200 ms the server has to answer.
     {{60, "probe 0x20 unanswered"},
      {260, "probe 0x20 unanswered"},
      {460, "probe 0x21 unanswered"}},
     {"query-tree 0x1", "place-on-root 0x20", "place-on-root 0x21", "geometry 0x121"},
     11},
};

TEST(WindowManagerRules, EachManagerAskedWhatItNeedsWhenItNeedsIt) {
  // Long enough after the last step for every rule to have run out.
  constexpr std::uint32_t kRunOutMs = 3000;
  for (const ManagerCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.supported);
    for (const Step& step : c.steps) {
      scene.RunUntil(step.at_ms);
      step.act(scene);
      scene.Tick();
    }
    scene.RunUntil(scene.NowMs() + kRunOutMs);
    const std::vector<Request>& requests = scene.Server().requests;
    auto next = requests.begin();
    for (const Request& expected : c.expected) {
      next = std::find_if(next, requests.end(), [&expected](const Request& made) {
        return made.at_ms == expected.at_ms && made.text == expected.text;
      });
      if (next == requests.end()) {
        // The case's later requests are looked for no further; the other
        // cases still run.
        ADD_FAILURE() << "no \"" << expected.text << "\" at " << expected.at_ms
                      << " ms, in order; the rules asked:\n"
                      << Log(requests);
        break;
      }
      ++next;
    }
    for (const std::string& never : c.never) {
      for (const Request& made : requests) {
        EXPECT_FALSE(made.at_ms >= c.never_from_ms && made.at_ms < c.never_until_ms &&
                     made.text.rfind(never, 0) == 0)
            << "\"" << made.text << "\" at " << made.at_ms << " ms; the rules asked:\n"
            << Log(requests);
      }
    }
  }
}

}  // namespace
}  // namespace abc::x11::wm

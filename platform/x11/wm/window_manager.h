// What the program tells the window manager, and how it asks it for things:
// the front the backend talks to, over the rules kept beside it in this
// folder (README, Architecture, lists them).
//
// The rules come from the ICCCM and the EWMH, and from how managers that
// people use really behave: stacking ones (openbox, xfwm4, metacity and its
// descendants, kwin, fluxbox, icewm), tiling ones (i3, awesome, sway through
// Xwayland), compositors running X clients through Xwayland, and no manager
// at all. Nothing here may wait on the manager without a deadline: a manager
// that is starting, busy or gone must never stop the program.
//
// Adding a rule:
// 1. Write it as a Rule (rule.h), in a file of its own: the steps of the
//    program's windows it acts on (made, shown, withdrawn, forgotten), the
//    server's events it hears (Hears, Observe), its timed work (Tick) and
//    when that is next due (Wake). It keeps what it knows of each window
//    itself; a fact the server's events tell of a window, or one that other
//    rules read, goes in ManagedWindow. Requests and questions go through
//    the Server (server.h), never to Xlib, and timings in timings.h.
// 2. Add one entry to the list in the link's constructor
//    (window_manager.cpp), where it is to run among the others; it is
//    handed the Context and, if it needs one, a question answered by a rule
//    before it (questions.h; a new question is declared there).
// 3. Add its unit cases (tests/unit/x11_window_manager_test.cpp, a case a
//    manager's behaviour, on the made-up server and clock).
// What it learns of the manager, a ManagerTrait (traits.h), it records with
// Manager::Learn; the rules ask the Manager for traits, never for names.
// A rule never waits: work for later waits on a Deadline (deadline.h), done
// in its Tick once due. A question to the server from a Tick is asked only
// after ServerTime::WaitForProbe, so that a stalled server costs one short
// wait.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/x11/common/atoms.h"
#include "platform/x11/common/monotonic_clock.h"
#include "platform/x11/wm/clock.h"
#include "platform/x11/wm/context.h"
#include "platform/x11/wm/hints.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/manager.h"
#include "platform/x11/wm/questions.h"
#include "platform/x11/wm/rule.h"
#include "platform/x11/wm/server.h"
#include "platform/x11/wm/server_time.h"

namespace abc::x11::wm {

class Focus;
class Placement;

class WindowManagerLink final : private RuleShows {
 public:
  // The program's link, on its connection. `clock` must outlive the link.
  // `heard_root_events`: the root's events the rest of the program selected
  // on the connection, which the rules' own selection keeps.
  WindowManagerLink(Display* display, const MonotonicClock& clock, long heard_root_events);
  // A link that asks `server` and reads `clock` (the unit tests'), with
  // `atoms` for the server's atoms. Both must outlive the link.
  WindowManagerLink(Server& server, const Clock& clock, const Atoms& atoms);
  WindowManagerLink(const WindowManagerLink&) = delete;
  WindowManagerLink& operator=(const WindowManagerLink&) = delete;

  // Gives a new, unmapped window the properties the program asks for it.
  // `owner` is the X window of the window's owner (None for none).
  void Describe(::Window xwindow, const WindowSpec& spec, ::Window owner);
  // Gives the window a new place and size: moves it there, through the
  // manager where the manager holds it, and tells the manager for the next
  // time it maps the window.
  void Place(::Window xwindow, const WindowSpec& spec);
  void Forget(::Window xwindow);

  // Asks for the window to be shown and returns at once. With kActivate the
  // window asks for the focus as soon as the server shows it; with
  // kNoActivate it asks not to be given it.
  void Map(::Window xwindow, Activation activation);
  // The window is being hidden by the program.
  void Withdrawn(::Window xwindow);
  // Makes the window the active one: brought to the front with the keyboard
  // focus. Does nothing for a window that never takes the focus.
  void Activate(::Window xwindow);

  // Every event the X server sends the program passes here, once, in the
  // server's order (see event_pump.h).
  void Observe(const XEvent& event);
  // The rules' work that waits for its time: map requests a manager dropped
  // are made again, places and the stacking order looked at, windows the
  // manager did not let go of in time shown without it, and a focus that
  // fell to nobody taken back. Returns the milliseconds until the earliest
  // deadline of any rule (negative: nothing pending).
  std::int32_t Tick();

  // The atoms the rules interned, for the backend's own use.
  const Atoms& KnownAtoms() const { return atoms_; }

 private:
  // Over `server` and `clock`, or the link's own where they are null.
  WindowManagerLink(std::unique_ptr<Server> own_server, std::unique_ptr<Clock> own_clock,
                    Server* server, const Clock* clock, const Atoms& atoms, long heard_root_events);

  // Makes a rule of kind R from `arguments` and puts it last in the list.
  template <typename R, typename... Arguments>
  R& Add(Arguments&&... arguments) {
    auto rule = std::make_unique<R>(std::forward<Arguments>(arguments)...);
    R& made = *rule;
    rules_.push_back(std::move(rule));
    return made;
  }
  // The window is being shown, by the program or by the rules.
  void Show(::Window xwindow, By by, Activation activation);
  void WithdrawFromManager(::Window xwindow) override;
  void ShowAgain(::Window xwindow) override;

  // The program's own server and clock, for the link on its connection.
  std::unique_ptr<Server> own_server_;
  std::unique_ptr<Clock> own_clock_;
  Server& server_;
  const Clock& clock_;
  const Atoms atoms_;
  // What every rule reads: the manager that runs, the program's windows and
  // the server's time, each following the server's events before the rules.
  Manager manager_;
  ManagedWindows windows_;
  ServerTime time_;
  const Context context_;
  WindowHints hints_;
  // The rules, in the order every step runs them.
  std::vector<std::unique_ptr<Rule>> rules_;
  // The rules that activate and move windows at the program's request.
  Focus* focus_ = nullptr;
  Placement* placement_ = nullptr;
};

}  // namespace abc::x11::wm

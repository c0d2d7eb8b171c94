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
// - What to observe: the events that tell of it reach the rule through its
//   Observe, which WindowManagerLink::Observe calls in the server's order;
//   the requests the rule makes and the questions it asks go through the
//   Server (server.h), never to Xlib, so that the rule runs in the unit
//   tests (tests/unit/x11_window_manager_test.cpp, a case a manager).
// - Where to learn: a rule keeps what it knows of each window itself
//   (ManagedWindow holds only what several rules read). What it learns of
//   the manager, a ManagerTrait (traits.h), it records through
//   Unmanaged::Learn, which also acts on it; the rules ask the Manager for
//   traits, never for names.
// - Where the consequence is applied: a rule never waits; work for later
//   waits on a Deadline (deadline.h) of the rule's, done in its Tick once
//   due and shown to the next wake in its Wake. A question from a timer is
//   asked only after ServerTime::Answers, so that a stalled server costs a
//   short wait. A rule that changes what another does calls it (as
//   Placement tells Unmanaged of a place the manager keeps).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "platform/backend.h"
#include "platform/x11/common/atoms.h"
#include "platform/x11/common/monotonic_clock.h"
#include "platform/x11/wm/clock.h"
#include "platform/x11/wm/context.h"
#include "platform/x11/wm/focus.h"
#include "platform/x11/wm/hints.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/manager.h"
#include "platform/x11/wm/placement.h"
#include "platform/x11/wm/server.h"
#include "platform/x11/wm/server_time.h"
#include "platform/x11/wm/stacking.h"
#include "platform/x11/wm/unmanaged.h"

namespace abc::x11::wm {

// Whether `event` is one that the root reports of a change of one of its
// children (a window shown, hidden, moved, restacked, reparented, made or
// destroyed), which only the root's SubstructureNotifyMask brings.
bool ReportsRootChild(const XEvent& event, ::Window root);

class WindowManagerLink {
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
  // Tells the manager the window's place and size, for the next time it maps
  // the window.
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
  // Work that waits for its time: map requests a manager dropped are made
  // again, places and the stacking order looked at, windows the manager
  // did not let go of in time shown without it, and a focus that fell to
  // nobody taken back. Returns the milliseconds until the earliest deadline
  // of any rule (negative: nothing pending).
  std::int32_t Tick();

  // The atoms the rules interned, for the backend's own use.
  const Atoms& KnownAtoms() const { return atoms_; }

 private:
  // Over `server` and `clock`, or the link's own where they are null.
  WindowManagerLink(std::unique_ptr<Server> own_server, std::unique_ptr<Clock> own_clock,
                    Server* server, const Clock* clock, const Atoms& atoms, long heard_root_events);
  // Answers the manager's ping; true when `event` was one.
  bool AnswerPing(const XEvent& event);

  // The program's own server and clock, for the link on its connection.
  std::unique_ptr<Server> own_server_;
  std::unique_ptr<Clock> own_clock_;
  Server& server_;
  const Clock& clock_;
  const Atoms atoms_;
  Manager manager_;
  ManagedWindows windows_;
  ServerTime time_;
  const Context context_;
  WindowHints hints_;
  Focus focus_;
  // Placement tells Unmanaged of a place the manager keeps, and Unmanaged
  // has Placement map the windows it shows: each holds the other.
  Placement placement_;
  Unmanaged unmanaged_;
  Stacking stacking_;
};

}  // namespace abc::x11::wm

// What the program tells the window manager, and how it asks it for things:
// the front the backend talks to, over the rules kept beside it in this
// folder, an idea a file:
//   manager          which manager runs, read once for each manager
//   traits           what sets some managers apart, a row a manager
//   hints            the properties that make each window what it is
//   placement        mapping without waiting, places and sizes corrected
//   stacking         the windows that stay on top kept in front, without
//                    the manager where it will not keep them there
//   focus            activation and keeping the keyboard focus
//   server_time      the server's time that focus requests carry
//   managed_window   what the rules know of each window
//   property_list    reading the list properties the rules look at
//
// The rules come from the ICCCM and the EWMH, and from how managers that
// people use really behave: stacking ones (openbox, xfwm4, metacity and its
// descendants, kwin, fluxbox, icewm), tiling ones (i3, awesome, sway through
// Xwayland), compositors running X clients through Xwayland, and no manager
// at all. Nothing here may wait on the manager without a deadline: a manager
// that is starting, busy or gone must never stop the program.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/backend.h"
#include "platform/x11/common/atoms.h"
#include "platform/x11/common/monotonic_clock.h"
#include "platform/x11/wm/context.h"
#include "platform/x11/wm/focus.h"
#include "platform/x11/wm/hints.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/manager.h"
#include "platform/x11/wm/placement.h"
#include "platform/x11/wm/server_time.h"
#include "platform/x11/wm/stacking.h"

namespace abc::x11::wm {

// Whether `event` is one that the root reports of a change of one of its
// children (a window shown, hidden, moved, restacked, reparented, made or
// destroyed), which only the root's SubstructureNotifyMask brings.
bool ReportsRootChild(const XEvent& event, ::Window root);

class WindowManagerLink {
 public:
  // `clock` must outlive the link.
  WindowManagerLink(Display* display, const MonotonicClock& clock);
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
  // again, places and the stacking order looked at, and a focus that fell to
  // nobody is taken back. Returns the milliseconds until it wants to run
  // again (negative: nothing pending).
  std::int32_t Tick();

  // The atoms the rules interned, for the backend's own use.
  const Atoms& KnownAtoms() const { return atoms_; }

 private:
  // Answers the manager's ping; true when `event` was one.
  bool AnswerPing(const XEvent& event);

  const MonotonicClock& clock_;
  const Atoms atoms_;
  Manager manager_;
  ManagedWindows windows_;
  ServerTime time_;
  const Context context_;
  WindowHints hints_;
  Focus focus_;
  Placement placement_;
  Stacking stacking_;
};

}  // namespace abc::x11::wm

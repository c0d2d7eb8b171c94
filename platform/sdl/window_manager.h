// What the program tells the window manager, and how it asks it for things,
// in one place: the properties that make each window what it is (type,
// state, size and position hints, decorations, focus model, owner), mapping
// a window without waiting for the manager, activation and focus requests
// with real server timestamps.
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
#include <map>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/atoms.h"
#include "platform/sdl/monotonic_clock.h"

namespace abc::sdl {

class WindowManagerLink {
 public:
  // `clock` must outlive the link.
  WindowManagerLink(Display* display, const MonotonicClock& clock);
  WindowManagerLink(const WindowManagerLink&) = delete;
  WindowManagerLink& operator=(const WindowManagerLink&) = delete;

  // Gives a new, unmapped window the properties its spec asks for. `owner` is
  // the X window of the window's owner (None for none).
  void Describe(::Window xwindow, const WindowSpec& spec, ::Window owner);
  // Tells the manager the window's place and size, for the next time it maps
  // the window. Managers read the position from the size hints when they
  // place a window, not only from the window's geometry.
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

  // Every event the X connection delivers passes through here, in order.
  void Observe(const XEvent& event);
  // Work that waits for its time: map requests a manager dropped are made
  // again, and a focus that fell to nobody is taken back. Returns the
  // milliseconds until it wants to run again (negative: nothing pending).
  std::int32_t Tick();

 private:
  struct Record {
    WindowFocus focus = WindowFocus::kAccepts;
    WindowPlacement placement = WindowPlacement::kNormal;
    WindowStacking stacking = WindowStacking::kNormal;
    Rect bounds;  // where the program puts the window
    // Until when, after the window was first shown, a move by the manager
    // is corrected (see CorrectPlace), and whether it was already.
    std::uint32_t place_watch_until_ms = 0;
    bool place_corrected = false;
    bool map_requested = false;  // mapped by the program, not yet shown
    std::uint32_t map_request_ms = 0;
    bool activate_when_shown = false;
    bool mapped = false;
    // Shown without the manager (override-redirect): the program places,
    // stacks and focuses the window itself (see Describe).
    bool unmanaged = false;
  };

  enum class Manager : std::uint8_t { kNone, kPlain, kEwmh };

  Record* Find(::Window xwindow);
  Manager CurrentManager();
  // True under a manager that centres every floating window whatever its
  // position hints say, and raises a clicked one above all others, with no
  // layer for windows that stay on top: wlroots' X window manager, which
  // sway and other wlroots compositors run their X clients under.
  bool ManagerCentresAndRaisesFloating();
  bool Viewable(::Window xwindow);
  // A timestamp from the server itself: the time of a property change the
  // program makes and waits for, with a deadline. Returns the last time seen
  // when the server does not answer in time.
  Time FetchServerTime(::Window xwindow);
  // Keeps the time carried by an event when it is the newest seen.
  void NoteTime(Time time);
  Time KnownOrFetchedTime(::Window xwindow);
  void SetUserTime(::Window xwindow, Time time);
  void RequestActivation(::Window xwindow, Time time);
  void FocusDirectly(::Window xwindow, Time time);
  void KeepFocus();
  void CorrectPlace(::Window xwindow, Record& record);
  bool IsMaximizedByManager(::Window xwindow);
  void KeepTopmostAbove();
  std::uint32_t NowMs() const { return clock_.NowMs32(); }
  void CheckFocusIn(std::uint32_t delay_ms);

  Display* display_;
  const MonotonicClock& clock_;
  ::Window root_;
  const Atoms atoms_;
  // The current EWMH manager's own window (_NET_SUPPORTING_WM_CHECK) and
  // what it says it supports (_NET_SUPPORTED), as CurrentManager last read
  // them; None and empty without one.
  ::Window manager_check_ = None;
  std::vector<Atom> supported_;
  std::map<::Window, Record> windows_;
  // The newest server time carried by any event, and by the newest key or
  // button event (the user's own last action).
  Time last_event_time_ = CurrentTime;
  Time last_user_time_ = CurrentTime;
  // The window of the program that should hold the focus: the one last
  // activated, or last given the focus.
  ::Window focus_owner_ = None;
  // When the focus is to be looked at next (see KeepFocus), if at all.
  bool focus_check_pending_ = false;
  // Whether the last attempt to take the focus back went through the manager.
  bool focus_retake_asked_ = false;
  int focus_checks_left_ = 0;
  std::uint32_t focus_check_ms_ = 0;
};

}  // namespace abc::sdl

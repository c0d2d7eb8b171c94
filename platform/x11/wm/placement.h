// Where the program's windows are: mapping a window without waiting for the
// manager (a request a starting manager drops is made again), putting back a
// window the manager placed, moved or sized otherwise by rules of its own,
// whenever it does (CorrectPlace), and moving a window the program gives a
// new place (MoveTo). How they are stacked is Stacking's.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>

#include "platform/x11/wm/context.h"
#include "platform/x11/wm/deadline.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/questions.h"
#include "platform/x11/wm/rule.h"

namespace abc::x11::wm {

class Placement final : public Rule {
 public:
  // Every argument must outlive this; `frames` tells whether what the
  // manager framed the program's earlier windows with is known.
  Placement(const Context& context, const FramesKnown& frames);
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  // Asks for the window to be shown and returns at once; a window that stays
  // on top may be held back for a moment (see Map in placement.cpp).
  void Shown(::Window xwindow, ManagedWindow& window, By by, Activation activation) override;
  void Withdrawn(::Window xwindow, ManagedWindow& window, By by) override;
  void Forget(::Window xwindow) override;
  void Observe(const XEvent& event) override;
  // Moves the window to the place its record now holds, which the program
  // has just given it (see MoveTo in placement.cpp).
  void MoveTo(::Window xwindow, const ManagedWindow& window);
  // Repeats the map requests that were not answered in time, looks at the
  // places that are due to be looked at, and maps the windows held back
  // once what held them is known.
  void Tick(std::uint32_t now_ms) override;
  void Wake(NextWake& wake) const override;

 private:
  // What placement keeps of each window.
  struct WindowPlace {
    // Mapped by the program and not yet shown: the request is made again
    // then.
    Deadline map_retry;
    // Until when, after the window was first shown, it is kept hidden in
    // place at the most (see MapNow); looked at for a wake only while it is.
    Deadline reveal_by;
    // When the place is to be looked at next, if at all.
    Deadline look;
    // How many times the manager was asked to put the window back since it
    // last moved it, and whether it kept its own place or size when asked
    // as far as it can be.
    int manager_requests = 0;
    bool refused = false;
    // Whether the window has been seen in its place since it was shown, and
    // how many times the manager moved it after it had been (see
    // CorrectPlace).
    bool seen_in_place = false;
    int late_moves = 0;
    // How many times the program put back a window shown without the
    // manager, which a manager letting go of it moved (KeepUnmanagedPlace).
    int own_replaces = 0;
    // The X border the server last reported for the window.
    int border_width = 0;
    // Mapped by the program but held back until what the manager framed
    // the earlier windows with is known, at most until this comes (see
    // Map); ManagedWindow::held says so to the other rules.
    Deadline hold_ends;
    // Shown by the manager with an empty shape until its place has been
    // seen right (see MapNow).
    bool hidden_in_place = false;
  };

  std::uint32_t NowMs() const { return context_.NowMs(); }
  void Map(::Window xwindow, ManagedWindow& window);
  void MapNow(::Window xwindow, ManagedWindow& window, WindowPlace& place);
  // Gives a window hidden in place its whole shape back.
  void Reveal(::Window xwindow, WindowPlace& place);
  // Has the window's place looked at `delay_ms` from now, while it is
  // watched.
  void LookAtPlace(const ManagedWindow& record, WindowPlace& place, std::uint32_t delay_ms);
  void CorrectPlace(::Window xwindow, ManagedWindow& record, WindowPlace& place);
  // The manager keeps a place of its own for the window: it is no longer
  // asked to put it back, and one that stays on top tells a trait of the
  // manager's.
  void KeepsItsOwnPlace(const ManagedWindow& record, WindowPlace& place);
  void AskToMoveResize(::Window xwindow, const ManagedWindow& record);
  void KeepUnmanagedPlace(const XConfigureEvent& configure, const ManagedWindow& record,
                          WindowPlace& place);
  bool IsMaximizedByManager(::Window xwindow);
  // What the manager is asked to do with a window's maximised state
  // (_NET_WM_STATE's actions).
  enum class StateAction : std::uint8_t { kRemove = 0, kAdd = 1 };
  void AskMaximized(::Window xwindow, StateAction action);

  const Context& context_;
  const FramesKnown& frames_;
  std::map<::Window, WindowPlace> places_;
};

}  // namespace abc::x11::wm

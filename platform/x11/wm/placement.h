// Where the program's windows are: mapping a window without waiting for the
// manager (a request a starting manager drops is made again), and putting
// back a window the manager placed or sized otherwise by rules of its own
// (CorrectPlace). How they are stacked is Stacking's.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/x11/common/atoms.h"
#include "platform/x11/common/monotonic_clock.h"
#include "platform/x11/wm/context.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/manager.h"
#include "platform/x11/wm/server_time.h"

namespace abc::x11::wm {

class Placement {
 public:
  // `context` must outlive this.
  explicit Placement(const Context& context);
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  // Asks for the window to be shown and returns at once; a window that stays
  // on top may be held back for a moment (see Map in placement.cpp).
  void Map(::Window xwindow, ManagedWindow& window);
  // The window is being hidden by the program.
  void Withdrawn(::Window xwindow);
  // Puts a window shown without the manager where the program puts it, at
  // its size, without the border a manager may have given it.
  void PlaceUnmanaged(::Window xwindow, const ManagedWindow& record);

  void Observe(const XEvent& event);
  // Repeats the map requests that were not answered in time, and looks at
  // the places that are due to be looked at. Returns the milliseconds until
  // the next is due (negative: none pending).
  std::int32_t Tick(std::uint32_t now_ms);

 private:
  std::uint32_t NowMs() const { return context_.clock.NowMs32(); }
  void MapNow(::Window xwindow, ManagedWindow& window);
  // Whether the window is where and how the program puts it.
  bool InPlace(::Window xwindow, const ManagedWindow& record);
  // Gives a window hidden in place its whole shape back.
  void Reveal(::Window xwindow, ManagedWindow& record);
  // Whether a window the program showed before `window` is not yet shown,
  // or its frame not yet looked at (see Stacking).
  bool EarlierWindowUnsettled(const ManagedWindow& window);
  // Has the window's place looked at `delay_ms` from now, while it is
  // watched.
  void LookAtPlace(ManagedWindow& record, std::uint32_t delay_ms);
  void CorrectPlace(::Window xwindow, ManagedWindow& record);
  void AskToMoveResize(::Window xwindow, const ManagedWindow& record);
  void KeepUnmanagedPlace(const XConfigureEvent& configure, ManagedWindow& record);
  bool IsMaximizedByManager(::Window xwindow);

  const Context& context_;
  // Whether the server can give a window a shape (the Shape extension).
  bool shapes_ = false;
};

}  // namespace abc::x11::wm

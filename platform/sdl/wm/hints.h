// The properties that make each window what it is for the window manager:
// its type, state, size and position hints, decorations, focus model and
// owner, all set before the window is first shown, so that managers place
// and treat it right away.
#pragma once

#include <X11/Xlib.h>

#include "platform/backend.h"
#include "platform/sdl/atoms.h"
#include "platform/sdl/wm/managed_window.h"
#include "platform/sdl/wm/manager.h"

namespace abc::sdl::wm {

class WindowHints {
 public:
  // Every argument must outlive this.
  WindowHints(Display* display, const Atoms& atoms, Manager& manager, ManagedWindows& windows);

  // Gives a new, unmapped window the properties the program asks for it, and
  // starts its record. `owner` is the X window of the window's owner (None
  // for none).
  void Describe(::Window xwindow, const WindowSpec& spec, ::Window owner);
  // Tells the manager the window's place and size, for the next time it maps
  // the window. Managers read the position from the size hints when they
  // place a window, not only from the window's geometry.
  void Place(::Window xwindow, const WindowSpec& spec);

 private:
  Display* display_;
  const Atoms& atoms_;
  Manager& manager_;
  ManagedWindows& windows_;
};

}  // namespace abc::sdl::wm

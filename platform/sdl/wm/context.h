// What every window-manager rule works with: the connection and its root
// window, the atoms and the clock, and the state the rules share: the
// manager that runs, the program's windows, the server's time.
#pragma once

#include <X11/Xlib.h>

#include "platform/sdl/atoms.h"
#include "platform/sdl/monotonic_clock.h"
#include "platform/sdl/wm/managed_window.h"
#include "platform/sdl/wm/manager.h"
#include "platform/sdl/wm/server_time.h"

namespace abc::sdl::wm {

struct Context {
  Display* display;
  ::Window root;
  const Atoms& atoms;
  const MonotonicClock& clock;
  Manager& manager;
  ManagedWindows& windows;
  ServerTime& time;
};

}  // namespace abc::sdl::wm

// What every window-manager rule works with: the connection and its root
// window, the atoms and the clock, and the state the rules share: the
// manager that runs, the program's windows, the server's time.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/common/atoms.h"
#include "platform/x11/common/monotonic_clock.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/manager.h"
#include "platform/x11/wm/server_time.h"

namespace abc::x11::wm {

struct Context {
  Display* display;
  ::Window root;
  const Atoms& atoms;
  const MonotonicClock& clock;
  Manager& manager;
  ManagedWindows& windows;
  ServerTime& time;
};

}  // namespace abc::x11::wm

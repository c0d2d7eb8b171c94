// What every window-manager rule works with: the server it asks (server.h)
// and its root window, the atoms and the clock, and the state the rules
// share: the manager that runs, the program's windows, the server's time.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/clock.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/manager.h"
#include "platform/x11/wm/server.h"
#include "platform/x11/wm/server_time.h"

namespace abc::x11::wm {

struct Context {
  Server& server;
  ::Window root;
  const Atoms& atoms;
  const Clock& clock;
  Manager& manager;
  ManagedWindows& windows;
  ServerTime& time;

  std::uint32_t NowMs() const { return clock.NowMs32(); }
};

}  // namespace abc::x11::wm

// The properties that make each window what it is for the window manager:
// its title, class, icon, type, state, size and position hints,
// decorations, focus model and protocols, owner and group, all set before
// the window is first shown, so that managers place and treat it right away.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/backend.h"
#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/managed_window.h"
#include "platform/x11/wm/manager.h"
#include "platform/x11/wm/server.h"

namespace abc::x11::wm {

class WindowHints {
 public:
  // Every argument must outlive this.
  WindowHints(Server& server, const Atoms& atoms, Manager& manager, ManagedWindows& windows);
  ~WindowHints();
  WindowHints(const WindowHints&) = delete;
  WindowHints& operator=(const WindowHints&) = delete;

  // Gives a new, unmapped window the properties the program asks for it, and
  // starts its record. `owner` is the X window of the window's owner (None
  // for none).
  void Describe(::Window xwindow, const WindowSpec& spec, ::Window owner);
  // Tells the manager the window's place and size, for the next time it maps
  // the window. Managers read the position from the size hints when they
  // place a window, not only from the window's geometry.
  void Place(::Window xwindow, const WindowSpec& spec);

 private:
  // The window that stands for the program as a whole in every window's
  // group hint, made with the first window described.
  ::Window GroupLeader(const WindowSpec& spec);
  // The icon that desktops show for the window (_NET_WM_ICON).
  void SetIcon(::Window xwindow, const Icon& icon);

  Server& server_;
  const Atoms& atoms_;
  Manager& manager_;
  ManagedWindows& windows_;
  ::Window group_leader_ = None;
};

}  // namespace abc::x11::wm

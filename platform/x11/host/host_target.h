// The host's window as the program finds it before it draws anything: a
// window of the display's default screen, in a visual the program draws in.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/host_window.h"
#include "platform/pixel_format.h"

namespace abc::x11 {

struct HostTarget {
  ::Window window = None;
  Visual* visual = nullptr;
  int depth = 0;
  Size size;
  const PixelFormat* format = nullptr;
};

// The X id of `host`'s window (kRoot or kId), which may name nothing.
::Window HostWindowId(Display* display, const HostWindow& host);

// Finds `host` (kRoot: the default screen's root; kId: the window of that
// id). When it is no window, a window of another screen, or one whose
// pixels the program cannot draw, returns nothing and fills `error` with
// one sentence that names the window.
std::optional<HostTarget> FindHostTarget(Display* display, const HostWindow& host,
                                         std::string& error);

}  // namespace abc::x11

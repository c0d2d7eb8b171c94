// A window's title, and what names the program that owns it: what every
// window of the program carries, the error box's included.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/x11/common/atoms.h"
#include "platform/x11/wm/server.h"

namespace abc::x11::wm {

// Sets the title in the EWMH's and the ICCCM's forms (_NET_WM_NAME, WM_NAME,
// WM_ICON_NAME), the machine the program runs on (WM_CLIENT_MACHINE) and
// its process id (_NET_WM_PID), all without a question to the server.
void SetTitle(Server& server, const Atoms& atoms, ::Window xwindow, const std::string& caption);

}  // namespace abc::x11::wm

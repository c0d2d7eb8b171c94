// Where a window lies among the server's windows, as far as the rules need
// to know: the root's child that holds it (a frame of the manager's, or the
// window itself), and whether it belongs to a client of the manager's, that
// is, to a window some program asked the manager to show, or is one of the
// manager's own.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/wm/context.h"

namespace abc::x11::wm {

// The root's child that holds `xwindow` (itself, if it is one).
::Window TopLevelOf(const Context& context, ::Window xwindow);

// Whether `xwindow` belongs to a client of the manager's: it, a window that
// holds it, or a window inside the root's child that holds it carries
// WM_STATE, which the manager puts on every window it manages (ICCCM
// 4.1.3.1). A program's window with the focus in a child of its own, and a
// manager's frame that holds a client, belong to that client; a window the
// manager made for itself belongs to none.
bool BelongsToClient(const Context& context, ::Window xwindow);

}  // namespace abc::x11::wm

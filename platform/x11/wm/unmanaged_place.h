// A window shown without the manager (override-redirect) put where the
// program puts it: Handover, as it shows the window so, and Placement, when
// a manager letting go of it moved it, ask the server for this.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/wm/context.h"
#include "platform/x11/wm/managed_window.h"

namespace abc::x11::wm {

// Puts the window where the program puts it, at its size, without the
// border a manager may have given it.
void PlaceUnmanaged(const Context& context, ::Window xwindow, const ManagedWindow& record);

}  // namespace abc::x11::wm

#include "platform/x11/wm/rule.h"

namespace abc::x11::wm {

bool ReportsRootChild(const XEvent& event, ::Window root) {
  switch (event.type) {
    case CreateNotify:
    case DestroyNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
    case ConfigureNotify:
    case GravityNotify:
    case CirculateNotify:
      // Each of these names the window it reports on, and the one it is
      // about, in the same places.
      return event.xany.window == root && event.xmap.window != root;
    default:
      return false;
  }
}

}  // namespace abc::x11::wm

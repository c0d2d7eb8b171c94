#include "platform/x11/wm/managed_window.h"

namespace abc::x11::wm {

void ManagedWindows::Observe(const XEvent& event) {
  switch (event.type) {
    case MapNotify:
      if (ManagedWindow* record = Find(event.xmap.window)) {
        record->mapped = true;
        record->known_viewable = record->unmanaged;
      }
      break;
    case UnmapNotify:
      if (ManagedWindow* record = Find(event.xunmap.window)) record->MarkNotShown();
      break;
    case ReparentNotify:
      // Into a frame the manager may not show yet.
      if (ManagedWindow* record = Find(event.xreparent.window)) record->known_viewable = false;
      break;
    case ConfigureNotify:
      if (ManagedWindow* record = Find(event.xconfigure.window)) {
        record->size = Size{event.xconfigure.width, event.xconfigure.height};
      }
      break;
    case Expose:
      // An exposed window is mapped. This also tells of a map whose
      // MapNotify the program did not see.
      if (ManagedWindow* record = Find(event.xexpose.window)) {
        record->mapped = true;
        record->known_viewable = true;
      }
      break;
    default:
      break;
  }
}

}  // namespace abc::x11::wm

/*
 * Sends a window's recorded bounds to the server as one configure request, so place, size and
 * border change together.
 */
#include "platform/x11/wm/unmanaged_place.h"

#include <algorithm>

namespace abc::x11::wm {

void PlaceUnmanaged(const Context& context, ::Window xwindow, const ManagedWindow& record) {
  XWindowChanges changes{};
  changes.x = record.bounds.left;
  changes.y = record.bounds.top;
  // X answers a zero width or height with BadValue, so a side of 0 is sent as 1.
  changes.width = std::max(record.bounds.Width(), 1);
  changes.height = std::max(record.bounds.Height(), 1);
  changes.border_width = 0;
  context.server.Configure(xwindow, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, changes);
}

}  // namespace abc::x11::wm

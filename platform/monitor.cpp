/*
 * Picks one monitor area from a display layout and places a window size inside an area.
 */
#include "platform/monitor.h"

#include <algorithm>

namespace abc {

Rect PrimaryMonitorOf(const DisplayLayout& layout) {
  const Monitor* first = nullptr;
  for (const Monitor& monitor : layout.monitors) {
    if (monitor.area.Empty()) continue;
    if (monitor.role == MonitorRole::kPrimary) return monitor.area;
    if (first == nullptr) first = &monitor;
  }
  if (first != nullptr) return first->area;
  return Rect{0, 0, layout.screen.width, layout.screen.height};
}

Rect CentredOn(const Rect& area, Size size) {
  // A negative margin is raised to 0: width 1000 on an area 800 wide gives -100, so left stays
  // area.left.
  return Rect::FromSize(area.left + std::max((area.Width() - size.width) / 2, 0),
                        area.top + std::max((area.Height() - size.height) / 2, 0), size.width,
                        size.height);
}

}  // namespace abc

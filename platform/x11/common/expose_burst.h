// A burst of Expose events gathered into one area to show again. The server
// sends the parts of a window to repaint as a burst of events, each saying
// how many more follow for the same window; the burst is shown again once,
// as the rectangle that bounds its parts, when its last event has come, so
// that it costs one repaint and one send instead of one for each part.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <utility>

#include "platform/geometry.h"

namespace abc::x11 {

class ExposeBurst {
 public:
  // Adds the event's part. Returns the burst's whole area once this was its
  // last event, nothing while more are to come.
  std::optional<Rect> Add(const XExposeEvent& expose) {
    area_ = area_.Union(Rect::FromSize(expose.x, expose.y, expose.width, expose.height));
    if (expose.count > 0) return std::nullopt;
    return std::exchange(area_, Rect{});
  }

 private:
  Rect area_;
};

}  // namespace abc::x11

// Waiting, with a deadline, for an event from the X server that tells the
// program something: that the server has read a window's shared pixels, or
// the server's time of a property change.
//
// The wait never lasts past its deadline, so that a stalled server costs a
// late answer, never a stopped program. It takes nothing out of Xlib's
// queue: the event it looked for stays there among the others, and reaches
// the rest of the program in the server's order through the event pump
// (event_pump.h), like every other event.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <optional>

namespace abc::x11 {

// Whether `event` is the one waited for; `context` is the caller's.
using XEventTest = bool (*)(const XEvent& event, const void* context);

// Waits until Xlib's queue holds an event that `test` accepts, reading
// whatever the server sends meanwhile, or until `deadline`. Returns a copy
// of the first such event, or nothing once the deadline has passed.
std::optional<XEvent> WaitForXEvent(Display* display, XEventTest test, const void* context,
                                    std::chrono::steady_clock::time_point deadline);

// The same with any callable `test(const XEvent&) -> bool`.
template <typename Test>
std::optional<XEvent> WaitForXEvent(Display* display, const Test& test,
                                    std::chrono::steady_clock::time_point deadline) {
  return WaitForXEvent(
      display,
      [](const XEvent& event, const void* context) {
        return (*static_cast<const Test*>(context))(event);
      },
      &test, deadline);
}

}  // namespace abc::x11

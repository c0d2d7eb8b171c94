#include "platform/sdl/host/host_event_pump.h"

#include <poll.h>

#include <array>
#include <chrono>
#include <utility>

#include "platform/sdl/queue_wait.h"
#include "platform/sdl/session_signals.h"
#include "platform/sdl/timed_poll.h"
#include "platform/sdl/x_errors.h"

namespace abc::sdl {

HostEventPump::HostEventPump(Display* display, const MonotonicClock& clock, HostScene& scene)
    : display_(display), clock_(clock), scene_(scene) {}

bool HostEventPump::EventReady() {
  // The end of the session goes before everything still queued.
  if (TakeSessionEnd()) queue_.emplace_front(EventType::kSessionEnd, kNoWindow);
  if (queue_.empty()) ReadXEvents();
  // A request that met the window gone says so as well as the server's
  // notice of its destruction, which may never come (the window went before
  // the program asked to hear of it).
  if (WatchedWindowLost()) WindowGone();
  return !queue_.empty();
}

bool HostEventPump::NextEvent(Event& event) {
  if (!EventReady()) return false;
  event = queue_.front();
  queue_.pop_front();
  return true;
}

bool HostEventPump::WaitForEvent(std::int32_t timeout_ms) {
  return WaitUntilReady(
      clock_, timeout_ms, [this] { return EventReady(); },
      [this](std::chrono::nanoseconds longest) { SleepUntilInput(longest); });
}

void HostEventPump::SleepUntilInput(std::chrono::nanoseconds longest) {
  // Requests still in Xlib's buffer may be what the server's answer waits for.
  XFlush(display_);
  if (XEventsQueued(display_, QueuedAlready) > 0) return;
  std::array<pollfd, 2> fds{};
  fds[0].fd = ConnectionNumber(display_);
  fds[0].events = POLLIN;
  fds[1].fd = SessionWakeFd();
  fds[1].events = POLLIN;
  // An interrupted wait simply returns to the caller's loop, which looks at
  // the session flag before waiting again.
  const int ready = PollFor(std::span(fds.data(), fds[1].fd >= 0 ? fds.size() : 1), longest);
  x_input_ = ready > 0 && fds[0].revents != 0 ? XInput::kReady
             : ready == 0                     ? XInput::kNoneYet
                                              : XInput::kUnknown;
}

void HostEventPump::ReadXEvents() {
  // A wait that has just timed out saw nothing come, and reading would cost
  // a system call for nothing. A broken connection counts as input: reading
  // it is how Xlib learns of the break (see x_errors.h).
  const XInput known = std::exchange(x_input_, XInput::kUnknown);
  const int mode = known == XInput::kNoneYet ? QueuedAlready : QueuedAfterReading;
  XEvent event;
  while (XEventsQueued(display_, mode) > 0) {
    XNextEvent(display_, &event);
    HandOn(event);
  }
}

void HostEventPump::HandOn(const XEvent& event) {
  scene_.Observe(event);
  if (event.xany.window != scene_.Window()) return;
  switch (event.type) {
    case ConfigureNotify: {
      const Size size{event.xconfigure.width, event.xconfigure.height};
      if (size != scene_.WindowSize()) {
        scene_.Resize(size);
        // The window is the program's screen (Backend::PrimaryMonitor).
        queue_.emplace_back(EventType::kDisplayChanged, kNoWindow);
      }
      break;
    }
    case Expose: {
      const XExposeEvent& expose = event.xexpose;
      exposed_ = exposed_.Union(Rect::FromSize(expose.x, expose.y, expose.width, expose.height));
      // The server says how many more follow in the same burst: the burst
      // is painted once, as its bounding rectangle.
      if (expose.count == 0) scene_.Repaint(std::exchange(exposed_, Rect{}));
      break;
    }
    case DestroyNotify:
      WindowGone();
      break;
    default:
      break;
  }
}

void HostEventPump::WindowGone() {
  if (window_gone_) return;
  window_gone_ = true;
  scene_.WindowGone();
  queue_.emplace_back(EventType::kSessionEnd, kNoWindow);
}

}  // namespace abc::sdl

#include "platform/x11/common/event_pump.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/x11/common/queue_wait.h"
#include "platform/x11/common/session_signals.h"
#include "platform/x11/common/timed_poll.h"

namespace abc::x11 {

EventPump::EventPump(Display* display, const MonotonicClock& clock, XEventReader& reader)
    : display_(display), clock_(clock), reader_(reader) {}

void EventPump::Forget(WindowHandle window) {
  std::erase_if(queue_, [window](const Event& e) { return e.window == window; });
}

bool EventPump::EventReady() {
  // The end of the session goes before everything still queued.
  if (TakeSessionEnd()) queue_.emplace_front(EventType::kSessionEnd, kNoWindow);
  // A reset goes after the events already taken from the server.
  if (TakeSceneReset()) queue_.emplace_back(EventType::kSceneReset, kNoWindow);
  if (queue_.empty()) ReadXEvents();
  reader_.AfterReading(queue_);
  return !queue_.empty();
}

bool EventPump::NextEvent(Event& event) {
  if (!EventReady()) {
    // Nothing to take: the rules do what is due now.
    reader_.TickRules();
    return false;
  }
  event = queue_.front();
  queue_.pop_front();
  return true;
}

bool EventPump::WaitForEvent(std::int32_t timeout_ms) {
  return WaitForQueue(
      clock_, timeout_ms, [this] { return EventReady(); },
      [this](std::chrono::nanoseconds longest) {
        // The rules may have work due before the caller's deadline (a map
        // request to repeat, the focus to look at).
        const std::int32_t due_ms = reader_.TickRules();
        if (due_ms >= 0) {
          longest = std::min<std::chrono::nanoseconds>(longest, std::chrono::milliseconds(due_ms));
        }
        SleepUntilInput(longest);
      });
}

void EventPump::ReadXEvents() {
  // A wait that has just timed out saw nothing come, and reading would cost
  // a system call for nothing. A broken connection counts as input: reading
  // it is how Xlib learns of the break (see x_errors.h).
  const XInput known = std::exchange(x_input_, XInput::kUnknown);
  const int mode = known == XInput::kNoneYet ? QueuedAlready : QueuedAfterReading;
  XEvent event;
  while (XEventsQueued(display_, mode) > 0) {
    XNextEvent(display_, &event);
    reader_.ObserveAndTranslate(event, queue_);
  }
}

void EventPump::SleepUntilInput(std::chrono::nanoseconds longest) {
  // Requests still in Xlib's buffer may be what the server's answer waits for.
  XFlush(display_);
  // Events already read (by a wait that looked for one among them) are
  // handed on before sleeping.
  if (XEventsQueued(display_, QueuedAlready) > 0) return;
  std::array<pollfd, 2> fds{};
  fds[0].fd = ConnectionNumber(display_);
  fds[0].events = POLLIN;
  fds[1].fd = SessionWakeFd();
  fds[1].events = POLLIN;
  // The pause counts on the monotonic clock, as the deadline above does. An
  // interrupted wait (EINTR) simply returns to the caller's loop, which
  // looks at the session flag before waiting again.
  const int ready = PollFor(std::span(fds.data(), fds[1].fd >= 0 ? fds.size() : 1), longest);
  x_input_ = ready > 0 && fds[0].revents != 0 ? XInput::kReady
             : ready == 0                     ? XInput::kNoneYet
                                              : XInput::kUnknown;
}

}  // namespace abc::x11

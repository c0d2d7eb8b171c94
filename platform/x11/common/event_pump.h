// The one event queue of both X11 backends (see Backend::WaitForEvent): the
// wait for events, with the session's end and the backend's timed work woken
// for, and the one road by which the X server's events reach the backend.
//
// The road of X events. Xlib reads the server's events into its queue, and
// they leave that queue here only, one at a time, in the order the server
// sent them, each handed once to the backend's XEventReader, which passes
// it on to whatever follows it (the window-manager rules, the screen's
// layout, the windows' shared pixels) and translates it, at most once, into
// the program's events. Whoever else waits for an event (the shared pixels
// for their report, the rules for a server timestamp) waits with
// WaitForXEvent (x_event_wait.h), which looks without taking.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <deque>

#include "platform/backend.h"
#include "platform/x11/common/monotonic_clock.h"

namespace abc::x11 {

// What a backend does with the server's events.
class XEventReader {
 public:
  virtual ~XEventReader() = default;
  // Each X event, once, in the server's order: shown to whatever follows
  // the server's news, then translated; the program's events it makes of it
  // go to the back of `queue`.
  virtual void ObserveAndTranslate(const XEvent& event, std::deque<Event>& queue) = 0;
  // After the events read in one go have been handed on: what a burst of
  // them told (a change of the display read once a burst).
  virtual void AfterReading(std::deque<Event>& /*queue*/) {}
  // Runs the window-manager rules' work that is due (the desktop's; a host's
  // window has none) and returns the milliseconds until their next, or -1
  // when none waits.
  virtual std::int32_t TickRules() { return -1; }
};

class EventPump {
 public:
  // Both must outlive the pump.
  EventPump(Display* display, const MonotonicClock& clock, XEventReader& reader);
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  // See Backend::WaitForEvent and Backend::NextEvent.
  bool WaitForEvent(std::int32_t timeout_ms);
  bool NextEvent(Event& event);
  // Drops the queued events of a window that is going away.
  void Forget(WindowHandle window);

 private:
  // Whether an event can be taken: the end of the session, or what the
  // server has sent.
  bool EventReady();
  // Reads what the server has sent, without waiting, and hands it on.
  void ReadXEvents();
  void SleepUntilInput(std::chrono::nanoseconds longest);

  Display* display_;
  const MonotonicClock& clock_;
  XEventReader& reader_;
  std::deque<Event> queue_;
  // What the last wait saw on the X connection, until it is looked at.
  enum class XInput : std::uint8_t { kUnknown, kReady, kNoneYet };
  XInput x_input_ = XInput::kUnknown;
};

}  // namespace abc::x11

// The event queue of the piece drawn in a host's window (see
// Backend::WaitForEvent). The program reads no input there: what comes in
// is the end of the session (a signal, or the host's window destroyed) and
// the server's news of the window, which the scene follows itself (a new
// size, contents lost); a new size is a change of the program's screen.
// Every X event is read here, in the server's order; the shared pixels'
// wait for their report (x_event_wait.h) leaves it in Xlib's queue for
// this pump.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <deque>

#include "platform/backend.h"
#include "platform/sdl/host/host_scene.h"
#include "platform/sdl/monotonic_clock.h"

namespace abc::sdl {

class HostEventPump {
 public:
  // Both must outlive the pump.
  HostEventPump(Display* display, const MonotonicClock& clock, HostScene& scene);
  HostEventPump(const HostEventPump&) = delete;
  HostEventPump& operator=(const HostEventPump&) = delete;

  bool WaitForEvent(std::int32_t timeout_ms);
  bool NextEvent(Event& event);

 private:
  bool EventReady();
  // Reads what the server has sent, without waiting, and hands it on.
  void ReadXEvents();
  void HandOn(const XEvent& event);
  // The host's window is gone: the session ends, once.
  void WindowGone();
  void SleepUntilInput(std::chrono::nanoseconds longest);

  Display* display_;
  const MonotonicClock& clock_;
  HostScene& scene_;
  std::deque<Event> queue_;
  // The areas of a burst of Expose events, painted once its last has come.
  Rect exposed_;
  bool window_gone_ = false;
  // What the last wait saw on the X connection, until it is looked at.
  enum class XInput : std::uint8_t { kUnknown, kReady, kNoneYet };
  XInput x_input_ = XInput::kUnknown;
};

}  // namespace abc::sdl

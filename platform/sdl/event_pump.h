// The backend's one event queue (see Backend::WaitForEvent): the wait for
// events, with the session's end and the window-manager rules' timed work
// woken for; SDL's events translated into the program's; and the one road
// by which the X server's events reach the parts of the backend that follow
// them.
//
// The road of X events. Xlib reads the server's events into its queue, and
// they leave that queue here only, one at a time, in the order the server
// sent them, each handed to HandOn, which passes it on to the
// window-manager rules, to the screen's layout, to the gathering of Expose
// bursts, and to the windows' shared pixels:
//  - the events SDL has no use for (the server's reports that it has read a
//    window's shared pixels, property changes and reconfigurations of the
//    root, and the changes of the root's children, which the window-manager
//    rules follow), while they lead the queue, are taken out directly: a
//    report is most often the only event there is, and SDL costs several
//    reads of the connection to be asked, and a round trip for each property
//    change on the root;
//  - every other event is taken by SDL, which hands it back raw (an
//    SDL_SYSWMEVENT) before it translates it.
// Whoever else waits for an event (the shared pixels for their report, the
// rules for a server timestamp) waits with WaitForXEvent (x_event_wait.h),
// which looks without taking. SDL itself takes some events out of turn while
// it handles another: an UnmapNotify followed by the window's reparenting
// takes the ReparentNotify and the MapNotify after it, unseen; the rules
// learn of that map from the window's next Expose.
#pragma once

#include <SDL2/SDL_events.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <deque>

#include "platform/backend.h"
#include "platform/sdl/hidden_pointer.h"
#include "platform/sdl/monotonic_clock.h"
#include "platform/sdl/screen_layout.h"
#include "platform/sdl/window_table.h"
#include "platform/sdl/wm/window_manager.h"

namespace abc::sdl {

class EventPump {
 public:
  // Every argument must outlive the pump.
  EventPump(Display* display, const MonotonicClock& clock, WindowTable& windows,
            ScreenLayout& screen_layout, wm::WindowManagerLink& window_manager,
            HiddenPointer& pointer);
  EventPump(const EventPump&) = delete;
  EventPump& operator=(const EventPump&) = delete;

  // See Backend::WaitForEvent and Backend::NextEvent.
  bool WaitForEvent(std::int32_t timeout_ms);
  bool NextEvent(Event& event);
  // Drops the queued events of a window that is going away.
  void Forget(WindowHandle window);

 private:
  // Whether an event can be taken: the end of the session, or what SDL hands
  // out once asked.
  bool EventReady();
  void PumpIntoQueue();
  // Whether SDL may have something to hand out: events in Xlib's or SDL's
  // queues, or data waiting on the X connection.
  bool InputMayBeWaiting();
  // Whether SDL would do nothing with `event` that the program needs.
  bool SdlHasNoUseFor(const XEvent& event);
  // Takes the events SDL has no use for from the head of Xlib's queue and
  // hands them on; true when the queue held only those.
  bool TakeEventsSdlHasNoUseFor();
  // Every X event the program sees passes here, once, in the server's order.
  void HandOn(const XEvent& event);
  void Translate(const SDL_Event& sdl_event);
  // Queues one display change for the events of the screen's layout seen
  // so far.
  void NoteDisplayChange();
  // Gathers the areas of a burst of Expose events and queues one expose
  // event for them with the burst's last.
  void GatherExpose(const XExposeEvent& expose);
  void SleepUntilInput(std::chrono::nanoseconds longest);

  Display* display_;
  const MonotonicClock& clock_;
  WindowTable& windows_;
  ScreenLayout& screen_layout_;
  wm::WindowManagerLink& window_manager_;
  HiddenPointer& pointer_;
  std::deque<Event> queue_;
  // What the last wait saw on the X connection, until it is looked at.
  enum class XInput : std::uint8_t { kUnknown, kReady, kNoneYet };
  XInput x_input_ = XInput::kUnknown;
};

}  // namespace abc::sdl

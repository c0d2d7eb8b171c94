#include "platform/sdl/event_pump.h"

#include <SDL2/SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/sdl/key_map.h"
#include "platform/sdl/queue_wait.h"
#include "platform/sdl/session_signals.h"
#include "platform/sdl/timed_poll.h"

namespace abc::sdl {
EventPump::EventPump(Display* display, const MonotonicClock& clock, WindowTable& windows,
                     ScreenLayout& screen_layout, wm::WindowManagerLink& window_manager,
                     HiddenPointer& pointer)
    : display_(display),
      clock_(clock),
      windows_(windows),
      screen_layout_(screen_layout),
      window_manager_(window_manager),
      pointer_(pointer) {
  // Every X event is passed on raw as well, for HandOn.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void EventPump::Forget(WindowHandle window) {
  std::erase_if(queue_, [window](const Event& e) { return e.window == window; });
}

bool EventPump::EventReady() {
  // The end of the session goes before everything still queued.
  if (TakeSessionEnd()) queue_.emplace_front(EventType::kSessionEnd, kNoWindow);
  if (queue_.empty() && InputMayBeWaiting()) PumpIntoQueue();
  NoteDisplayChange();
  return !queue_.empty();
}

void EventPump::NoteDisplayChange() {
  // A change of the display comes as a burst of events (a new screen size
  // brings half a dozen); the layout is read once they have been taken.
  if (screen_layout_.TakeChange()) queue_.emplace_back(EventType::kDisplayChanged, kNoWindow);
}

bool EventPump::NextEvent(Event& event) {
  if (!EventReady()) {
    // Nothing to take: the window-manager rules do what is due now.
    window_manager_.Tick();
    return false;
  }
  event = queue_.front();
  queue_.pop_front();
  return true;
}

bool EventPump::WaitForEvent(std::int32_t timeout_ms) {
  return WaitUntilReady(
      clock_, timeout_ms, [this] { return EventReady(); },
      [this](std::chrono::nanoseconds longest) {
        // The window-manager rules may have work due before the caller's
        // deadline (a map request to repeat, the focus to look at).
        const std::int32_t manager_ms = window_manager_.Tick();
        if (manager_ms >= 0) {
          longest =
              std::min<std::chrono::nanoseconds>(longest, std::chrono::milliseconds(manager_ms));
        }
        SleepUntilInput(longest);
      });
}

void EventPump::SleepUntilInput(std::chrono::nanoseconds longest) {
  // Requests still in Xlib's buffer may be what the server's answer waits for.
  XFlush(display_);
  // A change of the display seen on the way is told before sleeping.
  if (!TakeEventsSdlHasNoUseFor() || screen_layout_.ChangePending()) return;
  std::array<pollfd, 2> fds{};
  fds[0].fd = ConnectionNumber(display_);
  fds[0].events = POLLIN;
  fds[1].fd = SessionWakeFd();
  fds[1].events = POLLIN;
  // The pause counts on the monotonic clock, as the deadline above does. An
  // interrupted wait (EINTR) simply returns to the caller's loop, which
  // looks at the session flag before waiting again.
  const int ready = PollFor(std::span(fds.data(), fds[1].fd >= 0 ? fds.size() : 1), longest);
  x_input_ = ready > 0 && (fds[0].revents & POLLIN) != 0 ? XInput::kReady
             : ready == 0                                ? XInput::kNoneYet
                                                         : XInput::kUnknown;
}

bool EventPump::InputMayBeWaiting() {
  // SDL looks for events with several reads of the X connection each time,
  // which come back empty ten or more times a frame; a look of one system
  // call, or none, tells first whether there is anything at all.
  const XInput known = std::exchange(x_input_, XInput::kUnknown);
  if (known == XInput::kReady) XEventsQueued(display_, QueuedAfterReading);
  // After each update of a window's shared pixels the server reports that
  // it has read them, and that report is most often the only event there
  // is. It is handed on here, with the other events SDL has no use for, so
  // that SDL is not asked to look for events (which costs it several reads
  // of the connection).
  if (!TakeEventsSdlHasNoUseFor()) return true;
  // Events SDL makes up itself, from the program's own calls.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  // A wait that has just timed out saw nothing come; one that saw input has
  // had it all read above.
  if (known != XInput::kUnknown) return false;
  pollfd fd{ConnectionNumber(display_), POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

bool EventPump::SdlHasNoUseFor(const XEvent& event) {
  // The server's reports that it has read a window's shared pixels.
  for (const auto& [handle, record] : windows_) {
    if (record.image != nullptr && record.image->Shared()) {
      if (record.image->IsReadReport(event)) return true;
      break;
    }
  }
  // Property changes on the root, some of which the window-manager rules
  // follow. SDL looks among them for colour profiles, which the program does
  // not use, and asks the server for the name of each to find them. The
  // root's reconfigurations tell the screen's layout of a change; SDL
  // follows no window of its own there. The changes of the root's children
  // the window-manager rules follow, and SDL does not ask for them.
  const ::Window root = DefaultRootWindow(display_);
  return (event.type == PropertyNotify && event.xproperty.window == root) ||
         (event.type == ConfigureNotify && event.xconfigure.window == root) ||
         wm::ReportsRootChild(event, root);
}

bool EventPump::TakeEventsSdlHasNoUseFor() {
  XEvent event;
  // Neither a look at the queue's head nor taking it reads the connection
  // while the queue holds events.
  while (XEventsQueued(display_, QueuedAlready) > 0) {
    XPeekEvent(display_, &event);
    if (!SdlHasNoUseFor(event)) return false;
    XNextEvent(display_, &event);
    HandOn(event);
  }
  return true;
}

void EventPump::HandOn(const XEvent& event) {
  window_manager_.Observe(event);
  screen_layout_.Observe(event);
  if (event.type == Expose) GatherExpose(event.xexpose);
  for (auto& [handle, record] : windows_) {
    if (record.image != nullptr) record.image->Observe(event);
  }
}

void EventPump::PumpIntoQueue() {
  SDL_Event sdl_event;
  while (SDL_PollEvent(&sdl_event) != 0) Translate(sdl_event);
}

void EventPump::Translate(const SDL_Event& sdl_event) {
  Event event;
  switch (sdl_event.type) {
    case SDL_SYSWMEVENT:
      if (sdl_event.syswm.msg != nullptr && sdl_event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        HandOn(sdl_event.syswm.msg->msg.x11.event);
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      event.window = windows_.HandleOfSdlWindow(sdl_event.key.windowID);
      event.key = VirtualKeyFor(sdl_event.key.keysym.sym);
      if (event.key == 0 || event.window == kNoWindow) return;
      event.type = sdl_event.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      event.window = windows_.HandleOfSdlWindow(sdl_event.button.windowID);
      if (event.window == kNoWindow) return;
      event.type = EventType::kMouseDown;
      event.button = sdl_event.button.button;  // SDL numbers left 1, middle 2, right 3 as we do
      break;
    case SDL_WINDOWEVENT: {
      event.window = windows_.HandleOfSdlWindow(sdl_event.window.windowID);
      if (event.window == kNoWindow) return;
      switch (sdl_event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          event.type = EventType::kCloseRequest;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          windows_.NoteFocused(event.window);
          event.type = EventType::kFocusIn;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          event.type = EventType::kFocusOut;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // SDL's expose tells no area; the X event it came from, seen just
          // before as a raw one, has already been queued with its area.
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // The window's pixels (and SDL's window surface, which SDL drops
          // at every change of size) are made anew, at the new size, by
          // RestoreWindowPixels.
          if (WindowRecord* record = windows_.Find(event.window);
              record != nullptr && record->KeepsPixels()) {
            record->pixels_lost = true;
          }
          event.type = EventType::kResized;
          event.size = Size{sdl_event.window.data1, sdl_event.window.data2};
          break;
        }
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
          // SDL sets its one global pointer on every window whenever the
          // pointer crosses into or out of one of them; put ours back.
          pointer_.ApplyAll(windows_);
          return;
        default:
          return;
      }
      break;
    }
    default:
      // SDL_QUIT among them: only the program decides when it ends.
      return;
  }
  queue_.push_back(event);
}

void EventPump::GatherExpose(const XExposeEvent& expose) {
  const WindowHandle handle = windows_.HandleOfXWindow(expose.window);
  WindowRecord* record = windows_.Find(handle);
  if (record == nullptr) return;
  const Rect area = Rect::FromSize(expose.x, expose.y, expose.width, expose.height);
  record->exposed = record->exposed.Union(area);
  // The server says how many more Expose events follow for this window in
  // the same burst; the areas go out as one once the last has come, so that
  // a burst costs one send of its bounding rectangle.
  if (expose.count == 0) {
    Event event(EventType::kExpose, handle);
    event.area = std::exchange(record->exposed, Rect{});
    queue_.push_back(event);
  }
}

}  // namespace abc::sdl

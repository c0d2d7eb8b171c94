#include "platform/x11/desktop/desktop_events.h"

#include <X11/Xutil.h>

#include <optional>

#include "platform/x11/desktop/key_map.h"

namespace abc::x11 {
namespace {

// The buttons the program hears: X numbers left 1, middle 2, right 3, as
// the program does; 4 and above are wheels and extra buttons.
constexpr unsigned kLastButtonHeard = 3;

// The key's symbols in the keyboard layout's first group, unshifted and
// shifted.
constexpr int kUnshiftedIndex = 0;
constexpr int kShiftedIndex = 1;

}  // namespace

DesktopEvents::DesktopEvents(Display* display, WindowTable& windows, ScreenLayout& screen_layout,
                             wm::WindowManagerLink& window_manager, KeyRepeat key_repeat)
    : display_(display),
      windows_(windows),
      screen_layout_(screen_layout),
      window_manager_(window_manager),
      key_repeat_(key_repeat) {}

void DesktopEvents::ObserveAndTranslate(const XEvent& event, std::deque<Event>& queue) {
  window_manager_.Observe(event);
  screen_layout_.Observe(event);
  for (auto& [handle, record] : windows_) {
    if (record.image != nullptr) record.image->Observe(event);
  }
  Translate(event, queue);
}

void DesktopEvents::AfterReading(std::deque<Event>& queue) {
  // A change of the display comes as a burst of events (a new screen size
  // brings half a dozen); the layout is read once they have been taken.
  if (screen_layout_.TakeChange()) queue.emplace_back(EventType::kDisplayChanged, kNoWindow);
}

void DesktopEvents::Translate(const XEvent& event, std::deque<Event>& queue) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      TranslateKey(event.xkey, queue);
      return;
    case ButtonPress: {
      const WindowHandle window = windows_.HandleOfXWindow(event.xbutton.window);
      if (window == kNoWindow || event.xbutton.button > kLastButtonHeard) return;
      Event pressed(EventType::kMouseDown, window);
      pressed.button = static_cast<int>(event.xbutton.button);
      queue.push_back(pressed);
      return;
    }
    case FocusIn:
    case FocusOut:
      TranslateFocus(event.xfocus, queue);
      return;
    case Expose:
      GatherExpose(event.xexpose, queue);
      return;
    case ConfigureNotify:
      TranslateConfigure(event.xconfigure, queue);
      return;
    case ClientMessage: {
      // The manager's close button: the window's handlers decide what it
      // does (the program never ends by itself for it).
      const Atoms& atoms = window_manager_.KnownAtoms();
      const WindowHandle window = windows_.HandleOfXWindow(event.xclient.window);
      if (window != kNoWindow && event.xclient.message_type == atoms[AtomName::kWmProtocols] &&
          static_cast<Atom>(event.xclient.data.l[0]) == atoms[AtomName::kWmDeleteWindow]) {
        queue.emplace_back(EventType::kCloseRequest, window);
      }
      return;
    }
    default:
      return;
  }
}

void DesktopEvents::TranslateKey(const XKeyEvent& key, std::deque<Event>& queue) {
  const WindowHandle window = windows_.HandleOfXWindow(key.window);
  if (window == kNoWindow) return;
  if (key.type == KeyRelease && ReleaseOfARepeat(key)) return;
  // XLookupKeysym only reads the event's key code.
  XKeyEvent copy = key;
  const std::uint16_t code =
      VirtualKeyFor(XLookupKeysym(&copy, kUnshiftedIndex), XLookupKeysym(&copy, kShiftedIndex));
  if (code == 0) return;
  Event translated(key.type == KeyPress ? EventType::kKeyDown : EventType::kKeyUp, window);
  translated.key = code;
  queue.push_back(translated);
}

bool DesktopEvents::ReleaseOfARepeat(const XKeyEvent& key) {
  if (key_repeat_ == KeyRepeat::kDetectedByServer) return false;
  // A repeat comes as a release and a press of the same key with the same
  // time, sent together: the press, if any, has been read with the release.
  if (XEventsQueued(display_, QueuedAlready) == 0) return false;
  XEvent next;
  XPeekEvent(display_, &next);
  return next.type == KeyPress && next.xkey.keycode == key.keycode &&
         next.xkey.window == key.window && next.xkey.time == key.time;
}

void DesktopEvents::TranslateFocus(const XFocusChangeEvent& focus, std::deque<Event>& queue) {
  // A grab taken or let go (a manager's key binding, a menu) moves no
  // focus; nor does a change between the window and windows inside it, or
  // the pointer's window taking the keys only while the focus is on the
  // root.
  if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab) return;
  if (focus.detail == NotifyInferior || focus.detail == NotifyPointer) return;
  const WindowHandle window = windows_.HandleOfXWindow(focus.window);
  if (window == kNoWindow) return;
  const WindowHandle had_it = windows_.Focused();
  if (focus.type == FocusIn) {
    // One window at a time holds the keys: a FocusIn without the FocusOut
    // of the window before (sent while the program did not listen) still
    // tells that one it lost them.
    if (had_it == window) return;
    if (had_it != kNoWindow) queue.emplace_back(EventType::kFocusOut, had_it);
    windows_.NoteFocused(window);
    queue.emplace_back(EventType::kFocusIn, window);
    return;
  }
  if (had_it != window) return;
  windows_.NoteFocused(kNoWindow);
  queue.emplace_back(EventType::kFocusOut, window);
}

void DesktopEvents::TranslateConfigure(const XConfigureEvent& configure, std::deque<Event>& queue) {
  // The window's own reports only (the root's tell of other windows).
  if (configure.event != configure.window) return;
  const WindowHandle window = windows_.HandleOfXWindow(configure.window);
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  const Size size{configure.width, configure.height};
  if (size == record->size) return;
  record->size = size;
  // The window's pixels are made anew, at the new size, by
  // RestoreWindowPixels.
  if (record->KeepsPixels()) record->pixels_lost = true;
  Event resized(EventType::kResized, window);
  resized.size = size;
  queue.push_back(resized);
}

void DesktopEvents::GatherExpose(const XExposeEvent& expose, std::deque<Event>& queue) {
  const WindowHandle handle = windows_.HandleOfXWindow(expose.window);
  WindowRecord* record = windows_.Find(handle);
  if (record == nullptr) return;
  if (const std::optional<Rect> area = record->exposed.Add(expose)) {
    Event event(EventType::kExpose, handle);
    event.area = *area;
    queue.push_back(event);
  }
}

}  // namespace abc::x11

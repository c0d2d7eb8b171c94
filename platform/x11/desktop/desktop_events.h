// What the server's events mean to the program's windows on the desktop
// (the XEventReader of the desktop's event pump). Each event goes first to
// whatever follows the server's news: the window-manager rules, the
// screen's layout, the windows' shared pixels; then it is translated, once,
// into the program's events: keys, a button pressed, the keyboard focus, a
// window exposed or resized, a close asked for.
#pragma once

#include <X11/Xlib.h>

#include <deque>

#include "platform/backend.h"
#include "platform/x11/common/event_pump.h"
#include "platform/x11/desktop/screen_layout.h"
#include "platform/x11/desktop/window_table.h"
#include "platform/x11/wm/window_manager.h"

namespace abc::x11 {

// How a held key's repeats reach the program: a press each, with no
// release between them, where the server can be asked for that; otherwise
// the releases the server sends between repeats are recognised and dropped.
enum class KeyRepeat : std::uint8_t { kDetectedByServer, kDetectedHere };

class DesktopEvents final : public XEventReader {
 public:
  // Every argument must outlive the reader.
  DesktopEvents(Display* display, WindowTable& windows, ScreenLayout& screen_layout,
                wm::WindowManagerLink& window_manager, KeyRepeat key_repeat);

  void ObserveAndTranslate(const XEvent& event, std::deque<Event>& queue) override;
  // Queues one display change for the events of the screen's layout seen
  // so far.
  void AfterReading(std::deque<Event>& queue) override;
  std::int32_t TickRules() override { return window_manager_.Tick(); }

 private:
  void Translate(const XEvent& event, std::deque<Event>& queue);
  void TranslateKey(const XKeyEvent& key, std::deque<Event>& queue);
  void TranslateFocus(const XFocusChangeEvent& focus, std::deque<Event>& queue);
  void TranslateConfigure(const XConfigureEvent& configure, std::deque<Event>& queue);
  // Whether a key's release is one the server sent only to be followed at
  // once by the press of the same key: a repeat, not a release.
  bool ReleaseOfARepeat(const XKeyEvent& key);
  // Gathers the areas of a burst of Expose events and queues one expose
  // event for them with the burst's last.
  void GatherExpose(const XExposeEvent& expose, std::deque<Event>& queue);

  Display* display_;
  WindowTable& windows_;
  ScreenLayout& screen_layout_;
  wm::WindowManagerLink& window_manager_;
  KeyRepeat key_repeat_;
};

}  // namespace abc::x11

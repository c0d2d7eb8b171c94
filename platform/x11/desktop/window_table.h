// The program's windows on the desktop, each with its X window, its
// description and its pixels, found by the program's handle or by the X
// window.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>

#include "platform/backend.h"
#include "platform/x11/common/expose_burst.h"
#include "platform/x11/common/server_image.h"

namespace abc::x11 {

struct WindowRecord {
  ::Window xwindow = 0;
  WindowSpec spec;
  // Shown by the program, and not hidden since.
  bool shown = false;
  bool pixels_lost = false;
  // The window's size as the server last reported it.
  Size size;
  // The window's pixels, sent to the server without waiting for it (shared
  // with it where it allows); none where the server's image format is not
  // one the program draws in.
  std::unique_ptr<ServerImage> image;
  // The parts of the client area the X server asks, in a burst of Expose
  // events, to be shown again.
  ExposeBurst exposed;

  // A window that shows nothing but its background colour keeps no pixels.
  bool KeepsPixels() const { return spec.contents == WindowContents::kDrawn; }
};

class WindowTable {
 public:
  using Records = std::map<WindowHandle, WindowRecord>;

  // Takes the record of a new window and returns the window's handle.
  WindowHandle Add(WindowRecord record);
  void Remove(WindowHandle window);
  WindowRecord* Find(WindowHandle window);
  // The handle of the program's window `xwindow` (kNoWindow: none).
  WindowHandle HandleOfXWindow(::Window xwindow) const;

  // In the order of the handles, the oldest window first.
  Records::iterator begin() { return records_.begin(); }
  Records::iterator end() { return records_.end(); }
  void Clear();

  // The window that has the keyboard focus (kNoWindow: none of the
  // program's), and the one that last had it.
  WindowHandle Focused() const { return focused_; }
  void NoteFocused(WindowHandle window) {
    focused_ = window;
    if (window != kNoWindow) last_focused_ = window;
  }
  // The window an error box belongs to: the one that last held the
  // keyboard, or else the newest shown window that takes it; null when none
  // is shown.
  ::Window ErrorBoxOwner();

 private:
  WindowHandle next_handle_ = 1;
  Records records_;
  WindowHandle focused_ = kNoWindow;
  WindowHandle last_focused_ = kNoWindow;
};

}  // namespace abc::x11

// The pointer hidden over the windows that ask for it (PointerStyle::kHidden):
// an empty cursor of the program's own on each such window. SDL knows one
// cursor only, which it sets on every window whenever the pointer crosses
// into or out of one of them; the hidden one is then put back.
#pragma once

#include <X11/Xlib.h>

#include "platform/sdl/window_table.h"

namespace abc::sdl {

class HiddenPointer {
 public:
  explicit HiddenPointer(Display* display);
  ~HiddenPointer();
  HiddenPointer(const HiddenPointer&) = delete;
  HiddenPointer& operator=(const HiddenPointer&) = delete;

  // Hides the pointer over the window if it asks for that.
  void Apply(const WindowRecord& record);
  // The same for every window, sent at once.
  void ApplyAll(WindowTable& windows);

 private:
  Display* display_;
  Cursor blank_ = 0;
};

}  // namespace abc::sdl

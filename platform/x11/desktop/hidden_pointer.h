// The pointer hidden over the windows that ask for it (PointerStyle::kHidden):
// an empty cursor of the program's own, set once on each such window, which
// the server then shows whenever the pointer is over it.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/desktop/window_table.h"

namespace abc::x11 {

class HiddenPointer {
 public:
  explicit HiddenPointer(Display* display);
  ~HiddenPointer();
  HiddenPointer(const HiddenPointer&) = delete;
  HiddenPointer& operator=(const HiddenPointer&) = delete;

  // Hides the pointer over the window if it asks for that.
  void Apply(const WindowRecord& record);

 private:
  Display* display_;
  Cursor blank_ = 0;
};

}  // namespace abc::x11

// The modal error message box, drawn by the program itself in a small
// window of its own: the message, and one OK button. It is drawn in black
// and white only, which every screen shows, those the program cannot draw
// its scene on included (an 8-bit screen is the reason for many a box).
#pragma once

#include <X11/Xlib.h>

#include <string_view>

#include "platform/pixel_scale.h"
#include "platform/x11/common/atoms.h"

namespace abc::x11 {

// Shows the box in front of `owner` (None: centred on the screen), at the
// window system's scale, and
// returns once it is closed: by OK, Return, Escape or the manager's close
// button, or at once when the session is asked to end (the program then
// ends the normal way). Meanwhile the other windows' events stay in Xlib's
// queue, in their order, for the event pump. The message also goes to
// stderr, as one line.
void ShowErrorBox(Display* display, const Atoms& atoms, ::Window owner, std::string_view caption,
                  std::string_view message, PixelScale scale);

}  // namespace abc::x11

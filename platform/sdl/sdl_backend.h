// The real desktop: an X11 display driven through SDL2, with Xlib where SDL2
// leaves out what the program needs. This file is the Backend itself: the
// windows and their pixels. The other files of this folder hold one idea
// each:
//   sdl_video           SDL started on the display; the desktop's pixel format
//   event_pump          the wait for events, SDL's events translated, and the
//                       one road of the X server's events
//   window_table        the windows, found by handle, SDL window or X window
//   wm/                 the window-manager rules (wm/window_manager.h)
//   host/server_image   window pixels sent to the X server without a wait
//   shared_pixels       the same in memory shared with the X server
//   hidden_pointer      the pointer hidden over the windows that ask for it
//   x_event_wait        the one wait for an X event, with a deadline
//   queue_wait          the wait for the event queue, to the clock's deadline
//   timed_poll          the wait for the connection, to the nanosecond
//   x_errors            what errors from the X server do to the program
//   atoms               the X atoms, interned in one round trip
//   monotonic_clock     the millisecond clock
//   session_signals     the session's end announced by signals
//   key_map             SDL key codes to the program's virtual-key codes
//   error_box           the modal error box
//   tied_children       processes the program starts that must end with it
//   pixel_format_match  the desktop's pixel format as one the program draws in
//   display_diagnosis   why a display cannot be opened
// host_backend.h is the other Backend of this folder: the piece in a host's
// window, over plain Xlib, with its parts in host/.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace abc {

// Opens the display. On failure returns nullptr and fills `error` with a plain
// sentence for the user, for instance "cannot open the display: no X server
// at DISPLAY=:9 (is a desktop session running?)".
//
// Only one backend may exist at a time: it owns the process's handlers for
// SIGTERM, SIGHUP and SIGINT (each becomes one kSessionEnd event), which it
// installs before anything else, and the Xlib error handlers.
// `early_signal`: see InstallSessionSignalHandlers (session_signals.h).
std::unique_ptr<Backend> CreateSdlBackend(std::string& error,
                                          const volatile sig_atomic_t* early_signal = nullptr);

}  // namespace abc

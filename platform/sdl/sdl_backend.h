// The real desktop: an X11 display driven through SDL2, with Xlib where SDL2
// leaves out what the program needs (windows that never take the focus, a
// per-window hidden pointer, window classes, the atomic hiding of several
// windows).
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace abc {

// The exit code of the process when the connection to the X display breaks
// while the program runs. Xlib does not let its I/O error handler return, so
// the process ends from inside the handler, after one line on stderr.
inline constexpr int kDisplayLostExitCode = 3;

// Opens the display. On failure returns nullptr and fills `error` with a plain
// sentence for the user, for instance "cannot open the display: no X server
// at DISPLAY=:9 (is a desktop session running?)".
//
// Only one backend may exist at a time: it owns the process's handlers for
// SIGTERM, SIGHUP and SIGINT (each becomes one kSessionEnd event) and the
// Xlib I/O error handler.
std::unique_ptr<Backend> CreateSdlBackend(std::string& error);

}  // namespace abc

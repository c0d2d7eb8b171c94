// The real desktop: an X11 display driven through SDL2, with Xlib where SDL2
// leaves out what the program needs: the window-manager rules
// (window_manager.h), a per-window hidden pointer, window classes, the
// atomic hiding of several windows. The other files of this folder hold one
// concern each: key codes, session signals, the error box, the matching of
// the desktop's pixel format, and why a display cannot be opened.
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

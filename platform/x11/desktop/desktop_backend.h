// The real desktop: the program's windows on an X11 display, through Xlib.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/scale_choice.h"

namespace abc {

// Opens the display. On failure returns nullptr and fills `error` with a plain
// sentence for the user, for instance "cannot open the display: no X server
// at DISPLAY=:9 (is a desktop session running?)".
//
// Only one backend may exist at a time: it holds the process's handlers for
// SIGTERM, SIGHUP and SIGINT (each becomes one kSessionEnd event) and
// SIGUSR1 (ignored), which it installs before anything else unless the
// program has done so already (see session_signals.h), and the Xlib error
// handlers.
//
// The scale (Backend::Scale) is chosen once the display is open, from
// `scale` (see ChooseDesktopScale), whose resources the backend reads from
// the display; when --scale asked for more than the primary monitor holds,
// one line on stderr says what is shown instead.
std::unique_ptr<Backend> CreateDesktopBackend(std::string& error, ScaleRequest scale = {});

}  // namespace abc

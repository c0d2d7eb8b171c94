// The piece drawn into a host's window (a screensaver's, or its settings
// dialog's preview): a backend that makes no window of its own and reads no
// input, over plain Xlib.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/host_window.h"

namespace abc {

// Opens the display and takes `host` (kRoot or kId) as the place to draw.
// On failure, before anything is drawn, returns nullptr and fills `error`
// with one plain sentence naming the cause (no display; no such window; a
// window of another screen). Signals as CreateDesktopBackend, but SIGUSR1
// becomes one kSceneReset event. `scaling`: how the scene fills a window
// larger than itself.
std::unique_ptr<Backend> CreateHostBackend(std::string& error, const HostWindow& host,
                                           HostScaling scaling = HostScaling{});

}  // namespace abc

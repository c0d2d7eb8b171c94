// How the X11 backends answer the drawing surface while it prepares a
// window for drawing (Backend::DrawDevice and Backend::DrawDeviceStepFails).
// Xlib is linked in and the display opened before a backend exists, the X
// server itself keeps drawing inside a window's visible parts, and the
// off-screen surfaces are plain memory made above the backend: what can fail
// is the pixel format and the window's own pixels.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace abc::x11 {

// What the drawing surface's messages call Xlib and the display.
inline constexpr Backend::DrawDeviceNames kDrawDeviceNames{"libX11.so.6", "X display"};

// Whether the program draws in the pixel format the backend found.
enum class FormatSupport : std::uint8_t { kSupported, kUnsupported };

// True when `step` fails for drawing into `window` of `backend`.
bool DrawDeviceStepFails(Backend& backend, DrawDeviceStep step, WindowHandle window,
                         FormatSupport format);

}  // namespace abc::x11

/*
 * Finds the host's window and checks in turn that it exists, that it is on the default screen and
 * that the program can draw in its pixel format. The first check that fails fills the error and
 * ends the search without a target. HostWindowId asks the server nothing, so it can be called
 * before these checks, with an id that may name no window.
 */
#include "platform/x11/host/host_target.h"

#include <X11/Xutil.h>

#include <cstdio>

#include "platform/x11/common/pixel_format_match.h"
#include "platform/x11/common/x_errors.h"

namespace abc::x11 {
namespace {

// A window id as X tools write it.
std::string HexId(::Window window) {
  // Even a 64-bit id needs only 19 bytes: the prefix, 16 digits and the closing null.
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

}  // namespace

::Window HostWindowId(Display* display, const HostWindow& host) {
  return host.kind == HostWindowKind::kRoot ? RootWindow(display, DefaultScreen(display))
                                            : static_cast<::Window>(host.id);
}

std::optional<HostTarget> FindHostTarget(Display* display, const HostWindow& host,
                                         std::string& error) {
  const ::Window window = HostWindowId(display, host);
  const std::string name = host.kind == HostWindowKind::kRoot ? "the root window " + HexId(window)
                                                              : "the window " + HexId(window);
  // An id of nothing, or of a pixmap, is refused by the server: the answer
  // is the error, caught here rather than by the process's handler.
  XWindowAttributes attributes{};
  bool found = false;
  {
    XErrorTrap trap(display);
    found = XGetWindowAttributes(display, window, &attributes) != 0;
    // The trap is asked before its block ends, and the attributes are used only if the call
    // succeeded and no error was caught.
    found = !trap.Refused() && found;
  }
  if (!found) {
    error = "no window " + HexId(window) + " to draw in";
    return std::nullopt;
  }
  if (attributes.screen != DefaultScreenOfDisplay(display)) {
    error = name + " is on screen " + std::to_string(XScreenNumberOfScreen(attributes.screen)) +
            " of the display, not on its default screen " + std::to_string(DefaultScreen(display)) +
            ", where the piece draws";
    return std::nullopt;
  }
  const PixelFormat* format = FormatOfVisual(display, attributes.visual, attributes.depth);
  if (format == nullptr) {
    error = name + " shows its pixels in a form the piece cannot draw in (depth " +
            std::to_string(attributes.depth) +
            "); it draws in true colour of 15, 16, 24 or 32 bits";
    return std::nullopt;
  }
  // The size is that of this moment; HostEvents hands later ones to HostScene::Resize.
  return HostTarget{window, attributes.visual, attributes.depth,
                    Size{attributes.width, attributes.height}, format};
}

}  // namespace abc::x11

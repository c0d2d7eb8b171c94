/*
 * Hands Xlib two process-wide callbacks: one swallows protocol errors, the other writes a line and
 * exits.
 */
#include "platform/sdl/x_errors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include "platform/process_exit.h"

namespace abc::sdl {
namespace {

extern "C" int OnXError(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

extern "C" int OnXIoError(Display* /*display*/) {
  static constexpr char kMessage[] = "abc: lost the connection to the X display\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
  // Skips atexit handlers and static destructors, which could otherwise call Xlib on the broken
  // connection.
  _exit(ABC_EXIT_DISPLAY_LOST);
}

}  // namespace

void InstallXErrorHandlers() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIoError);
}

}  // namespace abc::sdl

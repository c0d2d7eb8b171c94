#include "platform/x11/common/x_errors.h"

#include <signal.h>
#include <unistd.h>

#include "platform/process_exit.h"

namespace abc::x11 {
namespace {

::Window g_watched_window = None;
bool g_watched_window_lost = false;

// The trap in place: the first request it answers for, whether the server
// refused one of them, and the handler it stands in for.
struct TrapState {
  unsigned long first_request = 0;
  bool refused = false;
  XErrorHandler previous = nullptr;
};
TrapState g_trap;

extern "C" int OnXError(Display* /*display*/, XErrorEvent* error) {
  if (g_watched_window != None && error->resourceid == g_watched_window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    g_watched_window_lost = true;
  }
  return 0;
}

extern "C" int OnXIoError(Display* /*display*/) {
  static constexpr char kMessage[] = "abc: lost the connection to the X display\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
  _exit(ABC_EXIT_DISPLAY_LOST);
}

extern "C" int OnTrappedXError(Display* display, XErrorEvent* error) {
  // The trap knows its own requests by their sequence numbers.
  if (error->serial >= g_trap.first_request) {
    g_trap.refused = true;
    return 0;
  }
  return g_trap.previous != nullptr ? g_trap.previous(display, error) : 0;
}

}  // namespace

void InstallXErrorHandlers() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIoError);
  // A write to a connection the server has closed raises SIGPIPE, whose
  // default action would end the process with a signal status before Xlib
  // learns of the break. Ignored, the write fails instead, Xlib calls the
  // I/O error handler, and the program ends as for any lost display.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void WatchWindowLoss(::Window window) {
  g_watched_window = window;
  g_watched_window_lost = false;
}

bool WatchedWindowLost() {
  return g_watched_window_lost;
}

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  g_trap = TrapState{NextRequest(display), false, XSetErrorHandler(OnTrappedXError)};
}

XErrorTrap::~XErrorTrap() {
  // Errors of the trap's requests that have not come in yet reach the
  // process's handler, which ignores them.
  XSetErrorHandler(g_trap.previous);
  g_trap = TrapState{};
}

bool XErrorTrap::Refused() {
  XSync(display_, False);
  return g_trap.refused;
}

}  // namespace abc::x11

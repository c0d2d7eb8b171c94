// Tells whether a window manager runs on the display, whatever it announces:
// a manager is the one client that redirects the root window's substructure,
// and the server refuses that selection to any other (BadAccess). Exits 0
// when a manager runs, 1 when none does.
#include <X11/Xlib.h>

#include <cstdio>

namespace {

constexpr int kExitManaged = 0;
constexpr int kExitUnmanaged = 1;
constexpr int kExitNoDisplay = 2;

bool access_refused = false;

int NoteError(Display* /*display*/, XErrorEvent* error) {
  if (error->error_code == BadAccess) access_refused = true;
  return 0;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "abc-manager-probe: cannot open the display\n");
    return kExitNoDisplay;
  }
  XSetErrorHandler(NoteError);
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  XCloseDisplay(display);
  return access_refused ? kExitManaged : kExitUnmanaged;
}

// What errors from the X server do to the program.
#pragma once

#include <X11/Xlib.h>

namespace abc::x11 {

// Installs Xlib's two error handlers for the process.
//
// A protocol error never ends the program. Xlib's default handler ends the
// process at the first one; but a request about a window can fail through
// no fault of the program (the manager unmapped, reparented or destroyed a
// frame in between), and none of the program's requests is worth ending it
// for.
//
// The loss of the connection ends it: Xlib calls its handler when the
// connection breaks and aborts the process itself if the handler returns,
// so the handler ends the process, after one line on stderr, with
// ABC_EXIT_DISPLAY_LOST. SIGPIPE is ignored from then on, so that a write
// to a closed connection comes to that handler too.
void InstallXErrorHandlers();

// Notes the errors that say `window` is gone (a request about it refused as
// naming no window or drawable): a window that belongs to another program,
// whose end the program learns from the first request that meets it gone as
// much as from the server's notice of its destruction. None: no window.
void WatchWindowLoss(::Window window);
// True once an error has said that the watched window is gone.
bool WatchedWindowLost();

// Catches the errors of the requests made while it exists, in place of the
// process's handler, for the questions whose refusal is the answer: does
// this window exist, can the server attach this memory. The errors of
// earlier requests, which arrive meanwhile, still go to the process's
// handler. One trap at a time, on the thread that runs the connection.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits for the server's answers to every request made so far (one round
  // trip), then tells whether it refused one made since the trap was set.
  bool Refused();

 private:
  Display* display_;
};

}  // namespace abc::x11

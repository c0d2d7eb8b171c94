// abc-startup-probe: how long a program takes from its start until its
// window is viewable on the X server.
//
//   abc-startup-probe WINDOW_NAME TIMEOUT_MS PROGRAM [ARGS...]
//
// Connects to the X server first, so that none of that is counted, then
// notes the time and starts PROGRAM. It watches the windows made on the
// screen from then on and, each millisecond, asks the server whether one of
// them named WINDOW_NAME is viewable (mapped, and its frame too). It prints
// the milliseconds to the first yes and the program's process id, and leaves
// the program running for the caller to end. A poller that starts a client
// process for every look (xwininfo in a loop) costs a few milliseconds a look
// and takes a processor from the program it measures; this one costs neither.
//
// Exits 0 with "<ms> <pid>", 1 when no such window was viewable in time (the
// program is ended then), 2 on bad arguments or without a display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kExitShown = 0;
constexpr int kExitNotShown = 1;
constexpr int kExitUsage = 2;
constexpr int kPollMs = 1;
constexpr int kExecFailed = 127;

using Clock = std::chrono::steady_clock;

bool Named(Display* display, Window window, const std::string& name) {
  char* fetched = nullptr;
  if (XFetchName(display, window, &fetched) == 0 || fetched == nullptr) return false;
  const bool same = name == fetched;
  XFree(fetched);
  return same;
}

bool Viewable(Display* display, Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Windows that go away while being looked at are not errors here.
int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: abc-startup-probe WINDOW_NAME TIMEOUT_MS PROGRAM [ARGS...]\n");
    return kExitUsage;
  }
  const std::string name = argv[1];
  const long timeout_ms = std::strtol(argv[2], nullptr, 10);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "abc-startup-probe: cannot open the display\n");
    return kExitUsage;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(display);
  // Every window made on the screen, and later every window put into a
  // window manager's frame, is told to this client.
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // The program's output goes with this one's errors: what this one
    // prints is the measurement alone.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(argv[3], argv + 3);
    _exit(kExecFailed);
  }
  std::vector<Window> windows;
  const int fd = ConnectionNumber(display);
  while (Clock::now() - start < std::chrono::milliseconds(timeout_ms)) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == CreateNotify) {
        windows.push_back(event.xcreatewindow.window);
        // Its own moves into a frame and its mapping come to this client too.
        XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
      }
    }
    for (const Window window : windows) {
      if (Named(display, window, name) && Viewable(display, window)) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::printf("%.1f %d\n", ms, static_cast<int>(pid));
        return kExitShown;
      }
    }
    pollfd wait{fd, POLLIN, 0};
    poll(&wait, 1, kPollMs);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return kExitNotShown;
}

// Records where the windows of one name are shown, from the X server's own
// reports rather than by looking now and then, so that a window shown
// somewhere for a moment only is seen too:
//
//   abc-place-watch NAME
//
// Prints "ready" once it hears of every window made from then on, then a
// line "MS shown X Y WIDTH HEIGHT WINDOW" each time a window of that name
// (WM_NAME) becomes viewable, or moves or changes size while it is, and
// "MS hidden WINDOW" when it stops being viewable; MS is the monotonic
// clock's milliseconds, X Y the place of the window's inside on the screen,
// inside its X border. A window whose shape leaves nothing of it (an empty
// bounding shape) counts as not shown. Runs until the display goes away or
// it is ended.
//
// Each window made on the root from the start is followed with everything
// around it: a window is viewable when it and every window that holds it
// are mapped, and a manager's frames are followed as they come. A window's
// state is read once, with the server held, when it is first followed; from
// then on its events keep it, in the server's order.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 3;
constexpr long kFollowed = StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask;
constexpr long kMsPerSecond = 1000;
constexpr long kNsPerMs = 1000000;

struct Followed {
  ::Window parent = None;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int border = 0;
  bool mapped = false;
  bool empty_shape = false;
  // Whether it bears the name looked for, once it has one; and what was
  // last printed of it.
  std::optional<bool> named;
  std::string shown;
};

Display* display = nullptr;
::Window root = None;
std::string name;
std::map<::Window, Followed> windows;
int shape_event_base = -1;

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * kMsPerSecond + now.tv_nsec / kNsPerMs;
}

int IgnoreErrors(Display* /*display*/, XErrorEvent* /*error*/) {
  return 0;
}

// Starts following `window` and each window that holds it, reading the state
// of those not followed yet with the server held.
void Follow(::Window window) {
  XGrabServer(display);
  while (window != None && window != root && windows.find(window) == windows.end()) {
    XSelectInput(display, window, kFollowed);
    XWindowAttributes attributes{};
    ::Window tree_root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        XQueryTree(display, window, &tree_root, &parent, &children, &count) == 0) {
      break;
    }
    if (children != nullptr) XFree(children);
    Followed& followed = windows[window];
    followed.parent = parent;
    followed.x = attributes.x;
    followed.y = attributes.y;
    followed.width = attributes.width;
    followed.height = attributes.height;
    followed.border = attributes.border_width;
    followed.mapped = attributes.map_state != IsUnmapped;
    if (shape_event_base >= 0) {
      XShapeSelectInput(display, window, ShapeNotifyMask);
      Bool bounding_shaped = False;
      Bool clip_shaped = False;
      int ignored = 0;
      unsigned int shape_width = 0;
      unsigned int shape_height = 0;
      unsigned int unused = 0;
      XShapeQueryExtents(display, window, &bounding_shaped, &ignored, &ignored, &shape_width,
                         &shape_height, &clip_shaped, &ignored, &ignored, &unused, &unused);
      followed.empty_shape = bounding_shaped != False && (shape_width == 0 || shape_height == 0);
    }
    window = parent;
  }
  XUngrabServer(display);
  XFlush(display);
}

bool Named(::Window window, Followed& followed) {
  if (followed.named) return *followed.named;
  char* window_name = nullptr;
  if (XFetchName(display, window, &window_name) == 0 || window_name == nullptr) return false;
  followed.named = name == window_name;
  XFree(window_name);
  return *followed.named;
}

// Where the window's inside is on the screen, if it is viewable.
std::optional<std::pair<int, int>> ViewableAt(::Window window) {
  int x = 0;
  int y = 0;
  while (window != root) {
    auto it = windows.find(window);
    if (it == windows.end() || !it->second.mapped || it->second.empty_shape) return std::nullopt;
    const Followed& followed = it->second;
    x += followed.x + followed.border;
    y += followed.y + followed.border;
    window = followed.parent;
  }
  return std::make_pair(x, y);
}

void Report() {
  for (auto& [window, followed] : windows) {
    if (!Named(window, followed)) continue;
    std::string now = "hidden";
    if (const auto at = ViewableAt(window)) {
      now = "shown " + std::to_string(at->first) + " " + std::to_string(at->second) + " " +
            std::to_string(followed.width) + " " + std::to_string(followed.height);
    }
    if (now == followed.shown) continue;
    // A window never shown before is not reported hidden.
    if (followed.shown.empty() && now == "hidden") continue;
    followed.shown = now;
    std::printf("%ld %s %lu\n", NowMs(), now.c_str(), window);
    std::fflush(stdout);
  }
}

void Observe(const XEvent& event) {
  if (shape_event_base >= 0 && event.type == shape_event_base + ShapeNotify) {
    const auto& shape = reinterpret_cast<const XShapeEvent&>(event);
    if (auto it = windows.find(shape.window); it != windows.end() && shape.kind == ShapeBounding) {
      it->second.empty_shape = shape.shaped != False && (shape.width == 0 || shape.height == 0);
    }
    return;
  }
  switch (event.type) {
    case CreateNotify:
      if (event.xcreatewindow.parent == root) Follow(event.xcreatewindow.window);
      break;
    case ConfigureNotify:
      // A manager's own report (ICCCM) gives the place on the root, not in
      // the parent: only the server's count.
      if (auto it = windows.find(event.xconfigure.window);
          it != windows.end() && event.xconfigure.send_event == False) {
        it->second.x = event.xconfigure.x;
        it->second.y = event.xconfigure.y;
        it->second.width = event.xconfigure.width;
        it->second.height = event.xconfigure.height;
        it->second.border = event.xconfigure.border_width;
      }
      break;
    case MapNotify:
      if (auto it = windows.find(event.xmap.window); it != windows.end()) it->second.mapped = true;
      break;
    case UnmapNotify:
      if (auto it = windows.find(event.xunmap.window); it != windows.end()) {
        it->second.mapped = false;
      }
      break;
    case ReparentNotify:
      if (auto it = windows.find(event.xreparent.window); it != windows.end()) {
        it->second.parent = event.xreparent.parent;
        it->second.x = event.xreparent.x;
        it->second.y = event.xreparent.y;
        Follow(event.xreparent.parent);
      }
      break;
    case PropertyNotify:
      if (event.xproperty.atom == XA_WM_NAME) {
        if (auto it = windows.find(event.xproperty.window); it != windows.end()) {
          it->second.named.reset();
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: abc-place-watch NAME\n");
    return kExitUsage;
  }
  name = argv[1];
  display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "abc-place-watch: cannot open the display\n");
    return kExitNoDisplay;
  }
  // A window may be gone before it is looked at.
  XSetErrorHandler(IgnoreErrors);
  root = DefaultRootWindow(display);
  int shape_error_base = 0;
  if (XShapeQueryExtension(display, &shape_event_base, &shape_error_base) == 0)
    shape_event_base = -1;
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  XEvent event{};
  while (XNextEvent(display, &event) == 0) {
    // After every event: a place held between two events in one burst
    // counts as much as the last.
    Observe(event);
    Report();
  }
  return 0;
}

// A host's window for the screensaver tests: a plain window of a given size
// that another program is asked to draw in (abc --window-id), driven by
// commands on stdin, one a line, each answered by one line on stdout:
//
//   abc-host-window WIDTH HEIGHT [X Y [DEPTH]]
//     makes the window at X, Y (0, 0 by default), in a true-colour visual
//     of DEPTH bits where one is given (the screen's own by default),
//     prints "window 0xID" once the window is on the screen, then reads:
//   resize W H   the window takes that size           -> "resized W H"
//   destroy      the window is destroyed              -> "destroyed"
//   pixmap       a pixmap is made (an id of no window) -> "pixmap 0xID"
//   masks        the events other programs selected on the window (the
//                window itself selects only the pointer's buttons)
//                                                     -> "others 0xMASK"
//   grab         whether the keyboard and the pointer can be grabbed now
//                (nobody else holds them); released at once
//                                                     -> "grab keyboard OK|TAKEN pointer OK|TAKEN"
//   quit         ends the program                     -> (nothing)
//
// The window asks for the pointer's buttons itself, as a screensaver's
// window does, so that a program that wants them too is refused.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 1;
constexpr unsigned short kGreyLevel = 0x8000;
// How often, and for how long at most, the window's being viewable is looked
// at: every 10 ms for 10 s, with the map request made again every 250 ms.
constexpr int kViewableLookIntervalUs = 10'000;
constexpr int kViewableLooks = 1000;
constexpr int kLooksPerMapRequest = 25;

void Answer(const std::string& line) {
  std::cout << line << std::endl;
}

std::string Hex(unsigned long value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

int OnError(Display* /*display*/, XErrorEvent* error) {
  std::cerr << "abc-host-window: X error " << static_cast<int>(error->error_code) << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int width = argc >= 3 ? std::atoi(argv[1]) : 0;
  const int height = argc >= 3 ? std::atoi(argv[2]) : 0;
  const int x = argc >= 5 ? std::atoi(argv[3]) : 0;
  const int y = argc >= 5 ? std::atoi(argv[4]) : 0;
  const int depth = argc == 6 ? std::atoi(argv[5]) : 0;
  if (width <= 0 || height <= 0 || argc == 4 || argc > 6) {
    std::cerr << "usage: abc-host-window WIDTH HEIGHT [X Y [DEPTH]]" << std::endl;
    return kExitUsage;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "abc-host-window: cannot open the display" << std::endl;
    return kExitNoDisplay;
  }
  XSetErrorHandler(OnError);
  const int screen = DefaultScreen(display);
  const ::Window root = RootWindow(display, screen);
  // The screen's own visual, or a true-colour one of the depth asked for.
  Visual* visual = DefaultVisual(display, screen);
  int window_depth = DefaultDepth(display, screen);
  Colormap colormap = DefaultColormap(display, screen);
  if (depth != 0 && depth != window_depth) {
    XVisualInfo info{};
    if (XMatchVisualInfo(display, screen, depth, TrueColor, &info) == 0) {
      std::cerr << "abc-host-window: no true-colour visual of depth " << depth << std::endl;
      return kExitNoDisplay;
    }
    visual = info.visual;
    window_depth = depth;
    colormap = XCreateColormap(display, root, visual, AllocNone);
  }
  // A background that is neither black nor the scene's, so that a part the
  // guest leaves unpainted shows; taken from the window's colour table, so
  // that it is grey at every depth.
  XColor grey{};
  grey.red = grey.green = grey.blue = kGreyLevel;
  grey.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(display, colormap, &grey) == 0) grey.pixel = WhitePixel(display, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = grey.pixel;
  attributes.border_pixel = 0;
  attributes.colormap = colormap;
  attributes.event_mask = ButtonPressMask;
  const ::Window window =
      XCreateWindow(display, root, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, window_depth, InputOutput, visual,
                    CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  XStoreName(display, window, "abc-host-window");
  // On the screen once the server says it is viewable: at once without a
  // window manager; under one, once it has framed the window. A manager that
  // is still starting may drop the request, so it is made again now and then.
  XWindowAttributes state{};
  for (int look = 0; look < kViewableLooks; ++look) {
    if (look % kLooksPerMapRequest == 0) XMapWindow(display, window);
    if (XGetWindowAttributes(display, window, &state) == 0 || state.map_state == IsViewable) break;
    usleep(kViewableLookIntervalUs);
  }
  Answer("window " + Hex(window));

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "resize") {
      int w = 0;
      int h = 0;
      words >> w >> h;
      XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
      XSync(display, False);
      Answer("resized " + std::to_string(w) + " " + std::to_string(h));
    } else if (command == "destroy") {
      XDestroyWindow(display, window);
      XSync(display, False);
      Answer("destroyed");
    } else if (command == "pixmap") {
      const Pixmap pixmap =
          XCreatePixmap(display, root, 1, 1, static_cast<unsigned>(DefaultDepth(display, screen)));
      XSync(display, False);
      Answer("pixmap " + Hex(pixmap));
    } else if (command == "masks") {
      XWindowAttributes now{};
      XGetWindowAttributes(display, window, &now);
      Answer("others " +
             Hex(static_cast<unsigned long>(now.all_event_masks & ~now.your_event_mask)));
    } else if (command == "grab") {
      const int keyboard =
          XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
      const int pointer = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync,
                                       GrabModeAsync, None, None, CurrentTime);
      XUngrabKeyboard(display, CurrentTime);
      XUngrabPointer(display, CurrentTime);
      XSync(display, False);
      Answer(std::string("grab keyboard ") + (keyboard == GrabSuccess ? "OK" : "TAKEN") +
             " pointer " + (pointer == GrabSuccess ? "OK" : "TAKEN"));
    } else if (command == "quit") {
      break;
    } else if (!command.empty()) {
      std::cerr << "abc-host-window: unknown command " << command << std::endl;
    }
  }
  XCloseDisplay(display);
  return 0;
}

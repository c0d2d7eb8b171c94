#include "platform/sdl/sdl_video.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/sdl/display_diagnosis.h"
#include "platform/sdl/pixel_format_match.h"

namespace abc::sdl {
namespace {

// Whether the session tells where its message bus is: by the address in the
// environment, or by the bus socket in the user's runtime folder.
bool SessionBusAnnounced() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat info {};
  return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

SdlVideo::~SdlVideo() {
  if (started_) SDL_Quit();
}

bool SdlVideo::Start(std::string& error) {
  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || *display_name == '\0') {
    error = DescribeDisplayFailure(display_name);
    return false;
  }
  // The program handles its own signals (they end the session through
  // exit processing), draws into the window's pixels in the desktop's own
  // format, and decides itself when closing a window ends it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // SDL grabs the pointer while a button is held down on one of its
  // windows; the program follows no drags, and managers whose focus follows
  // the pointer read the grab's crossing events as the pointer entering the
  // clicked window (the backdrop), whose focus they then hand on.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // Where the server offers a DirectColor visual, SDL prefers it and fills
  // its colour table with a ramp of its own; on a 16-bit screen that ramp
  // maps each 5-bit channel to the wrong level (black shows as a dark
  // purple). A TrueColor visual shows the window's pixels as they are.
  SDL_setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 1);
  // SDL connects to the session's message bus for input methods and for
  // keeping the screen saver off, neither of which the program uses (it
  // reads keys, not text, and lets the screen saver be). Where the session
  // announces no bus, the bus library would start one of its own, a daemon
  // that outlives the program, and the first window would wait a tenth of a
  // second for it. Then the program announces that there is none.
  if (!SessionBusAnnounced()) SDL_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = DescribeDisplayFailure(display_name);
    return false;
  }
  started_ = true;

  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    error = std::string("cannot read the display's mode: ") + SDL_GetError();
    return false;
  }
  if (const PixelFormat* format = MatchPixelFormat(mode.format)) {
    desktop_format_ = format;
    desktop_format_supported_ = true;
  }

  // SDL hands out its X connection only through a window, so a hidden probe
  // window is made and dropped again; the connection stays open with SDL.
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (probe == nullptr || SDL_GetWindowWMInfo(probe, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    error = std::string("cannot use the display through X11: ") + SDL_GetError();
    if (probe != nullptr) SDL_DestroyWindow(probe);
    return false;
  }
  display_ = info.info.x11.display;
  // SDL makes every window that is not for OpenGL on its display's visual,
  // so the probe's visual and depth are those of every window the program
  // makes: read once here, not once a window.
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, info.info.x11.window, &attributes) != 0) {
    window_visual_ = attributes.visual;
    window_depth_ = attributes.depth;
  }
  SDL_DestroyWindow(probe);
  return true;
}

}  // namespace abc::sdl

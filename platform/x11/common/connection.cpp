#include "platform/x11/common/connection.h"

#include <X11/Xutil.h>

#include <cstdlib>

#include "platform/x11/common/display_diagnosis.h"
#include "platform/x11/common/pixel_format_match.h"

namespace abc::x11 {

Connection::~Connection() {
  if (display_ == nullptr) return;
  if (own_colormap_) XFreeColormap(display_, window_colormap_);
  XCloseDisplay(display_);
}

bool Connection::Open(std::string& error) {
  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || *display_name == '\0') {
    error = DescribeDisplayFailure(display_name);
    return false;
  }
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    error = DescribeDisplayFailure(display_name);
    return false;
  }
  ChooseVisual();
  return true;
}

void Connection::ChooseVisual() {
  // The windows are made on the screen's own visual and colour map, where
  // the program's pixels show as they are and screenshot tools read them
  // without merging colour tables. A screen whose default visual is not
  // true colour (an 8-bit PseudoColor screen, or a DirectColor one whose
  // table would have to be filled) is drawn on through a true-colour visual
  // of the same depth where the server offers one, with a colour map of its
  // own; where it offers none, the windows are made on the default visual
  // and the program reports that it cannot draw there.
  const int screen = DefaultScreen(display_);
  window_visual_ = DefaultVisual(display_, screen);
  window_depth_ = DefaultDepth(display_, screen);
  window_colormap_ = DefaultColormap(display_, screen);
  if (window_visual_->c_class != TrueColor) {
    XVisualInfo info{};
    if (XMatchVisualInfo(display_, screen, window_depth_, TrueColor, &info) != 0) {
      window_visual_ = info.visual;
      window_colormap_ =
          XCreateColormap(display_, RootWindow(display_, screen), window_visual_, AllocNone);
      own_colormap_ = true;
    }
  }
  if (const PixelFormat* format = FormatOfVisual(display_, window_visual_, window_depth_)) {
    desktop_format_ = format;
    desktop_format_supported_ = true;
  }
}

}  // namespace abc::x11

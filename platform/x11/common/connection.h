// The connection to the X server, and what the program draws its windows
// in there: the screen's visual, depth and colour map, and their pixel
// format when the program can draw in it.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/pixel_format.h"

namespace abc::x11 {

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the display that DISPLAY names. On failure returns false and
  // fills `error` with a plain sentence for the user, for instance "cannot
  // open the display: no X server at DISPLAY=:9 (is a desktop session
  // running?)".
  bool Open(std::string& error);

  Display* XDisplay() const { return display_; }
  // A desktop in a format the program cannot draw in still opens: the
  // drawing surface reports it (kCheckInterface) and the program says so.
  const PixelFormat& DesktopFormat() const { return *desktop_format_; }
  bool DesktopFormatSupported() const { return desktop_format_supported_; }
  // The visual, depth and colour map of every window the program makes.
  Visual* WindowVisual() const { return window_visual_; }
  int WindowDepth() const { return window_depth_; }
  Colormap WindowColormap() const { return window_colormap_; }

 private:
  // Picks the visual the windows are made on (see connection.cpp).
  void ChooseVisual();

  Display* display_ = nullptr;
  const PixelFormat* desktop_format_ = &kXrgb8888;
  bool desktop_format_supported_ = false;
  Visual* window_visual_ = nullptr;
  int window_depth_ = 0;
  Colormap window_colormap_ = None;
  // A colour map the program made for a visual other than the screen's.
  bool own_colormap_ = false;
};

}  // namespace abc::x11

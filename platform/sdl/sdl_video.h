// SDL's video subsystem started on the X11 desktop, and what the backend
// takes from it: the X connection SDL opened, the desktop's pixel format,
// and the visual and depth of the windows SDL makes.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/pixel_format.h"

namespace abc::sdl {

class SdlVideo {
 public:
  SdlVideo() = default;
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  // Starts SDL's video on the display that DISPLAY names. On failure
  // returns false and fills `error` with a plain sentence for the user.
  bool Start(std::string& error);

  Display* XDisplay() const { return display_; }
  // A desktop in a format the program cannot draw in still opens: the
  // drawing surface reports it (kCheckInterface) and the program says so.
  const PixelFormat& DesktopFormat() const { return *desktop_format_; }
  bool DesktopFormatSupported() const { return desktop_format_supported_; }
  // The visual and depth of every window SDL makes for the program (null
  // and 0 when the server did not tell).
  Visual* WindowVisual() const { return window_visual_; }
  int WindowDepth() const { return window_depth_; }

 private:
  bool started_ = false;
  Display* display_ = nullptr;
  const PixelFormat* desktop_format_ = &kXrgb8888;
  bool desktop_format_supported_ = false;
  Visual* window_visual_ = nullptr;
  int window_depth_ = 0;
};

}  // namespace abc::sdl

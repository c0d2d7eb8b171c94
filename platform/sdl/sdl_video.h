// SDL's video subsystem started on the X11 desktop, and what the backend
// takes from it: the X connection SDL opened, and the desktop's pixel
// format.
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

 private:
  bool started_ = false;
  Display* display_ = nullptr;
  const PixelFormat* desktop_format_ = &kXrgb8888;
  bool desktop_format_supported_ = false;
};

}  // namespace abc::sdl

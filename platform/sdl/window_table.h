// The program's windows on the desktop, each with its SDL window, its X
// window, its description and its pixels, found by the program's handle, by
// SDL's window id or by the X window.
#pragma once

#include <SDL2/SDL_video.h>
#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <unordered_map>

#include "platform/backend.h"
#include "platform/sdl/host/server_image.h"

namespace abc::sdl {

struct WindowRecord {
  SDL_Window* sdl = nullptr;
  ::Window xwindow = 0;
  WindowSpec spec;
  // Shown by the program, and not hidden since.
  bool shown = false;
  bool pixels_lost = false;
  // The window's visual and depth (see SdlVideo::WindowVisual).
  Visual* visual = nullptr;
  int depth = 0;
  // The window's pixels, sent to the server without waiting for it (shared
  // with it where it allows); SDL's window surface only where they cannot
  // be made in the server's image format.
  std::unique_ptr<ServerImage> image;
  // The part of the client area the X server has asked, so far in a burst
  // of Expose events, to be shown again.
  Rect exposed;

  // A window that shows nothing but its background colour keeps no pixels.
  bool KeepsPixels() const { return spec.contents == WindowContents::kDrawn; }
};

class WindowTable {
 public:
  using Records = std::map<WindowHandle, WindowRecord>;

  // Takes the record of a new window and returns the window's handle.
  WindowHandle Add(WindowRecord record);
  void Remove(WindowHandle window);
  WindowRecord* Find(WindowHandle window);
  WindowHandle HandleOfSdlWindow(Uint32 sdl_id) const;
  // The handle of the program's window `xwindow` (kNoWindow: none).
  WindowHandle HandleOfXWindow(::Window xwindow) const;

  // In the order of the handles, the oldest window first.
  Records::iterator begin() { return records_.begin(); }
  Records::iterator end() { return records_.end(); }
  void Clear();

  // The window that last received the keyboard focus.
  void NoteFocused(WindowHandle window) { last_focused_ = window; }
  // The window an error box belongs to: the one that last held the
  // keyboard, or else the newest shown window that takes it; null when none
  // is shown.
  SDL_Window* ErrorBoxOwner();

 private:
  WindowHandle next_handle_ = 1;
  Records records_;
  std::unordered_map<Uint32, WindowHandle> by_sdl_id_;
  WindowHandle last_focused_ = kNoWindow;
};

}  // namespace abc::sdl

// A picture the program draws and sends to a window: in memory shared with
// the X server where the server allows it (shared_pixels.h), else in the
// program's own memory, whose pixels then travel in the request
// (XPutImage). Either way a send waits for no answer from the server.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <span>

#include "platform/geometry.h"
#include "platform/pixel_format.h"
#include "platform/surface.h"
#include "platform/x11/common/shared_pixels.h"

namespace abc::x11 {

// Whether a picture may ask the server to share its memory.
enum class Sharing : std::uint8_t { kTry, kRefused };

class ServerImage {
 public:
  // A picture of `size` for `window` (of that visual and depth), in
  // `format`, black. With Sharing::kTry it is shared when the server allows.
  // Null only when no picture can be made at all.
  static std::unique_ptr<ServerImage> Make(Display* display, ::Window window, Visual* visual,
                                           int depth, Size size, const PixelFormat& format,
                                           Sharing sharing);
  ~ServerImage();
  ServerImage(const ServerImage&) = delete;
  ServerImage& operator=(const ServerImage&) = delete;

  bool Shared() const { return shared_ != nullptr; }
  Size Extent() const { return size_; }
  // The pixels, to be written once the server has read what was sent last
  // (see SharedPixels::Pixels).
  SurfaceView Pixels();
  // Sends the rectangles (clipped to the picture) with the picture's
  // top-left corner at `at` in the window, or in `drawable` (a pixmap of the
  // window's depth) when one is given.
  void Send(std::span<const Rect> rects, Point at, Drawable drawable = None);
  // Whether `event` is the server's report that it has read shared pixels
  // (of this picture or another one).
  bool IsReadReport(const XEvent& event) const {
    return shared_ != nullptr && shared_->IsReadReport(event);
  }
  // Looks at every event from the server for the report that it has read
  // shared pixels.
  void Observe(const XEvent& event);

 private:
  ServerImage(Display* display, ::Window window, Size size);
  bool MakeCopied(Visual* visual, int depth, const PixelFormat& format);

  Display* display_;
  ::Window window_;
  Size size_;
  std::unique_ptr<SharedPixels> shared_;
  // Without sharing: the pixels, the image that describes them to Xlib, and
  // the graphics context the copies go through.
  Surface copied_;
  XImage* image_ = nullptr;
  GC gc_ = nullptr;
};

}  // namespace abc::x11

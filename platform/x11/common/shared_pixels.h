// A window's pixels in memory shared with the X server, sent without a
// round trip.
//
// Sending the pixels in the requests themselves costs the server a copy of
// every changed byte through the connection. With the pixels in a shared
// segment, an update is a small request per rectangle, and the server says when it has read the
// pixels by an event that arrives with the other events. Only a write into
// the pixels while the server still reads them must wait for it, and that
// wait has a deadline: a server that stalls costs a frame shown part old,
// part new, never a stopped program.
//
// The server shares memory only with programs on its own machine that it
// lets attach the segment; where it does not, Make returns null and the
// window's pixels are sent in the requests (server_image.h).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <memory>
#include <span>

#include "platform/geometry.h"
#include "platform/pixel_format.h"
#include "platform/surface.h"

namespace abc::x11 {

class SharedPixels {
 public:
  // Shared pixels of `size` for `window`, of the window's visual and depth,
  // in `format`; null when the server cannot share them, or when its pixels
  // for that visual are not in `format`.
  static std::unique_ptr<SharedPixels> Make(Display* display, ::Window window, Visual* visual,
                                            int depth, Size size, const PixelFormat& format);
  ~SharedPixels();
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  Size Extent() const { return Size{view_.width, view_.height}; }
  // The pixels, once the server has read what was sent last, or the wait
  // for that has passed its deadline.
  SurfaceView Pixels();
  // Sends the rectangles (clipped to the pixels) to the window, or to
  // `drawable` (a pixmap of the window's depth) when one is given, the
  // pixels' top-left corner at `at` there; the server reports when it has
  // read them.
  void Send(std::span<const Rect> rects, Point at = Point{}, Drawable drawable = None);
  // Whether `event` is the server's report that it has read pixels sent
  // (for this window or another one).
  bool IsReadReport(const XEvent& event) const { return event.type == completion_type_; }
  // Looks at every event from the server for the report.
  void Observe(const XEvent& event);

 private:
  SharedPixels(Display* display, ::Window window);
  // Whether `event` is the server's report that it has read what was sent
  // last to this window.
  bool ReportsLastSend(const XEvent& event) const;
  bool Attach(Visual* visual, int depth, Size size, const PixelFormat& format);

  Display* display_;
  ::Window window_;
  GC gc_ = nullptr;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
  int completion_type_ = 0;
  SurfaceView view_;
  // The request that sent the pixels last, while the server may still read
  // them; 0 once it has reported.
  unsigned long unread_request_ = 0;
  // Where the pixels were sent last.
  Drawable unread_drawable_ = None;
};

}  // namespace abc::x11

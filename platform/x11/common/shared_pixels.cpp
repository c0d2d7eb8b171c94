#include "platform/x11/common/shared_pixels.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/x11/common/x_errors.h"
#include "platform/x11/common/x_event_wait.h"

namespace abc::x11 {

namespace {

// The longest a write into the pixels waits for the server to have read the
// last update. The server reads an update within a millisecond when it is
// running at all; past this it is stalled, and the write goes ahead: the
// pixels read part old, part new lie where the next update changes pixels
// anyway, so they are sent again with it.
constexpr std::chrono::milliseconds kReadDeadline{50};
// Read for the server, nobody else: the program's own user owns the segment.
constexpr int kSegmentMode = 0600;

// Only a server on this machine can share memory with the program. A remote
// one might even attach another program's segment of the same number.
bool LocalDisplay(Display* display) {
  const std::string_view name = DisplayString(display);
  return name.starts_with(':') || name.starts_with("unix:");
}

}  // namespace

SharedPixels::SharedPixels(Display* display, ::Window window)
    : display_(display), window_(window) {}

std::unique_ptr<SharedPixels> SharedPixels::Make(Display* display, ::Window window, Visual* visual,
                                                 int depth, Size size, const PixelFormat& format) {
  // Xlib asks the server about the extension once per connection.
  if (visual == nullptr || size.width <= 0 || size.height <= 0 || !LocalDisplay(display) ||
      XShmQueryExtension(display) == False) {
    return nullptr;
  }
  std::unique_ptr<SharedPixels> shared(new SharedPixels(display, window));
  if (!shared->Attach(visual, depth, size, format)) return nullptr;
  return shared;
}

bool SharedPixels::Attach(Visual* visual, int depth, Size size, const PixelFormat& format) {
  completion_type_ = XShmGetEventBase(display_) + ShmCompletion;
  image_ =
      XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                      static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
  if (image_ == nullptr) return false;
  // The server's pixels for the window's visual must be the program's own:
  // same storage width, same channels, least significant byte first.
  if (image_->bits_per_pixel != format.bytes_per_pixel * 8 || image_->byte_order != LSBFirst ||
      image_->red_mask != format.red.mask || image_->green_mask != format.green.mask ||
      image_->blue_mask != format.blue.mask) {
    return false;
  }
  const auto bytes = static_cast<std::size_t>(image_->bytes_per_line) * size.height;
  segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | kSegmentMode);
  if (segment_.shmid < 0) return false;
  void* address = shmat(segment_.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    return false;
  }
  segment_.shmaddr = static_cast<char*>(address);
  image_->data = segment_.shmaddr;
  // The server only ever reads the pixels.
  segment_.readOnly = True;

  // Whether the server could attach the segment is known only from its
  // answer: one round trip, once per window.
  {
    XErrorTrap trap(display_);
    XShmAttach(display_, &segment_);
    attached_ = !trap.Refused();
  }
  // Both sides hold the segment now (or the server never will): marked for
  // removal, it is gone once both let go of it, even if the program is
  // killed.
  shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (!attached_) return false;

  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  view_ = SurfaceView{reinterpret_cast<std::uint8_t*>(segment_.shmaddr), size.width, size.height,
                      image_->bytes_per_line, &format};
  return true;
}

SharedPixels::~SharedPixels() {
  if (attached_) XShmDetach(display_, &segment_);
  if (gc_ != nullptr) XFreeGC(display_, gc_);
  if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
  if (image_ != nullptr) {
    // The pixels were the segment's, not Xlib's to free.
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  XFlush(display_);
}

SurfaceView SharedPixels::Pixels() {
  if (unread_request_ == 0) return view_;
  // The report stays in the queue for the event loop, which shows it to
  // Observe in its turn; by then it changes nothing.
  WaitForXEvent(
      display_, [this](const XEvent& event) { return ReportsLastSend(event); },
      std::chrono::steady_clock::now() + kReadDeadline);
  // Read, or past the deadline: either way the write goes ahead.
  unread_request_ = 0;
  return view_;
}

void SharedPixels::Send(std::span<const Rect> rects, Point at, Drawable drawable) {
  const Drawable to = drawable != None ? drawable : window_;
  const Rect whole{0, 0, view_.width, view_.height};
  const Rect* last = nullptr;
  for (const Rect& rect : rects) {
    if (!rect.Intersect(whole).Empty()) last = &rect;
  }
  if (last == nullptr) return;
  for (const Rect& rect : rects) {
    const Rect r = rect.Intersect(whole);
    if (r.Empty()) continue;
    // Only the last update asks for the report: the server handles the
    // program's requests in order, so by then it has read them all.
    const bool report = &rect == last;
    if (report) {
      unread_request_ = NextRequest(display_);
      unread_drawable_ = to;
    }
    XShmPutImage(display_, to, gc_, image_, r.left, r.top, r.left + at.x, r.top + at.y,
                 static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()),
                 report ? True : False);
  }
  XFlush(display_);
}

bool SharedPixels::ReportsLastSend(const XEvent& event) const {
  if (unread_request_ == 0 || event.type != completion_type_) return false;
  const auto& completion = reinterpret_cast<const XShmCompletionEvent&>(event);
  return completion.drawable == unread_drawable_ && completion.serial >= unread_request_;
}

void SharedPixels::Observe(const XEvent& event) {
  if (ReportsLastSend(event)) unread_request_ = 0;
}

}  // namespace abc::x11

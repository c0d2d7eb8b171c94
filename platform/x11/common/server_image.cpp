#include "platform/x11/common/server_image.h"

#include <X11/Xutil.h>

namespace abc::x11 {
namespace {

// The rows of a surface are padded to whole 32-bit units, as Xlib is told.
constexpr int kRowPadBits = 32;

}  // namespace

ServerImage::ServerImage(Display* display, ::Window window, Size size)
    : display_(display), window_(window), size_(size) {}

std::unique_ptr<ServerImage> ServerImage::Make(Display* display, ::Window window, Visual* visual,
                                               int depth, Size size, const PixelFormat& format,
                                               Sharing sharing) {
  if (size.width <= 0 || size.height <= 0) return nullptr;
  std::unique_ptr<ServerImage> image(new ServerImage(display, window, size));
  if (sharing == Sharing::kTry) {
    image->shared_ = SharedPixels::Make(display, window, visual, depth, size, format);
    // A new segment is all zeros: black in every format.
    if (image->shared_ != nullptr) return image;
  }
  if (!image->MakeCopied(visual, depth, format)) return nullptr;
  return image;
}

bool ServerImage::MakeCopied(Visual* visual, int depth, const PixelFormat& format) {
  copied_ = Surface(size_.width, size_.height, format);
  const SurfaceView view = copied_.View();
  image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                        reinterpret_cast<char*>(view.pixels), static_cast<unsigned>(size_.width),
                        static_cast<unsigned>(size_.height), kRowPadBits, view.pitch);
  if (image_ == nullptr) return false;
  // The program's pixels are least significant byte first; Xlib reorders
  // them on the way for a server that wants the other order.
  image_->byte_order = LSBFirst;
  if (image_->bits_per_pixel != format.bytes_per_pixel * 8) return false;
  XGCValues values{};
  values.graphics_exposures = False;
  gc_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  return true;
}

ServerImage::~ServerImage() {
  shared_.reset();
  if (image_ != nullptr) {
    // The pixels are the surface's, not Xlib's to free.
    image_->data = nullptr;
    XDestroyImage(image_);
  }
  if (gc_ != nullptr) XFreeGC(display_, gc_);
}

SurfaceView ServerImage::Pixels() {
  return shared_ != nullptr ? shared_->Pixels() : copied_.View();
}

void ServerImage::Send(std::span<const Rect> rects, Point at, Drawable drawable) {
  if (shared_ != nullptr) {
    shared_->Send(rects, at, drawable);
    return;
  }
  const Drawable to = drawable != None ? drawable : window_;
  const Rect whole{0, 0, size_.width, size_.height};
  bool sent = false;
  for (const Rect& rect : rects) {
    const Rect r = rect.Intersect(whole);
    if (r.Empty()) continue;
    XPutImage(display_, to, gc_, image_, r.left, r.top, r.left + at.x, r.top + at.y,
              static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
    sent = true;
  }
  if (sent) XFlush(display_);
}

void ServerImage::Observe(const XEvent& event) {
  if (shared_ != nullptr) shared_->Observe(event);
}

}  // namespace abc::x11

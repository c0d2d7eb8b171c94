#include "platform/x11/host/render_enlarger.h"

namespace abc::x11 {

namespace {

// The filters every RENDER server knows by these names.
constexpr char kBilinear[] = "bilinear";
constexpr char kNearest[] = "nearest";
// The transform's last row leaves the points' third coordinate as it is.
constexpr double kIdentity = 1.0;

// RENDER maps each window pixel to the scene point it samples: the scene's
// length over the shown one, in 16.16 fixed point.
XFixed Shrinking(int scene_length, int shown_length) {
  return XDoubleToFixed(static_cast<double>(scene_length) / shown_length);
}

}  // namespace

RenderEnlarger::RenderEnlarger(Display* display, const HostTarget& target, Size scene)
    : display_(display), target_(target), scene_(scene) {}

std::unique_ptr<RenderEnlarger> RenderEnlarger::Make(Display* display, const HostTarget& target,
                                                     Size scene) {
  int event_base = 0;
  int error_base = 0;
  if (XRenderQueryExtension(display, &event_base, &error_base) == False) return nullptr;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, target.visual);
  if (format == nullptr) return nullptr;
  std::unique_ptr<RenderEnlarger> enlarger(new RenderEnlarger(display, target, scene));
  if (!enlarger->Make(format)) return nullptr;
  return enlarger;
}

bool RenderEnlarger::Make(XRenderPictFormat* format) {
  pixmap_ =
      XCreatePixmap(display_, target_.window, static_cast<unsigned>(scene_.width),
                    static_cast<unsigned>(scene_.height), static_cast<unsigned>(target_.depth));
  // A new pixmap holds anything: black (pixel value 0 in every true-colour
  // format) until the scene's pixels come.
  XGCValues values{};
  values.foreground = 0;
  GC black = XCreateGC(display_, pixmap_, GCForeground, &values);
  XFillRectangle(display_, pixmap_, black, 0, 0, static_cast<unsigned>(scene_.width),
                 static_cast<unsigned>(scene_.height));
  XFreeGC(display_, black);
  // The scene's edge pixels stand for what lies beyond them, so that the
  // blend at the edge does not fade into nothing.
  XRenderPictureAttributes attributes{};
  attributes.repeat = RepeatPad;
  source_ = XRenderCreatePicture(display_, pixmap_, format, CPRepeat, &attributes);
  window_ = XRenderCreatePicture(display_, target_.window, format, 0, nullptr);
  return source_ != None && window_ != None;
}

RenderEnlarger::~RenderEnlarger() {
  if (window_ != None) XRenderFreePicture(display_, window_);
  if (source_ != None) XRenderFreePicture(display_, source_);
  if (pixmap_ != None) XFreePixmap(display_, pixmap_);
}

void RenderEnlarger::LayOut(const SceneLayout& layout) {
  place_ = layout.place;
  XTransform transform{};
  transform.matrix[0][0] = Shrinking(scene_.width, place_.Width());
  transform.matrix[1][1] = Shrinking(scene_.height, place_.Height());
  transform.matrix[2][2] = XDoubleToFixed(kIdentity);
  XRenderSetPictureTransform(display_, source_, &transform);
  const char* filter = layout.shown == SceneShown::kSmooth ? kBilinear : kNearest;
  XRenderSetPictureFilter(display_, source_, filter, nullptr, 0);
}

void RenderEnlarger::Show(const Rect& area) {
  const Rect part = area.Intersect(Rect{0, 0, place_.Width(), place_.Height()});
  if (part.Empty()) return;
  // The source's coordinates are the place's own: the transform takes each
  // to the scene point it samples.
  XRenderComposite(display_, PictOpSrc, source_, None, window_, part.left, part.top, 0, 0,
                   place_.left + part.left, place_.top + part.top,
                   static_cast<unsigned>(part.Width()), static_cast<unsigned>(part.Height()));
}

}  // namespace abc::x11

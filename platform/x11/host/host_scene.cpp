#include "platform/x11/host/host_scene.h"

#include <array>

#include "platform/scale_down.h"

namespace abc::x11 {

HostScene::HostScene(Display* display, const HostTarget& target)
    : display_(display), target_(target), window_size_(target.size) {
  // Black is the pixel value 0 in every true-colour format.
  XGCValues values{};
  values.foreground = 0;
  values.graphics_exposures = False;
  black_ = XCreateGC(display_, target_.window, GCForeground | GCGraphicsExposures, &values);
}

HostScene::~HostScene() {
  shrunk_.reset();
  scene_.reset();
  XFreeGC(display_, black_);
}

std::unique_ptr<ServerImage> HostScene::MakeImage(Size size) {
  std::unique_ptr<ServerImage> image = ServerImage::Make(
      display_, target_.window, target_.visual, target_.depth, size, *target_.format, sharing_);
  if (image != nullptr && !image->Shared()) sharing_ = Sharing::kRefused;
  return image;
}

bool HostScene::MakePixels(Size size) {
  shrunk_.reset();
  scene_ = MakeImage(size);
  if (scene_ == nullptr) return false;
  LayOut();
  if (Showing()) Repaint(Rect{0, 0, window_size_.width, window_size_.height});
  return true;
}

SurfaceView HostScene::Pixels() {
  return scene_ != nullptr ? scene_->Pixels() : SurfaceView{};
}

void HostScene::Show() {
  shown_ = true;
  Repaint(Rect{0, 0, window_size_.width, window_size_.height});
}

void HostScene::Hide() {
  if (!shown_) return;
  shown_ = false;
  if (!window_gone_) {
    XClearWindow(display_, target_.window);
    XFlush(display_);
  }
}

void HostScene::Present(std::span<const Rect> rects) {
  if (!Showing()) return;
  const Point at{layout_.place.left, layout_.place.top};
  if (!layout_.Scaled()) {
    scene_->Send(rects, at);
    return;
  }
  if (shrunk_ == nullptr) return;
  const SurfaceView source = scene_->Pixels();
  const SurfaceView dest = shrunk_->Pixels();
  const Size dest_size{dest.width, dest.height};
  shrunk_rects_.clear();
  for (const Rect& rect : rects) {
    const Rect area = ScaledArea(rect, layout_.scene, dest_size);
    if (area.Empty()) continue;
    ScaleDown(source, dest, area);
    shrunk_rects_.push_back(area);
  }
  shrunk_->Send(shrunk_rects_, at);
}

void HostScene::Resize(Size window_size) {
  window_size_ = window_size;
  if (scene_ == nullptr) return;
  LayOut();
  Repaint(Rect{0, 0, window_size_.width, window_size_.height});
}

void HostScene::LayOut() {
  layout_ = LayOutScene(scene_->Extent(), window_size_);
  const Size shown{layout_.place.Width(), layout_.place.Height()};
  if (!layout_.Scaled() || shown.width <= 0 || shown.height <= 0) {
    shrunk_.reset();
    return;
  }
  if (shrunk_ == nullptr || shrunk_->Extent() != shown) {
    shrunk_.reset();
    shrunk_ = MakeImage(shown);
  }
  if (shrunk_ == nullptr) return;
  const SurfaceView dest = shrunk_->Pixels();
  ScaleDown(scene_->Pixels(), dest, dest.Whole());
}

void HostScene::Repaint(const Rect& area) {
  if (!Showing()) return;
  PaintBlack(area);
  if (ServerImage* picture = Picture()) {
    const Rect shown = PictureAreaIn(layout_, area);
    if (!shown.Empty()) {
      picture->Send(std::span<const Rect>(&shown, 1), Point{layout_.place.left, layout_.place.top});
    }
  }
  XFlush(display_);
}

void HostScene::PaintBlack(const Rect& area) {
  const ClipRects outside = OutsideScene(layout_, area);
  std::array<XRectangle, ClipRects::kMaxRects> rects{};
  int count = 0;
  for (const Rect& r : outside.Rects()) {
    rects[static_cast<std::size_t>(count++)] =
        XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                   static_cast<unsigned short>(r.Width()), static_cast<unsigned short>(r.Height())};
  }
  if (count > 0) XFillRectangles(display_, target_.window, black_, rects.data(), count);
}

void HostScene::Observe(const XEvent& event) {
  if (scene_ != nullptr) scene_->Observe(event);
  if (shrunk_ != nullptr) shrunk_->Observe(event);
}

}  // namespace abc::x11

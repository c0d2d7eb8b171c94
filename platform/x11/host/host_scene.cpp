/*
 * Shows one image of the scene in the window by the path that LayOut chooses: the image itself, a
 * shrunk copy, or an enlargement made by the server or in bands. MakePixels and Resize lay the
 * scene out before they repaint the window, because each painting step reads its place and scale
 * from layout_. Present then sends only the changed rectangles by the same path, while Repaint
 * also restores the black around the picture. The window is painted only while the scene is shown,
 * has pixels and has not lost its window.
 */
#include "platform/x11/host/host_scene.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/enlarge.h"
#include "platform/scale_down.h"

namespace abc::x11 {

namespace {

// Without the server's enlarging, a smooth fill becomes the largest whole
// factor that fits, however large.
constexpr HostScaling kAnyWholePixels{std::numeric_limits<int>::max()};
// The most a band of enlarged rows holds, in bytes: enough rows to send few
// requests, little memory whatever the window's size.
constexpr int kBandBytes = 256 * 1024;

}  // namespace

HostScene::HostScene(Display* display, const HostTarget& target, HostScaling scaling)
    : display_(display), target_(target), window_size_(target.size), scaling_(scaling) {
  // Black is the pixel value 0 in every true-colour format.
  XGCValues values{};
  values.foreground = 0;
  values.graphics_exposures = False;
  // A GC serves only drawables of the screen and depth it was made for, so it is made on the
  // host's own window.
  black_ = XCreateGC(display_, target_.window, GCForeground | GCGraphicsExposures, &values);
}

HostScene::~HostScene() {
  band_.reset();
  enlarger_.reset();
  shrunk_.reset();
  scene_.reset();
  XFreeGC(display_, black_);
}

std::unique_ptr<ServerImage> HostScene::MakeImage(Size size) {
  std::unique_ptr<ServerImage> image = ServerImage::Make(
      display_, target_.window, target_.visual, target_.depth, size, *target_.format, sharing_);
  // Only an image that was made, but without sharing, settles the question; a failed one leaves
  // sharing_ as it was.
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
  // Set before Repaint, which does nothing while the scene is not showing. If there are no pixels
  // yet, a later MakePixels finds the flag set and paints the window.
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
  switch (layout_.shown) {
    case SceneShown::kActualSize:
      scene_->Send(rects, at);
      return;
    case SceneShown::kWholePixels:
    case SceneShown::kSmooth:
      // The server's copy is brought up to date before the enlarged area is shown from it. Without
      // the enlarger, the bands are made straight from the scene's pixels.
      if (enlarger_ != nullptr) scene_->Send(rects, Point{}, enlarger_->Source());
      for (const Rect& rect : rects) ShowEnlarged(EnlargedArea(layout_, rect));
      XFlush(display_);
      return;
    case SceneShown::kShrunk:
      break;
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
  // The new size is kept even without a scene, and the next MakePixels lays out with it.
  if (scene_ == nullptr) return;
  LayOut();
  Repaint(Rect{0, 0, window_size_.width, window_size_.height});
}

void HostScene::LayOut() {
  layout_ = LayOutScene(scene_->Extent(), window_size_, scaling_);
  band_.reset();
  if (layout_.Enlarged()) {
    shrunk_.reset();
    LayOutEnlarged();
    return;
  }
  const Size shown{layout_.place.Width(), layout_.place.Height()};
  // A scaled place with an empty side gets no copy: Picture is then null, and Repaint paints only
  // the black.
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

void HostScene::LayOutEnlarged() {
  if (enlarger_ == nullptr && !render_refused_) {
    enlarger_ = RenderEnlarger::Make(display_, target_, scene_->Extent());
    render_refused_ = enlarger_ == nullptr;
  }
  if (enlarger_ != nullptr) {
    enlarger_->LayOut(layout_);
    // The server's copy holds the whole scene from now on; each present
    // then sends only what changed.
    const Rect whole{0, 0, layout_.scene.width, layout_.scene.height};
    scene_->Send(std::span<const Rect>(&whole, 1), Point{}, enlarger_->Source());
    return;
  }
  // The bands are enlarged by the whole factor in layout_.whole, so a smooth layout has to be
  // replaced before the band is sized from its place.
  if (layout_.shown == SceneShown::kSmooth) {
    layout_ = LayOutScene(scene_->Extent(), window_size_, kAnyWholePixels);
  }
  const int width = layout_.place.Width();
  // A place 1920 pixels wide at 4 bytes a pixel takes 7680 bytes a row, so 262144 bytes hold 34
  // rows. A row larger than the limit still gets a band of one row, without which the loop in
  // SendEnlargedBands would not advance.
  const int rows = std::max(1, kBandBytes / (width * target_.format->bytes_per_pixel));
  band_ = ServerImage::Make(display_, target_.window, target_.visual, target_.depth,
                            Size{width, std::min(rows, layout_.place.Height())}, *target_.format,
                            Sharing::kRefused);
}

void HostScene::ShowEnlarged(const Rect& area) {
  if (enlarger_ != nullptr) {
    enlarger_->Show(area);
  } else if (band_ != nullptr) {
    SendEnlargedBands(area);
  }
}

void HostScene::SendEnlargedBands(const Rect& area) {
  const Rect part = area.Intersect(Rect{0, 0, layout_.place.Width(), layout_.place.Height()});
  if (part.Empty()) return;
  const SurfaceView band = band_->Pixels();
  const SurfaceView scene = scene_->Pixels();
  // With a band of 34 rows, a part from row 0 to 100 goes out in three steps, at 0, 34 and 68, the
  // last with 32 rows.
  for (int top = part.top; top < part.bottom; top += band.height) {
    const int rows = std::min(band.height, part.bottom - top);
    // The band's row 0 is the place's row `top`.
    const Rect in_band{part.left, 0, part.right, rows};
    EnlargeInto(band, in_band, scene, Point{0, -top}, layout_.whole);
    // The pixels travel in the request, which Xlib has copied once it
    // returns: the band can take the next rows at once.
    band_->Send(std::span<const Rect>(&in_band, 1),
                Point{layout_.place.left, layout_.place.top + top});
  }
}

void HostScene::Repaint(const Rect& area) {
  if (!Showing()) return;
  // Black goes only outside the picture, so the picture does not flash black before it is sent
  // again.
  PaintBlack(area);
  if (layout_.Enlarged()) {
    ShowEnlarged(PictureAreaIn(layout_, area));
  } else if (ServerImage* picture = Picture()) {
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
  // The band is not asked: it is made without shared memory, so no such report concerns it.
  if (shrunk_ != nullptr) shrunk_->Observe(event);
}

}  // namespace abc::x11

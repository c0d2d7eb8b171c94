#include "platform/x11/host/scene_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/scale_down.h"

namespace abc::x11 {

namespace {

// The largest size of `scene`'s proportions that fits in `window`, larger
// than the scene or not; lengths are truncated so that it always fits.
Size FillSize(Size scene, Size window) {
  if (std::int64_t{window.width} * scene.height <= std::int64_t{window.height} * scene.width) {
    return Size{window.width,
                static_cast<int>(std::int64_t{window.width} * scene.height / scene.width)};
  }
  return Size{static_cast<int>(std::int64_t{window.height} * scene.width / scene.height),
              window.height};
}

// One axis of EnlargedArea for a smooth scene: the place's pixels from
// `first` to `end` (exclusive) of `scene_length` pixels enlarged to
// `shown_length`. A window pixel blends the two scene pixels nearest to the
// point it samples, so one scene pixel further on either side is taken in.
void SmoothSpan(int first, int end, int scene_length, int shown_length, int& out_first,
                int& out_end) {
  const double ratio = static_cast<double>(shown_length) / scene_length;
  out_first = std::max(0, static_cast<int>(std::floor((first - 1) * ratio)));
  out_end = std::min(shown_length, static_cast<int>(std::ceil((end + 1) * ratio)));
}

}  // namespace

SceneLayout LayOutScene(Size scene, Size window, HostScaling scaling) {
  SceneLayout layout{scene, Rect{}, SceneShown::kActualSize, PixelScale{}};
  Size shown = scene;
  if (scene.width > window.width || scene.height > window.height) {
    shown = FitInside(scene, window);
    layout.shown = SceneShown::kShrunk;
  } else if (scaling.whole_pixels_at_most == HostScaling::kSmooth) {
    shown = FillSize(scene, window);
    if (shown != scene) layout.shown = SceneShown::kSmooth;
  } else {
    int factor = 1;
    while (factor < scaling.whole_pixels_at_most &&
           PixelScale(factor + 1).ToScreen(scene).width <= window.width &&
           PixelScale(factor + 1).ToScreen(scene).height <= window.height) {
      ++factor;
    }
    layout.whole = PixelScale(factor);
    shown = layout.whole.ToScreen(scene);
    if (factor > 1) layout.shown = SceneShown::kWholePixels;
  }
  // Truncating division: an odd pixel left over goes to the right and the
  // bottom.
  layout.place = Rect::FromSize((window.width - shown.width) / 2,
                                (window.height - shown.height) / 2, shown.width, shown.height);
  return layout;
}

ClipRects OutsideScene(const SceneLayout& layout, const Rect& area) {
  ClipRects outside;
  outside.Add(area);
  outside.Subtract(layout.place);
  return outside;
}

Rect PictureAreaIn(const SceneLayout& layout, const Rect& area) {
  return area.Intersect(layout.place).Moved(-layout.place.left, -layout.place.top);
}

Rect EnlargedArea(const SceneLayout& layout, const Rect& scene_area) {
  const Rect area = scene_area.Intersect(Rect{0, 0, layout.scene.width, layout.scene.height});
  if (area.Empty()) return Rect{};
  if (layout.shown != SceneShown::kSmooth) return layout.whole.ToScreen(area);
  Rect out;
  SmoothSpan(area.left, area.right, layout.scene.width, layout.place.Width(), out.left, out.right);
  SmoothSpan(area.top, area.bottom, layout.scene.height, layout.place.Height(), out.top,
             out.bottom);
  return out;
}

}  // namespace abc::x11

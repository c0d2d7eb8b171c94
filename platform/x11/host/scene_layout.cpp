#include "platform/x11/host/scene_layout.h"

#include "platform/scale_down.h"

namespace abc::x11 {

SceneLayout LayOutScene(Size scene, Size window) {
  const Size shown = FitInside(scene, window);
  // Truncating division: an odd pixel left over goes to the right and the
  // bottom.
  return SceneLayout{
      scene, Rect::FromSize((window.width - shown.width) / 2, (window.height - shown.height) / 2,
                            shown.width, shown.height)};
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

}  // namespace abc::x11

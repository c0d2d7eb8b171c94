// Where the scene lies in a host's window: centred at its own size when it
// fits, else shrunk to the largest size of its proportions that fits, and
// centred. The rest of the window is black.
#pragma once

#include "platform/draw/present.h"
#include "platform/geometry.h"

namespace abc::x11 {

struct SceneLayout {
  Size scene;  // the scene's own size
  Rect place;  // where it is shown in the window, at this size

  // Whether the scene is shown smaller than it is drawn.
  bool Scaled() const { return place.Width() != scene.width || place.Height() != scene.height; }
};

SceneLayout LayOutScene(Size scene, Size window);

// The parts of `area` (in the window) that the scene leaves black: at most
// four rectangles.
ClipRects OutsideScene(const SceneLayout& layout, const Rect& area);

// The part of the picture shown in the window (the scene, or its shrunk copy)
// that lies within `area` of the window, in the picture's own pixels.
Rect PictureAreaIn(const SceneLayout& layout, const Rect& area);

}  // namespace abc::x11

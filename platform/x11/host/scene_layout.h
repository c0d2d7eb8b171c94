// Where the scene lies in a host's window, and at what size: centred at its
// own size, enlarged (smoothly to fill the window, or by whole pixels) when
// the window is larger, or shrunk to the largest size of its proportions
// that fits when it is smaller. The rest of the window is black.
#pragma once

#include <cstdint>

#include "platform/draw/present.h"
#include "platform/geometry.h"
#include "platform/host_window.h"
#include "platform/pixel_scale.h"

namespace abc::x11 {

// How the scene's pixels become the window's.
enum class SceneShown : std::uint8_t {
  kActualSize,   // one window pixel a scene pixel
  kShrunk,       // each window pixel the average of the scene pixels it stands for
  kWholePixels,  // each scene pixel an N x N square of window pixels
  kSmooth,       // enlarged by any factor, each window pixel blended from its neighbours
};

struct SceneLayout {
  Size scene;  // the scene's own size
  Rect place;  // where it is shown in the window, at this size
  SceneShown shown = SceneShown::kActualSize;
  // With kWholePixels: N.
  PixelScale whole;

  // Whether the scene is shown smaller than it is drawn.
  bool Scaled() const { return shown == SceneShown::kShrunk; }
  bool Enlarged() const {
    return shown == SceneShown::kWholePixels || shown == SceneShown::kSmooth;
  }
};

// With HostScaling::kSmooth the scene fills the window smoothly; with N it
// shows in whole pixels of the largest factor up to N that fits.
SceneLayout LayOutScene(Size scene, Size window, HostScaling scaling = HostScaling{1});

// The parts of `area` (in the window) that the scene leaves black: at most
// four rectangles.
ClipRects OutsideScene(const SceneLayout& layout, const Rect& area);

// The part of the picture shown in the window (the scene, or its shrunk copy)
// that lies within `area` of the window, in the picture's own pixels; for a
// shrunk or enlarged scene, the part of `area` within its place, in the
// place's own pixels.
Rect PictureAreaIn(const SceneLayout& layout, const Rect& area);

// The part of an enlarged scene's place (in the place's own pixels) whose
// pixels follow `scene_area` of the scene: its squares, or for a smooth one
// every pixel blended from a scene pixel there.
Rect EnlargedArea(const SceneLayout& layout, const Rect& scene_area);

}  // namespace abc::x11

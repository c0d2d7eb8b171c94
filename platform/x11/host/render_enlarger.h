// The scene enlarged by the X server itself, through the RENDER extension:
// the scene's pixels are sent to a pixmap of their own size in the server,
// which composites the parts asked for into the window through a scaling
// transform, with a bilinear filter for a smooth scene and the nearest
// pixel for whole pixels. Neither the program's memory nor what it sends
// grows with the enlarged size: the server reads the same pixels it reads
// at 1:1 and does the enlarging where it draws.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <memory>

#include "platform/geometry.h"
#include "platform/x11/host/host_target.h"
#include "platform/x11/host/scene_layout.h"

namespace abc::x11 {

class RenderEnlarger {
 public:
  // Null when the server has no RENDER extension, or none that knows the
  // window's visual.
  static std::unique_ptr<RenderEnlarger> Make(Display* display, const HostTarget& target,
                                              Size scene);
  ~RenderEnlarger();
  RenderEnlarger(const RenderEnlarger&) = delete;
  RenderEnlarger& operator=(const RenderEnlarger&) = delete;

  // Where the scene's pixels go, black when made.
  Pixmap Source() const { return pixmap_; }
  // The transform and filter for `layout`, an enlarged one.
  void LayOut(const SceneLayout& layout);
  // Draws `area` of the place (in the place's own pixels) into the window.
  void Show(const Rect& area);

 private:
  RenderEnlarger(Display* display, const HostTarget& target, Size scene);
  bool Make(XRenderPictFormat* format);

  Display* display_;
  HostTarget target_;
  Size scene_;
  Pixmap pixmap_ = None;
  Picture source_ = None;
  Picture window_ = None;
  Rect place_;
};

}  // namespace abc::x11

// The scene shown in a host's window. The program draws into the scene's
// pixels, which keep the scene's own size whatever the window's; they are
// sent to the window centred: at 1:1, through a copy shrunk to fit, or
// enlarged (scene_layout.h). The server enlarges them itself where it has
// the RENDER extension (render_enlarger.h); without it the scene shows in
// whole pixels, enlarged by the program a band of rows at a time, and a
// smooth fill becomes the largest whole factor that fits. The black around
// the scene is painted by the server, only where the window needs it
// painted: once after a change of size and where the server lost the
// window's contents, never with each frame, so that neither the program's
// memory nor what it sends each frame grows with the window.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <span>
#include <vector>

#include "platform/geometry.h"
#include "platform/host_window.h"
#include "platform/surface.h"
#include "platform/x11/common/server_image.h"
#include "platform/x11/host/host_target.h"
#include "platform/x11/host/render_enlarger.h"
#include "platform/x11/host/scene_layout.h"

namespace abc::x11 {

class HostScene {
 public:
  HostScene(Display* display, const HostTarget& target, HostScaling scaling);
  ~HostScene();
  HostScene(const HostScene&) = delete;
  HostScene& operator=(const HostScene&) = delete;

  ::Window Window() const { return target_.window; }
  Size WindowSize() const { return window_size_; }

  // Makes the scene's pixels anew at `size`, black; false when none can be
  // made.
  bool MakePixels(Size size);
  // The scene's pixels to draw in; empty while there are none.
  SurfaceView Pixels();
  // From Show on, the window shows the scene (painted whole at once); from
  // Hide on, it is given back its own background.
  void Show();
  void Hide();
  // Sends these rectangles of the scene's pixels to the window.
  void Present(std::span<const Rect> rects);

  // The window's new size: the scene is laid out again and the window
  // painted whole.
  void Resize(Size window_size);
  // The server lost the window's contents in `area`: it is painted again
  // from the pixels last sent.
  void Repaint(const Rect& area);
  // The window is gone: nothing is sent to it any more.
  void WindowGone() { window_gone_ = true; }
  // Looks at every event from the server for the report that it has read
  // shared pixels.
  void Observe(const XEvent& event);

 private:
  bool Showing() const { return shown_ && !window_gone_ && scene_ != nullptr; }
  // The picture the window shows at 1:1 or shrunk: the scene's pixels, or
  // their shrunk copy.
  ServerImage* Picture() const { return layout_.Scaled() ? shrunk_.get() : scene_.get(); }
  std::unique_ptr<ServerImage> MakeImage(Size size);
  // Lays the scene out for the window's size, with a shrunk copy made anew
  // from the scene's pixels when the scene does not fit, and the server's
  // copy of the scene when it is enlarged.
  void LayOut();
  void LayOutEnlarged();
  void PaintBlack(const Rect& area);
  // Shows `area` of an enlarged scene's place (in the place's own pixels).
  void ShowEnlarged(const Rect& area);
  // The same, enlarged by the program in bands of rows.
  void SendEnlargedBands(const Rect& area);

  Display* display_;
  HostTarget target_;
  Size window_size_;
  SceneLayout layout_;
  std::unique_ptr<ServerImage> scene_;
  std::unique_ptr<ServerImage> shrunk_;
  // Set once the server has refused to share memory: it is not asked again.
  Sharing sharing_ = Sharing::kTry;
  GC black_ = nullptr;
  bool shown_ = false;
  bool window_gone_ = false;
  // The shrunk copy's rectangles of one present, kept from frame to frame.
  std::vector<Rect> shrunk_rects_;
  HostScaling scaling_;
  // The server's enlarging, once it has been asked for; `render_refused_`
  // once the server could not.
  std::unique_ptr<RenderEnlarger> enlarger_;
  bool render_refused_ = false;
  // Without it, a band of enlarged rows at a time, sent in the requests.
  std::unique_ptr<ServerImage> band_;
};

}  // namespace abc::x11

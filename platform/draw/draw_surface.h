// The drawing surface: a control whose back surface, in the desktop's pixel
// format and the control's own size, is drawn on and then presented into
// the window, each of its pixels a square of the window system's scale. Its life
// cycle: Initialize makes the back surface, Restore gives the window's pixels
// back after a loss, Finalize releases what Initialize made.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/draw/present.h"
#include "platform/forms/control.h"
#include "platform/region.h"
#include "platform/surface.h"

namespace abc {

enum class DXDrawNotification : std::uint8_t {
  kInitialize,  // initialised: the clients make their surfaces
  kRestore,     // the window's pixels are back: the clients fill theirs again
  kFinalize,    // finalised: the clients release their surfaces
  kDestroy,     // the drawing surface goes: the clients forget it
  // The back surface was made anew, or blacked out by a restore: whatever
  // was drawn on it is gone. Told before kInitialize and kRestore.
  kBackSurfaceMade,
};

class TDXDraw;

// Something that keeps surfaces on a drawing surface (the picture list), or
// keeps track of what is drawn on its back surface (the main window).
class DXDrawClient {
 public:
  virtual ~DXDrawClient() = default;
  virtual void DXDrawNotify(TDXDraw& sender, DXDrawNotification notification) = 0;
};

class TDXDraw : public TControl {
 public:
  TDXDraw(TForm& form, const ObjectDescription& description);
  ~TDXDraw() override;

  void Initialize();
  void Finalize();
  // Gives the window's pixels back after a loss, clears them and the back
  // surface black, and lets the clients rebuild their surfaces.
  bool Restore();
  // Whether a frame may be drawn now; restores lost window pixels first.
  bool IsDrawable();
  // Shows the back surface in the window after a frame that changed only
  // the given regions of it (in the back surface's pixels): only they are
  // copied into the window's pixels and sent. When the window may not show
  // the back surface elsewhere (its pixels were restored, the back surface
  // was made anew), the whole back surface is presented.
  void Present(std::span<const Region> changed);

  bool Initialized() const { return initialized_; }
  // The back surface; empty while there is none.
  SurfaceView Surface() { return has_back_ ? back_.View() : SurfaceView{}; }
  const PixelFormat& Format() const;

  void AddClient(DXDrawClient* client) { clients_.push_back(client); }
  void RemoveClient(DXDrawClient* client);

  int SurfaceWidth = 0;
  int SurfaceHeight = 0;

  void Paint(const SurfaceView& window_pixels) override;
  void BoundsChanged() override;

 private:
  void Notify(DXDrawNotification notification);
  void MakeBackSurface();
  bool PrimaryLost();
  // Where the back surface lies in the window's client area, enlarged by
  // the window system's scale, in the window's pixels.
  Rect TargetRect() const;
  // The part of `area` (in the window's pixels) that lies inside the window
  // and is not covered by a visible control placed in front of this one.
  ClipRects VisibleArea(const Rect& area, const SurfaceView& window_pixels) const;

  bool initialized_ = false;
  bool in_progress_ = false;
  bool has_back_ = false;
  bool auto_size_ = true;
  bool center_ = false;
  const PixelFormat* format_ = nullptr;
  abc::Surface back_;
  // True while the window shows the back surface wherever this control is
  // visible, on the screen as well as in the window's pixels.
  bool window_shows_back_ = false;
  DamageScratch damage_;
  std::vector<DXDrawClient*> clients_;
};

}  // namespace abc

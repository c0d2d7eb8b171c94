// The drawing side of the framework: the idle-driven frame clock, the drawing
// surface with its back surface, and the form base of windows that draw.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/region.h"
#include "platform/surface.h"

namespace abc {

// The frame clock. It ticks from the application's idle step, never closer
// than its interval, only while the application is active (ActiveOnly), and
// counts afresh from each reactivation, so no ticks are caught up. Between
// ticks the loop sleeps until the next mark instead of polling.
class TDXTimer : public IdleHandler {
 public:
  TDXTimer(TApplication& application, const ObjectDescription* description);
  ~TDXTimer() override;
  TDXTimer(const TDXTimer&) = delete;
  TDXTimer& operator=(const TDXTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool ActiveOnly() const { return active_only_; }
  std::uint32_t Interval() const { return interval_ms_; }

  std::function<void(void* sender, std::int32_t lag_count)> OnTimer;
  std::string OnTimerName;

  std::int32_t OnIdle() override;

 private:
  TApplication& application_;
  bool enabled_ = true;
  bool active_only_ = true;
  std::uint32_t interval_ms_ = 1000;
  bool running_ = false;  // counting since the last (re)activation
  std::uint32_t previous_tick_ms_ = 0;
};

enum class DXDrawNotification : std::uint8_t { kInitialize, kRestore, kFinalize, kDestroy };

class TDXDraw;

// Something that keeps surfaces on a drawing surface (the picture list).
class DXDrawClient {
 public:
  virtual ~DXDrawClient() = default;
  virtual void DXDrawNotify(TDXDraw& sender, DXDrawNotification notification) = 0;
};

// The drawing surface: a control whose back surface, in the desktop's pixel
// format, is drawn on and then presented into the window unscaled.
class TDXDraw : public TControl {
 public:
  TDXDraw(TForm& form, const ObjectDescription& description);
  ~TDXDraw() override;

  void Initialize();
  void Finalize();
  // Gives the window's pixels back after a loss, clears them and the back
  // surface black, and lets the clients rebuild their surfaces.
  bool Restore();
  bool IsDrawable();
  // Shows the back surface in the window after a frame that changed only
  // the given regions of it (in the back surface's pixels): only they are
  // copied into the window's pixels and sent, each region on its own so that
  // nothing between them is sent. When the window may not show the back
  // surface elsewhere (its pixels were restored, the back surface was made
  // anew), the whole back surface is presented.
  void Present(std::span<const Region> changed);
  // Counts up whenever the back surface is made anew or blacked out by a
  // restore, so that whoever keeps track of what is drawn on it knows.
  std::uint32_t BackSurfaceVersion() const { return back_version_; }

  bool Initialized() const { return initialized_; }
  SurfaceView Surface() { return back_.View(); }
  const PixelFormat& Format() const;
  bool HasBackSurface() const { return has_back_; }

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
  // The window's pixels when they can be presented into, else an empty view.
  SurfaceView PresentablePixels();
  Rect TargetRect() const;
  // Whether a copy into the window's pixels is sent to the screen at once, or
  // left to the form, which paints and sends its window as a whole.
  enum class Send : std::uint8_t { kNow, kByForm };
  void CopyToWindow(const SurfaceView& window_pixels, Send send);
  void CopyChangedToWindow(const SurfaceView& window_pixels, std::span<const Region> changed);

  bool initialize_requested_ = false;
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
  std::uint32_t back_version_ = 0;
  Region sent_;              // what a present sends of one region, in the window's pixels
  std::vector<Rect> rects_;  // all it sends, as rectangles for the window system
  std::vector<Rect> region_rects_;
  std::vector<DXDrawClient*> clients_;
};

// The base of windows that draw: they have a taskbar entry of their own.
class TDXForm : public TForm {
 public:
  TDXForm(TApplication& application, std::string_view form_name) : TForm(application, form_name) {}

 protected:
  WindowSpec MakeWindowSpec() const override;
};

}  // namespace abc

#include "platform/x11/desktop/desktop_backend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/x11/common/connection.h"
#include "platform/x11/common/draw_device.h"
#include "platform/x11/common/event_pump.h"
#include "platform/x11/common/monotonic_clock.h"
#include "platform/x11/common/server_image.h"
#include "platform/x11/common/session_signals.h"
#include "platform/x11/common/x_errors.h"
#include "platform/x11/desktop/desktop_events.h"
#include "platform/x11/desktop/error_box.h"
#include "platform/x11/desktop/hidden_pointer.h"
#include "platform/x11/desktop/screen_layout.h"
#include "platform/x11/desktop/window_table.h"
#include "platform/x11/wm/window_manager.h"

namespace abc {
namespace {

using x11::WindowRecord;

// What the program hears from each of its windows: the keys and buttons, the
// focus, the crossings (whose times the window-manager rules keep), what
// must be shown again, the window's place, size and mapping, and its
// properties (the manager's state, the server's time).
constexpr long kWindowEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | EnterWindowMask |
                               LeaveWindowMask | FocusChangeMask | ExposureMask |
                               StructureNotifyMask | PropertyChangeMask;

class DesktopBackend final : public Backend {
 public:
  DesktopBackend() = default;
  DesktopBackend(const DesktopBackend&) = delete;
  DesktopBackend& operator=(const DesktopBackend&) = delete;
  ~DesktopBackend() override;

  bool Open(std::string& error, ScaleRequest scale);

  std::uint32_t NowMs() override { return clock_.NowMs32(); }
  bool WaitForEvent(std::int32_t timeout_ms) override { return pump_->WaitForEvent(timeout_ms); }
  bool NextEvent(Event& event) override { return pump_->NextEvent(event); }
  PixelScale Scale() const override { return scale_; }
  Rect PrimaryMonitor() override { return screen_layout_->PrimaryMonitor(); }
  const PixelFormat& DesktopFormat() override { return connection_.DesktopFormat(); }

  WindowHandle CreateWindow(const WindowSpec& spec) override;
  void ShowWindow(WindowHandle window, Activation activation) override;
  void HideWindows(std::span<const WindowHandle> windows) override;
  void DestroyWindow(WindowHandle window) override;
  void SetWindowBounds(WindowHandle window, const Rect& bounds) override;
  void ActivateWindow(WindowHandle window) override;

  SurfaceView WindowPixels(WindowHandle window) override;
  void FlushWindow(WindowHandle window, std::span<const Rect> rects) override;
  bool WindowPixelsLost(WindowHandle window) override;
  bool RestoreWindowPixels(WindowHandle window) override;
  bool DrawDeviceStepFails(DrawDeviceStep step, WindowHandle window) override {
    return x11::DrawDeviceStepFails(*this, step, window,
                                    connection_.DesktopFormatSupported()
                                        ? x11::FormatSupport::kSupported
                                        : x11::FormatSupport::kUnsupported);
  }
  DrawDeviceNames DrawDevice() const override { return x11::kDrawDeviceNames; }

  void ShowErrorBox(std::string_view caption, std::string_view message) override;

 private:
  // The scale, from the request and what the display says (see
  // CreateDesktopBackend).
  void ChooseScale(ScaleRequest request);
  void PaintBackground(WindowRecord& record);
  // Lets go of a hidden window's pixels (see HideWindows).
  void ReleasePixels(WindowRecord& record);
  // The window's pixels at its present size, made anew when its size
  // changed; null where they cannot be made in the server's image format.
  x11::ServerImage* ImageFor(WindowRecord& record);

  const x11::MonotonicClock clock_;
  x11::Connection connection_;
  Display* display_ = nullptr;
  std::optional<x11::ScreenLayout> screen_layout_;
  std::optional<x11::wm::WindowManagerLink> window_manager_;
  std::optional<x11::HiddenPointer> pointer_;
  x11::WindowTable windows_;
  std::optional<x11::DesktopEvents> events_;
  std::optional<x11::EventPump> pump_;
  // Refused once the server has not shared a window's pixels: it is not
  // asked again.
  x11::Sharing sharing_ = x11::Sharing::kTry;
  PixelScale scale_;
};

DesktopBackend::~DesktopBackend() {
  // Hidden first, for the reason DestroyWindow gives.
  std::vector<WindowHandle> shown;
  for (const auto& [handle, record] : windows_) {
    if (record.shown) shown.push_back(handle);
  }
  if (!shown.empty()) HideWindows(shown);
  for (auto& [handle, record] : windows_) {
    record.image.reset();
    XDestroyWindow(display_, record.xwindow);
  }
  windows_.Clear();
  pump_.reset();
  events_.reset();
  pointer_.reset();
  window_manager_.reset();
  screen_layout_.reset();
  // The connection closes after every part that used it (it is the first
  // member), and the handlers go back last.
  if (display_ != nullptr) XFlush(display_);
  x11::RestoreSessionSignalHandlers();
}

bool DesktopBackend::Open(std::string& error, ScaleRequest scale) {
  // First of all, so that a signal during the rest of the start-up ends the
  // program the normal way.
  x11::InstallSessionSignalHandlers(x11::ResetSignal::kIgnored);
  if (!connection_.Open(error)) return false;
  display_ = connection_.XDisplay();
  x11::InstallXErrorHandlers();
  // A held key repeats as presses only, without the releases the server
  // would otherwise send between them, so that a key's release is its real
  // one; where the server cannot, the releases are told apart here.
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(display_, True, &detectable);
  // The screen's layout selects the root's events before the window-manager
  // rules, which keep what the connection hears from the root from then on.
  screen_layout_.emplace(display_);
  ChooseScale(scale);
  window_manager_.emplace(display_, clock_, x11::ScreenLayout::kRootEvents);
  pointer_.emplace(display_);
  events_.emplace(
      display_, windows_, *screen_layout_, *window_manager_,
      detectable != False ? x11::KeyRepeat::kDetectedByServer : x11::KeyRepeat::kDetectedHere);
  pump_.emplace(display_, clock_, *events_);
  return true;
}

WindowHandle DesktopBackend::CreateWindow(const WindowSpec& spec) {
  // Made hidden, on the screen's visual and colour map (see Connection);
  // every property the window manager reads (title, type, state, size
  // hints, focus model, owner) is set by the window-manager rules below,
  // before the window is first mapped.
  const int width = std::max(spec.bounds.Width(), 1);
  const int height = std::max(spec.bounds.Height(), 1);
  XSetWindowAttributes attributes{};
  // The server paints the background itself the moment the window appears,
  // before the program has drawn anything. On a TrueColor visual the pixel
  // value is the colour packed in the desktop's format.
  attributes.background_pixel = PackColorRef(connection_.DesktopFormat(), spec.background_bgr);
  attributes.border_pixel = 0;
  attributes.colormap = connection_.WindowColormap();
  attributes.event_mask = kWindowEvents;
  WindowRecord record;
  record.xwindow =
      XCreateWindow(display_, DefaultRootWindow(display_), spec.bounds.left, spec.bounds.top,
                    static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    connection_.WindowDepth(), InputOutput, connection_.WindowVisual(),
                    CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  if (record.xwindow == None) return kNoWindow;
  record.spec = spec;
  record.size = Size{width, height};

  const WindowRecord* owner = windows_.Find(spec.owner);
  window_manager_->Describe(record.xwindow, spec, owner != nullptr ? owner->xwindow : None);
  pointer_->Apply(record);

  const WindowHandle handle = windows_.Add(std::move(record));
  PaintBackground(*windows_.Find(handle));
  XFlush(display_);
  return handle;
}

void DesktopBackend::ChooseScale(ScaleRequest request) {
  // Xlib read the resources when it opened the display: no question to the
  // server here.
  const char* resources = XResourceManagerString(display_);
  request.resources = resources != nullptr ? resources : "";
  const Rect monitor = screen_layout_->PrimaryMonitor();
  const ScaleChoice choice = ChooseDesktopScale(request, Size{monitor.Width(), monitor.Height()});
  scale_ = choice.scale;
  if (choice.option_cut_from != 0) {
    std::fprintf(stderr,
                 "abc: --scale %d does not fit the %d x %d monitor; the piece is shown at "
                 "scale %d\n",
                 choice.option_cut_from, monitor.Width(), monitor.Height(), scale_.Factor());
  }
}

void DesktopBackend::PaintBackground(WindowRecord& record) {
  // A window of its background only is painted by the server: it gets no
  // surface (a whole screen of memory for the backdrop).
  if (!record.KeepsPixels()) {
    record.pixels_lost = false;
    return;
  }
  x11::ServerImage* image = ImageFor(record);
  if (image == nullptr) {
    record.pixels_lost = true;
    return;
  }
  record.pixels_lost = false;
  // The pixels are in the desktop's format: pack the colour once, then fill.
  const std::uint32_t background =
      PackColorRef(connection_.DesktopFormat(), record.spec.background_bgr);
  const SurfaceView pixels = image->Pixels();
  FillRect(pixels, Rect{0, 0, pixels.width, pixels.height}, background);
}

x11::ServerImage* DesktopBackend::ImageFor(WindowRecord& record) {
  if (!connection_.DesktopFormatSupported()) return nullptr;
  const Size size = record.size;
  if (record.image != nullptr && record.image->Extent() == size) return record.image.get();
  record.image.reset();
  record.image = x11::ServerImage::Make(display_, record.xwindow, connection_.WindowVisual(),
                                        connection_.WindowDepth(), size,
                                        connection_.DesktopFormat(), sharing_);
  if (record.image != nullptr && !record.image->Shared()) sharing_ = x11::Sharing::kRefused;
  return record.image.get();
}

void DesktopBackend::ShowWindow(WindowHandle window, Activation activation) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  record->shown = true;
  // The window is mapped without waiting for the server to show it, which
  // never happens when the manager drops the request (the rules ask again);
  // the first Expose brings the window's contents.
  window_manager_->Place(record->xwindow, record->spec);
  window_manager_->Map(record->xwindow, activation);
}

void DesktopBackend::HideWindows(std::span<const WindowHandle> windows) {
  // All the unmaps go out in one batch and reach the server together, so the
  // windows vanish in one step. Nothing waits for the server.
  const int screen = DefaultScreen(display_);
  for (WindowHandle handle : windows) {
    WindowRecord* record = windows_.Find(handle);
    if (record == nullptr) continue;
    XWithdrawWindow(display_, record->xwindow, screen);
    window_manager_->Withdrawn(record->xwindow);
    record->shown = false;
    ReleasePixels(*record);
  }
  XFlush(display_);
}

void DesktopBackend::ReleasePixels(WindowRecord& record) {
  // A hidden window shows nothing, and a help window is never shown again:
  // its pixels (and their shared segment) go back to the system. The window
  // then counts as one whose pixels were lost, and whoever draws into it
  // next gives them back first (RestoreWindowPixels), as after a change of
  // size.
  if (record.image == nullptr) return;
  const bool on_the_heap = !record.image->Shared();
  record.image.reset();
  record.pixels_lost = true;
  // Pixels in the program's own memory would stay with the program, kept by
  // the heap for its next use: they go back at once, like a segment.
  if (on_the_heap) malloc_trim(0);
}

void DesktopBackend::DestroyWindow(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  // Withdrawn first, so that the manager hears of it the ICCCM's way.
  if (record->shown) {
    const WindowHandle handles[] = {window};
    HideWindows(handles);
  }
  const ::Window xwindow = record->xwindow;
  record->image.reset();
  window_manager_->Forget(xwindow);
  windows_.Remove(window);
  XDestroyWindow(display_, xwindow);
  XFlush(display_);
  pump_->Forget(window);
}

void DesktopBackend::SetWindowBounds(WindowHandle window, const Rect& bounds) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  record->spec.bounds = bounds;
  // The rules move the window, without waiting. The new size, once the
  // server has made it, comes back as a ConfigureNotify, which makes new
  // pixels (see DesktopEvents).
  window_manager_->Place(record->xwindow, record->spec);
}

void DesktopBackend::ActivateWindow(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  window_manager_->Activate(record->xwindow);
}

SurfaceView DesktopBackend::WindowPixels(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr || record->pixels_lost || !record->KeepsPixels() ||
      record->image == nullptr) {
    return SurfaceView{};
  }
  return record->image->Pixels();
}

void DesktopBackend::FlushWindow(WindowHandle window, std::span<const Rect> rects) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr || record->pixels_lost || !record->KeepsPixels() ||
      record->image == nullptr) {
    return;
  }
  record->image->Send(rects, Point{});
}

bool DesktopBackend::WindowPixelsLost(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  return record == nullptr || record->pixels_lost;
}

bool DesktopBackend::RestoreWindowPixels(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return false;
  PaintBackground(*record);
  return !record->pixels_lost;
}

void DesktopBackend::ShowErrorBox(std::string_view caption, std::string_view message) {
  x11::ShowErrorBox(display_, window_manager_->KnownAtoms(), windows_.ErrorBoxOwner(), caption,
                    message, scale_);
}

}  // namespace

std::unique_ptr<Backend> CreateDesktopBackend(std::string& error, ScaleRequest scale) {
  auto backend = std::make_unique<DesktopBackend>();
  if (!backend->Open(error, scale)) return nullptr;
  return backend;
}

}  // namespace abc

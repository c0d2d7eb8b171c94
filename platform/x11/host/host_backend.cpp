// The piece in a host's window, over plain Xlib. This file is the Backend
// itself: the program's windows, of which the first that is drawn becomes
// the scene shown in the host's window, and the others are kept in memory
// and never shown.
#include "platform/x11/host/host_backend.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "platform/x11/common/connection.h"
#include "platform/x11/common/draw_device.h"
#include "platform/x11/common/event_pump.h"
#include "platform/x11/common/monotonic_clock.h"
#include "platform/x11/common/session_signals.h"
#include "platform/x11/common/x_errors.h"
#include "platform/x11/host/host_events.h"
#include "platform/x11/host/host_scene.h"
#include "platform/x11/host/host_target.h"

namespace abc {
namespace {

// A window of the program: the scene, or one kept in memory only.
struct HostedWindow {
  WindowSpec spec;
  // The pixels of a window other than the scene that draws.
  Surface pixels;
  bool pixels_lost = false;
};

class HostBackend final : public Backend {
 public:
  HostBackend() = default;
  HostBackend(const HostBackend&) = delete;
  HostBackend& operator=(const HostBackend&) = delete;
  ~HostBackend() override;

  bool Open(std::string& error, const HostWindow& host, HostScaling scaling);

  std::uint32_t NowMs() override { return clock_.NowMs32(); }
  bool WaitForEvent(std::int32_t timeout_ms) override { return pump_->WaitForEvent(timeout_ms); }
  bool NextEvent(Event& event) override { return pump_->NextEvent(event); }
  // The program's idea of the screen is the host's window.
  Rect PrimaryMonitor() override {
    const Size size = scene_->WindowSize();
    return Rect{0, 0, size.width, size.height};
  }
  const PixelFormat& DesktopFormat() override { return *format_; }

  WindowHandle CreateWindow(const WindowSpec& spec) override;
  void ShowWindow(WindowHandle window, Activation activation) override;
  void HideWindows(std::span<const WindowHandle> windows) override;
  void DestroyWindow(WindowHandle window) override;
  void SetWindowBounds(WindowHandle window, const Rect& bounds) override;
  // The host has the input and decides what is active: nothing to do.
  void ActivateWindow(WindowHandle /*window*/) override {}

  SurfaceView WindowPixels(WindowHandle window) override;
  void FlushWindow(WindowHandle window, std::span<const Rect> rects) override;
  bool WindowPixelsLost(WindowHandle window) override;
  bool RestoreWindowPixels(WindowHandle window) override;
  // The host's window was refused before this backend existed where the
  // program does not draw in its format.
  bool DrawDeviceStepFails(DrawDeviceStep step, WindowHandle window) override {
    return x11::DrawDeviceStepFails(*this, step, window, x11::FormatSupport::kSupported);
  }
  DrawDeviceNames DrawDevice() const override { return x11::kDrawDeviceNames; }

  // No box in a host's window: the message goes to the standard error.
  void ShowErrorBox(std::string_view caption, std::string_view message) override;

 private:
  // (Re)makes the window's pixels at the size of its bounds.
  void MakePixels(WindowHandle handle, HostedWindow& window);

  const x11::MonotonicClock clock_;
  // Closed after every part that uses it.
  x11::Connection connection_;
  Display* display_ = nullptr;
  const PixelFormat* format_ = nullptr;
  std::optional<x11::HostScene> scene_;
  std::optional<x11::HostEvents> events_;
  std::optional<x11::EventPump> pump_;
  std::map<WindowHandle, HostedWindow> windows_;
  WindowHandle next_handle_ = 1;
  // The window shown in the host's window; kNoWindow until one is made.
  WindowHandle scene_window_ = kNoWindow;
};

HostBackend::~HostBackend() {
  windows_.clear();
  pump_.reset();
  events_.reset();
  scene_.reset();
  x11::RestoreSessionSignalHandlers();
}

bool HostBackend::Open(std::string& error, const HostWindow& host, HostScaling scaling) {
  // First of all, so that a signal during the rest of the start-up ends the
  // program the normal way.
  x11::InstallSessionSignalHandlers(x11::ResetSignal::kRestartsScene);
  if (!connection_.Open(error)) return false;
  display_ = connection_.XDisplay();
  x11::InstallXErrorHandlers();
  const ::Window window = x11::HostWindowId(display_, host);
  // The window's news is asked for before it is looked at, so that no
  // change after the look goes unheard. Only these two: the keys and the
  // pointer are the host's (and a second program asking for the pointer's
  // buttons on a window where the host has asked for them is refused).
  XSelectInput(display_, window, StructureNotifyMask | ExposureMask);
  const std::optional<x11::HostTarget> target = x11::FindHostTarget(display_, host, error);
  if (!target.has_value()) return false;
  x11::WatchWindowLoss(target->window);
  format_ = target->format;
  scene_.emplace(display_, *target, scaling);
  events_.emplace(*scene_);
  pump_.emplace(display_, clock_, *events_);
  return true;
}

WindowHandle HostBackend::CreateWindow(const WindowSpec& spec) {
  const WindowHandle handle = next_handle_++;
  HostedWindow& window = windows_[handle];
  window.spec = spec;
  // The first window that draws is the scene; the others are never shown.
  if (scene_window_ == kNoWindow && spec.contents == WindowContents::kDrawn) {
    scene_window_ = handle;
  }
  MakePixels(handle, window);
  return handle;
}

void HostBackend::MakePixels(WindowHandle handle, HostedWindow& window) {
  const Size size{std::max(window.spec.bounds.Width(), 1),
                  std::max(window.spec.bounds.Height(), 1)};
  window.pixels_lost = false;
  if (handle == scene_window_) {
    window.pixels_lost = !scene_->MakePixels(size);
  } else if (window.spec.contents == WindowContents::kDrawn) {
    window.pixels = Surface(size.width, size.height, *format_);
  }
}

void HostBackend::ShowWindow(WindowHandle window, Activation /*activation*/) {
  if (window == scene_window_) scene_->Show();
}

void HostBackend::HideWindows(std::span<const WindowHandle> windows) {
  for (WindowHandle window : windows) {
    if (window == scene_window_) scene_->Hide();
  }
}

void HostBackend::DestroyWindow(WindowHandle window) {
  if (window == scene_window_) {
    scene_->Hide();
    scene_window_ = kNoWindow;
  }
  windows_.erase(window);
}

void HostBackend::SetWindowBounds(WindowHandle window, const Rect& bounds) {
  const auto found = windows_.find(window);
  if (found == windows_.end()) return;
  HostedWindow& hosted = found->second;
  const bool resized = bounds.Width() != hosted.spec.bounds.Width() ||
                       bounds.Height() != hosted.spec.bounds.Height();
  hosted.spec.bounds = bounds;
  // A new size takes the window's pixels away, as on a desktop; the
  // drawing surface gives them back through RestoreWindowPixels.
  if (resized) hosted.pixels_lost = true;
}

SurfaceView HostBackend::WindowPixels(WindowHandle window) {
  const auto found = windows_.find(window);
  if (found == windows_.end() || found->second.pixels_lost) return SurfaceView{};
  if (window == scene_window_) return scene_->Pixels();
  if (found->second.spec.contents != WindowContents::kDrawn) return SurfaceView{};
  return found->second.pixels.View();
}

void HostBackend::FlushWindow(WindowHandle window, std::span<const Rect> rects) {
  if (window != scene_window_ || WindowPixelsLost(window)) return;
  scene_->Present(rects);
}

bool HostBackend::WindowPixelsLost(WindowHandle window) {
  const auto found = windows_.find(window);
  return found == windows_.end() || found->second.pixels_lost;
}

bool HostBackend::RestoreWindowPixels(WindowHandle window) {
  const auto found = windows_.find(window);
  if (found == windows_.end()) return false;
  if (found->second.pixels_lost) MakePixels(window, found->second);
  return !found->second.pixels_lost;
}

void HostBackend::ShowErrorBox(std::string_view caption, std::string_view message) {
  // One line, whatever line breaks the message holds.
  std::string line(message);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(caption.size()), caption.data(),
               line.c_str());
  std::fflush(stderr);
}

}  // namespace

std::unique_ptr<Backend> CreateHostBackend(std::string& error, const HostWindow& host,
                                           HostScaling scaling) {
  auto backend = std::make_unique<HostBackend>();
  if (!backend->Open(error, host, scaling)) return nullptr;
  return backend;
}

}  // namespace abc

#include "platform/sdl/sdl_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sdl/error_box.h"
#include "platform/sdl/event_pump.h"
#include "platform/sdl/hidden_pointer.h"
#include "platform/sdl/host/server_image.h"
#include "platform/sdl/monotonic_clock.h"
#include "platform/sdl/pixel_format_match.h"
#include "platform/sdl/screen_layout.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/session_signals.h"
#include "platform/sdl/window_table.h"
#include "platform/sdl/wm/window_manager.h"
#include "platform/sdl/x_errors.h"

namespace abc {
namespace {

using sdl::WindowRecord;

// Rectangles pushed to the screen in one call through SDL's window surface,
// each call ending with a round trip to the server; the drawing surface sends
// a frame's changes in fewer.
constexpr std::size_t kFlushBatch = 64;

class SdlBackend final : public Backend {
 public:
  SdlBackend() = default;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;
  ~SdlBackend() override;

  bool Open(std::string& error, const volatile sig_atomic_t* early_signal);

  std::uint32_t NowMs() override { return clock_.NowMs32(); }
  bool WaitForEvent(std::int32_t timeout_ms) override { return pump_->WaitForEvent(timeout_ms); }
  bool NextEvent(Event& event) override { return pump_->NextEvent(event); }
  Rect PrimaryMonitor() override { return screen_layout_->PrimaryMonitor(); }
  const PixelFormat& DesktopFormat() override { return video_->DesktopFormat(); }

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
  bool DrawDeviceStepFails(DrawDeviceStep step, WindowHandle window) override;
  // The program draws through SDL's shared library, on its video device.
  DrawDeviceNames DrawDevice() const override { return {"libSDL2-2.0.so.0", "SDL video"}; }

  void ShowErrorBox(std::string_view caption, std::string_view message) override;

 private:
  void PaintBackground(WindowRecord& record);
  // Lets go of a hidden window's pixels (see HideWindows).
  void ReleasePixels(WindowRecord& record);
  // The window's pixels at its present size, made anew when its size
  // changed; null where they cannot be made in the server's image format.
  sdl::ServerImage* ImageFor(WindowRecord& record);

  const sdl::MonotonicClock clock_;
  std::optional<sdl::SdlVideo> video_;
  Display* display_ = nullptr;
  std::optional<sdl::ScreenLayout> screen_layout_;
  std::optional<sdl::wm::WindowManagerLink> window_manager_;
  std::optional<sdl::HiddenPointer> pointer_;
  sdl::WindowTable windows_;
  std::optional<sdl::EventPump> pump_;
  // Refused once the server has not shared a window's pixels: it is not
  // asked again.
  sdl::Sharing sharing_ = sdl::Sharing::kTry;
};

SdlBackend::~SdlBackend() {
  // Hidden first, for the reason DestroyWindow gives.
  std::vector<WindowHandle> shown;
  for (const auto& [handle, record] : windows_) {
    if (record.shown) shown.push_back(handle);
  }
  if (!shown.empty()) HideWindows(shown);
  for (auto& [handle, record] : windows_) {
    record.image.reset();
    SDL_DestroyWindow(record.sdl);
  }
  windows_.Clear();
  pump_.reset();
  pointer_.reset();
  window_manager_.reset();
  screen_layout_.reset();
  video_.reset();
  sdl::RestoreSessionSignalHandlers();
}

bool SdlBackend::Open(std::string& error, const volatile sig_atomic_t* early_signal) {
  // First of all, so that a signal during the rest of the start-up ends the
  // program the normal way.
  sdl::InstallSessionSignalHandlers(early_signal);
  video_.emplace();
  if (!video_->Start(error)) return false;
  display_ = video_->XDisplay();
  sdl::InstallXErrorHandlers();
  // The screen's layout selects the root's events before the window-manager
  // rules, which keep what the connection hears from the root from then on.
  screen_layout_.emplace(display_);
  window_manager_.emplace(display_, clock_);
  pointer_.emplace(display_);
  pump_.emplace(display_, clock_, windows_, *screen_layout_, *window_manager_, *pointer_);
  return true;
}

WindowHandle SdlBackend::CreateWindow(const WindowSpec& spec) {
  // Every property the window manager reads (type, state, size hints, focus
  // model, owner) is set by the window-manager rules below, before the
  // window is first mapped; SDL is asked only for a plain hidden window.
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  SDL_Window* sdl =
      SDL_CreateWindow(spec.caption.c_str(), spec.bounds.left, spec.bounds.top,
                       std::max(spec.bounds.Width(), 1), std::max(spec.bounds.Height(), 1), flags);
  if (sdl == nullptr) return kNoWindow;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdl, &info) != SDL_TRUE) {
    SDL_DestroyWindow(sdl);
    return kNoWindow;
  }

  WindowRecord record;
  record.sdl = sdl;
  record.xwindow = info.info.x11.window;
  record.spec = spec;
  // SDL gives each window a colour table of its own. On the screen's own
  // visual that table changes nothing that is shown, but screenshot tools
  // (xwd -root and the like) then merge the tables and, on a 16-bit screen,
  // lose the red of our windows; with the screen's table they read the
  // pixels as they are.
  const int screen = DefaultScreen(display_);
  record.visual = video_->WindowVisual();
  record.depth = video_->WindowDepth();
  if (record.visual != nullptr && record.visual == DefaultVisual(display_, screen)) {
    XSetWindowColormap(display_, record.xwindow, DefaultColormap(display_, screen));
  }

  const WindowRecord* owner = windows_.Find(spec.owner);
  window_manager_->Describe(record.xwindow, spec, owner != nullptr ? owner->xwindow : None);
  // The server paints the background itself the moment the window appears,
  // before the program has drawn anything. On a TrueColor visual the pixel
  // value is the colour packed in the desktop's format.
  XSetWindowBackground(display_, record.xwindow,
                       PackColorRef(video_->DesktopFormat(), spec.background_bgr));
  pointer_->Apply(record);

  const WindowHandle handle = windows_.Add(std::move(record));
  PaintBackground(*windows_.Find(handle));
  XFlush(display_);
  return handle;
}

void SdlBackend::PaintBackground(WindowRecord& record) {
  // A window of its background only is painted by the server: it gets no
  // surface (a whole screen of memory for the backdrop).
  if (!record.KeepsPixels()) {
    record.pixels_lost = false;
    return;
  }
  const std::uint32_t background =
      PackColorRef(video_->DesktopFormat(), record.spec.background_bgr);
  if (sdl::ServerImage* image = ImageFor(record)) {
    record.pixels_lost = false;
    const SurfaceView pixels = image->Pixels();
    FillRect(pixels, Rect{0, 0, pixels.width, pixels.height}, background);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(record.sdl);
  if (surface == nullptr) {
    record.pixels_lost = true;
    return;
  }
  record.pixels_lost = false;
  // The surface is in the desktop's format: pack the colour once, then fill.
  SDL_FillRect(surface, nullptr, background);
}

sdl::ServerImage* SdlBackend::ImageFor(WindowRecord& record) {
  if (!video_->DesktopFormatSupported()) return nullptr;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(record.sdl, &width, &height);
  const Size size{width, height};
  if (record.image != nullptr && record.image->Extent() == size) return record.image.get();
  record.image.reset();
  record.image = sdl::ServerImage::Make(display_, record.xwindow, record.visual, record.depth, size,
                                        video_->DesktopFormat(), sharing_);
  if (record.image != nullptr && !record.image->Shared()) sharing_ = sdl::Sharing::kRefused;
  return record.image.get();
}

void SdlBackend::ShowWindow(WindowHandle window, Activation activation) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  pointer_->Apply(*record);
  record->shown = true;
  // SDL's own way of showing a window waits until the server reports it
  // mapped, which never happens when the manager drops the request. The
  // window is mapped here without waiting; SDL learns of it from the
  // MapNotify like of any other change, and the first Expose brings the
  // window's contents.
  window_manager_->Place(record->xwindow, record->spec);
  window_manager_->Map(record->xwindow, activation);
}

void SdlBackend::HideWindows(std::span<const WindowHandle> windows) {
  // All the unmaps go out in one batch and reach the server together, so the
  // windows vanish in one step. Nothing waits for the server: SDL learns of
  // each unmap from the server's UnmapNotify, as it learns of each map from
  // the MapNotify. (SDL's own way of hiding a window asks the server whether
  // it is mapped, and then waits for the UnmapNotify, both without a
  // deadline.)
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

void SdlBackend::ReleasePixels(WindowRecord& record) {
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

void SdlBackend::DestroyWindow(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  // Before SDL destroys a window it takes for shown, it asks the server
  // whether the window is mapped and, if so, unmaps it and waits for the
  // server's UnmapNotify, without a deadline. A window the program still
  // shows is hidden here first, without waiting.
  if (record->shown) {
    const WindowHandle handles[] = {window};
    HideWindows(handles);
  }
  SDL_Window* sdl = record->sdl;
  record->image.reset();
  window_manager_->Forget(record->xwindow);
  windows_.Remove(window);
  SDL_DestroyWindow(sdl);
  pump_->Forget(window);
}

void SdlBackend::SetWindowBounds(WindowHandle window, const Rect& bounds) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  record->spec.bounds = bounds;
  // One request, without waiting. SDL's own move and resize each wait for
  // the server's answers several times, without a deadline, and then for up
  // to a tenth of a second to see whether the manager let the window move.
  // SDL learns the new place and size from the server's ConfigureNotify, as
  // of any other change; a new size then makes new pixels (see the event
  // pump's SDL_WINDOWEVENT_SIZE_CHANGED).
  XMoveResizeWindow(display_, record->xwindow, bounds.left, bounds.top,
                    static_cast<unsigned>(std::max(bounds.Width(), 1)),
                    static_cast<unsigned>(std::max(bounds.Height(), 1)));
  window_manager_->Place(record->xwindow, record->spec);
  XFlush(display_);
}

void SdlBackend::ActivateWindow(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return;
  window_manager_->Activate(record->xwindow);
}

SurfaceView SdlBackend::WindowPixels(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr || record->pixels_lost || !record->KeepsPixels()) return SurfaceView{};
  if (record->image != nullptr) return record->image->Pixels();
  SDL_Surface* surface = SDL_GetWindowSurface(record->sdl);
  if (surface == nullptr || sdl::MatchPixelFormat(surface->format->format) != &DesktopFormat()) {
    return SurfaceView{};
  }
  return SurfaceView{static_cast<std::uint8_t*>(surface->pixels), surface->w, surface->h,
                     surface->pitch, &DesktopFormat()};
}

void SdlBackend::FlushWindow(WindowHandle window, std::span<const Rect> rects) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr || record->pixels_lost || !record->KeepsPixels()) return;
  if (record->image != nullptr) {
    record->image->Send(rects, Point{});
    return;
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(record->sdl, &width, &height);
  const Rect client = Rect::FromSize(0, 0, width, height);
  // Every frame comes through here, so the rectangles are gathered on the
  // stack, a batch at a time, rather than in a new vector each time.
  std::array<SDL_Rect, kFlushBatch> batch{};
  int count = 0;
  for (const Rect& rect : rects) {
    const Rect clipped = rect.Intersect(client);
    if (clipped.Empty()) continue;
    batch[static_cast<std::size_t>(count++)] =
        SDL_Rect{clipped.left, clipped.top, clipped.Width(), clipped.Height()};
    if (count == static_cast<int>(batch.size())) {
      SDL_UpdateWindowSurfaceRects(record->sdl, batch.data(), count);
      count = 0;
    }
  }
  if (count > 0) SDL_UpdateWindowSurfaceRects(record->sdl, batch.data(), count);
}

bool SdlBackend::WindowPixelsLost(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  return record == nullptr || record->pixels_lost;
}

bool SdlBackend::RestoreWindowPixels(WindowHandle window) {
  WindowRecord* record = windows_.Find(window);
  if (record == nullptr) return false;
  PaintBackground(*record);
  return !record->pixels_lost;
}

bool SdlBackend::DrawDeviceStepFails(DrawDeviceStep step, WindowHandle window) {
  switch (step) {
    case DrawDeviceStep::kLoadLibrary:
    case DrawDeviceStep::kCreateDevice:
      // SDL is linked in and the display was opened before this backend existed.
      return false;
    case DrawDeviceStep::kCheckInterface:
      return !video_->DesktopFormatSupported();
    case DrawDeviceStep::kPrimarySurface:
      if (!video_->DesktopFormatSupported()) return true;
      if (WindowPixelsLost(window) && !RestoreWindowPixels(window)) return true;
      return WindowPixels(window).Empty();
    case DrawDeviceStep::kClipper:
      // The X server itself keeps drawing inside the window's visible parts.
      return false;
    case DrawDeviceStep::kBackSurface:
      // Off-screen surfaces are plain memory, made above this interface.
      return false;
  }
  return true;
}

void SdlBackend::ShowErrorBox(std::string_view caption, std::string_view message) {
  sdl::ShowErrorBox(windows_.ErrorBoxOwner(), caption, message);
}

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(std::string& error,
                                          const volatile sig_atomic_t* early_signal) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(error, early_signal)) return nullptr;
  return backend;
}

}  // namespace abc

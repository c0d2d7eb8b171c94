#include "platform/sdl/sdl_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sdl/display_diagnosis.h"
#include "platform/sdl/error_box.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/monotonic_clock.h"
#include "platform/sdl/pixel_format_match.h"
#include "platform/sdl/session_signals.h"
#include "platform/sdl/shared_pixels.h"
#include "platform/sdl/window_manager.h"
#include "platform/sdl/x_errors.h"

namespace abc {
namespace {

// The largest pause of one poll while the timeout is "no limit"; waiting in
// slices of this length still sleeps all the time.
constexpr std::chrono::hours kLongestPoll{1};
// Rectangles pushed to the screen in one call through SDL's window surface,
// each call ending with a round trip to the server; the drawing surface sends
// a frame's changes in fewer.
constexpr std::size_t kFlushBatch = 64;

constexpr int kBlankCursorSize = 1;

struct WindowRecord {
  SDL_Window* sdl = nullptr;
  ::Window xwindow = 0;
  WindowSpec spec;
  bool pixels_lost = false;
  // The window's visual and depth, as the server gave them at its creation.
  Visual* visual = nullptr;
  int depth = 0;
  // The window's pixels where the server shares memory with the program;
  // otherwise they are SDL's window surface.
  std::unique_ptr<sdl::SharedPixels> shared;
  // The part of the client area the X server has asked, so far in a burst
  // of Expose events, to be shown again.
  Rect exposed;
};

bool KeepsPixels(const WindowRecord& record) {
  return record.spec.contents == WindowContents::kDrawn;
}

// Whether the session tells where its message bus is: by the address in the
// environment, or by the bus socket in the user's runtime folder.
bool SessionBusAnnounced() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat info {};
  return stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

class SdlBackend final : public Backend {
 public:
  SdlBackend() = default;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;
  ~SdlBackend() override;

  bool Open(std::string& error, const volatile sig_atomic_t* early_signal);

  std::uint32_t NowMs() override { return clock_.NowMs32(); }
  bool WaitForEvent(std::int32_t timeout_ms) override;
  bool NextEvent(Event& event) override;
  Size ScreenSize() override;
  const PixelFormat& DesktopFormat() override { return *desktop_format_; }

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

  void ShowErrorBox(std::string_view caption, std::string_view message) override;

 private:
  WindowRecord* Find(WindowHandle window);
  // Whether an event can be taken: the end of the session, or what SDL hands
  // out once asked.
  bool EventReady();
  void PumpIntoQueue();
  // Whether SDL may have something to hand out: events in Xlib's or SDL's
  // queues, or data waiting on the X connection.
  bool InputMayBeWaiting();
  // Takes the server's reports that it has read the windows' shared pixels
  // from the head of Xlib's queue; true when the queue held only those.
  bool TakeReadReports();
  // Shows an event from the server to every window's shared pixels.
  void ShowToSharedPixels(const XEvent& event);
  void Translate(const SDL_Event& sdl_event);
  // Gathers the areas of a burst of Expose events and queues one expose
  // event for them with the burst's last.
  void GatherExpose(const XExposeEvent& expose);
  void SleepUntilInput(std::chrono::nanoseconds longest);
  void ApplyPointer(const WindowRecord& record);
  void ApplyAllPointers();
  void PaintBackground(WindowRecord& record);
  // The window's shared pixels at its present size, made anew when its size
  // changed; null where the server shares no memory with the program.
  sdl::SharedPixels* SharedPixelsFor(WindowRecord& record);

  bool sdl_started_ = false;
  const sdl::MonotonicClock clock_;
  Display* display_ = nullptr;
  std::optional<sdl::WindowManagerLink> window_manager_;
  // A desktop in a format the program cannot draw in still opens: the
  // drawing surface reports it (kCheckInterface) and the program says so.
  const PixelFormat* desktop_format_ = &kXrgb8888;
  bool desktop_format_supported_ = false;
  Cursor blank_cursor_ = 0;
  // Set once the server has refused to share pixels: it is not asked again.
  bool sharing_refused_ = false;
  WindowHandle next_handle_ = 1;
  std::map<WindowHandle, WindowRecord> windows_;
  std::unordered_map<Uint32, WindowHandle> by_sdl_id_;
  std::deque<Event> queue_;
  WindowHandle last_focused_ = kNoWindow;
  // What the last wait saw on the X connection, until it is looked at.
  enum class XInput : std::uint8_t { kUnknown, kReady, kNoneYet };
  XInput x_input_ = XInput::kUnknown;
};

SdlBackend::~SdlBackend() {
  for (auto& [handle, record] : windows_) {
    record.shared.reset();
    SDL_DestroyWindow(record.sdl);
  }
  windows_.clear();
  if (blank_cursor_ != 0) XFreeCursor(display_, blank_cursor_);
  window_manager_.reset();
  if (sdl_started_) SDL_Quit();
  sdl::RestoreSessionSignalHandlers();
}

bool SdlBackend::Open(std::string& error, const volatile sig_atomic_t* early_signal) {
  // First of all, so that a signal during the rest of the start-up ends the
  // program the normal way.
  sdl::InstallSessionSignalHandlers(early_signal);

  const char* display_name = std::getenv("DISPLAY");
  if (display_name == nullptr || *display_name == '\0') {
    error = "cannot open the display: DISPLAY is not set (is a desktop session running?)";
    return false;
  }
  // The program handles its own signals (they end the session through
  // exit processing), draws into the window's pixels in the desktop's own
  // format, and decides itself when closing a window ends it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Where the server offers a DirectColor visual, SDL prefers it and fills
  // its colour table with a ramp of its own; on a 16-bit screen that ramp
  // maps each 5-bit channel to the wrong level (black shows as a dark
  // purple). A TrueColor visual shows the window's pixels as they are.
  SDL_setenv("SDL_VIDEO_X11_NODIRECTCOLOR", "1", 1);
  // SDL connects to the session's message bus for input methods and for
  // keeping the screen saver off, neither of which the program uses (it
  // reads keys, not text, and lets the screen saver be). Where the session
  // announces no bus, the bus library would start one of its own, a daemon
  // that outlives the program, and the first window would wait a tenth of a
  // second for it. Then the program announces that there is none.
  if (!SessionBusAnnounced()) SDL_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = sdl::DescribeDisplayFailure(display_name);
    return false;
  }
  sdl_started_ = true;

  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    error = std::string("cannot read the display's mode: ") + SDL_GetError();
    return false;
  }
  if (const PixelFormat* format = sdl::MatchPixelFormat(mode.format)) {
    desktop_format_ = format;
    desktop_format_supported_ = true;
  }

  // SDL hands out its X connection only through a window, so a hidden probe
  // window is made and dropped again; the connection stays open with SDL.
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (probe == nullptr || SDL_GetWindowWMInfo(probe, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    error = std::string("cannot use the display through X11: ") + SDL_GetError();
    if (probe != nullptr) SDL_DestroyWindow(probe);
    return false;
  }
  display_ = info.info.x11.display;
  SDL_DestroyWindow(probe);

  sdl::InstallXErrorHandlers();
  window_manager_.emplace(display_, clock_);
  // Every X event is passed on raw as well, for the window-manager rules.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);

  static constexpr char kBlankBits[] = {0};
  const Pixmap blank = XCreateBitmapFromData(display_, DefaultRootWindow(display_), kBlankBits,
                                             kBlankCursorSize, kBlankCursorSize);
  XColor black{};
  blank_cursor_ = XCreatePixmapCursor(display_, blank, blank, &black, &black, 0, 0);
  XFreePixmap(display_, blank);
  return true;
}

WindowRecord* SdlBackend::Find(WindowHandle window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

bool SdlBackend::EventReady() {
  // The end of the session goes before everything still queued.
  if (sdl::TakeSessionEnd()) queue_.emplace_front(EventType::kSessionEnd, kNoWindow);
  if (queue_.empty() && InputMayBeWaiting()) PumpIntoQueue();
  return !queue_.empty();
}

bool SdlBackend::NextEvent(Event& event) {
  if (!EventReady()) {
    // Nothing to take: the window-manager rules do what is due now.
    window_manager_->Tick();
    return false;
  }
  event = queue_.front();
  queue_.pop_front();
  return true;
}

bool SdlBackend::WaitForEvent(std::int32_t timeout_ms) {
  // The wait ends at the very moment the millisecond clock reaches start +
  // timeout, not timeout milliseconds after the call: a call made late in a
  // millisecond would otherwise sleep into the next one, and the frame clock,
  // which asks to be woken at its next 100 ms mark, would tick a millisecond
  // late every few frames.
  const std::chrono::steady_clock::time_point deadline =
      clock_.MomentOf(clock_.NowMs() + static_cast<std::uint64_t>(std::max(timeout_ms, 0)));
  for (;;) {
    if (EventReady()) return true;
    // The window-manager rules may have work due before the caller's
    // deadline (a map request to repeat, the focus to look at).
    const std::int32_t manager_ms = window_manager_->Tick();
    std::chrono::nanoseconds longest = kLongestPoll;
    if (timeout_ms >= 0) {
      const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      longest = deadline - now;
    }
    if (manager_ms >= 0)
      longest = std::min<std::chrono::nanoseconds>(longest, std::chrono::milliseconds(manager_ms));
    SleepUntilInput(longest);
  }
}

void SdlBackend::SleepUntilInput(std::chrono::nanoseconds longest) {
  // Requests still in Xlib's buffer may be what the server's answer waits for.
  XFlush(display_);
  if (!TakeReadReports()) return;
  std::array<pollfd, 2> fds{};
  fds[0].fd = ConnectionNumber(display_);
  fds[0].events = POLLIN;
  fds[1].fd = sdl::SessionWakeFd();
  fds[1].events = POLLIN;
  // ppoll takes the pause to the nanosecond and never returns early on a
  // time-out; both it and the clock above count on the monotonic clock.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(longest);
  const timespec pause{static_cast<time_t>(seconds.count()),
                       static_cast<long>((longest - seconds).count())};
  // An interrupted wait (EINTR) simply returns to the caller's loop, which
  // looks at the session flag before waiting again.
  const int ready = ppoll(fds.data(), fds[1].fd >= 0 ? fds.size() : 1, &pause, nullptr);
  x_input_ = ready > 0 && (fds[0].revents & POLLIN) != 0 ? XInput::kReady
             : ready == 0                                ? XInput::kNoneYet
                                                         : XInput::kUnknown;
}

bool SdlBackend::InputMayBeWaiting() {
  // SDL looks for events with several reads of the X connection each time,
  // which come back empty ten or more times a frame; a look of one system
  // call, or none, tells first whether there is anything at all.
  const XInput known = std::exchange(x_input_, XInput::kUnknown);
  if (known == XInput::kReady) XEventsQueued(display_, QueuedAfterReading);
  // After each update of a window's shared pixels the server reports that
  // it has read them, and that report is most often the only event there
  // is. It is handed to the shared pixels here, so that SDL, which has no
  // use for it, is not asked to look for events (which costs it several
  // reads of the connection).
  if (!TakeReadReports()) return true;
  // Events SDL makes up itself, from the program's own calls.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
  // A wait that has just timed out saw nothing come; one that saw input has
  // had it all read above.
  if (known != XInput::kUnknown) return false;
  pollfd fd{ConnectionNumber(display_), POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

bool SdlBackend::TakeReadReports() {
  const sdl::SharedPixels* any = nullptr;
  for (const auto& [handle, record] : windows_) {
    if (record.shared != nullptr) any = record.shared.get();
  }
  if (any == nullptr) return XEventsQueued(display_, QueuedAlready) == 0;
  XEvent event;
  // Neither a look at the queue's head nor taking it reads the connection
  // while the queue holds events.
  while (XEventsQueued(display_, QueuedAlready) > 0) {
    XPeekEvent(display_, &event);
    if (!any->IsReadReport(event)) return false;
    XNextEvent(display_, &event);
    ShowToSharedPixels(event);
  }
  return true;
}

void SdlBackend::ShowToSharedPixels(const XEvent& event) {
  for (auto& [handle, record] : windows_) {
    if (record.shared != nullptr) record.shared->Observe(event);
  }
}

void SdlBackend::PumpIntoQueue() {
  SDL_Event sdl_event;
  while (SDL_PollEvent(&sdl_event) != 0) Translate(sdl_event);
}

void SdlBackend::Translate(const SDL_Event& sdl_event) {
  auto handle_of = [this](Uint32 sdl_id) {
    auto it = by_sdl_id_.find(sdl_id);
    return it == by_sdl_id_.end() ? kNoWindow : it->second;
  };
  Event event;
  switch (sdl_event.type) {
    case SDL_SYSWMEVENT:
      if (sdl_event.syswm.msg != nullptr && sdl_event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x_event = sdl_event.syswm.msg->msg.x11.event;
        window_manager_->Observe(x_event);
        if (x_event.type == Expose) GatherExpose(x_event.xexpose);
        ShowToSharedPixels(x_event);
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      event.window = handle_of(sdl_event.key.windowID);
      event.key = sdl::VirtualKeyFor(sdl_event.key.keysym.sym);
      if (event.key == 0 || event.window == kNoWindow) return;
      event.type = sdl_event.type == SDL_KEYDOWN ? EventType::kKeyDown : EventType::kKeyUp;
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      event.window = handle_of(sdl_event.button.windowID);
      if (event.window == kNoWindow) return;
      event.type = EventType::kMouseDown;
      event.button = sdl_event.button.button;  // SDL numbers left 1, middle 2, right 3 as we do
      break;
    case SDL_WINDOWEVENT: {
      event.window = handle_of(sdl_event.window.windowID);
      if (event.window == kNoWindow) return;
      switch (sdl_event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          event.type = EventType::kCloseRequest;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          last_focused_ = event.window;
          event.type = EventType::kFocusIn;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          event.type = EventType::kFocusOut;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // SDL's expose tells no area; the X event it came from, seen just
          // before as a raw one, has already been queued with its area.
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          // SDL drops the window surface at every change of size; it (or the
          // shared pixels) is made anew, at the new size, by
          // RestoreWindowPixels.
          if (WindowRecord* record = Find(event.window);
              record != nullptr && KeepsPixels(*record)) {
            record->pixels_lost = true;
          }
          event.type = EventType::kResized;
          event.size = Size{sdl_event.window.data1, sdl_event.window.data2};
          break;
        }
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
          // SDL sets its one global pointer on every window whenever the
          // pointer crosses into or out of one of them; put ours back.
          ApplyAllPointers();
          return;
        default:
          return;
      }
      break;
    }
    default:
      // SDL_QUIT among them: only the program decides when it ends.
      return;
  }
  queue_.push_back(event);
}

void SdlBackend::GatherExpose(const XExposeEvent& expose) {
  for (auto& [handle, record] : windows_) {
    if (record.xwindow != expose.window) continue;
    const Rect area = Rect::FromSize(expose.x, expose.y, expose.width, expose.height);
    record.exposed = record.exposed.Union(area);
    // The server says how many more Expose events follow for this window
    // in the same burst; the areas go out as one once the last has come, so
    // that a burst costs one send of its bounding rectangle.
    if (expose.count == 0) {
      Event event(EventType::kExpose, handle);
      event.area = std::exchange(record.exposed, Rect{});
      queue_.push_back(event);
    }
    return;
  }
}

Size SdlBackend::ScreenSize() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) return Size{};
  return Size{bounds.w, bounds.h};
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
  XWindowAttributes attributes{};
  const int screen = DefaultScreen(display_);
  if (XGetWindowAttributes(display_, record.xwindow, &attributes) != 0) {
    record.visual = attributes.visual;
    record.depth = attributes.depth;
    if (attributes.visual == DefaultVisual(display_, screen)) {
      XSetWindowColormap(display_, record.xwindow, DefaultColormap(display_, screen));
    }
  }

  if (!spec.class_name.empty()) {
    std::string name = spec.class_name;
    std::string klass = spec.class_name;
    XClassHint hint{name.data(), klass.data()};
    XSetClassHint(display_, record.xwindow, &hint);
  }
  const WindowRecord* owner = Find(spec.owner);
  window_manager_->Describe(record.xwindow, spec, owner != nullptr ? owner->xwindow : None);
  if (spec.icon.argb.size() == static_cast<std::size_t>(Icon::kSize) * Icon::kSize) {
    std::vector<std::uint32_t> pixels(spec.icon.argb.begin(), spec.icon.argb.end());
    constexpr int kIconDepth = 32;
    constexpr int kIconPitch = Icon::kSize * 4;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), Icon::kSize, Icon::kSize, kIconDepth, kIconPitch, SDL_PIXELFORMAT_ARGB8888);
    if (icon != nullptr) {
      SDL_SetWindowIcon(sdl, icon);
      SDL_FreeSurface(icon);
    }
  }
  // The server paints the background itself the moment the window appears,
  // before the program has drawn anything. On a TrueColor visual the pixel
  // value is the colour packed in the desktop's format.
  XSetWindowBackground(display_, record.xwindow,
                       PackColorRef(*desktop_format_, spec.background_bgr));
  ApplyPointer(record);

  const WindowHandle handle = next_handle_++;
  by_sdl_id_[SDL_GetWindowID(sdl)] = handle;
  auto [it, inserted] = windows_.emplace(handle, std::move(record));
  PaintBackground(it->second);
  XFlush(display_);
  return handle;
}

void SdlBackend::ApplyPointer(const WindowRecord& record) {
  if (record.spec.pointer == PointerStyle::kHidden) {
    XDefineCursor(display_, record.xwindow, blank_cursor_);
  }
}

void SdlBackend::ApplyAllPointers() {
  for (const auto& [handle, record] : windows_) ApplyPointer(record);
  XFlush(display_);
}

void SdlBackend::PaintBackground(WindowRecord& record) {
  // A window of its background only is painted by the server: it gets no
  // surface (a whole screen of memory for the backdrop).
  if (!KeepsPixels(record)) {
    record.pixels_lost = false;
    return;
  }
  const std::uint32_t background = PackColorRef(*desktop_format_, record.spec.background_bgr);
  if (sdl::SharedPixels* shared = SharedPixelsFor(record)) {
    record.pixels_lost = false;
    const SurfaceView pixels = shared->Pixels();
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

sdl::SharedPixels* SdlBackend::SharedPixelsFor(WindowRecord& record) {
  if (sharing_refused_ || !desktop_format_supported_) return nullptr;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(record.sdl, &width, &height);
  const Size size{width, height};
  if (record.shared != nullptr && record.shared->Extent() == size) return record.shared.get();
  record.shared.reset();
  record.shared = sdl::SharedPixels::Make(display_, record.xwindow, record.visual, record.depth,
                                          size, *desktop_format_);
  if (record.shared == nullptr) sharing_refused_ = true;
  return record.shared.get();
}

void SdlBackend::ShowWindow(WindowHandle window, Activation activation) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  ApplyPointer(*record);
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
  // windows vanish in one step; only then is SDL told, which then finds them
  // unmapped already and sends nothing more.
  const int screen = DefaultScreen(display_);
  std::vector<SDL_Window*> hidden;
  for (WindowHandle handle : windows) {
    WindowRecord* record = Find(handle);
    if (record == nullptr) continue;
    XWithdrawWindow(display_, record->xwindow, screen);
    window_manager_->Withdrawn(record->xwindow);
    hidden.push_back(record->sdl);
  }
  XSync(display_, False);
  for (SDL_Window* sdl : hidden) SDL_HideWindow(sdl);
}

void SdlBackend::DestroyWindow(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  by_sdl_id_.erase(SDL_GetWindowID(record->sdl));
  record->shared.reset();
  if (last_focused_ == window) last_focused_ = kNoWindow;
  window_manager_->Forget(record->xwindow);
  SDL_DestroyWindow(record->sdl);
  windows_.erase(window);
  std::erase_if(queue_, [window](const Event& e) { return e.window == window; });
}

void SdlBackend::SetWindowBounds(WindowHandle window, const Rect& bounds) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  record->spec.bounds = bounds;
  SDL_SetWindowPosition(record->sdl, bounds.left, bounds.top);
  SDL_SetWindowSize(record->sdl, std::max(bounds.Width(), 1), std::max(bounds.Height(), 1));
  window_manager_->Place(record->xwindow, record->spec);
}

void SdlBackend::ActivateWindow(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  window_manager_->Activate(record->xwindow);
}

SurfaceView SdlBackend::WindowPixels(WindowHandle window) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->pixels_lost || !KeepsPixels(*record)) return SurfaceView{};
  if (record->shared != nullptr) return record->shared->Pixels();
  SDL_Surface* surface = SDL_GetWindowSurface(record->sdl);
  if (surface == nullptr || sdl::MatchPixelFormat(surface->format->format) != desktop_format_) {
    return SurfaceView{};
  }
  return SurfaceView{static_cast<std::uint8_t*>(surface->pixels), surface->w, surface->h,
                     surface->pitch, desktop_format_};
}

void SdlBackend::FlushWindow(WindowHandle window, std::span<const Rect> rects) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->pixels_lost || !KeepsPixels(*record)) return;
  if (record->shared != nullptr) {
    record->shared->Send(rects);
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
  WindowRecord* record = Find(window);
  return record == nullptr || record->pixels_lost;
}

bool SdlBackend::RestoreWindowPixels(WindowHandle window) {
  WindowRecord* record = Find(window);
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
      return !desktop_format_supported_;
    case DrawDeviceStep::kPrimarySurface:
      if (!desktop_format_supported_) return true;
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
  // The box belongs to the window that last held the keyboard, or else to
  // the newest visible window that takes it.
  SDL_Window* owner = nullptr;
  const WindowRecord* focused = Find(last_focused_);
  if (focused != nullptr && (SDL_GetWindowFlags(focused->sdl) & SDL_WINDOW_SHOWN) != 0) {
    owner = focused->sdl;
  }
  for (auto it = windows_.rbegin(); owner == nullptr && it != windows_.rend(); ++it) {
    if (it->second.spec.focus == WindowFocus::kAccepts &&
        (SDL_GetWindowFlags(it->second.sdl) & SDL_WINDOW_SHOWN) != 0) {
      owner = it->second.sdl;
    }
  }
  sdl::ShowErrorBox(owner, caption, message);
}

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(std::string& error,
                                          const volatile sig_atomic_t* early_signal) {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Open(error, early_signal)) return nullptr;
  return backend;
}

}  // namespace abc

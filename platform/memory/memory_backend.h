// A window system in memory, on a virtual clock.
//
// It keeps a record of every window (bounds, visibility, stacking, focus,
// pointer) and of what was flushed to the screen, and it plays a script of
// timed input. Waiting never sleeps: it moves the virtual clock to the next
// scripted event or to the end of the wait, so a whole run is deterministic
// and takes no real time.
//
// What the screen shows is kept apart from the windows' own pixels, as an X
// server without backing store keeps it: a flush copies the given
// rectangles of a window's pixels to the screen where no other window covers
// them; a part of a window that is uncovered (a window above it hid or moved)
// or exposed by the script shows the window's background colour and gets an
// expose event; lost pixels show garbage until they are flushed again. A
// hidden window gives its pixels back, as on the desktop: they count as lost
// until the program restores them to draw again. A window of
// WindowContents::kBackgroundOnly has no pixels and always shows its
// background.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"

namespace abc {

class MemoryBackend : public Backend {
 public:
  struct Window {
    WindowHandle handle = kNoWindow;
    WindowSpec spec;
    Rect bounds;
    bool visible = false;
    bool destroyed = false;
    bool pixels_lost = false;
    Surface pixels;  // the window's own (none when it shows only its background)
    Surface shown;   // what the screen shows of it, where nothing covers it
    int shown_count = 0;
    int flush_calls = 0;
    std::int64_t flushed_rects = 0;
    std::int64_t flushed_bytes = 0;    // pixels of every flushed rectangle, clipped to the window
    std::vector<Rect> bounds_history;  // every placement, from creation on
  };
  struct ErrorBox {
    std::string caption;
    std::string message;
  };
  // What the script can make happen at a moment of virtual time.
  enum class Action : std::uint8_t {
    kKeyDown,  // to the window with the focus at that moment
    kKeyUp,
    kFocusWindow,     // the user activates a window of the program (click)
    kFocusElsewhere,  // the user activates another program
    kCloseWindow,     // the window manager asks a window to close
    kMouseDown,       // a left click on a window
    kSessionEnd,      // SIGTERM and the like
    kSceneReset,      // a host's request to start again (SIGUSR1)
    kLosePixels,      // the window system takes the window pixels away
    kExpose,          // the screen loses what it shows of a window's area
    kResizeWindow,    // the window manager gives a window another size
    kChangeDisplay,   // the screen takes another size or other monitors
  };
  struct Scripted {
    std::uint32_t at_ms = 0;
    Action action = Action::kKeyDown;
    std::uint16_t key = 0;
    WindowHandle window = kNoWindow;
    Rect area{};  // kExpose: the area; kResizeWindow: the new size
    // kChangeDisplay: the screen and its monitors from then on.
    DisplayLayout display{};
  };
  // What the screen shows where no window is.
  static constexpr std::uint32_t kRootBgr = 0x808080;
  // What lost pixels show until they are flushed again.
  static constexpr std::uint32_t kGarbageBgr = 0x4080C0;

  explicit MemoryBackend(Size screen = Size{1024, 768}, const PixelFormat& format = kXrgb8888);

  // --- the script
  void At(std::uint32_t at_ms, Action action, std::uint16_t key = 0,
          WindowHandle window = kNoWindow);
  // The screen forgets `area` (client coordinates) of the window, paints it
  // with the window's background and asks the program to show it again.
  void ExposeAt(std::uint32_t at_ms, WindowHandle window, const Rect& area);
  // The window manager gives the window the client size `size`, keeping its
  // top-left corner. As on the desktop, the window's pixels are gone with
  // its old size (lost until restored), the program is told the new size,
  // and the whole window is to be shown again.
  void ResizeAt(std::uint32_t at_ms, WindowHandle window, Size size);
  // The monitors the screen is shown on from the start (none: the whole
  // screen is one).
  void SetMonitors(std::vector<Monitor> monitors) { layout_.monitors = std::move(monitors); }
  // The screen and its monitors change to `layout`, and the program is told.
  // The windows stay where they are, as they do without a window manager:
  // following the change is the program's part.
  void ChangeDisplayAt(std::uint32_t at_ms, DisplayLayout layout);
  // Ends the session (as SIGTERM would) once the virtual clock reaches `at_ms`,
  // or at once when the program waits with nothing left to happen.
  void SetEndOfTime(std::uint32_t at_ms) { end_of_time_ms_ = at_ms; }
  // Faults to inject.
  std::set<DrawDeviceStep> failing_steps;
  bool restore_fails = false;
  // The window system's scale (see Backend::Scale).
  PixelScale pixel_scale;
  // Window creations, counted from 1 in the order they are asked for, that
  // the window system refuses (CreateWindow gives kNoWindow, as a real
  // window system does when it runs out of resources).
  std::set<int> refused_window_creations;

  // --- the record
  const Window* Find(WindowHandle window) const;
  const std::vector<Window>& Windows() const { return windows_; }
  // Visible windows, back to front.
  std::vector<WindowHandle> Stacking() const;
  WindowHandle Focus() const { return focus_; }
  const std::vector<ErrorBox>& ErrorBoxes() const { return error_boxes_; }
  // Every call that hid windows, with the windows it hid together.
  const std::vector<std::vector<WindowHandle>>& HideCalls() const { return hide_calls_; }
  const std::vector<WindowHandle>& DestroyOrder() const { return destroy_order_; }
  // Called with the window and its pixels whenever pixels are flushed.
  std::function<void(WindowHandle, const SurfaceView&)> on_flush;
  // Called whenever a window has been shown.
  std::function<void(WindowHandle)> on_show;
  // Whether flushes update what the screen shows; a benchmark that only
  // counts what is sent turns this off so that it times the program alone.
  bool keep_screen = true;
  int flush_count = 0;
  // What the screen shows of the window at (x, y) of its client area, as a
  // raw pixel, whether or not another window covers that place.
  std::uint32_t ShownPixel(WindowHandle window, int x, int y) const;
  // The whole screen at (x, y): the frontmost visible window there, or the root.
  std::uint32_t ScreenPixel(int x, int y) const;

  // --- Backend
  std::uint32_t NowMs() override { return now_ms_; }
  PixelScale Scale() const override { return pixel_scale; }
  bool WaitForEvent(std::int32_t timeout_ms) override;
  bool NextEvent(Event& event) override;
  Rect PrimaryMonitor() override { return PrimaryMonitorOf(layout_); }
  const PixelFormat& DesktopFormat() override { return format_; }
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
  // Plain names: the window system in memory has no parts of its own.
  DrawDeviceNames DrawDevice() const override { return {"display library", "display device"}; }
  void ShowErrorBox(std::string_view caption, std::string_view message) override;

 private:
  Window* Get(WindowHandle window);
  void SetFocus(WindowHandle window);
  // Calls visit(y, left, right) for the parts of `area` (client coordinates
  // of `window`, clipped to it) that no visible window above it covers.
  template <class Visit>
  void ForEachUncovered(const Window& window, const Rect& area, Visit visit) const;
  // The screen paints `area` of the window with its background and, for a
  // window with pixels, the program is asked to show it again.
  void Expose(Window& window, const Rect& area);
  // Exposes what `screen_area` uncovered of the visible windows in
  // `below` (front ones last).
  void ExposeBelow(const Rect& screen_area, const std::vector<WindowHandle>& below);
  void MakePixels(Window& window, Size size);
  // The monitor a window at `bounds` is maximised on.
  Rect MonitorOf(const Rect& bounds) const;
  void Apply(const Scripted& s);
  void Push(const Event& e) { queue_.push_back(e); }

  DisplayLayout layout_;
  const PixelFormat& format_;
  std::uint32_t now_ms_ = 0;
  std::uint32_t end_of_time_ms_ = 0xFFFFFFFFu;
  int window_creations_ = 0;
  bool session_end_sent_ = false;
  std::vector<Window> windows_;
  std::vector<WindowHandle> stacking_;  // visible, back to front
  WindowHandle focus_ = kNoWindow;
  std::deque<Event> queue_;
  std::multimap<std::uint32_t, Scripted> script_;
  std::vector<ErrorBox> error_boxes_;
  std::vector<std::vector<WindowHandle>> hide_calls_;
  std::vector<WindowHandle> destroy_order_;
};

}  // namespace abc

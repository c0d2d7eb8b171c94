// The narrow interface between the form framework and a window system.
//
// The X11 desktop backend implements it on the X server; the in-memory
// backend keeps a record of windows and frames and runs on a virtual clock,
// for tests and for the frame exporter. Everything above this interface
// (application, forms, timers, drawing surface) is the same whichever
// backend runs it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/keys.h"
#include "platform/monitor.h"
#include "platform/pixel_format.h"
#include "platform/pixel_scale.h"
#include "platform/surface.h"

namespace abc {

using WindowHandle = int;
inline constexpr WindowHandle kNoWindow = 0;

enum class WindowStacking : std::uint8_t { kNormal, kTopmost };
enum class WindowFocus : std::uint8_t { kAccepts, kNever };
enum class TaskbarEntry : std::uint8_t { kShown, kHidden };
enum class PointerStyle : std::uint8_t { kDefault, kHidden };
enum class WindowPlacement : std::uint8_t { kNormal, kMaximized };
enum class Activation : std::uint8_t { kActivate, kNoActivate };
// A window that shows nothing but its background colour keeps no pixels of
// its own: the window system paints it, also whenever it is uncovered.
enum class WindowContents : std::uint8_t { kDrawn, kBackgroundOnly };

// The program icon, 32 x 32, one 0xAARRGGBB value a pixel, rows top first.
struct Icon {
  static constexpr int kSize = 32;
  std::span<const std::uint32_t> argb;
};

struct WindowSpec {
  std::string caption;
  std::string class_name;  // window class, for grouping by the desktop
  Rect bounds;             // screen coordinates of the client area (no frames exist)
  WindowStacking stacking = WindowStacking::kNormal;
  WindowFocus focus = WindowFocus::kAccepts;
  TaskbarEntry taskbar = TaskbarEntry::kShown;
  PointerStyle pointer = PointerStyle::kDefault;
  WindowPlacement placement = WindowPlacement::kNormal;
  WindowContents contents = WindowContents::kDrawn;
  std::uint32_t background_bgr = 0;  // 0x00BBGGRR
  Icon icon;
  // The window this one belongs to, kept behind it (kNoWindow: none).
  WindowHandle owner = kNoWindow;
};

enum class EventType : std::uint8_t {
  kKeyDown,  // key: virtual-key code; repeats included
  kKeyUp,
  kCloseRequest,  // the window manager asks the window to close
  kFocusIn,       // the window now holds the keyboard focus
  kFocusOut,      // the window lost the keyboard focus
  kExpose,        // the window's contents must be shown again (area)
  kResized,       // the window's client area has a new size (size)
  kMouseDown,     // button: 1 left, 2 middle, 3 right
  kSessionEnd,    // the session is ending (SIGTERM, SIGHUP, SIGINT)
  kDisplayLost,   // the connection to the display is gone; the program must end
  // The screen's size or its monitors changed (no window).
  kDisplayChanged,
  // The host asks the piece to start again from its first frame (SIGUSR1;
  // only in a host's window).
  kSceneReset,
};

struct Event {
  Event() = default;
  Event(EventType event_type, WindowHandle event_window) : type(event_type), window(event_window) {}

  EventType type = EventType::kExpose;
  WindowHandle window = kNoWindow;
  std::uint16_t key = 0;
  int button = 0;
  Size size;
  Rect area;  // of the client area; empty: all of it
};

// The steps of preparing a window for drawing whose failure the drawing
// surface reports, each with its own message.
enum class DrawDeviceStep : std::uint8_t {
  kLoadLibrary,     // the display library is there
  kCreateDevice,    // the display device can be opened
  kCheckInterface,  // the desktop's pixel format is one the program draws in
  kPrimarySurface,  // the window's own pixels can be had
  kClipper,         // the window's visible area can be clipped to
  kBackSurface,     // an off-screen surface of the window's size can be made
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Milliseconds from an arbitrary origin, wrapping at 2^32.
  virtual std::uint32_t NowMs() = 0;
  // Events reach the program through one queue, the backend's own. The
  // message loop waits for it to hold something, then takes its events one
  // at a time, so that the timers due meanwhile go first.
  //
  // Waits until an event can be taken or `timeout_ms` has passed (negative:
  // no limit). Returns false on time-out. Never busy-waits.
  virtual bool WaitForEvent(std::int32_t timeout_ms) = 0;
  // Takes the next event without waiting; false when there is none.
  virtual bool NextEvent(Event& event) = 0;

  // How many screen pixels show one pixel of the program's own drawing:
  // windows are placed and sized in screen pixels, their controls and the
  // back surface drawn at their own size and enlarged by whole pixels.
  virtual PixelScale Scale() const { return PixelScale{}; }
  // The area of the screen the program's windows belong on: the primary
  // monitor (see monitor.h), in screen coordinates. It changes with the
  // display, and each change brings an EventType::kDisplayChanged.
  virtual Rect PrimaryMonitor() = 0;
  virtual const PixelFormat& DesktopFormat() = 0;

  virtual WindowHandle CreateWindow(const WindowSpec& spec) = 0;
  virtual void ShowWindow(WindowHandle window, Activation activation) = 0;
  // Hides all the given windows together, in one step of the window system.
  virtual void HideWindows(std::span<const WindowHandle> windows) = 0;
  virtual void DestroyWindow(WindowHandle window) = 0;
  virtual void SetWindowBounds(WindowHandle window, const Rect& bounds) = 0;
  virtual void ActivateWindow(WindowHandle window) = 0;

  // The window's pixels in the desktop's format, the size of its client area
  // (none for a window of WindowContents::kBackgroundOnly). Drawing into them
  // shows nothing until FlushWindow pushes the given rectangles.
  virtual SurfaceView WindowPixels(WindowHandle window) = 0;
  virtual void FlushWindow(WindowHandle window, std::span<const Rect> rects) = 0;
  // True when the window's pixels are gone: the window system took them away
  // (a change of the window's size or of the display), or the backend let
  // them go while the window was hidden. RestoreWindowPixels gives them back.
  virtual bool WindowPixelsLost(WindowHandle window) = 0;
  virtual bool RestoreWindowPixels(WindowHandle window) = 0;

  // True when the window system cannot perform `step` for drawing into `window`.
  virtual bool DrawDeviceStepFails(DrawDeviceStep step, WindowHandle window) = 0;
  // What the messages of those failures call the window system's parts.
  struct DrawDeviceNames {
    std::string_view library;  // the display library the program draws through
    std::string_view device;   // the display device it opens there
  };
  virtual DrawDeviceNames DrawDevice() const = 0;

  // A modal error message box with an error icon and one OK button.
  virtual void ShowErrorBox(std::string_view caption, std::string_view message) = 0;
};

}  // namespace abc
